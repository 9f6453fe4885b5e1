// Writes a picture as a Windows icon file: one 32 x 32 image, 4 bits per
// pixel over the standard sixteen colours, with a 1-bit transparency mask.
// Portable: returns the bytes; the tools write them out.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "assets/pictures.h"

namespace pomu::assets {

// The sixteen colours of a 4-bit icon, in palette order (black, dark red,
// dark green, dark yellow, dark blue, dark magenta, dark cyan, silver, grey,
// red, green, yellow, blue, magenta, cyan, white).
std::span<const Pixel, 16> icon_palette();

// The icon file of `picture`: transparent pixels get colour index 0 and a set
// mask bit, every other pixel the icon palette index of its colour. Empty when
// the picture is not 1 to 255 pixels square and a multiple of 8 wide, or uses
// a colour that is not one of the sixteen.
std::vector<std::uint8_t> encode_icon(const Picture& picture);

}  // namespace pomu::assets
