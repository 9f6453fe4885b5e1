// Writes pictures as a Windows icon file: a directory of square images, each
// either a 4-bit bitmap over the standard sixteen colours with a 1-bit
// transparency mask, or a PNG with alpha (the form Windows reads 256-pixel
// images in). Only the asset tools and the tests use it: the Windows program
// embeds the icon file made with it (assets/pomusaver.ico), not the writer.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "assets/pictures.h"

namespace pomu::tools {

using assets::Picture;

// The sixteen colours of a 4-bit icon, in palette order (black, dark red,
// dark green, dark yellow, dark blue, dark magenta, dark cyan, silver, grey,
// red, green, yellow, blue, magenta, cyan, white).
std::span<const Pixel, 16> icon_palette();

enum class IconFormat {
    bitmap_4bit,  // palette indices into icon_palette(), with the AND mask
    png,          // 8-bit red, green, blue and alpha
};

// One image of an icon file: a square picture that owns its pixels (palette
// indices, rows top-down, and the opacity of each where it has one) and
// borrows the palette of the picture it was made from, which must outlive it
// (the built-in pictures live for the process).
struct IconImage {
    const char* name = "";
    std::int32_t size = 0;  // 0 when the picture could not be scaled to the size asked for
    std::vector<std::uint8_t> indices;
    std::span<const Pixel> palette;
    int transparent_index = -1;
    // The opacity of each pixel, 0 clear to 255 opaque; empty when every
    // pixel is opaque but those of the transparent index.
    std::vector<std::uint8_t> alpha;
    IconFormat format = IconFormat::bitmap_4bit;

    // A view of this image's colours, valid while the image lives and is not
    // changed (its opacity is not part of the view).
    Picture picture() const;
    // The opacity of pixel (x, y).
    std::uint8_t alpha_at(std::int32_t x, std::int32_t y) const;
};

// `picture` (square) as an image `size` pixels square, by nearest neighbour:
// an integer enlargement when `size` is a multiple of the width; three pixels
// for every two when `size` is 1.5 times an even width, doubling the pixel of
// each pair that lies farther from the middle, so that a picture that is
// mirror-symmetric stays so (widths that are a multiple of 4). Any other size
// gives an image of size 0.
IconImage icon_image(const Picture& picture, std::int32_t size, IconFormat format);

// The face drawn at 256 x 256 for the icon file's largest image, as a PNG
// image: the colours of assets/window_icon_256.xpm with the opacity of
// assets/window_icon_256_alpha.xpm (255 minus its grey level). Compiled into
// the tools only; decoded once, and a text that does not fit ends the
// program with what is wrong, as the built-in pictures do.
const IconImage& window_icon_256();

// The images of the program's icon, smallest first: 16 (the face redrawn for
// that size), 32 (the window icon itself), 48 (the window icon, three pixels
// for every two) and 256 (the face drawn at that size, as PNG).
std::vector<IconImage> window_icon_images();

// The icon file holding `images` in this order. Empty when there is no image
// or one cannot be stored: not 1 to 256 pixels square; a bitmap not a
// multiple of 8 wide, using a colour that is not one of the sixteen, or with
// an opacity other than clear or opaque; a PNG with an empty palette or one
// of more than 256 colours.
std::vector<std::uint8_t> encode_icon(std::span<const IconImage> images);

// The icon file of one 4-bit bitmap image of `picture`: transparent pixels
// get colour index 0 and a set mask bit.
std::vector<std::uint8_t> encode_icon(const Picture& picture);

// `picture` as a PNG file of 8-bit red, green, blue and alpha, its
// transparent pixels clear. Empty for an empty picture or palette, or one of
// more than 256 colours.
std::vector<std::uint8_t> encode_png(const Picture& picture);

}  // namespace pomu::tools
