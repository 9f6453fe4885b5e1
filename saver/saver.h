// The full-screen saver: its set-up and start, and the tick with the wake
// check. Portable.
#pragma once

#include <cstdint>

#include "state/module1.h"

namespace pomu {

// The saver's set-up: measure the screen, derive the zone and the fall
// threshold, trap the cursor, then start_saver.
void saver_setup(Module1& m, Platform& platform);

// The drawing area alone: scr_w and scr_h are set to the given pixels, then
// zone_left, zone_right and fall_min_speed follow from them and fall_rarity.
// Shared by the Linux hack and the recorder, which have no cursor to trap.
void set_drawing_area(Module1& m, std::int16_t scr_w, std::int16_t scr_h);
void start_saver(Module1& m, Platform& platform);

// One tick: tick_cause 0 for the timer, 1 for a click or a key press.
void saver_tick(Module1& m, Platform& platform, std::int16_t tick_cause);

// Form1's event handlers, which the platform calls for the tick of Timer1, a
// click on Form1 and a key pressed on picfocus. Each runs saver_tick (cause
// 0, 1 and 1) only while the full-screen saver runs, so in every other mode
// they do nothing.
void Timer1_Timer(Module1& m, Platform& platform);
void Form_Click(Module1& m, Platform& platform);
void picfocus_KeyDown(Module1& m, Platform& platform);

}  // namespace pomu
