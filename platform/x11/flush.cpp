// Xlib's own sending routine, from its header for extensions and toolkits,
// as the protocol extensions call it: it hands what Xlib has buffered to
// XCB, which writes it out; then XCB writes what was queued through it
// directly (the presenter's puts), which Xlib's routine leaves alone when
// its own buffer is empty. Unlike XFlush, nothing is read.
#include "platform/x11/flush.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlibint.h>
#include <xcb/xcb.h>

namespace pomu::x11 {

void send_requests(Display* display) {
    LockDisplay(display);
    _XSend(display, nullptr, 0);
    UnlockDisplay(display);
    xcb_flush(XGetXCBConnection(display));
}

}  // namespace pomu::x11
