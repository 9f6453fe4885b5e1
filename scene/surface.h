// Software surfaces: 32-bit pixels in one layout for every platform, and the
// rectangle type the compositor and the presenters share. Portable: no
// platform header, no clock, no file.
#pragma once

#include <cstdint>
#include <vector>

namespace pomu {

// A pixel is 0x00RRGGBB. White is 0x00FFFFFF (every colour bit set), black 0.
// The top byte is always 0; the raster operations keep it so. In memory this
// is B, G, R, 0 on a little-endian machine: the byte order of a 32-bit
// Windows DIB and of a 24-bit TrueColor XImage, so presenters copy rows as
// they are.
using Pixel = std::uint32_t;
inline constexpr Pixel kColourBits = 0x00FFFFFFu;
inline constexpr Pixel kWhite = 0x00FFFFFFu;
inline constexpr Pixel kBlack = 0x00000000u;

constexpr Pixel rgb(int r, int g, int b) {
    return (static_cast<Pixel>(r & 0xFF) << 16) | (static_cast<Pixel>(g & 0xFF) << 8) |
           static_cast<Pixel>(b & 0xFF);
}

// A rectangle of pixels: top-left corner and size. Empty when w or h <= 0.
struct Rect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A read-only view of pixels laid out row by row (stride in pixels).
struct PixelView {
    const Pixel* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0;
    const Pixel* row(std::int32_t y) const { return pixels + static_cast<std::ptrdiff_t>(y) * stride; }
};

// An owned surface. Resizing fills it with black, as a picture box's
// persistent bitmap does when it is given a new size.
class Surface {
public:
    Surface() = default;
    Surface(std::int32_t width, std::int32_t height) { resize(width, height); }

    void resize(std::int32_t width, std::int32_t height) {
        width_ = width > 0 ? width : 0;
        height_ = height > 0 ? height : 0;
        pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), kBlack);
    }
    void fill(Pixel p) { pixels_.assign(pixels_.size(), p); }

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    Pixel* row(std::int32_t y) { return pixels_.data() + static_cast<std::ptrdiff_t>(y) * width_; }
    const Pixel* row(std::int32_t y) const { return pixels_.data() + static_cast<std::ptrdiff_t>(y) * width_; }
    Pixel& at(std::int32_t x, std::int32_t y) { return row(y)[x]; }
    Pixel at(std::int32_t x, std::int32_t y) const { return row(y)[x]; }
    Pixel* data() { return pixels_.data(); }
    const Pixel* data() const { return pixels_.data(); }
    PixelView view() const { return {pixels_.data(), width_, height_, width_}; }
    friend bool operator==(const Surface&, const Surface&) = default;

private:
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<Pixel> pixels_;
};

}  // namespace pomu
