// Placeholder pictures of the right sizes (all surround, no figure), until
// the art is drawn.
#include <vector>

#include "assets/pictures.h"

namespace pomu::assets {
namespace {
// Stands in for the drawn art with flat pictures: each index buffer is filled with zeros, so each
// pixel takes the first entry of its palette. Each accessor builds its Picture on the first call
// and hands out the same object afterwards, and decode turns such a picture into a Surface of
// colours.
const Pixel kWhitePalette[] = {kWhite, kBlack};
const Pixel kBlackPalette[] = {kBlack};
const std::vector<std::uint8_t> kSheet(static_cast<std::size_t>(kSheetWidth) * kFrameSize, 0);
const std::vector<std::uint8_t> k32(32 * 32, 0);
const std::vector<std::uint8_t> k30(30 * 30, 0);
const std::vector<std::uint8_t> k49(49 * 49, 0);
}  // namespace

const Picture& mask_sheet() { static const Picture p{"mask", kSheetWidth, kFrameSize, kWhitePalette, kSheet}; return p; }
const Picture& colour_sheet() { static const Picture p{"colour", kSheetWidth, kFrameSize, kWhitePalette, kSheet}; return p; }
const Picture& pointer_picture() { static const Picture p{"pointer", 32, 32, kBlackPalette, k32, 0}; return p; }
const Picture& window_icon() { static const Picture p{"icon", 32, 32, kWhitePalette, k32}; return p; }
const Picture& background_design() { static const Picture p{"bkg", 30, 30, kBlackPalette, k30}; return p; }
const Picture& dialog_picture1() { static const Picture p{"dlg1", 49, 49, kWhitePalette, k49}; return p; }
const Picture& dialog_picture2() { static const Picture p{"dlg2", 49, 49, kWhitePalette, k49}; return p; }

Surface decode(const Picture& picture) {
    Surface s(picture.width, picture.height);
    // Transparency is tested first, so a see-through pixel comes out black whatever its palette
    // entry holds; in the Surface it can't be told from an opaque black one.
    for (std::int32_t y = 0; y < picture.height; ++y)
        for (std::int32_t x = 0; x < picture.width; ++x)
            s.at(x, y) = picture.transparent_at(x, y) ? kBlack : picture.pixel_at(x, y);
    return s;
}
}  // namespace pomu::assets
