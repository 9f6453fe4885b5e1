// The composition of the preview's still picture. Portable.
#include "preview/preview_picture.h"

#include <algorithm>

#include "assets/pictures.h"
#include "seam/host.h"
#include "state/display_scale.h"

namespace pomu {
namespace {

constexpr std::int32_t kCell = assets::kFrameSize;
constexpr std::int32_t kStrideFrameColumn = 2 * kCell;  // frame 2, the long stride with the pad showing
constexpr std::int32_t kTop = 15;                       // every element stands on row 99
constexpr std::int32_t kBearLeft = 35;
constexpr std::int32_t kDesktopColumnTrail = 170;  // mode 3 shows the desktop from this column
constexpr std::int32_t kTrailLefts[] = {-35, -25, -15, -5, 5, 15, 25};
constexpr std::int32_t kSingleShadowLeft = -15;

// One transfer of frame 2's cell at (left, kTop), each sheet pixel a k x k
// block (a plain block transfer at k = 1), where whole blocks cover the
// picture: the fewer than k columns and rows left over show the background.
void stamp_cell(Surface& dst, std::int32_t left, const Surface& sheet, RasterOp op, std::int32_t k) {
    const PixelWindow blocks = window_of(dst).clipped(whole_blocks(dst.width(), dst.height(), k));
    stretch_blit(blocks, left * k, kTop * k, kCell * k, kCell * k, sheet, kStrideFrameColumn, 0, kCell, kCell, op);
}

// The shadow pair: the mask cell with srcerase, then again with srcinvert.
void stamp_shadow(Scene& s, std::int32_t left, std::int32_t k) {
    stamp_cell(s.scr_bkg, left, s.pat0, RasterOp::srcerase, k);
    stamp_cell(s.scr_bkg, left, s.pat0, RasterOp::srcinvert, k);
}

// The sprite pair: the mask cell with srcerase, then the colour cell with srcinvert.
void stamp_bear(Scene& s, std::int32_t k) {
    stamp_cell(s.scr_bkg, kBearLeft, s.pat0, RasterOp::srcerase, k);
    stamp_cell(s.scr_bkg, kBearLeft, s.pat13, RasterOp::srcinvert, k);
}

}  // namespace

void compose_preview(Scene& scene, std::int16_t kage_mode, std::int32_t width_px, std::int32_t height_px,
                     Host& host, std::int32_t display_scale) {
    const std::int32_t k = std::max(display_scale, std::int32_t{1});
    scene.scr_bkg.resize(width_px, height_px);
    switch (kage_mode) {
        case 0:
            stamp_bear(scene, k);
            break;
        case 1:
            host.capture_desktop(scene.scr_bkg, 0, 0);
            stamp_bear(scene, k);
            break;
        case 2:
            host.capture_desktop(scene.scr_bkg, 0, 0);
            stamp_shadow(scene, kSingleShadowLeft, k);
            stamp_bear(scene, k);
            break;
        case 3:
            host.capture_desktop(scene.scr_bkg, kDesktopColumnTrail * k, 0);
            for (std::int32_t left : kTrailLefts) stamp_shadow(scene, left, k);
            stamp_bear(scene, k);
            break;
        default:
            break;  // a mode outside 0 to 3 draws nothing
    }
}

}  // namespace pomu
