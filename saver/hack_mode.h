// The scene run without a wake check: inside a window that a host gives us
// (a screen-saver daemon's window or its preview), in a window of its own for
// trying it out, and in the headless recorder. Portable: no window system,
// no clock, no file of its own.
#pragma once

#include <cstdint>

#include "options/options.h"
#include "state/module1.h"

namespace pomu {

// The largest drawing area the scene is built for: scr_w * 4 must fit a
// 16-bit integer. A bigger window is drawn in its top-left part only.
inline constexpr std::int32_t kMaxDrawingSide = 8191;

// --- driving the scene -------------------------------------------------------

// Starts the scene in a drawing area of width x height pixels (divided by
// display_scale for the scene's own area): the zone and the fall threshold
// follow from the size, the sheets are decoded if they are not yet, both
// buffers take the size (black), and init_scene captures the
// desktop (kage_mode 1 to 3), spawns every bear and presents the first
// picture. Sizes are kept to 1 .. kMaxDrawingSide.
void hack_start(Module1& m, Platform& platform, std::int32_t width, std::int32_t height);

// One tick: idle slots are refilled and the scene advances and is presented.
// There is no wake check: the host decides when the run ends. With
// m.frame_rate.shown the rate of the ticks is written over the bottom-left
// corner (white on black) and that part is presented after the scene's.
void hack_tick(Module1& m, Platform& platform);

// The drawing area changed size. The bears walk on where they are (those
// whose lane now lies below the picture walk out of sight and come back in a
// lane of the new size); the zone follows the new width; the background is
// taken again at the new size (shadows stamped so far are lost) and the next
// tick presents a whole picture. Nothing happens when the size is unchanged.
void hack_resize(Module1& m, Platform& platform, std::int32_t width, std::int32_t height);

// The platform's picture of the desktop came after the start (a helper of the
// host's that ran beside the bears, which walked over black meanwhile): with
// kage_mode 1 to 3 the background is taken again through capture_desktop and
// replaces the whole of it, and the next tick presents a whole picture.
// Shadows stamped before were black on black and cannot be told apart, so
// they go; those of the ticks from now on are stamped over the picture.
void hack_desktop_arrived(Module1& m, Platform& platform);

}  // namespace pomu
