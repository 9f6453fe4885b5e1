// The icon file writer: header, directory entry, bitmap header, palette,
// colour bits and mask bits, rows bottom-up as Windows stores them.
#include "assets/icon_file.h"

#include <array>

namespace pomu::assets {
namespace {

constexpr std::array<Pixel, 16> kIconPalette = {
    rgb(0, 0, 0),       rgb(128, 0, 0),   rgb(0, 128, 0),   rgb(128, 128, 0),
    rgb(0, 0, 128),     rgb(128, 0, 128), rgb(0, 128, 128), rgb(192, 192, 192),
    rgb(128, 128, 128), rgb(255, 0, 0),   rgb(0, 255, 0),   rgb(255, 255, 0),
    rgb(0, 0, 255),     rgb(255, 0, 255), rgb(0, 255, 255), rgb(255, 255, 255),
};

void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

std::span<const Pixel, 16> icon_palette() { return kIconPalette; }

std::vector<std::uint8_t> encode_icon(const Picture& picture) {
    const std::int32_t w = picture.width;
    const std::int32_t h = picture.height;
    if (w != h || w <= 0 || w > 255 || w % 8 != 0) return {};

    // Colour index and mask bit of every pixel first, so a colour outside the
    // sixteen fails before anything is written.
    std::vector<std::uint8_t> colour(static_cast<std::size_t>(w * h));
    std::vector<bool> clear(static_cast<std::size_t>(w * h));
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            const auto at = static_cast<std::size_t>(y * w + x);
            if (picture.transparent_at(x, y)) {
                clear[at] = true;
                colour[at] = 0;
                continue;
            }
            int found = -1;
            for (int i = 0; i < 16 && found < 0; ++i)
                if (kIconPalette[static_cast<std::size_t>(i)] == picture.pixel_at(x, y)) found = i;
            if (found < 0) return {};
            colour[at] = static_cast<std::uint8_t>(found);
        }
    }

    const std::uint32_t colour_row = static_cast<std::uint32_t>((w / 2 + 3) / 4 * 4);
    const std::uint32_t mask_row = static_cast<std::uint32_t>((w / 8 + 3) / 4 * 4);
    const std::uint32_t bits = (colour_row + mask_row) * static_cast<std::uint32_t>(h);
    const std::uint32_t image_size = 40 + 16 * 4 + bits;

    std::vector<std::uint8_t> out;
    out.reserve(22 + image_size);
    // Icon directory: reserved, type 1 (icon), one image.
    put16(out, 0);
    put16(out, 1);
    put16(out, 1);
    // Its entry: size, 16 colours, reserved, 1 plane, 4 bits, bytes, offset.
    out.push_back(static_cast<std::uint8_t>(w));
    out.push_back(static_cast<std::uint8_t>(h));
    out.push_back(16);
    out.push_back(0);
    put16(out, 1);
    put16(out, 4);
    put32(out, image_size);
    put32(out, 22);
    // Bitmap header; the height counts the colour and the mask bitmaps.
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(w));
    put32(out, static_cast<std::uint32_t>(2 * h));
    put16(out, 1);
    put16(out, 4);
    put32(out, 0);  // uncompressed
    put32(out, bits);
    put32(out, 0);
    put32(out, 0);
    put32(out, 16);
    put32(out, 0);
    for (Pixel p : kIconPalette) {
        out.push_back(static_cast<std::uint8_t>(p & 0xFF));
        out.push_back(static_cast<std::uint8_t>((p >> 8) & 0xFF));
        out.push_back(static_cast<std::uint8_t>((p >> 16) & 0xFF));
        out.push_back(0);
    }
    for (std::int32_t y = h - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(colour_row, 0);
        for (std::int32_t x = 0; x < w; ++x) {
            const std::uint8_t c = colour[static_cast<std::size_t>(y * w + x)];
            row[static_cast<std::size_t>(x / 2)] |= static_cast<std::uint8_t>(x % 2 == 0 ? c << 4 : c);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    for (std::int32_t y = h - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(mask_row, 0);
        for (std::int32_t x = 0; x < w; ++x)
            if (clear[static_cast<std::size_t>(y * w + x)])
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

}  // namespace pomu::assets
