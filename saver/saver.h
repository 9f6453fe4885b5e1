// The full-screen saver: its set-up and start, and the tick with the wake
// check. Portable.
#pragma once

#include <cstdint>

#include "state/module1.h"

namespace pomu {

// The saver's set-up: measure the screen, derive the zone and the fall
// threshold, trap the cursor, then start_saver.
void saver_setup(Module1& m, Platform& platform);

// The drawing area alone, for a display of display_w x display_h pixels:
// scr_w and scr_h are those divided by display_scale, rounded down (and kept
// to 16 bits), display_w and display_h what the buffers then cover, and
// zone_left, zone_right and fall_min_speed follow from scr_w and
// fall_rarity. With display_scale 1, scr_w and scr_h are the given pixels.
// Shared by the Linux hack and the recorder, which have no cursor to trap.
void set_drawing_area(Module1& m, std::int32_t display_w, std::int32_t display_h);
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

// Form1 lost the activation to another program. Once the saver's start has
// ended that is a wake, like a key: whatever took the foreground would take
// the keys too, and the saver would run on without a way to reach it. While
// the start prepares Form1 and while a password check is open it changes
// nothing.
void Form_Deactivate(Module1& m, Platform& platform);

// Form1 goes: it is closed, destroyed (with the preview's host), or the
// session ends. The cursor trap goes with it: the saver never leaves the
// cursor trapped on its way out. From then on the activation Form1 loses on
// its way and a display change wake nothing.
void Form_Unload(Module1& m, Platform& platform);

// The display changed (a monitor added or removed, a new resolution) while
// the saver runs: the drawing area is measured again over every monitor, and
// when it changed Form1 and both buffers take the new area and the scene
// starts afresh on it, its background kept where Form1 stood (kage_mode 1 to
// 3). Outside the running saver it changes nothing.
void Form_DisplayChange(Module1& m, Platform& platform);

}  // namespace pomu
