// Reads the XPM text in which the built-in pictures are kept. Portable: it
// reads strings, never a file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pixels/surface.h"

namespace pomu::assets {

// One XPM picture: its palette in the order of the colour lines, and one
// palette index per pixel, rows top-down.
struct XpmImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<Pixel> palette;
    std::vector<std::uint8_t> indices;
    int transparent_index = -1;  // the "None" colour, whose value is 0; -1 if none
};

// Reads the strings of an XPM array (header, colour lines, pixel rows) in
// the subset the pictures use: one character per pixel, colours "#RRGGBB"
// or "None". Returns an empty string on success, else what is wrong (and
// where), leaving `out` unspecified.
std::string read_xpm(std::span<const char* const> lines, XpmImage& out);

}  // namespace pomu::assets
