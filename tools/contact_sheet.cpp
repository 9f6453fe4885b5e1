// Writes the contact sheet of the built-in pictures (docs/sprites.png): the
// twelve frames at 1x and at 4x with their numbers, the two dialog pictures
// and the window icon's two faces (32 and 16 pixels), each at 1x and 4x, and
// the face drawn at 256 pixels for the icon file, at 1x.
//   contact_sheet <output.png>
// The PNG writer gives the same bytes for the same pictures (with the same
// libpng), so a test can compare the committed sheet with a fresh one byte
// for byte.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "assets/pictures.h"
#include "tools/icon_file.h"
#include "tools/png_file.h"

namespace {

using pomu::Pixel;
using pomu::rgb;
namespace assets = pomu::assets;

constexpr Pixel kBackdrop = rgb(232, 232, 236);  // around the pictures
constexpr Pixel kInk = rgb(40, 40, 48);          // numbers and captions
constexpr Pixel kCheckA = rgb(200, 200, 206);    // transparent icon pixels
constexpr Pixel kCheckB = rgb(170, 170, 178);

// A canvas of pixels, later reduced to a palette.
struct Canvas {
    std::int32_t w, h;
    std::vector<Pixel> px;
    Canvas(std::int32_t width, std::int32_t height)
        : w(width), h(height), px(static_cast<std::size_t>(width * height), kBackdrop) {}
    void set(std::int32_t x, std::int32_t y, Pixel p) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<std::size_t>(y * w + x)] = p;
    }
    void block(std::int32_t x, std::int32_t y, std::int32_t size, Pixel p) {
        for (std::int32_t dy = 0; dy < size; ++dy)
            for (std::int32_t dx = 0; dx < size; ++dx) set(x + dx, y + dy, p);
    }
};

// Draws a region of a picture at an integer scale; transparent pixels show a
// checkerboard of 4 x 4 screen pixels.
void draw(Canvas& c, const assets::Picture& p, std::int32_t sx, std::int32_t sy, std::int32_t sw,
          std::int32_t sh, std::int32_t x0, std::int32_t y0, std::int32_t scale) {
    for (std::int32_t y = 0; y < sh; ++y)
        for (std::int32_t x = 0; x < sw; ++x)
            for (std::int32_t dy = 0; dy < scale; ++dy)
                for (std::int32_t dx = 0; dx < scale; ++dx) {
                    const std::int32_t X = x0 + x * scale + dx, Y = y0 + y * scale + dy;
                    Pixel v = p.pixel_at(sx + x, sy + y);
                    if (p.transparent_at(sx + x, sy + y)) v = ((X / 4 + Y / 4) % 2) ? kCheckA : kCheckB;
                    c.set(X, Y, v);
                }
}

// An icon image at 1x, over the checkerboard by its opacity.
void draw_blended(Canvas& c, const pomu::tools::IconImage& image, std::int32_t x0, std::int32_t y0) {
    const assets::Picture p = image.picture();
    for (std::int32_t y = 0; y < image.size; ++y)
        for (std::int32_t x = 0; x < image.size; ++x) {
            const std::int32_t X = x0 + x, Y = y0 + y;
            const Pixel under = ((X / 4 + Y / 4) % 2) ? kCheckA : kCheckB;
            const int a = image.alpha_at(x, y);
            const Pixel over = a == 0 ? under : p.pixel_at(x, y);
            auto mix = [&](int shift) {
                const int f = static_cast<int>((over >> shift) & 0xFF), b = static_cast<int>((under >> shift) & 0xFF);
                return (f * a + b * (255 - a) + 127) / 255;
            };
            c.set(X, Y, rgb(mix(16), mix(8), mix(0)));
        }
}

