// Sending the requests Xlib holds, and those queued through its XCB
// connection, without reading the connection. XFlush also reads whatever the
// server has sent (a system call that mostly comes back empty, two a tick),
// and leaves XCB's own queue alone when Xlib's buffer is empty; the run loop
// already reads once a tick, at the tick's time, so a tick's flush need only
// send.
#pragma once

#include <X11/Xlib.h>

namespace pomu::x11 {

// Writes out the requests in Xlib's buffer and in XCB's queue; reads nothing.
void send_requests(Display* display);

}  // namespace pomu::x11
