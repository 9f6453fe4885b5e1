// The Linux program on an X display: opens the display, takes the display
// scale, and runs the way the command line asks for (the system's switches,
// a hack in a given window or in $XSCREENSAVER_WINDOW, a window of its own).
// Xlib only.
#pragma once

#include "platform/posix/command_line.h"

namespace pomu::x11 {

// Runs `line` (a draw or a system switch) on the display it names; the
// program's exit status. The stop signals are caught already.
int run_program(const HackCommandLine& line);

}  // namespace pomu::x11
