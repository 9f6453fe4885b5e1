// The XPM reader. Every mistake a hand edit can make (a row too short or too
// long, a character with no colour, a colour that is not #RRGGBB) is named
// with its row and column, so the fix is easy to find.
#include "assets/xpm.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace pomu::assets {
namespace {

// Turns the strings of an XPM picture into a palette and one palette index per pixel, stopping at
// the first mistake with a text that names it. The header's counts are checked first because they
// decide which strings are colour lines and which are rows. The colour lines then fill a table
// from character to palette index, and the rows are looked up in it, with hex_digit decoding the
// colour values.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string read_xpm(std::span<const char* const> lines, XpmImage& out) {
    out = XpmImage{};
    if (lines.empty() || lines[0] == nullptr) return "no header";
    int width = 0, height = 0, colours = 0, chars = 0;
    char extra = 0;
    // The fifth field is there only to catch text after the four numbers: "2 2 2 1 x" yields 5 and
    // is refused, while trailing blanks still yield 4.
    const int fields = std::sscanf(lines[0], "%d %d %d %d %c", &width, &height, &colours, &chars, &extra);
    if (fields != 4) return "header is not 'columns rows colours 1'";
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return "bad size";
    if (colours <= 0 || colours > 256) return "bad number of colours";
    if (chars != 1) return "only one character per pixel is supported";
    if (lines.size() < static_cast<std::size_t>(1 + colours + height)) return "too few lines";

    std::array<int, 256> index_of;
    index_of.fill(-1);
    for (int i = 0; i < colours; ++i) {
        const char* line = lines[static_cast<std::size_t>(1 + i)];
        const std::string where = "colour line " + std::to_string(i);
        if (line == nullptr || line[0] == 0 || std::strncmp(line + 1, " c ", 3) != 0)
            return where + " is not '<char> c <colour>'";
        // Through unsigned char, a byte above 127 indexes the upper half of the table instead of
        // going negative.
        const auto key = static_cast<unsigned char>(line[0]);
        if (index_of[key] != -1) return where + " reuses the character '" + std::string(1, line[0]) + "'";
        index_of[key] = i;
        const char* value = line + 4;
        if (std::strcmp(value, "None") == 0) {
            if (out.transparent_index != -1) return where + " is a second transparent colour";
            out.transparent_index = i;
            // The transparent colour still takes a palette slot, so that entry i stays the colour
            // of line i.
            out.palette.push_back(kBlack);
            continue;
        }
        if (value[0] != '#' || std::strlen(value) != 7) return where + " is not #RRGGBB or None";
        Pixel p = 0;
        for (int k = 1; k < 7; ++k) {
            const int d = hex_digit(value[k]);
            if (d < 0) return where + " is not #RRGGBB or None";
            // Each digit shifts the earlier ones up four bits, so "#102030" becomes 0x102030.
            p = (p << 4) | static_cast<Pixel>(d);
        }
        out.palette.push_back(p);
    }

    out.width = width;
    out.height = height;
    out.indices.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const char* row = lines[static_cast<std::size_t>(1 + colours + y)];
        // A null row counts as length 0 and fails the width check, as width is at least 1, so
        // row[x] below never reads through null.
        const std::size_t length = row ? std::strlen(row) : 0;
        if (length != static_cast<std::size_t>(width))
            return "row " + std::to_string(y) + " has " + std::to_string(length) + " pixels, not " +
                   std::to_string(width);
        for (int x = 0; x < width; ++x) {
            const int index = index_of[static_cast<unsigned char>(row[x])];
            if (index < 0)
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + " is '" + std::string(1, row[x]) +
                       "', which no colour line names";
            out.indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                        static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(index);
        }
    }
    return {};
}

}  // namespace pomu::assets
