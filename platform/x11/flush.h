// Sending the requests Xlib holds without reading the connection. XFlush
// also reads whatever the server has sent (a system call that mostly comes
// back empty, two a tick); the run loop already reads once a tick, at the
// tick's time, so a tick's flush need only send.
#pragma once

#include <X11/Xlib.h>

namespace pomu::x11 {

// Hands the requests in Xlib's buffer to the connection; reads nothing.
void send_requests(Display* display);

}  // namespace pomu::x11
