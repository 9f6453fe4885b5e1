// The X error handlers and the trap.
#include "platform/x11/errors.h"

#include "platform/posix/report.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace pomu::x11 {
namespace {

// An error of one kind, as the run of its repeats is counted: the same
// error code for the same request.
struct ErrorKind {
    unsigned char error_code = 0;
    unsigned char request_code = 0;
    unsigned char minor_code = 0;
    bool operator==(const ErrorKind&) const = default;
};

// An error that has not come again for this long has stopped.
constexpr std::chrono::seconds kErrorRunQuiet{1};

struct ErrorState {
    ErrorTrap* trap = nullptr;  // the innermost open trap
    int trapped = 0;
    unsigned char trapped_code = 0;
    int reported = 0;
    XID watched = 0;
    bool watched_failed = false;
    // The last error written, and how many more times it came since.
    ErrorKind last;
    std::string last_text;  // "BadGC (invalid GC parameter) (request 60.0)"
    long repeats = 0;
    std::chrono::steady_clock::time_point last_at{};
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
    const ErrorKind kind{e->error_code, e->request_code, e->minor_code};
    if (!s.last_text.empty() && kind == s.last) {
        ++s.repeats;
        s.last_at = std::chrono::steady_clock::now();
        return 0;
    }
    report_error_run_end();
    char text[160] = {0};
    XGetErrorText(display, e->error_code, text, sizeof text - 1);
    char what[200];
    std::snprintf(what, sizeof what, "%s (request %d.%d", text, e->request_code, e->minor_code);
    char line[256];
    std::snprintf(line, sizeof line, "X error: %s, resource 0x%lx)", what, static_cast<unsigned long>(e->resourceid));
    posix::report(line);
    s.last = kind;
    s.last_text = std::string(what) + ")";
    s.last_at = std::chrono::steady_clock::now();
    return 0;
}

int on_io_error(Display* display) {
    // The connection is gone: nothing can be drawn any more, and Xlib ends
    // the process when this returns. One line says why (the display's name
    // is kept by Xlib itself).
    report_error_run_end();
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

void report_stopped_error_runs() {
    const ErrorState& s = state();
    if (!s.last_text.empty() && std::chrono::steady_clock::now() - s.last_at >= kErrorRunQuiet) report_error_run_end();
}

void report_error_run_end() {
    ErrorState& s = state();
    if (s.repeats > 0) {
        posix::report("X error: " + s.last_text + " came " + std::to_string(s.repeats) + " more " +
                      (s.repeats == 1 ? "time" : "times"));
    }
    // The next error is written whatever its kind: the run is told as ended.
    s.repeats = 0;
    s.last_text.clear();
}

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
