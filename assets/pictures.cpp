// Decodes the embedded XPM texts into pictures, once, on first use. Portable:
// the texts are compiled in (see assets/CMakeLists.txt); nothing is read from
// a file.
#include "assets/pictures.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace pomu::assets {
namespace embedded {
#define POMU_EMBEDDED(name)                 \
    extern const char* const name[];        \
    extern const int name##_lines;
POMU_EMBEDDED(colour_sheet)
POMU_EMBEDDED(mask_sheet)
POMU_EMBEDDED(pointer_picture)
POMU_EMBEDDED(window_icon)
POMU_EMBEDDED(background_design)
POMU_EMBEDDED(dialog_picture1)
POMU_EMBEDDED(dialog_picture2)
#undef POMU_EMBEDDED
}  // namespace embedded

namespace {

// A decoded picture that owns its palette and indices; `picture` views them.
struct Owned {
    std::vector<Pixel> palette;
    std::vector<std::uint8_t> indices;
    Picture picture;
};

[[noreturn]] void bad_picture(const char* name, const std::string& why) {
    std::fprintf(stderr, "built-in picture %s is damaged: %s\n", name, why.c_str());
    std::abort();
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the XPM subset the pictures use: one character per pixel, colours
// "#RRGGBB" or "None" (transparent). Palette order is the order of the
// colour lines, so a picture's palette indices are fixed by its text.
Owned parse_xpm(const char* name, const char* const* lines, int line_count) {
    Owned out;
    if (line_count < 1) bad_picture(name, "no header");
    int width = 0, height = 0, colours = 0, chars = 0;
    if (std::sscanf(lines[0], "%d %d %d %d", &width, &height, &colours, &chars) != 4)
        bad_picture(name, "unreadable header");
    if (width <= 0 || height <= 0 || colours <= 0 || colours > 256 || chars != 1)
        bad_picture(name, "unsupported header");
    if (line_count < 1 + colours + height) bad_picture(name, "too few lines");

    std::array<int, 256> index_of;
    index_of.fill(-1);
    for (int i = 0; i < colours; ++i) {
        const char* line = lines[1 + i];
        const auto key = static_cast<unsigned char>(line[0]);
        if (key == 0 || std::strncmp(line + 1, " c ", 3) != 0)
            bad_picture(name, "unreadable colour line " + std::to_string(i));
        if (index_of[key] != -1) bad_picture(name, "colour character used twice");
        index_of[key] = i;
        const char* value = line + 4;
        if (std::strcmp(value, "None") == 0) {
            if (out.picture.transparent_index != -1) bad_picture(name, "two transparent colours");
            out.picture.transparent_index = i;
            out.palette.push_back(kBlack);  // a transparent pixel's colour value is 0
            continue;
        }
        if (value[0] != '#' || std::strlen(value) != 7)
            bad_picture(name, "colour " + std::to_string(i) + " is not #RRGGBB");
        Pixel p = 0;
        for (int k = 1; k < 7; ++k) {
            const int d = hex_digit(value[k]);
            if (d < 0) bad_picture(name, "bad hex digit in colour " + std::to_string(i));
            p = (p << 4) | static_cast<Pixel>(d);
        }
        out.palette.push_back(p);
    }

    out.indices.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const char* row = lines[1 + colours + y];
        if (std::strlen(row) != static_cast<std::size_t>(width))
            bad_picture(name, "row " + std::to_string(y) + " has the wrong length");
        for (int x = 0; x < width; ++x) {
            const int index = index_of[static_cast<unsigned char>(row[x])];
            if (index < 0)
                bad_picture(name, "unknown colour at " + std::to_string(x) + "," + std::to_string(y));
            out.indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                        static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(index);
        }
    }
    out.picture.name = name;
    out.picture.width = width;
    out.picture.height = height;
    out.picture.palette = out.palette;
    out.picture.indices = out.indices;
    return out;
}

}  // namespace

// Each picture is decoded the first time it is asked for and kept for the
// life of the process; the pictures are constants, never written.
#define POMU_PICTURE(function, symbol)                                                  \
    const Picture& function() {                                                        \
        static const Owned owned =                                                     \
            parse_xpm(#symbol, embedded::symbol, embedded::symbol##_lines);            \
        return owned.picture;                                                          \
    }
POMU_PICTURE(mask_sheet, mask_sheet)
POMU_PICTURE(colour_sheet, colour_sheet)
POMU_PICTURE(pointer_picture, pointer_picture)
POMU_PICTURE(window_icon, window_icon)
POMU_PICTURE(background_design, background_design)
POMU_PICTURE(dialog_picture1, dialog_picture1)
POMU_PICTURE(dialog_picture2, dialog_picture2)
#undef POMU_PICTURE

Surface decode(const Picture& picture) {
    Surface s(picture.width, picture.height);
    for (std::int32_t y = 0; y < picture.height; ++y)
        for (std::int32_t x = 0; x < picture.width; ++x)
            s.at(x, y) = picture.transparent_at(x, y) ? kBlack : picture.pixel_at(x, y);
    return s;
}

}  // namespace pomu::assets
