// The scene: its start, the per-tick frame update and the drawing of one
// bear with its shadow. Portable: the desktop, the clock and the screen come
// in through the platform seam.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "scene/bears.h"
#include "pixels/surface.h"

namespace pomu {

struct Module1;
class Platform;

// Frames of the sheets: twelve cells of 85 x 85 side by side.
inline constexpr std::int16_t kCellSize = 85;

// Decodes the two sheets into scene.pat0 and scene.pat13.
void load_sheets(Scene& scene);

// Clears the slots in use, captures the desktop as background for
// kage_mode 1 to 3, spawns every bear and composes and shows the first
// picture. scr_bkg and scr_work are already sized to the drawing area.
void init_scene(Module1& m, Platform& platform);

// One tick of the scene: every bear in play advances one step and is drawn
// in slot order over the background, then the picture is presented. Only
// the rectangles bears covered last tick are restored from scr_bkg, and only
// what changed is handed to the presenter (in m.scene.changed).
void render_frame(Module1& m, Platform& platform);

// The same tick done the plain way: the whole background copied onto
// scr_work, each stamp as two separate block transfers, the whole picture
// presented. The oracle of the tests; it leaves the next render_frame a full
// refresh.
void render_frame_reference(Module1& m, Platform& platform);

void draw_bear(Module1& m, Platform& platform, std::int16_t index, std::int16_t frame,
               std::int16_t width, std::int16_t height);
void draw_bear_mirrored(Module1& m, Platform& platform, std::int16_t index, std::int16_t frame,
                        std::int16_t width, std::int16_t height);

// The union of the rectangles of a and b, clipped to `clip`, as rectangles
// that do not overlap (row bands, merged where they line up). Uses no more
// than out.capacity() rectangles; past that it gives one bounding rectangle.
// Allocates nothing when out has room for one rectangle.
void cover_disjoint(std::span<const Rect> a, std::span<const Rect> b, const Rect& clip, std::vector<Rect>& out);

}  // namespace pomu
