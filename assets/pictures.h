// The built-in pictures, compiled into the program from the text sources in
// assets/. Portable: nothing here reads a file.
#pragma once

#include <cstdint>
#include <span>

#include "pixels/surface.h"

namespace pomu::assets {

// One embedded picture as it is stored: a palette and one palette index per
// pixel, rows top-down. `transparent_index` names the palette entry that
// stands for a transparent pixel (icons), or is -1 when there is none.
struct Picture {
    const char* name = "";
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::span<const Pixel> palette;
    std::span<const std::uint8_t> indices;
    int transparent_index = -1;

    std::uint8_t index_at(std::int32_t x, std::int32_t y) const {
        return indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(x)];
    }
    bool transparent_at(std::int32_t x, std::int32_t y) const {
        return transparent_index >= 0 && index_at(x, y) == transparent_index;
    }
    Pixel pixel_at(std::int32_t x, std::int32_t y) const { return palette[index_at(x, y)]; }
};

// Sheet geometry: twelve 85 x 85 frames side by side, frame f at column 85 f.
inline constexpr std::int32_t kFrameSize = 85;
inline constexpr std::int32_t kFrameCount = 12;
inline constexpr std::int32_t kSheetWidth = kFrameSize * kFrameCount;  // 1020

const Picture& mask_sheet();         // pat(0): black silhouettes on white, 1020 x 85
const Picture& colour_sheet();       // pat(13): the same frames in colour on white, 1020 x 85
const Picture& pointer_picture();    // imgcur: 32 x 32, every pixel transparent
const Picture& window_icon();        // 32 x 32, a white bear's face, transparent corners
const Picture& window_icon_16();     // the same face redrawn at 16 x 16, for the small icon
const Picture& background_design();  // scr_bkg's design picture: 30 x 30 black
const Picture& dialog_picture1();    // Picture1: 49 x 49, the small bear standing
const Picture& dialog_picture2();    // Picture2: 49 x 49, the small bear striding

// The frame rate's font: bold glyphs of kFontGlyphWidth x kFontGlyphHeight
// side by side, white on transparent, the characters of kFontCharacters in
// that order; the baseline lies under the last row.
inline constexpr std::int32_t kFontGlyphWidth = 11;
inline constexpr std::int32_t kFontGlyphHeight = 17;
inline constexpr const char* kFontCharacters = "FPSLoad:.%0123456789";
const Picture& frame_rate_font();

// Decodes a picture into a surface; transparent pixels come out black.
Surface decode(const Picture& picture);

}  // namespace pomu::assets
