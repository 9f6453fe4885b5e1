// The X error handlers and the trap.
#include "platform/x11/errors.h"

#include "platform/posix/report.h"

#include <cstdio>
#include <cstdlib>

namespace pomu::x11 {
namespace {

struct ErrorState {
    ErrorTrap* trap = nullptr;  // the innermost open trap
    int trapped = 0;
    unsigned char trapped_code = 0;
    int reported = 0;
    XID watched = 0;
    bool watched_failed = false;
};
ErrorState& state() {
    static ErrorState s;
    return s;
}

int on_error(Display* display, XErrorEvent* e) {
    ErrorState& s = state();
    if (s.watched != 0 && e->resourceid == s.watched &&
        (e->error_code == BadWindow || e->error_code == BadDrawable || e->error_code == BadMatch)) {
        s.watched_failed = true;
        return 0;
    }
    if (s.trap) {
        ++s.trapped;
        s.trapped_code = e->error_code;
        return 0;
    }
    ++s.reported;
    char text[160] = {0};
    XGetErrorText(display, e->error_code, text, sizeof text - 1);
    char line[256];
    std::snprintf(line, sizeof line, "X error: %s (request %d.%d, resource 0x%lx)", text, e->request_code,
                  e->minor_code, static_cast<unsigned long>(e->resourceid));
    posix::report(line);
    return 0;
}

int on_io_error(Display* display) {
    // The connection is gone: nothing can be drawn any more, and Xlib ends
    // the process when this returns. One line says why (the display's name
    // is kept by Xlib itself).
    const char* name = display ? DisplayString(display) : nullptr;
    char line[256];
    std::snprintf(line, sizeof line, "the display %s went away; ending", name && *name ? name : "(unnamed)");
    posix::report(line);
    std::_Exit(1);
}

}  // namespace

void install_error_handlers() {
    XSetErrorHandler(on_error);
    XSetIOErrorHandler(on_io_error);
}

void watch_resource(XID resource) {
    state().watched = resource;
    state().watched_failed = false;
}
bool watched_resource_failed() { return state().watched_failed; }
int reported_error_count() { return state().reported; }

ErrorTrap::ErrorTrap(Display* display) : display_(display), outer_(state().trap) {
    XSync(display_, False);  // earlier requests' errors are not ours
    state().trap = this;
    state().trapped = 0;
    state().trapped_code = 0;
}

ErrorTrap::~ErrorTrap() {
    XSync(display_, False);
    state().trap = outer_;
}

bool ErrorTrap::failed() {
    XSync(display_, False);
    return state().trapped > 0;
}

unsigned char ErrorTrap::error_code() const { return state().trapped_code; }

}  // namespace pomu::x11
