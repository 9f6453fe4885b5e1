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
POMU_EMBEDDED(colour_00)
POMU_EMBEDDED(mask_00)
POMU_EMBEDDED(colour_01)
POMU_EMBEDDED(mask_01)
POMU_EMBEDDED(colour_02)
POMU_EMBEDDED(mask_02)
POMU_EMBEDDED(colour_03)
POMU_EMBEDDED(mask_03)
POMU_EMBEDDED(colour_04)
POMU_EMBEDDED(mask_04)
POMU_EMBEDDED(colour_05)
POMU_EMBEDDED(mask_05)
POMU_EMBEDDED(colour_06)
POMU_EMBEDDED(mask_06)
POMU_EMBEDDED(colour_07)
POMU_EMBEDDED(mask_07)
POMU_EMBEDDED(colour_08)
POMU_EMBEDDED(mask_08)
POMU_EMBEDDED(colour_09)
POMU_EMBEDDED(mask_09)
POMU_EMBEDDED(colour_10)
POMU_EMBEDDED(mask_10)
POMU_EMBEDDED(colour_11)
POMU_EMBEDDED(mask_11)
POMU_EMBEDDED(pointer_picture)
POMU_EMBEDDED(window_icon)
POMU_EMBEDDED(background_design)
POMU_EMBEDDED(dialog_picture1)
POMU_EMBEDDED(dialog_picture2)
#undef POMU_EMBEDDED

// The frames of the two sheets, in frame order: text and line count.
struct FrameText {
    const char* const* lines;
    const int& line_count;
};
#define POMU_FRAME(kind, nn) FrameText{kind##_##nn, kind##_##nn##_lines}
#define POMU_FRAMES(kind)                                                                       \
    POMU_FRAME(kind, 00), POMU_FRAME(kind, 01), POMU_FRAME(kind, 02), POMU_FRAME(kind, 03),     \
        POMU_FRAME(kind, 04), POMU_FRAME(kind, 05), POMU_FRAME(kind, 06), POMU_FRAME(kind, 07), \
        POMU_FRAME(kind, 08), POMU_FRAME(kind, 09), POMU_FRAME(kind, 10), POMU_FRAME(kind, 11)
const FrameText colour_frames[kFrameCount] = {POMU_FRAMES(colour)};
const FrameText mask_frames[kFrameCount] = {POMU_FRAMES(mask)};
#undef POMU_FRAMES
#undef POMU_FRAME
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

// A sheet: the twelve frame pictures laid side by side from column 0, frame
// f at column 85 f. Every frame must be 85 x 85 and share the first frame's
// palette, so that one index means one colour across the sheet.
Owned assemble_sheet(const char* name, const embedded::FrameText (&frames)[kFrameCount]) {
    Owned sheet;
    sheet.indices.resize(static_cast<std::size_t>(kSheetWidth) * kFrameSize);
    for (int f = 0; f < kFrameCount; ++f) {
        const std::string frame_name = std::string(name) + " frame " + std::to_string(f);
        const Owned frame = parse_xpm(frame_name.c_str(), frames[f].lines, frames[f].line_count);
        if (frame.picture.width != kFrameSize || frame.picture.height != kFrameSize)
            bad_picture(name, "frame " + std::to_string(f) + " is not 85 x 85");
        if (f == 0) {
            sheet.palette = frame.palette;
            sheet.picture.transparent_index = frame.picture.transparent_index;
        } else if (frame.palette != sheet.palette ||
                   frame.picture.transparent_index != sheet.picture.transparent_index) {
            bad_picture(name, "frame " + std::to_string(f) + " has another palette than frame 0");
        }
        for (int y = 0; y < kFrameSize; ++y)
            for (int x = 0; x < kFrameSize; ++x)
                sheet.indices[static_cast<std::size_t>(y) * kSheetWidth +
                              static_cast<std::size_t>(f * kFrameSize + x)] = frame.picture.index_at(x, y);
    }
    sheet.picture.name = name;
    sheet.picture.width = kSheetWidth;
    sheet.picture.height = kFrameSize;
    sheet.picture.palette = sheet.palette;
    sheet.picture.indices = sheet.indices;
    return sheet;
}

}  // namespace

const Picture& mask_sheet() {
    static const Owned owned = assemble_sheet("mask_sheet", embedded::mask_frames);
    return owned.picture;
}
const Picture& colour_sheet() {
    static const Owned owned = assemble_sheet("colour_sheet", embedded::colour_frames);
    return owned.picture;
}

// Each picture is decoded the first time it is asked for and kept for the
// life of the process; the pictures are constants, never written.
#define POMU_PICTURE(function, symbol)                                                  \
    const Picture& function() {                                                        \
        static const Owned owned =                                                     \
            parse_xpm(#symbol, embedded::symbol, embedded::symbol##_lines);            \
        return owned.picture;                                                          \
    }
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
