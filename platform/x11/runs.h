// The ways of running on a display, each a small object that sets its host
// up, starts the portable code and answers the event loop: as a hack in a
// window a screen-saver daemon gives and in a window of its own, both
// through the scene's run (saver/hack_mode.h) on a host, and the system's own
// switches through Main on the toolkit (the full-screen saver and the
// preview; the other switches end when Main returns). Xlib only.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "platform/x11/event_loop.h"
#include "platform/x11/host.h"
#include "platform/x11/platform.h"
#include "state/module1.h"

namespace pomu::x11 {

// As a hack in `window`: its visual, depth and size; never maps, resizes or
// grabs; follows its size; ends on a signal or when it is destroyed.
int run_hack(X11Host& host, Module1& m, Window window);
// In a window of its own (geometry "WxH+X+Y", empty for the default; with
// `fullscreen` the whole screen, and the window manager asked to keep it
// full screen); ends on q, Escape, a click or the window's close.
int run_own_window(X11Host& host, Module1& m, const std::string& geometry, bool fullscreen);
// The system's switches: Main, then the event loop of the mode it ran.
int run_main(X11Platform& platform, const std::string& args);

}  // namespace pomu::x11
