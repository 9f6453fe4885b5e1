// The run loop on a display: waits on the X connection and on the signals
// that end a run (platform/posix/signals.h), hands each event to the way of
// running, and ticks it at its interval. Xlib and POSIX only.
#pragma once

#include <X11/Xlib.h>

namespace pomu::x11 {

// One way of running on the display, as the loop sees it.
class Run {
public:
    virtual ~Run() = default;
    // Milliseconds from one tick to the next (read again after each tick);
    // 0 for a run without ticks.
    virtual int tick_interval_ms() = 0;
    // One tick; true when the run is to end.
    virtual bool tick() = 0;
    // One event; true when the run is to end.
    virtual bool handle(const XEvent& e) = 0;
    // Once the waiting events are handled, before a tick or the wait: work
    // that follows from them (a new size, a grab to try again, a helper to
    // look at).
    virtual void settle() {}
};

// Runs `run` until it ends, a stop signal comes (caught with
// posix::catch_stop_signals before), or the window it draws in is destroyed
// under it; returns the program's status (0).
int run_event_loop(Display* display, Run& run);

}  // namespace pomu::x11
