// Decodes the embedded XPM texts into pictures, once, on first use. Portable:
// the texts are compiled in (see assets/CMakeLists.txt); nothing is read from
// a file.
#include "assets/pictures.h"

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "assets/xpm.h"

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
POMU_EMBEDDED(window_icon_16)
POMU_EMBEDDED(background_design)
POMU_EMBEDDED(dialog_picture1)
POMU_EMBEDDED(dialog_picture2)
POMU_EMBEDDED(frame_rate_font)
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

// A decoded picture that owns its palette and indices; `picture` views them,
// so it may be moved (a vector keeps its buffer) but never copied.
struct Owned {
    Owned() = default;
    Owned(Owned&&) = default;
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    std::vector<Pixel> palette;
    std::vector<std::uint8_t> indices;
    Picture picture;
};

[[noreturn]] void bad_picture(const char* name, const std::string& why) {
    std::fprintf(stderr, "built-in picture %s is damaged: %s\n", name, why.c_str());
    std::abort();
}

// Decodes one embedded picture; a damaged text ends the program with what is
// wrong, since the rest of the program relies on the pictures' rules.
Owned parse_xpm(const char* name, const char* const* lines, int line_count) {
    XpmImage image;
    const std::string error =
        read_xpm(std::span<const char* const>(lines, static_cast<std::size_t>(line_count)), image);
    if (!error.empty()) bad_picture(name, error);
    Owned out;
    out.palette = std::move(image.palette);
    out.indices = std::move(image.indices);
    out.picture.name = name;
    out.picture.width = image.width;
    out.picture.height = image.height;
    out.picture.palette = out.palette;
    out.picture.indices = out.indices;
    out.picture.transparent_index = image.transparent_index;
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
POMU_PICTURE(window_icon_16, window_icon_16)
POMU_PICTURE(background_design, background_design)
POMU_PICTURE(dialog_picture1, dialog_picture1)
POMU_PICTURE(dialog_picture2, dialog_picture2)
POMU_PICTURE(frame_rate_font, frame_rate_font)
#undef POMU_PICTURE

Surface decode(const Picture& picture) {
    Surface s(picture.width, picture.height);
    for (std::int32_t y = 0; y < picture.height; ++y)
        for (std::int32_t x = 0; x < picture.width; ++x)
            s.at(x, y) = picture.transparent_at(x, y) ? kBlack : picture.pixel_at(x, y);
    return s;
}

}  // namespace pomu::assets
