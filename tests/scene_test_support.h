// Small hand-made sheets and a ready scene for the scene engine's tests. The
// sheets obey the rules of the real ones: twelve 85 x 85 cells, the mask
// white exactly where the colour sheet is white, black where it has a figure
// colour.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "state/module1.h"
#include "fake_platform.h"
#include "saver/saver.h"
#include "scene/scene.h"

namespace pomu::testing {

inline constexpr Pixel kTan = rgb(189, 165, 115);
inline constexpr Pixel kDarkBrown = rgb(165, 132, 90);
inline constexpr Pixel kLightTan = rgb(214, 181, 132);

// A colour that names frame f (never white or black).
constexpr Pixel frame_colour(int f) { return rgb(20 + 10 * f, 200 - 7 * f, 60 + 3 * f); }

// Sets pixel (col, row) of frame f's cell to a figure pixel of colour c.
inline void put_figure(Scene& s, int f, int col, int row, Pixel c) {
    s.pat0.at(f * 85 + col, row) = kBlack;
    s.pat13.at(f * 85 + col, row) = c;
}

inline void blank_sheets(Scene& s) {
    s.pat0.resize(1020, 85);
    s.pat13.resize(1020, 85);
    s.pat0.fill(kWhite);
    s.pat13.fill(kWhite);
}

// Every cell a solid figure of its frame's colour, so a bear's picture is an
// 85 x 85 block that names the frame drawn.
inline void solid_sheets(Scene& s) {
    blank_sheets(s);
    for (int f = 0; f < 12; ++f)
        for (int row = 0; row < 85; ++row)
            for (int col = 0; col < 85; ++col) put_figure(s, f, col, row, frame_colour(f));
}

// Figures in columns first..last of every cell only, in the frame's colour.
inline void strip_sheets(Scene& s, int first, int last) {
    blank_sheets(s);
    for (int f = 0; f < 12; ++f)
        for (int row = 0; row < 85; ++row)
            for (int col = first; col <= last; ++col) put_figure(s, f, col, row, frame_colour(f));
}

// Lopsided blobs that differ from frame to frame, in the four figure
// colours, with white holes: a mirrored or misplaced cell shows at once.
inline void blob_sheets(Scene& s) {
    blank_sheets(s);
    const Pixel colours[] = {kBlack, kDarkBrown, kTan, kLightTan};
    for (int f = 0; f < 12; ++f)
        for (int row = 0; row < 85; ++row)
            for (int col = 0; col < 85; ++col) {
                const int cx = 30 + 2 * f, cy = 50 - f;
                const int dx = col - cx, dy = row - cy;
                const bool inside = dx * dx * (3 + f % 3) + dy * dy * 2 < 2600 + 90 * f || (row > 80 && col < 10 + f);
                const bool hole = (col * 7 + row * 3 + f) % 23 == 0;
                if (inside && !hole) put_figure(s, f, col, row, colours[(col / 5 + row / 7 + f) % 4]);
            }
}

// A desktop picture in which every pixel differs from its neighbours.
inline Surface patterned(std::int32_t w, std::int32_t h, std::uint32_t salt = 0) {
    Surface d(w, h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            d.at(x, y) = (static_cast<Pixel>(x * 2654435761u + y * 40503u + salt * 97u) >> 3) & kColourBits;
    return d;
}

// A running saver's module with a drawing area of w x h pixels: the trigger
// zone and the fall threshold as the saver start derives them (from the
// fall_rarity set so far). The background is black, with no buffer, until a
// capture or the test puts one in scr_bkg.
inline void set_area(Module1& m, std::int16_t w, std::int16_t h) {
    m.area.saver_active = kTrue;
    set_drawing_area(m, w, h);
}

// A frame source's whole picture, as a host that takes all of it sees it.
inline Surface whole_picture(const FrameSource& f) {
    Surface out(f.width(), f.height());
    if (out.width() > 0 && out.height() > 0) f.compose(bounds(out), out.data(), out.width());
    return out;
}
// The scene's picture now: the background with the stamps shown over it.
inline Surface picture_of(const Module1& m) { return whole_picture(m.scene.picture_frame); }
// One pixel of the scene's picture now.
inline Pixel pixel_of(const Module1& m, std::int32_t x, std::int32_t y) {
    Pixel p = 0;
    m.scene.picture_frame.compose(Rect{x, y, 1, 1}, &p, 1);
    return p;
}
// The background as a picture of w x h: black where scr_bkg has no pixels
// (none at all while it is all black).
inline Surface background_of(const Module1& m, std::int32_t w, std::int32_t h) {
    Surface out(w, h);
    copy_into(window_of(out), m.scene.scr_bkg);
    return out;
}

// The first pixel where two surfaces differ, as text ("" when equal).
inline std::string first_difference(const Surface& a, const Surface& b) {
    if (a.width() != b.width() || a.height() != b.height())
        return "sizes " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " and " +
               std::to_string(b.width()) + "x" + std::to_string(b.height());
    if (a == b) return "";
    for (std::int32_t y = 0; y < a.height(); ++y)
        for (std::int32_t x = 0; x < a.width(); ++x)
            if (a.at(x, y) != b.at(x, y)) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "(%d, %d): %06X vs %06X", x, y, a.at(x, y), b.at(x, y));
                return buf;
            }
    return "";
}

// Writes a surface as a binary PPM under the build folder, for a look at a
// failing picture.
inline std::string dump_ppm(const Surface& s, const std::string& name) {
    const std::string path = std::string(POMU_BINARY_DIR) + "/" + name + ".ppm";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fprintf(f, "P6\n%d %d\n255\n", s.width(), s.height());
        for (std::int32_t y = 0; y < s.height(); ++y)
            for (std::int32_t x = 0; x < s.width(); ++x) {
                const Pixel p = s.at(x, y);
                const unsigned char rgb3[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                               static_cast<unsigned char>(p)};
                std::fwrite(rgb3, 1, 3, f);
            }
        std::fclose(f);
    }
    return path;
}

}  // namespace pomu::testing
