// The scene: its start, the per-tick frame update and the drawing of one
// bear with its shadow. Portable: the desktop, the clock and the screen come
// in through the platform seam.
#pragma once

#include <cstdint>

#include "scene/bears.h"
#include "pixels/surface.h"

namespace pomu {

struct Module1;
class Host;

// Decodes the two sheets into scene.pat0 and scene.pat13.
void load_sheets(Scene& scene);

// Takes the desktop from (src_x, src_y) of it as the background, at the
// picture's size; a desktop that gave nothing but black leaves no buffer.
// The next tick presents the whole picture.
void take_desktop(Module1& m, Host& host, std::int32_t src_x, std::int32_t src_y);
// Lets scr_bkg go when it holds nothing but black: the scene draws black
// without a buffer, and a shadow on black changes nothing.
void release_black_background(Scene& scene);

// Clears the slots in use, takes the desktop as background for kage_mode 1
// to 3, spawns every bear and composes and shows the first picture. The
// drawing area is set.
void init_scene(Module1& m, Host& host);

// One tick of the scene: every bear in play advances one step and is drawn
// in slot order, through draw_bear or draw_bear_mirrored, over the
// background, then the picture is presented. The picture is the background
// with this tick's stamps over it (m.scene.picture_frame), composed only
// where the host takes it; what changed is handed to the presenter
// (m.scene.changes.changed() afterwards).
void render_frame(Module1& m, Host& host);

// The same tick done the plain way: the whole background copied into a
// picture of its own (scene.reference_work), each stamp as two separate
// block transfers, the whole picture presented. The oracle of the tests; it
// leaves the next render_frame a full refresh.
void render_frame_reference(Module1& m, Host& host);

// Shows scene.overlay with its top-left corner at (x, y) over the picture
// until the next tick (white where it is white, the picture where it is
// black), and presents that part.
void show_overlay(Module1& m, Host& host, std::int32_t x, std::int32_t y);

// One bear's picture, frame `frame` of the sheets, over the picture at the
// bear's place and, by kage_mode, its shadow into scr_bkg; every call
// re-seeds and draws one random number. The mirrored one is flipped left to
// right about column x. render_frame passes 85 x 85; another size stretches
// the cell. Called during render_frame, it is one of the tick's stamps;
// called from anywhere else, it is put over the picture at once, until the
// next tick.
void draw_bear(Module1& m, Host& host, std::int16_t index, std::int16_t frame,
               std::int16_t width, std::int16_t height);
void draw_bear_mirrored(Module1& m, Host& host, std::int16_t index, std::int16_t frame,
                        std::int16_t width, std::int16_t height);

}  // namespace pomu
