// Picture files of the recorder: the desktop it is given (PNG or binary
// PPM) and the PNG frames it may write.
#pragma once

#include <string>
#include <vector>

#include "pixels/surface.h"
#include "seam/result.h"

namespace pomu::headless {

// Reads a PNG or a binary PPM (P6, 8 or 16 bits a channel) into `out`.
// Anything but a regular file (a pipe, a device) is refused without waiting
// on it.
Result read_picture(const std::string& path, Surface& out);

// `picture` as the bytes of an 8-bit RGB PNG.
Result encode_png(const Surface& picture, std::vector<unsigned char>& png);

}  // namespace pomu::headless
