// Pictures that come from the compositor (a screen copy, a screenshot): the
// sizes believed, and their rows of 32-bit pixels into the surfaces'
// 0x00RRGGBB. Linux only; no Wayland or bus here.
#pragma once

#include <cstdint>
#include <cstring>

#include "pixels/surface.h"

namespace pomu::wayland {

// A picture larger than this a side, or than this in bytes, is refused
// rather than believed.
inline constexpr std::uint32_t kMaxCapturedSide = 16384;
inline constexpr std::uint64_t kMaxCapturedBytes = std::uint64_t{1} << 30;

// Whether width x height pixels of 4 bytes in rows of `stride` bytes make
// a picture this program takes.
constexpr bool captured_size_fits(std::uint64_t width, std::uint64_t height, std::uint64_t stride) {
    return width > 0 && height > 0 && width <= kMaxCapturedSide && height <= kMaxCapturedSide &&
           stride >= width * 4 && stride * height <= kMaxCapturedBytes;
}

// A row of 32-bit pixels as they lie in memory, into 0x00RRGGBB. `bgr` for
// the formats whose value is 0xAABBGGRR (wl_shm's XBGR8888, ABGR8888 and
// QImage's RGBX8888 family: the bytes R, G, B, A); the others are
// 0xAARRGGBB (the bytes B, G, R, A). The alpha byte is dropped.
inline void convert_row(const unsigned char* src, Pixel* dst, std::int32_t width, bool bgr) {
    for (std::int32_t x = 0; x < width; ++x, src += 4) {
        std::uint32_t v = 0;
        std::memcpy(&v, src, 4);
        dst[x] = bgr ? ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu) : v & kColourBits;
    }
}

}  // namespace pomu::wayland
