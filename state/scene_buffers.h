// The scene's record: Form1's background buffer, the two sheets, the change
// tracking of the incremental frame and the stamps of the picture shown, and
// the picture itself as the hosts take it, composed from those wherever its
// pixels are wanted. Data only; the procedures that fill and draw it are
// under scene/, the compositing under pixels/. Portable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/pictures.h"
#include "pixels/change_tracker.h"
#include "pixels/compose.h"
#include "pixels/surface.h"
#include "seam/host.h"

namespace pomu {

// The scene's buffers and sheets: Form1's scr_bkg, and the two sheets pat(0)
// and pat(13) decoded once when Form1 is loaded. No buffer holds the
// picture of a tick: it is the background with the tick's stamps over it,
// composed where a host wants it (ScenePicture).
struct SceneData {
    // Background: the desktop, with the shadows stamped in. Empty while the
    // background is all black (over black, or a desktop that gave nothing):
    // a shadow on black changes nothing, so black needs no buffer.
    Surface scr_bkg;
    Surface pat0;   // mask sheet, 1020 x 85
    Surface pat13;  // colour sheet, 1020 x 85, the same size as the mask sheet
    // A small picture shown over the scene between two ticks (the frame
    // rate), by an overlay stamp.
    Surface overlay;
    // The whole picture of the plain way (render_frame_reference), the oracle
    // of the tests; empty otherwise.
    Surface reference_work;
    // What changed between two pictures. Call changes.invalidate_all() after
    // writing into scr_bkg or replacing the sheets from outside the scene's
    // drawing.
    ChangeTracker changes;
    // The picture's stamps in the order they are put down: the last tick's,
    // then those drawn since. A tick starts the list afresh.
    std::vector<Stamp> stamps;
    bool in_tick = false;  // render_frame is under way: draws are the tick's
    // Where each frame's figure lies in its cell. Outside it both sheets are
    // white, where the sprite and shadow pairs leave every pixel as it was,
    // so a stamp covers only this part. Found from the sheets whenever a tick
    // redoes the whole picture.
    std::array<Rect, assets::kFrameCount> frame_extent{};
    // The two sheets as runs of the pixels the sprite pair changes, enlarged
    // to the display scale, which is what a stamp puts down; prepared with
    // frame_extent.
    SpriteRuns sprites;
    // The picture: the display's pixels under the drawing area from (0, 0).
    Rect picture;
    // The part of the picture the bears cover: whole blocks of the display
    // scale. The fewer than a scale's pixels left over at the right and the
    // bottom show only the background.
    Rect scene_area;
};

// The scene's picture as a host takes it: scr_bkg (or black) with the
// stamps over it, composed for the part asked.
class ScenePicture final : public FrameSource {
public:
    explicit ScenePicture(const SceneData& s) : s_(s) {}
    std::int32_t width() const override { return s_.picture.w; }
    std::int32_t height() const override { return s_.picture.h; }
    void compose(const Rect& r, Pixel* dst, std::ptrdiff_t stride) const override {
        const StampSources sources{s_.sprites, s_.pat0, s_.pat13, s_.overlay};
        compose_picture(s_.scr_bkg, s_.stamps, sources, s_.scene_area, PixelWindow{dst, stride, r});
    }

private:
    const SceneData& s_;
};

// The scene's data, and the pictures a host's framebuffer shows: the scene's
// own (the saver's and the hack's), scr_bkg (the preview's) and the
// reference's. A copy's pictures are its own.
struct Scene : SceneData {
    Scene() = default;
    Scene(const Scene& o) : SceneData(o) {}
    Scene& operator=(const Scene& o) {
        SceneData::operator=(o);
        return *this;
    }

    ScenePicture picture_frame{*this};
    SurfaceFrame bkg_frame{scr_bkg};
    SurfaceFrame reference_frame{reference_work};
};

}  // namespace pomu
