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
// A host runs the scene so: load_options (options/options.h), hack_start,
// then hack_tick every hack_interval_ms, hack_resize when its window changes
// size and hack_desktop_arrived when a picture of the desktop it fetched in
// the background has come. Between the calls the host shows the picture of
// the last present whenever it needs to (seam/host.h).

// Milliseconds from one tick to the next: the option tick_interval, at
// least 1.
std::int32_t hack_interval_ms(const Module1& m);

// Whether the background asks for a picture of the desktop (kage_mode 1 to
// 3): a host that fetches one in the background starts only then.
bool hack_wants_desktop(const Module1& m);

// What ends a run over the whole screen, as the saver's wake check has it:
// a key or a click always; pointer motion and the scroll wheel only in
// mouse_mode 0 (and in any value the dialog never stores, so that a run
// always has a way out).
enum class WakeInput { key, click, scroll, motion };
bool hack_wakes_on(const Module1& m, WakeInput input);


// Starts the scene in a drawing area of width x height pixels (divided by
// display_scale for the scene's own area): the zone and the fall threshold
// follow from the size, the sheets are decoded if they are not yet, the
// framebuffer takes the size, and init_scene takes the desktop as the
// background (kage_mode 1 to 3), spawns every bear and presents the first
// picture. Sizes are kept to 1 .. kMaxDrawingSide.
void hack_start(Module1& m, Host& host, std::int32_t width, std::int32_t height);

// One tick: idle slots are refilled and the scene advances and is presented.
// There is no wake check: the host decides when the run ends. With
// m.frame_rate.shown the rate of the ticks and the run's load (the share of
// the time spent in ticks) are written over the bottom-left corner as the
// hacks write theirs (saver/frame_rate.h), and that part is presented after
// the scene's.
void hack_tick(Module1& m, Host& host);

// The drawing area changed size. The bears walk on where they are (those
// whose lane now lies below the picture walk out of sight and come back in a
// lane of the new size); the zone follows the new width; the background
// keeps what it held (shadows stamped so far included), also where a
// smaller picture no longer reaches, and takes the desktop where the picture
// grows beyond it; the next tick presents a whole picture. Nothing happens
// when neither the size nor the display scale changed.
void hack_resize(Module1& m, Host& host, std::int32_t width, std::int32_t height);

// The platform's picture of the desktop came after the start (a helper of the
// host's that ran beside the bears, which walked over black meanwhile): with
// kage_mode 1 to 3 the background is taken again through capture_desktop and
// replaces the whole of it; the picture over it is presented whole at once,
// and again by the next tick.
// Shadows stamped before were black on black and cannot be told apart, so
// they go; those of the ticks from now on are stamped over the picture.
void hack_desktop_arrived(Module1& m, Host& host);

}  // namespace pomu
