// X protocol errors of the Linux front end: one handler for the process that
// writes an error in one line (or keeps it quiet while a trap is open), and
// a trap that tells whether the requests made inside it failed. The same
// error coming again and again (one request failing at every tick) is
// written once, and how often it came is said when it stops or when the run
// ends. Xlib's error handler is one function for the whole process, so what
// it records lives in this file's own state.
#pragma once

#include <X11/Xlib.h>

namespace pomu::x11 {

// Installs the handlers. A connection that breaks ends the process with
// status 1 (the host is gone with it), after one line saying the display
// went away.
void install_error_handlers();

// Set when an error named this resource (the window being drawn into), so
// that the run can end quietly when a host destroyed it under us.
void watch_resource(XID resource);
bool watched_resource_failed();

// The number of errors outside a trap so far, each repeat counted.
int reported_error_count();

// The last error written has not come again for a second now: says how
// many more times it came, if it did, and writes the next one afresh. For
// the run loop, between its waits.
void report_stopped_error_runs();
// Says how many more times the last error came, if it did: at the end of
// the run, once the display is closed.
void report_error_run_end();

// Errors inside the trap's lifetime are kept quiet and counted in it.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    // Waits for the server to answer the requests made so far; true when any
    // of them failed.
    bool failed();
    unsigned char error_code() const;

private:
    Display* display_;
    ErrorTrap* outer_;
};

}  // namespace pomu::x11
