// Xlib's own sending routine, from its header for extensions and toolkits,
// as the protocol extensions call it: with nothing to add it sends what is
// buffered (through XCB, which waits until the socket takes it) and, unlike
// XFlush, stops there.
#include "platform/x11/flush.h"

#include <X11/Xlibint.h>

namespace pomu::x11 {

void send_requests(Display* display) {
    LockDisplay(display);
    _XSend(display, nullptr, 0);
    UnlockDisplay(display);
}

}  // namespace pomu::x11
