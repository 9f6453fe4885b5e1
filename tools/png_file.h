// The one PNG writer of the asset tools (the contact sheet, the icon file's
// largest image), on libpng. Same pixels, same libpng: same bytes, so the
// tests can compare committed files with fresh ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pomu::tools {

// A picture to write: rows top-down, four bytes a pixel (red, green, blue,
// alpha; alpha 0 is clear, 255 opaque, not premultiplied).
struct RgbaImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

enum class PngLayout {
    rgba,     // 8 bits a channel with alpha: what an icon file's PNG image must be
    palette,  // 8-bit indices into the picture's distinct colours, in the order
              // they first appear (at most 256), with their alpha where any is not 255
};

// `image` as the bytes of a PNG file; empty, with the reason in `error`, for
// an empty picture, one whose bytes do not match its size, a palette of more
// than 256 colours, or a failure inside libpng.
std::vector<std::uint8_t> encode_png(const RgbaImage& image, PngLayout layout, std::string& error);

}  // namespace pomu::tools
