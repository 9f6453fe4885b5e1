// Picture files of the recorder: the desktop it is given (PNG or binary
// PPM) and the PNG frames it may write.
#pragma once

#include <string>

#include "pixels/surface.h"

namespace pomu::linux_files {

// Reads a PNG or a binary PPM (P6, 8 bits a channel) into `out`; on failure
// false, with the reason in `error`.
bool read_picture(const std::string& path, Surface& out, std::string& error);

// Writes `picture` as an 8-bit RGB PNG; false on failure.
bool write_png(const std::string& path, const Surface& picture, std::string& error);

}  // namespace pomu::linux_files
