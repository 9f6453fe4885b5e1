// The Linux program on a Wayland compositor: connects, and runs the way the
// command line asks for (the full-screen saver, a window of its own); ends
// a running full-screen saver (--stop). libwayland-client and POSIX only.
#pragma once

#include "platform/posix/command_line.h"

namespace pomu::wayland {

// Runs `line` (/s or a window of its own) on the compositor
// $WAYLAND_DISPLAY names; the program's exit status. The stop signals are
// caught already. A second /s while one runs on the same display ends at
// once with status 0: an idle daemon that starts the saver again after
// input gets its answer without a second saver.
int run_program(const HackCommandLine& line);

// Ends the full-screen saver of this user running on the display
// $WAYLAND_DISPLAY names and waits for it to go: 0 when none runs any
// longer (or none ran), 1 when it could not be ended.
int stop_saver();

}  // namespace pomu::wayland
