// Makes X errors in runs, through the program's own error handlers, on the
// display in $DISPLAY, so that a test can read what they write to stderr:
//   x_errors_check
// 500 MapWindow requests on a window that does not exist, a second of
// quiet (the run loop's check called meanwhile), 300 UnmapWindow requests,
// one MapWindow, three more, and the display closed. Each run of one kind
// is to give one line, and one more with its count when it stops or the
// program ends.
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

#include "platform/x11/errors.h"

int main() {
    using namespace pomu::x11;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 2;
    install_error_handlers();
    // An id of this client's own range that names nothing.
    const Window none = XAllocID(d);
    auto times = [&](int n, int (*request)(Display*, Window)) {
        for (int i = 0; i < n; ++i) request(d, none);
        XSync(d, False);
    };
    times(500, XMapWindow);
    const auto quiet_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < quiet_until) {
        report_stopped_error_runs();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    times(300, XUnmapWindow);
    times(1, XMapWindow);
    times(3, XMapWindow);
    XCloseDisplay(d);
    report_error_run_end();
    return reported_error_count() == 804 ? 0 : 1;
}
