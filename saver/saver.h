// The full-screen saver: its set-up and start, and the tick with the wake
// check. Portable.
#pragma once

#include <cstdint>

#include "app/module1.h"

namespace pomu {

// Steps S1 to S6: measure the screen, derive the zone and the fall
// threshold, trap the cursor, then start_saver.
void saver_setup(Module1& m, Platform& platform);
void start_saver(Module1& m, Platform& platform);

// One tick: tick_cause 0 for the timer, 1 for a click or a key press.
void saver_tick(Module1& m, Platform& platform, std::int16_t tick_cause);

}  // namespace pomu
