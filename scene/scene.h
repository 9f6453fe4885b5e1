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

// Clears the slots in use, captures the desktop as background for
// kage_mode 1 to 3, spawns every bear and composes and shows the first
// picture. scr_bkg and scr_work are already sized to the drawing area.
void init_scene(Module1& m, Host& host);

// One tick of the scene: every bear in play advances one step and is drawn
// in slot order, through draw_bear or draw_bear_mirrored, over the
// background, then the picture is presented. Only the rectangles bears
// covered last tick are restored from scr_bkg, and only what changed is
// handed to the presenter (m.scene.changes.changed() afterwards).
void render_frame(Module1& m, Host& host);

// The same tick done the plain way: the whole background copied onto
// scr_work, each stamp as two separate block transfers, the whole picture
// presented. The oracle of the tests; it leaves the next render_frame a full
// refresh.
void render_frame_reference(Module1& m, Host& host);

// One bear's picture, frame `frame` of the sheets, into scr_work at the
// bear's place and, by kage_mode, its shadow into scr_bkg; every call
// re-seeds and draws one random number. The mirrored one is flipped left to
// right about column x. render_frame passes 85 x 85; another size stretches
// the cell. Called during render_frame, the picture is put down with the
// tick's other stamps; called from anywhere else, at once. Either way the
// next tick restores the place.
void draw_bear(Module1& m, Host& host, std::int16_t index, std::int16_t frame,
               std::int16_t width, std::int16_t height);
void draw_bear_mirrored(Module1& m, Host& host, std::int16_t index, std::int16_t frame,
                        std::int16_t width, std::int16_t height);

}  // namespace pomu
