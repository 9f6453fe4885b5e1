// Picture files of the recorder: the desktop it is given (PNG or binary
// PPM), read straight to the recording's size, and the PNG frames it may
// write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pixels/surface.h"
#include "seam/result.h"

namespace pomu::headless {

// An interlaced PNG is decoded whole before it can be scaled, so it may
// have at most this many pixels (4096 x 4096, 48 MiB decoded); any other
// picture is read a row at a time, whatever its size up to
// kMaxDrawingSide a side.
inline constexpr std::int64_t kMaxInterlacedPixels = 4096 * 4096;

// What became of the picture on its way to the recording's size.
struct PictureFit {
    std::int32_t width = 0;   // the picture's own size
    std::int32_t height = 0;
    bool scaled = false;      // it was of another size
    bool cropped = false;     // of another shape too: the parts beyond two opposite sides were left out
};

// Reads a PNG or a binary PPM (P6, 8 or 16 bits a channel) as the desktop of
// a width x height recording. A picture of another size is scaled to cover
// the recording, its aspect kept: shrunk by the average of the area each
// pixel covers, grown by bilinear interpolation, with its middle kept where
// its shape differs. Only the rows in hand and the picture of the
// recording's size are held, so a small file that unpacks to a huge picture
// cannot make the recorder large. Anything but a regular file (a pipe, a
// device) is refused without waiting on it.
Result read_picture(const std::string& path, std::int32_t width, std::int32_t height, Surface& out,
                    PictureFit* fit = nullptr);

// The picture at its own size (the fitter only copies it).
Result read_picture(const std::string& path, Surface& out);

// `picture` as the bytes of an 8-bit RGB PNG.
Result encode_png(const Surface& picture, std::vector<unsigned char>& png);

}  // namespace pomu::headless
