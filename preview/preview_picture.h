// The still picture of the preview: the background of the chosen kage_mode,
// the silhouettes that mode leaves behind and one bear in mid-stride.
// Portable: the desktop's pixels come in through the platform seam; placing
// the window is the preview start's business.
#pragma once

#include <cstdint>

#include "scene/scene.h"

namespace pomu {

class Host;

// Sizes scene.scr_bkg to width_px x height_px (black) and composes the
// picture into it with the sheets scene.pat0 and scene.pat13:
//   kage_mode 0: black, the bear;
//   1: the desktop from its column 0, the bear;
//   2: as 1 with one silhouette at (-15, 15) under the bear;
//   3: the desktop from its column 170, seven silhouettes at x = -35 to 25
//      in steps of 10, top 15, then the bear;
//   anything else: black and no bear.
// The bear is frame 2 at (35, 15); every silhouette is frame 2 as well.
// At a display scale k above 1 the picture is the one of a preview k times
// smaller, shown k times larger: every place above times k, each sheet pixel
// a k x k block, while the desktop keeps its own resolution (mode 3 shows it
// from its column 170 k); the fewer than k columns and rows the division
// leaves over at the right and the bottom show the background alone.
void compose_preview(Scene& scene, std::int16_t kage_mode, std::int32_t width_px, std::int32_t height_px,
                     Host& host, std::int32_t display_scale = 1);

}  // namespace pomu
