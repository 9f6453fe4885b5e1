// The ways of running on Wayland, each a small object that makes its views,
// starts the scene through its run on a host (saver/hack_mode.h) and answers
// the event loop: the full-screen saver (/s) over every output, which the
// saver's wake rule ends, and a window of its own, which q, Escape, a click
// or closing it ends. libwayland-client only.
#pragma once

#include <string>

#include "platform/posix/command_line.h"
#include "platform/wayland/display.h"
#include "platform/wayland/host.h"
#include "platform/wayland/seat.h"
#include "state/module1.h"

namespace pomu::wayland {

// The full-screen saver: a layer surface in the overlay layer on every
// output (a full-screen window on each where the compositor has no layer
// shell), the scene laid across the rectangle that holds every output.
// `scale` > 0 forces the bears' scale. The program's exit status.
int run_saver(Display& display, Seat& seat, WaylandHost& host, Module1& m, std::int16_t scale);

// A window of its own (of the size `geometry` asks for, 800 x 600 where it
// names none), or full screen with `fullscreen`.
int run_own_window(Display& display, Seat& seat, WaylandHost& host, Module1& m, std::int16_t scale,
                   const std::string& geometry, bool fullscreen);

}  // namespace pomu::wayland