// A 3 x 5 font: digits, and the few letters the captions use.
const std::map<char, std::array<const char*, 5>> kFont = {
    {'0', {"###", "#.#", "#.#", "#.#", "###"}}, {'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', {"###", "..#", "###", "#..", "###"}}, {'3', {"###", "..#", "###", "..#", "###"}},
    {'4', {"#.#", "#.#", "###", "..#", "..#"}}, {'5', {"###", "#..", "###", "..#", "###"}},
    {'6', {"###", "#..", "###", "#.#", "###"}}, {'7', {"###", "..#", "..#", "..#", "..#"}},
    {'8', {"###", "#.#", "###", "#.#", "###"}}, {'9', {"###", "#.#", "###", "..#", "###"}},
    {'x', {"...", "#.#", ".#.", "#.#", "..."}}, {' ', {"...", "...", "...", "...", "..."}},
    {'D', {"##.", "#.#", "#.#", "#.#", "##."}}, {'I', {"###", ".#.", ".#.", ".#.", "###"}},
    {'C', {"###", "#..", "#..", "#..", "###"}}, {'O', {"###", "#.#", "#.#", "#.#", "###"}},
    {'N', {"#.#", "###", "###", "#.#", "#.#"}}, {'A', {".#.", "#.#", "###", "#.#", "#.#"}},
    {'L', {"#..", "#..", "#..", "#..", "###"}}, {'G', {"###", "#..", "#.#", "#.#", "###"}},
};

void text(Canvas& c, const std::string& s, std::int32_t x, std::int32_t y, std::int32_t size) {
    for (char ch : s) {
        const auto it = kFont.find(ch);
        if (it != kFont.end())
            for (int r = 0; r < 5; ++r)
                for (int k = 0; k < 3; ++k)
                    if (it->second[static_cast<std::size_t>(r)][k] == '#') c.block(x + k * size, y + r * size, size, kInk);
        x += 4 * size;
    }
}

// The canvas as an opaque picture for the PNG writer.
pomu::tools::RgbaImage rgba_of(const Canvas& c) {
    pomu::tools::RgbaImage image{c.w, c.h, {}};
    image.rgba.reserve(c.px.size() * 4);
    for (Pixel p : c.px)
        image.rgba.insert(image.rgba.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                             static_cast<std::uint8_t>(p), 255});
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: contact_sheet <output.png>\n");
        return 2;
    }
    const auto& colour = assets::colour_sheet();
    const std::int32_t F = assets::kFrameSize;
    const std::int32_t gap = 12, label = 18, margin = 16;

    const std::int32_t width1 = 12 * F + 11 * gap;        // the 1x row
    const std::int32_t width4 = 4 * (4 * F) + 3 * gap;    // four 4x frames a row
    const std::int32_t width = margin * 2 + std::max(width1, width4);
    const std::int32_t row4 = label + 4 * F + gap;
    const std::int32_t large = pomu::tools::window_icon_256().size;
    const std::int32_t small = label + std::max(4 * 49, large) + gap;
    const std::int32_t height = margin + (label + F + gap * 2) + 3 * row4 + small + margin;
    Canvas c(width, height);

    std::int32_t y = margin;
    for (std::int32_t f = 0; f < assets::kFrameCount; ++f) {
        const std::int32_t x = margin + f * (F + gap);
        text(c, std::to_string(f), x, y, 2);
        draw(c, colour, f * F, 0, F, F, x, y + label, 1);
    }
    y += label + F + gap * 2;
    for (std::int32_t f = 0; f < assets::kFrameCount; ++f) {
        const std::int32_t x = margin + (f % 4) * (4 * F + gap);
        const std::int32_t top = y + (f / 4) * row4;
        text(c, std::to_string(f), x, top, 3);
        draw(c, colour, f * F, 0, F, F, x, top + label, 4);
    }
    y += 3 * row4;
    std::int32_t x = margin;
    const std::pair<const char*, const assets::Picture*> smalls[] = {
        {"DIALOG 1", &assets::dialog_picture1()},
        {"DIALOG 2", &assets::dialog_picture2()},
        {"ICON 32", &assets::window_icon()},
        {"ICON 16", &assets::window_icon_16()},
    };
    for (const auto& [name, pic] : smalls) {
        text(c, name, x, y, 3);
        draw(c, *pic, 0, 0, pic->width, pic->height, x, y + label, 1);
        draw(c, *pic, 0, 0, pic->width, pic->height, x + pic->width + gap, y + label, 4);
        x += pic->width * 5 + gap * 3;
    }
    text(c, "ICON 256", x, y, 3);
    draw_blended(c, pomu::tools::window_icon_256(), x, y + label);

    std::string error;
    const auto png = pomu::tools::encode_png(rgba_of(c), pomu::tools::PngLayout::palette, error);
    if (png.empty()) {
        std::fprintf(stderr, "contact_sheet: %s\n", error.c_str());
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "contact_sheet: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
