// The scene's record: Form1's two buffers, the two sheets and the
// bookkeeping of the incremental frame. Data only; the procedures that fill
// and draw it are under scene/. Portable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pixels/surface.h"

namespace pomu {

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

}  // namespace pomu
