// The scene: its start, the per-tick frame update and the drawing of one
// bear with its shadow. Portable: the desktop, the clock and the screen come
// in through the platform seam.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/bears.h"
#include "scene/surface.h"

namespace pomu {

struct Module1;
class Platform;

// The scene's buffers and sheets: Form1's scr_bkg and scr_work, and the two
// sheets pat(0) and pat(13) decoded once when Form1 is loaded.
struct Scene {
    Surface scr_bkg;   // background: black or the desktop, with the shadows stamped in
    Surface scr_work;  // compositing buffer: each tick's picture
    Surface pat0;      // mask sheet, 1020 x 85
    Surface pat13;     // colour sheet, 1020 x 85
    // Rectangles of scr_work that the last render_frame changed; what the
    // presenter refreshes.
    std::vector<Rect> changed;
    // Bookkeeping of the incremental path (what each bear covered last tick).
    std::vector<Rect> covered_last;
    std::vector<Rect> covered_now;
    // True until the first full picture has been shown.
    bool full_refresh = true;
};

// Decodes the two sheets into scene.pat0 and scene.pat13.
void load_sheets(Scene& scene);

void init_scene(Module1& m, Platform& platform);
void render_frame(Module1& m, Platform& platform);
void draw_bear(Module1& m, Platform& platform, std::int16_t index, std::int16_t frame,
               std::int16_t width, std::int16_t height);
void draw_bear_mirrored(Module1& m, Platform& platform, std::int16_t index, std::int16_t frame,
                        std::int16_t width, std::int16_t height);

}  // namespace pomu
