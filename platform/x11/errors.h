// X protocol errors of the Linux front end: one handler for the process that
// writes each error in one line (or keeps it quiet while a trap is open), and
// a trap that tells whether the requests made inside it failed. Xlib's error
// handler is one function for the whole process, so what it records lives in
// this file's own state.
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

// The number of errors reported outside a trap so far.
int reported_error_count();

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
