// The run loop on a Wayland connection: waits on the connection and on the
// signals that end a run (platform/posix/signals.h), lets the connection's
// listeners handle each event, settles what they changed and ticks the run
// at its interval. libwayland-client and POSIX only.
#pragma once

#include "platform/wayland/display.h"

namespace pomu::wayland {

// One way of running on the connection, as the loop sees it.
class Run {
public:
    virtual ~Run() = default;
    // Milliseconds from one tick to the next (read again after each tick).
    virtual int tick_interval_ms() = 0;
    // One tick; true when the run is to end.
    virtual bool tick() = 0;
    // Once the waiting events are handled, before a tick or the wait: what
    // follows from them (a new layout, frames that are due); true when the
    // run is to end.
    virtual bool settle() = 0;
};

// The loop's end: the run ended or a stop signal came (0), or the
// connection failed (1, with the reason).
struct LoopEnd {
    int status = 0;
    std::string failure;
};

// Runs `run` until it ends, a stop signal comes (caught with
// posix::catch_stop_signals before) or the connection fails.
LoopEnd run_event_loop(Display& display, Run& run);

}  // namespace pomu::wayland
