// The icon file writer: the directory, then each image; a bitmap image is its
// header, palette, colour bits and mask bits, rows bottom-up as Windows stores
// them; a PNG image is a whole PNG file of 32-bit pixels (red, green, blue,
// alpha), as Windows wants it, written by the tools' one PNG writer.
#include "tools/icon_file.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "assets/xpm.h"
#include "tools/png_file.h"

namespace pomu::assets::embedded {
// The large face's two texts, compiled into the tools (tools/CMakeLists.txt).
extern const char* const window_icon_256[];
extern const int window_icon_256_lines;
extern const char* const window_icon_256_alpha[];
extern const int window_icon_256_alpha_lines;
}  // namespace pomu::assets::embedded

namespace pomu::tools {
namespace {

constexpr std::array<Pixel, 16> kIconPalette = {
    rgb(0, 0, 0),       rgb(128, 0, 0),   rgb(0, 128, 0),   rgb(128, 128, 0),
    rgb(0, 0, 128),     rgb(128, 0, 128), rgb(0, 128, 128), rgb(192, 192, 192),
    rgb(128, 128, 128), rgb(255, 0, 0),   rgb(0, 255, 0),   rgb(255, 255, 0),
    rgb(0, 0, 255),     rgb(255, 0, 255), rgb(0, 255, 255), rgb(255, 255, 255),
};

constexpr std::int32_t kLargestIcon = 256;  // a directory entry says 0 for 256

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void put32(Bytes& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The opacity of pixel (x, y) of `picture`: from `alpha` (one a pixel) when
// it is given, else clear for the transparent index and opaque otherwise.
std::uint8_t opacity(const Picture& picture, std::span<const std::uint8_t> alpha, std::int32_t x, std::int32_t y) {
    if (!alpha.empty())
        return alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x)];
    return picture.transparent_at(x, y) ? 0 : 255;
}

// --- the 4-bit bitmap ------------------------------------------------------------

// The image data of a bitmap entry: header, palette, colour bits, mask bits.
Bytes bitmap_image(const IconImage& image) {
    const Picture picture = image.picture();
    const std::int32_t w = picture.width;
    const std::int32_t h = picture.height;
    if (w != h || w <= 0 || w > kLargestIcon || w % 8 != 0) return {};

    // Colour index and mask bit of every pixel first, so a colour outside the
    // sixteen, or an opacity the mask cannot hold, fails before anything is
    // written.
    std::vector<std::uint8_t> colour(static_cast<std::size_t>(w * h));
    std::vector<bool> clear(static_cast<std::size_t>(w * h));
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            const auto at = static_cast<std::size_t>(y * w + x);
            const std::uint8_t alpha = opacity(picture, image.alpha, x, y);
            if (alpha != 0 && alpha != 255) return {};
            if (alpha == 0) {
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

    Bytes out;
    out.reserve(40 + 16 * 4 + bits);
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
        Bytes row(colour_row, 0);
        for (std::int32_t x = 0; x < w; ++x) {
            const std::uint8_t c = colour[static_cast<std::size_t>(y * w + x)];
            row[static_cast<std::size_t>(x / 2)] |= static_cast<std::uint8_t>(x % 2 == 0 ? c << 4 : c);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    for (std::int32_t y = h - 1; y >= 0; --y) {
        Bytes row(mask_row, 0);
        for (std::int32_t x = 0; x < w; ++x)
            if (clear[static_cast<std::size_t>(y * w + x)])
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// A PNG image: the picture's colours with their opacity.
Bytes png_image(const Picture& picture, std::span<const std::uint8_t> alpha) {
    if (picture.width <= 0 || picture.height <= 0 || picture.palette.empty() || picture.palette.size() > 256)
        return {};
    RgbaImage rgba{picture.width, picture.height, {}};
    rgba.rgba.reserve(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4);
    for (std::int32_t y = 0; y < picture.height; ++y)
        for (std::int32_t x = 0; x < picture.width; ++x) {
            const std::uint8_t a = opacity(picture, alpha, x, y);
            // A clear pixel is stored black, so its colour carries nothing.
            const Pixel p = a == 0 ? kBlack : picture.pixel_at(x, y);
            rgba.rgba.insert(rgba.rgba.end(), {static_cast<std::uint8_t>((p >> 16) & 0xFF),
                                               static_cast<std::uint8_t>((p >> 8) & 0xFF),
                                               static_cast<std::uint8_t>(p & 0xFF), a});
        }
    std::string error;
    return encode_png(rgba, PngLayout::rgba, error);
}

[[noreturn]] void bad_large_icon(const std::string& why) {
    std::fprintf(stderr, "the 256-pixel icon picture is damaged: %s\n", why.c_str());
    std::abort();
}

// The large face from its two texts: the colours and, pixel for pixel, the
// opacity; the colour text is transparent exactly where the opacity is 0.
struct LargeIcon {
    std::vector<Pixel> palette;
    IconImage image;
};

LargeIcon decode_large_icon() {
    namespace embedded = assets::embedded;
    assets::XpmImage colours, opacity;
    std::string error = assets::read_xpm(
        std::span<const char* const>(embedded::window_icon_256,
                                     static_cast<std::size_t>(embedded::window_icon_256_lines)),
        colours);
    if (!error.empty()) bad_large_icon("window_icon_256.xpm: " + error);
    error = assets::read_xpm(
        std::span<const char* const>(embedded::window_icon_256_alpha,
                                     static_cast<std::size_t>(embedded::window_icon_256_alpha_lines)),
        opacity);
    if (!error.empty()) bad_large_icon("window_icon_256_alpha.xpm: " + error);
    if (colours.width != kLargestIcon || colours.height != kLargestIcon || opacity.width != kLargestIcon ||
        opacity.height != kLargestIcon)
        bad_large_icon("the two pictures are not both 256 x 256");
    LargeIcon out;
    out.palette = std::move(colours.palette);
    IconImage& image = out.image;
    image.palette = out.palette;  // a moved vector keeps its buffer
    image.name = "window_icon_256";
    image.size = kLargestIcon;
    image.indices = std::move(colours.indices);
    image.transparent_index = colours.transparent_index;
    image.format = IconFormat::png;
    image.alpha.reserve(opacity.indices.size());
    for (std::size_t i = 0; i < opacity.indices.size(); ++i) {
        const Pixel grey = opacity.palette[opacity.indices[i]];
        const auto alpha = static_cast<std::uint8_t>(255 - (grey & 0xFF));
        const bool clear = image.indices[i] == image.transparent_index;
        if (clear != (alpha == 0))
            bad_large_icon("pixel " + std::to_string(i % kLargestIcon) + "," + std::to_string(i / kLargestIcon) +
                           (clear ? " is transparent in the colours but not in the opacity"
                                  : " has a colour but no opacity"));
        image.alpha.push_back(alpha);
    }
    return out;
}

}  // namespace

std::span<const Pixel, 16> icon_palette() { return kIconPalette; }

std::uint8_t IconImage::alpha_at(std::int32_t x, std::int32_t y) const { return opacity(picture(), alpha, x, y); }

const IconImage& window_icon_256() {
    static const LargeIcon large = decode_large_icon();
    return large.image;
}

Picture IconImage::picture() const {
    Picture p;
    p.name = name;
    p.width = size;
    p.height = size;
    p.palette = palette;
    p.indices = indices;
    p.transparent_index = transparent_index;
    return p;
}

IconImage icon_image(const Picture& picture, std::int32_t size, IconFormat format) {
    IconImage out;
    out.name = picture.name;
    out.palette = picture.palette;
    out.transparent_index = picture.transparent_index;
    out.format = format;
    const std::int32_t w = picture.width;
    if (w <= 0 || picture.height != w || size <= 0) return out;

    // Which source column (and row) each of the `size` pixels shows.
    std::vector<std::int32_t> source(static_cast<std::size_t>(size));
    if (size % w == 0) {
        for (std::int32_t d = 0; d < size; ++d) source[static_cast<std::size_t>(d)] = d / (size / w);
    } else if (w % 2 == 0 && size * 2 == w * 3) {
        const std::int32_t pairs = w / 2;
        for (std::int32_t d = 0; d < size; ++d) {
            const std::int32_t pair = d / 3, third = d % 3;
            const bool left_half = pair < pairs / 2;
            // Left half: outer, outer, inner; right half: inner, outer, outer.
            const std::int32_t second = left_half ? (third == 2 ? 1 : 0) : (third == 0 ? 0 : 1);
            source[static_cast<std::size_t>(d)] = 2 * pair + second;
        }
    } else {
        return out;
    }
    out.size = size;
    out.indices.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    for (std::int32_t y = 0; y < size; ++y)
        for (std::int32_t x = 0; x < size; ++x)
            out.indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)] =
                picture.index_at(source[static_cast<std::size_t>(x)], source[static_cast<std::size_t>(y)]);
    return out;
}

std::vector<IconImage> window_icon_images() {
    std::vector<IconImage> images;
    images.push_back(icon_image(assets::window_icon_16(), 16, IconFormat::bitmap_4bit));
    images.push_back(icon_image(assets::window_icon(), 32, IconFormat::bitmap_4bit));
    images.push_back(icon_image(assets::window_icon(), 48, IconFormat::bitmap_4bit));
    images.push_back(window_icon_256());
    return images;
}

std::vector<std::uint8_t> encode_png(const Picture& picture) { return png_image(picture, {}); }

std::vector<std::uint8_t> encode_icon(std::span<const IconImage> images) {
    if (images.empty() || images.size() > 0xFFFF) return {};
    std::vector<Bytes> data;
    for (const IconImage& image : images) {
        if (image.size <= 0 || image.size > kLargestIcon) return {};
        data.push_back(image.format == IconFormat::png ? png_image(image.picture(), image.alpha)
                                                       : bitmap_image(image));
        if (data.back().empty()) return {};
    }

    Bytes out;
    // Icon directory: reserved, type 1 (icon), the number of images.
    put16(out, 0);
    put16(out, 1);
    put16(out, static_cast<unsigned>(images.size()));
    // Then an entry a image: size (0 for 256), colours (16 for the 4-bit
    // bitmaps, 0 otherwise), reserved, 1 plane, bits a pixel (a PNG is
    // shown as 32-bit colour with alpha), bytes, offset.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const bool png = images[i].format == IconFormat::png;
        const auto side = static_cast<std::uint8_t>(images[i].size == kLargestIcon ? 0 : images[i].size);
        out.push_back(side);
        out.push_back(side);
        out.push_back(png ? 0 : 16);
        out.push_back(0);
        put16(out, 1);
        put16(out, png ? 32 : 4);
        put32(out, static_cast<std::uint32_t>(data[i].size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(data[i].size());
    }
    for (const Bytes& d : data) out.insert(out.end(), d.begin(), d.end());
    return out;
}

std::vector<std::uint8_t> encode_icon(const Picture& picture) {
    if (picture.width != picture.height) return {};
    const IconImage one = icon_image(picture, picture.width, IconFormat::bitmap_4bit);
    return encode_icon(std::span(&one, 1));
}

}  // namespace pomu::tools
