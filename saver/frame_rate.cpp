// The frame rate's text and its drawing in the built-in bold font.
#include "saver/frame_rate.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "assets/pictures.h"

namespace pomu {
namespace {

// The font's metrics at scale 1, in the proportions of the hacks' 18-point
// bold face at 96 dots an inch: a letter every 15 pixels, a line every 30,
// 7 below the baseline; the text stands 10 in from the corner.
constexpr std::int32_t kAdvance = 15;
constexpr std::int32_t kLineHeight = 30;
constexpr std::int32_t kDescent = 7;
constexpr std::int32_t kMargin = 10;
constexpr std::int32_t kBearing = 2;  // from a letter's place to its glyph

// Newlines separate lines, so empty text still counts as one.
std::size_t line_count(std::string_view text) { return 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// Counts characters without the newline. For "FPS:  49.9" over "Load: 12.3%" the result is 11; a
// trailing newline adds an empty line of length 0.
std::size_t longest_line(std::string_view text) {
    std::size_t longest = 0;
    for (std::size_t from = 0;;) {
        const std::size_t end = text.find('\n', from);
        longest = std::max(longest, (end == std::string_view::npos ? text.size() : end) - from);
        if (end == std::string_view::npos) return longest;
        from = end + 1;
    }
}

}  // namespace

// Integer division splits the tenths: 499 prints as 49.9 and 123 as 12.3%. Both values must be
// non-negative, or the remainder would carry its own minus sign.
std::string frame_rate_text(std::int32_t rate_tenths, std::int32_t load_tenths) {
    char text[64];
    std::snprintf(text, sizeof text, "FPS:  %d.%d\nLoad: %d.%d%%", rate_tenths / 10, rate_tenths % 10,
                  load_tenths / 10, load_tenths % 10);
    return text;
}

Rect frame_rate_box(std::string_view text, std::int32_t picture_height, std::int32_t scale) {
    const auto lines = static_cast<std::int32_t>(line_count(text));
    // In a picture 600 tall the last baseline is row 583 at scale 1 and row 566 at scale 2.
    // Earlier lines stack upwards from it.
    const std::int32_t last_baseline = picture_height - (kMargin + kDescent) * scale;
    const std::int32_t top = last_baseline - ((lines - 1) * kLineHeight + assets::kFontGlyphHeight) * scale;
    return {kMargin * scale, top, static_cast<std::int32_t>(longest_line(text)) * kAdvance * scale,
            last_baseline - top};
}

void draw_frame_rate_text(std::string_view text, std::int32_t picture_height, std::int32_t scale, const Rect& region,
                          Pixel* dst, std::ptrdiff_t stride) {
    const assets::Picture& font = assets::frame_rate_font();
    // The box depends on the whole text and picture, not on region, so parts drawn separately line
    // up.
    const Rect box = frame_rate_box(text, picture_height, scale);
    const std::int32_t glyph_w = assets::kFontGlyphWidth * scale;
    const std::int32_t glyph_h = assets::kFontGlyphHeight * scale;
    std::int32_t line = 0;
    std::int32_t column = 0;
    for (char c : text) {
        if (c == '\n') {
            ++line;
            column = 0;
            continue;
        }
        const char* at = c == ' ' ? nullptr : std::strchr(assets::kFontCharacters, c);
        // The column advances before any skip, so a space or a character the font lacks still
        // takes up its place.
        const Rect glyph{box.x + (column++ * kAdvance + kBearing) * scale, box.y + line * kLineHeight * scale, glyph_w,
                         glyph_h};
        const Rect part = intersect(glyph, region);
        if (!at || part.empty()) continue;
        // The font picture holds its glyphs side by side in the order of kFontCharacters, so the
        // index times the glyph width is the glyph's first column.
        const std::int32_t cell = static_cast<std::int32_t>(at - assets::kFontCharacters) * assets::kFontGlyphWidth;
        for (std::int32_t y = part.y; y < part.y + part.h; ++y) {
            Pixel* row = dst + static_cast<std::ptrdiff_t>(y - region.y) * stride;
            // Each font pixel fills a scale x scale block: at scale 2, glyph rows 0 and 1 both
            // read font row 0. The clipping to part keeps the difference from being negative.
            const std::int32_t fy = (y - glyph.y) / scale;
            for (std::int32_t x = part.x; x < part.x + part.w; ++x)
                if (!font.transparent_at(cell + (x - glyph.x) / scale, fy)) row[x - region.x] = kWhite;
        }
    }
}

}  // namespace pomu
