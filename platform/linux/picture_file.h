// Picture files of the recorder: the desktop it is given (PNG or binary
// PPM) and the PNG frames it may write.
#pragma once

#include <string>
#include <vector>

#include "pixels/surface.h"

namespace pomu::linux_files {

// Reads a PNG or a binary PPM (P6, 8 or 16 bits a channel) into `out`; on
// failure false, with the reason in `error`. Anything but a regular file (a
// pipe, a device) is refused without waiting on it.
bool read_picture(const std::string& path, Surface& out, std::string& error);

// `picture` as the bytes of an 8-bit RGB PNG; false on failure.
bool encode_png(const Surface& picture, std::vector<unsigned char>& png, std::string& error);

}  // namespace pomu::linux_files
