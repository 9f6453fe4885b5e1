// The composition of the preview's still picture. Portable.
#include "preview/preview_picture.h"

#include "assets/pictures.h"
#include "seam/platform.h"

namespace pomu {
namespace {

constexpr std::int32_t kStrideFrameColumn = 2 * assets::kFrameSize;  // frame 2, the long stride with the pad showing
constexpr std::int32_t kTop = 15;                           // every element stands on row 99
constexpr std::int32_t kBearLeft = 35;
constexpr std::int32_t kDesktopColumnTrail = 170;  // mode 3 shows the desktop from this column
constexpr std::int32_t kTrailLefts[] = {-35, -25, -15, -5, 5, 15, 25};
constexpr std::int32_t kSingleShadowLeft = -15;

// The shadow pair: the mask cell with srcerase, then again with srcinvert.
void stamp_shadow(Scene& s, std::int32_t left) {
    blit(s.scr_bkg, left, kTop, assets::kFrameSize, assets::kFrameSize, s.pat0, kStrideFrameColumn, 0, RasterOp::srcerase);
    blit(s.scr_bkg, left, kTop, assets::kFrameSize, assets::kFrameSize, s.pat0, kStrideFrameColumn, 0, RasterOp::srcinvert);
}

// The sprite pair: the mask cell with srcerase, then the colour cell with srcinvert.
void stamp_bear(Scene& s) {
    blit(s.scr_bkg, kBearLeft, kTop, assets::kFrameSize, assets::kFrameSize, s.pat0, kStrideFrameColumn, 0, RasterOp::srcerase);
    blit(s.scr_bkg, kBearLeft, kTop, assets::kFrameSize, assets::kFrameSize, s.pat13, kStrideFrameColumn, 0, RasterOp::srcinvert);
}

}  // namespace

void compose_preview(Scene& scene, std::int16_t kage_mode, std::int32_t width_px, std::int32_t height_px,
                     Platform& platform) {
    // A buffer of the right size is made black where it lies, so that
    // pixels lent by the platform stay lent.
    if (scene.scr_bkg.width() == width_px && scene.scr_bkg.height() == height_px)
        scene.scr_bkg.fill(kBlack);
    else
        scene.scr_bkg.resize(width_px, height_px);
    switch (kage_mode) {
        case 0:
            stamp_bear(scene);
            break;
        case 1:
            platform.capture_desktop(scene.scr_bkg, 0, 0);
            stamp_bear(scene);
            break;
        case 2:
            platform.capture_desktop(scene.scr_bkg, 0, 0);
            stamp_shadow(scene, kSingleShadowLeft);
            stamp_bear(scene);
            break;
        case 3:
            platform.capture_desktop(scene.scr_bkg, kDesktopColumnTrail, 0);
            for (std::int32_t left : kTrailLefts) stamp_shadow(scene, left);
            stamp_bear(scene);
            break;
        default:
            break;  // a mode outside 0 to 3 draws nothing
    }
}

}  // namespace pomu
