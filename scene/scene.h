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
    // Bookkeeping of the incremental path: the rectangles drawn into since
    // the last restore (covered_now) and those of the tick before
    // (covered_last). Outside them scr_work equals scr_bkg.
    std::vector<Rect> covered_last;
    std::vector<Rect> covered_now;
    // True until the first full picture has been shown; set it to make the
    // next render_frame copy and present the whole picture (for instance
    // after writing into scr_bkg or scr_work from outside).
    bool full_refresh = true;
    // Scratch list of the incremental restore, and what the last present
    // covered, so that a change of size brings a full picture.
    std::vector<Rect> restore;
    Rect copied_last;
    Rect presented_last;
    // This tick's stamps, queued by the bears' turns and then carried out
    // band by band (see render_frame); one a bear at most.
    // A stamp covers only its frame's figure extent: x is the column on which
    // source column sheet_x lands (mirrored: the picture extends left of it),
    // y the top row, on which source row sheet_y lands.
    struct QueuedStamp {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t w = 0;
        std::int32_t h = 0;
        std::int32_t sheet_x = 0;
        std::int32_t sheet_y = 0;
        bool mirrored = false;
        bool shadow = false;
    };
    std::array<QueuedStamp, 16> queued{};
    std::size_t queued_count = 0;
    // Where each frame's figure lies in its cell. Outside it both sheets are
    // white, where the sprite and shadow pairs leave every pixel as it was,
    // so the incremental path draws, restores and presents only this part.
    // Found from the sheets whenever a tick redoes the whole picture.
    std::array<Rect, 12> frame_extent{};
};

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
