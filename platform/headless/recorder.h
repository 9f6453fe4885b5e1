// The headless recorder: the scene run without any display, tick after tick
// on a fake clock, written as an animated GIF (and, if asked, one PNG a
// frame). The clock is seeded from the run's seed, so the same seed gives
// the same file byte for byte.
#pragma once

#include "platform/posix/command_line.h"

namespace pomu::headless {

// Runs the recorder for the parsed command line; the process's exit status.
int run_recorder(const HackCommandLine& line);

}  // namespace pomu::headless
