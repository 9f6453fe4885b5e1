// The scene's record: Form1's two buffers, the two sheets, the change
// tracking of the incremental frame and the stamps of the tick under way.
// Data only; the procedures that fill and draw it are under scene/. Portable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "assets/pictures.h"
#include "seam/host.h"
#include "pixels/change_tracker.h"
#include "pixels/surface.h"

namespace pomu {

// One bear's picture as the tick puts it down: the part of a cell that holds
// its figure. x is the column on which source column sheet_x lands
// (mirrored: the picture extends left of it), y the top row, on which source
// row sheet_y lands.
struct Stamp {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
    std::int32_t sheet_x = 0;
    std::int32_t sheet_y = 0;
    bool mirrored = false;
    bool shadow = false;  // the shadow pair goes into scr_bkg at the same place
};

// The stamps of the tick under way. While render_frame runs, draw_bear and
// draw_bear_mirrored queue their stamps here and the tick puts them down in
// one pass band by band; one a slot at most.
struct StampQueue {
    std::array<Stamp, 16> stamps{};
    std::size_t count = 0;
    bool open = false;  // a tick is under way
};

// The scene's buffers and sheets: Form1's scr_bkg and scr_work, and the two
// sheets pat(0) and pat(13) decoded once when Form1 is loaded.
struct SceneData {
    Surface scr_bkg;   // background: black or the desktop, with the shadows stamped in
    Surface scr_work;  // compositing buffer: each tick's picture
    Surface pat0;      // mask sheet, 1020 x 85
    Surface pat13;     // colour sheet, 1020 x 85, the same size as the mask sheet
    // What the incremental frame must restore and present. Call
    // changes.invalidate_all() after writing into scr_bkg or scr_work, or
    // replacing the sheets, from outside the scene's drawing.
    ChangeTracker changes;
    StampQueue queue;
    // Where each frame's figure lies in its cell. Outside it both sheets are
    // white, where the sprite and shadow pairs leave every pixel as it was,
    // so a tick draws, restores and presents only this part. Found from the
    // sheets whenever a tick redoes the whole picture.
    std::array<Rect, assets::kFrameCount> frame_extent{};
    // The two sheets as runs of the pixels the sprite pair changes, which is
    // what a tick stamps; prepared with frame_extent.
    SpriteRuns sprites;
    // Whether scr_bkg was all black when the last whole picture was made.
    // Shadows keep black black, so until the next whole picture the restore
    // fills with black instead of reading scr_bkg, and shadows are skipped.
    bool bkg_black = false;
};

// The scene's data, and its buffers as the pictures a host's framebuffer
// shows: scr_work the saver's and the hack's picture, scr_bkg the
// preview's. A copy's pictures are its own buffers.
struct Scene : SceneData {
    Scene() = default;
    Scene(const Scene& o) : SceneData(o) {}
    Scene& operator=(const Scene& o) {
        SceneData::operator=(o);
        return *this;
    }

    SurfaceFrame work_frame{scr_work};
    SurfaceFrame bkg_frame{scr_bkg};
};

}  // namespace pomu
