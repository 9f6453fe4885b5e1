// The frame rate's text and its drawing: the lines as the hacks write them,
// the place of the box, and a picture drawn part by part is the picture
// drawn whole.
#include <gtest/gtest.h>

#include "saver/frame_rate.h"

namespace pomu {
namespace {

TEST(FrameRateText, TwoLinesAsTheHacksWriteThem) {
    struct Case {
        std::int32_t rate_tenths, load_tenths;
        const char* text;
    };
    const Case cases[] = {{499, 123, "FPS:  49.9\nLoad: 12.3%"},
                          {0, 1000, "FPS:  0.0\nLoad: 100.0%"},
                          {1203, 5, "FPS:  120.3\nLoad: 0.5%"}};
    for (const Case& c : cases) EXPECT_EQ(frame_rate_text(c.rate_tenths, c.load_tenths), c.text);
}

TEST(FrameRateText, TheBoxStandsInTheBottomLeftCorner) {
    // Eleven letters of 15, two lines 30 apart, the glyphs 17 tall; the last
    // baseline 17 above the bottom edge.
    EXPECT_EQ(frame_rate_box("FPS:  49.9\nLoad: 12.3%", 480, 1), (Rect{10, 416, 165, 47}));
    EXPECT_EQ(frame_rate_box("FPS:  49.9\nLoad: 12.3%", 960, 2), (Rect{20, 832, 330, 94}));
    EXPECT_EQ(frame_rate_box("FPS:  9.0", 100, 1), (Rect{10, 66, 135, 17}));
}

// The text drawn into the parts of a picture, each part on its own as a
// picture made part by part draws it, is the text drawn over the whole, and
// pixels between the letters keep what lay there.
TEST(FrameRateText, DrawnPartByPartItIsTheTextDrawnWhole) {
    const std::string text = frame_rate_text(499, 123);
    for (std::int32_t scale : {1, 3}) {
        SCOPED_TRACE(scale);
        const std::int32_t w = 200 * scale, h = 80 * scale;
        const Pixel ground = rgb(1, 2, 3);
        Surface whole(w, h);
        whole.fill(ground);
        draw_frame_rate_text(text, h, scale, bounds(whole), whole.data(), w);
        Surface parts(w, h);
        parts.fill(ground);
        const std::int32_t tile_w = 7 * scale + 1, tile_h = 5 * scale + 2;
        for (std::int32_t y = 0; y < h; y += tile_h)
            for (std::int32_t x = 0; x < w; x += tile_w) {
                const Rect tile = intersect({x, y, tile_w, tile_h}, bounds(parts));
                // Into a buffer of the tile's own, as a host composes a part.
                std::vector<Pixel> buffer(static_cast<std::size_t>(tile.w * tile.h), ground);
                draw_frame_rate_text(text, h, scale, tile, buffer.data(), tile.w);
                for (std::int32_t i = 0; i < tile.h; ++i)
                    std::copy_n(buffer.data() + i * tile.w, tile.w, parts.row(tile.y + i) + tile.x);
            }
        EXPECT_TRUE(parts == whole);
        // The top-left of the F, and nothing left of the box.
        const Rect box = frame_rate_box(text, h, scale);
        EXPECT_EQ(whole.at(box.x + 2 * scale, box.y), kWhite);
        EXPECT_EQ(whole.at(box.x - 1, box.y), ground);
        int white = 0;
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x) {
                const bool inside = x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h;
                if (whole.at(x, y) == kWhite) {
                    ++white;
                    EXPECT_TRUE(inside) << x << "," << y;
                }
            }
        EXPECT_GT(white, 600 * scale * scale);
    }
}

}  // namespace
}  // namespace pomu
