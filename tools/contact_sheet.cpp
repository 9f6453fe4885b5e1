// Writes the contact sheet of the built-in pictures (docs/sprites.png): the
// twelve frames at 1x and at 4x with their numbers, the two dialog pictures
// and the window icon's two faces (32 and 16 pixels), each at 1x and 4x.
//   contact_sheet <output.png>
// The PNG writer is our own and deterministic (same pictures, same bytes), so
// a test can compare the committed sheet with a fresh one byte for byte.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "assets/pictures.h"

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

// --- PNG: 8-bit palette image, deflated with fixed Huffman codes and runs.

std::uint32_t crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

struct BitWriter {
    std::vector<std::uint8_t> out;
    std::uint32_t acc = 0;
    int count = 0;
    void bits(std::uint32_t value, int n) {  // least significant bit first
        for (int i = 0; i < n; ++i) {
            acc |= ((value >> i) & 1u) << count;
            if (++count == 8) {
                out.push_back(static_cast<std::uint8_t>(acc));
                acc = 0;
                count = 0;
            }
        }
    }
    void huffman(std::uint32_t code, int n) {  // Huffman codes go most significant bit first
        for (int i = n - 1; i >= 0; --i) bits((code >> i) & 1u, 1);
    }
    void flush() {
        if (count) out.push_back(static_cast<std::uint8_t>(acc));
        acc = 0;
        count = 0;
    }
};

void literal_length(BitWriter& w, int v) {
    if (v < 144) w.huffman(0x30 + static_cast<std::uint32_t>(v), 8);
    else if (v < 256) w.huffman(0x190 + static_cast<std::uint32_t>(v - 144), 9);
    else if (v < 280) w.huffman(static_cast<std::uint32_t>(v - 256), 7);
    else w.huffman(0xC0 + static_cast<std::uint32_t>(v - 280), 8);
}

// One fixed-Huffman block; repeats of the previous byte become matches at
// distance 1, which is what flat pixel art (and its Up-filtered rows) is.
std::vector<std::uint8_t> deflate(const std::vector<std::uint8_t>& data) {
    static const int kBase[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int kExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    BitWriter w;
    w.bits(1, 1);  // last block
    w.bits(1, 2);  // fixed codes
    std::size_t i = 0;
    while (i < data.size()) {
        std::size_t run = 0;
        if (i > 0)
            while (run < 258 && i + run < data.size() && data[i + run] == data[i - 1]) ++run;
        if (run >= 3) {
            int code = 28;
            while (kBase[code] > static_cast<int>(run)) --code;
            literal_length(w, 257 + code);
            w.bits(static_cast<std::uint32_t>(static_cast<int>(run) - kBase[code]), kExtra[code]);
            w.huffman(0, 5);  // distance code 0: distance 1
            i += run;
        } else {
            literal_length(w, data[i]);
            ++i;
        }
    }
    literal_length(w, 256);
    w.flush();
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : data) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    std::vector<std::uint8_t> z = {0x78, 0x01};
    z.insert(z.end(), w.out.begin(), w.out.end());
    const std::uint32_t adler = (b << 16) | a;
    for (int s = 24; s >= 0; s -= 8) z.push_back(static_cast<std::uint8_t>(adler >> s));
    return z;
}

void chunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& body) {
    const auto n = static_cast<std::uint32_t>(body.size());
    for (int s = 24; s >= 0; s -= 8) png.push_back(static_cast<std::uint8_t>(n >> s));
    std::vector<std::uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    png.insert(png.end(), typed.begin(), typed.end());
    const std::uint32_t crc = crc32(typed.data(), typed.size());
    for (int s = 24; s >= 0; s -= 8) png.push_back(static_cast<std::uint8_t>(crc >> s));
}

std::vector<std::uint8_t> encode_png(const Canvas& c) {
    std::map<Pixel, std::uint8_t> index;
    std::vector<Pixel> palette;
    for (Pixel p : c.px)
        if (index.emplace(p, static_cast<std::uint8_t>(palette.size())).second) {
            palette.push_back(p);
            if (palette.size() > 256) return {};
        }
    std::vector<std::uint8_t> raw;
    raw.reserve(static_cast<std::size_t>((c.w + 1) * c.h));
    std::vector<std::uint8_t> above(static_cast<std::size_t>(c.w), 0);
    for (std::int32_t y = 0; y < c.h; ++y) {
        raw.push_back(2);  // filter Up
        for (std::int32_t x = 0; x < c.w; ++x) {
            const std::uint8_t v = index[c.px[static_cast<std::size_t>(y * c.w + x)]];
            raw.push_back(static_cast<std::uint8_t>(v - above[static_cast<std::size_t>(x)]));
            above[static_cast<std::size_t>(x)] = v;
        }
    }
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    for (std::uint32_t v : {static_cast<std::uint32_t>(c.w), static_cast<std::uint32_t>(c.h)})
        for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<std::uint8_t>(v >> s));
    ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});  // 8-bit palette, no interlace
    chunk(png, "IHDR", ihdr);
    std::vector<std::uint8_t> plte;
    for (Pixel p : palette) plte.insert(plte.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)});
    chunk(png, "PLTE", plte);
    chunk(png, "IDAT", deflate(raw));
    chunk(png, "IEND", {});
    return png;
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
    const std::int32_t small = label + 4 * 49 + gap;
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

    const auto png = encode_png(c);
    if (png.empty()) {
        std::fprintf(stderr, "contact_sheet: more than 256 colours\n");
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
