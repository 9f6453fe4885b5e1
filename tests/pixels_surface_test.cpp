// Pixels and block transfers: the raster operations bit by bit, clipping at
// every edge, the mirrored transfer's placement, and the fused stamp pairs
// against the two separate transfers they stand for.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "pixels/large_buffer.h"
#include "pixels/surface.h"
#include "seam/host.h"
#include "scene_test_support.h"

namespace pomu {
namespace {

using testing::kTan;

struct OpCase {
    const char* name;
    RasterOp op;
    Pixel s;
    Pixel d;
    Pixel want;
};

TEST(SceneRasterOp, TruthTables) {
    const OpCase cases[] = {
        // One bit, all four combinations, for each operation.
        {"copy s0 d0", RasterOp::srccopy, 0, 0, 0},
        {"copy s0 d1", RasterOp::srccopy, 0, 1, 0},
        {"copy s1 d0", RasterOp::srccopy, 1, 0, 1},
        {"copy s1 d1", RasterOp::srccopy, 1, 1, 1},
        {"erase s0 d0", RasterOp::srcerase, 0, 0, 0},
        {"erase s0 d1", RasterOp::srcerase, 0, 1, 0},
        {"erase s1 d0", RasterOp::srcerase, 1, 0, 1},
        {"erase s1 d1", RasterOp::srcerase, 1, 1, 0},
        {"invert s0 d0", RasterOp::srcinvert, 0, 0, 0},
        {"invert s0 d1", RasterOp::srcinvert, 0, 1, 1},
        {"invert s1 d0", RasterOp::srcinvert, 1, 0, 1},
        {"invert s1 d1", RasterOp::srcinvert, 1, 1, 0},
        // Whole pixels: each bit of each channel on its own.
        {"erase white over tan", RasterOp::srcerase, kWhite, kTan, kWhite & ~kTan},
        {"erase black over tan", RasterOp::srcerase, kBlack, kTan, kBlack},
        {"invert tan over white", RasterOp::srcinvert, kTan, kWhite, kTan ^ kWhite},
        {"erase mixed bits", RasterOp::srcerase, 0x00F0F00Fu, 0x00FF0F0Fu, 0x0000F000u},
        {"invert mixed bits", RasterOp::srcinvert, 0x00F0F00Fu, 0x00FF0F0Fu, 0x000FFF00u},
    };
    for (const OpCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(apply_raster_op(c.op, c.s, c.d), c.want);
        // The same through a transfer of one marked pixel onto a 3 x 3 surface.
        Surface src(1, 1), dst(3, 3);
        src.at(0, 0) = c.s;
        dst.fill(0x00123456u);
        dst.at(1, 1) = c.d;
        blit(dst, 1, 1, 1, 1, src, 0, 0, c.op);
        EXPECT_EQ(dst.at(1, 1), c.want);
        EXPECT_EQ(dst.at(0, 0), 0x00123456u);
        EXPECT_EQ(dst.at(2, 2), 0x00123456u);
    }
    EXPECT_EQ(static_cast<std::uint32_t>(RasterOp::srccopy), 0x00CC0020u);
    EXPECT_EQ(static_cast<std::uint32_t>(RasterOp::srcerase), 0x00440328u);
    EXPECT_EQ(static_cast<std::uint32_t>(RasterOp::srcinvert), 0x00660046u);
}

// A 4 x 3 source whose pixels name their place: 0x00YYXX + 1.
Surface numbered(std::int32_t w, std::int32_t h) {
    Surface s(w, h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) s.at(x, y) = static_cast<Pixel>((y << 8) | x) + 1;
    return s;
}

// The source pixel that landed at (x, y), or -1 for an untouched pixel.
int source_at(const Surface& dst, std::int32_t x, std::int32_t y) {
    const Pixel p = dst.at(x, y);
    return p == 0 ? -1 : static_cast<int>(p - 1);
}

struct ClipCase {
    const char* name;
    std::int32_t dx, dy, dw;  // dw < 0: mirrored
    std::int32_t probe_x, probe_y;
    int want;  // (sy << 8) | sx of the source pixel expected there, -1 untouched
    int drawn;  // pixels written in all
};

TEST(SceneBlit, ClipsAndMirrors) {
    // Source 4 x 3, destination 6 x 5.
    const ClipCase cases[] = {
        {"inside", 1, 1, 4, 1, 1, 0x000, 12},
        {"inside, last pixel", 1, 1, 4, 4, 3, 0x203, 12},
        {"left edge cut", -2, 0, 4, 0, 0, 0x002, 6},
        {"top edge cut", 0, -2, 4, 3, 0, 0x203, 4},
        {"right edge cut", 4, 0, 4, 5, 0, 0x001, 6},
        {"bottom edge cut", 0, 3, 4, 0, 4, 0x100, 8},
        {"wholly outside left", -4, 0, 4, 0, 0, -1, 0},
        {"wholly outside below", 0, 5, 4, 0, 4, -1, 0},
        // Mirrored: source column 0 lands on column dx, the rest to its left.
        {"mirrored, anchor column", 4, 0, -4, 4, 0, 0x000, 12},
        {"mirrored, leftmost column", 4, 0, -4, 1, 0, 0x003, 12},
        {"mirrored, right of anchor untouched", 4, 0, -4, 5, 0, -1, 12},
        {"mirrored, left of picture untouched", 4, 0, -4, 0, 0, -1, 12},
        {"mirrored, cut at the left", 1, 0, -4, 0, 1, 0x101, 6},
        {"mirrored, cut at the right", 7, 0, -4, 5, 2, 0x202, 6},
        {"mirrored, anchor left of the surface", -1, 0, -4, 0, 0, -1, 0},
    };
    const Surface src = numbered(4, 3);
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        Surface dst(6, 5);
        stretch_blit(dst, c.dx, c.dy, c.dw, 3, src, 0, 0, 4, 3, RasterOp::srccopy);
        EXPECT_EQ(source_at(dst, c.probe_x, c.probe_y), c.want);
        int drawn = 0;
        for (std::int32_t y = 0; y < 5; ++y)
            for (std::int32_t x = 0; x < 6; ++x) drawn += dst.at(x, y) != 0;
        EXPECT_EQ(drawn, c.drawn);
        if (c.dw > 0) {
            Surface plain(6, 5);
            blit(plain, c.dx, c.dy, 4, 3, src, 0, 0, RasterOp::srccopy);
            EXPECT_EQ(plain, dst) << "blit and stretch_blit disagree";
        }
    }
}

TEST(SceneBlit, SourceOutsideItsSurfaceIsSkipped) {
    const Surface src = numbered(4, 3);
    Surface dst(6, 5);
    blit(dst, 0, 0, 4, 3, src, 2, 1, RasterOp::srccopy);  // only 2 x 2 of the source exists there
    EXPECT_EQ(source_at(dst, 0, 0), 0x102);
    EXPECT_EQ(source_at(dst, 1, 1), 0x203);
    EXPECT_EQ(source_at(dst, 2, 0), -1);
    EXPECT_EQ(source_at(dst, 0, 2), -1);
}

TEST(SceneBlit, StretchesToOtherSizesByNearestPixel) {
    const Surface src = numbered(2, 1);
    Surface dst(6, 2);
    stretch_blit(dst, 0, 0, 4, 2, src, 0, 0, 2, 1, RasterOp::srccopy);
    EXPECT_EQ(source_at(dst, 0, 0), 0);
    EXPECT_EQ(source_at(dst, 1, 0), 0);
    EXPECT_EQ(source_at(dst, 2, 1), 1);
    EXPECT_EQ(source_at(dst, 3, 1), 1);
    EXPECT_EQ(source_at(dst, 4, 0), -1);
    Surface mirrored(6, 1);
    stretch_blit(mirrored, 5, 0, -4, 1, src, 0, 0, 2, 1, RasterOp::srccopy);
    EXPECT_EQ(source_at(mirrored, 5, 0), 0);
    EXPECT_EQ(source_at(mirrored, 2, 0), 1);
    EXPECT_EQ(source_at(mirrored, 1, 0), -1);
}

TEST(SceneBlit, DestinationRectOfMirroredTransferEndsAtTheAnchor) {
    EXPECT_EQ(destination_rect(40, 7, 85, 85), (Rect{40, 7, 85, 85}));
    EXPECT_EQ(destination_rect(40, 7, -85, 85), (Rect{-44, 7, 85, 85}));
    EXPECT_EQ(destination_rect(40, 7, 85, -85), (Rect{40, -77, 85, 85}));
}

// The fused pairs give exactly what the two separate transfers give, on any
// pixels (sheets that break the white-surround rule included), at any place.
TEST(SceneBlit, FusedPairsEqualTheSeparateTransfers) {
    std::mt19937 gen(7);
    auto random_surface = [&](std::int32_t w, std::int32_t h) {
        Surface s(w, h);
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x) s.at(x, y) = gen() & kColourBits;
        return s;
    };
    const Surface mask = random_surface(30, 12);
    const Surface colour = random_surface(30, 12);
    const Surface start = random_surface(25, 20);
    struct Place {
        std::int32_t dx, dy, sx;
    };
    const Place places[] = {{3, 4, 5}, {-6, -3, 0}, {20, 15, 12}, {0, 0, 20}, {24, 19, 1}, {-11, 0, 3}, {40, 3, 0}};
    for (const Place& p : places)
        for (bool mirrored : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "dx " << p.dx << " dy " << p.dy << " sx " << p.sx
                                            << (mirrored ? " mirrored" : ""));
            const std::int32_t dw = mirrored ? -11 : 11;
            Surface fused = start, separate = start;
            blit_sprite(fused, p.dx, p.dy, 11, 9, mask, colour, p.sx, 2, mirrored);
            stretch_blit(separate, p.dx, p.dy, dw, 9, mask, p.sx, 2, 11, 9, RasterOp::srcerase);
            stretch_blit(separate, p.dx, p.dy, dw, 9, colour, p.sx, 2, 11, 9, RasterOp::srcinvert);
            EXPECT_EQ(testing::first_difference(fused, separate), "") << "sprite pair";

            fused = start, separate = start;
            blit_shadow(fused, p.dx, p.dy, 11, 9, mask, p.sx, 2, mirrored);
            stretch_blit(separate, p.dx, p.dy, dw, 9, mask, p.sx, 2, 11, 9, RasterOp::srcerase);
            stretch_blit(separate, p.dx, p.dy, dw, 9, mask, p.sx, 2, 11, 9, RasterOp::srcinvert);
            EXPECT_EQ(testing::first_difference(fused, separate), "") << "shadow pair";
            Surface twice = fused;
            blit_shadow(twice, p.dx, p.dy, 11, 9, mask, p.sx, 2, mirrored);
            EXPECT_EQ(twice, fused) << "a second shadow at the same place changes nothing";
        }
}

// The prepared runs stamp exactly what the fused pairs do: on sheets whose
// pixels are of every kind (white in both, black mask, anything else), in
// runs of a few pixels and in runs nearly as wide as a cell, at every edge
// of the destination, from any column range of the sheet, across a cell's
// edge, mirrored or not, onto a background of another size than the
// picture, and enlarged to scales 2 and 3, from rows inside a block too
// (each of a block's rows mixed with what that row held).
TEST(SceneBlit, SpriteRunsEqualTheFusedPairs) {
    struct Sheet {
        const char* name;
        std::int32_t cell;  // columns of a cell; the sheet is four cells wide
        std::int32_t run;   // columns of one kind
        bool jitter;        // each pixel's kind moved on by one at random
    };
    for (const Sheet& sheet : {Sheet{"short runs", 7, 3, true}, Sheet{"long runs", 13, 11, false}}) {
        std::mt19937 gen(11);
        const std::int32_t cell = sheet.cell;
        const std::int32_t sheet_w = 4 * cell;
        Surface mask(sheet_w, 10), colour(sheet_w, 10);
        for (std::int32_t y = 0; y < mask.height(); ++y)
            for (std::int32_t x = 0; x < mask.width(); ++x) {
                // Runs of one kind, so that runs start and end everywhere.
                // 0: white in both; 1: black mask; 2: white mask under a colour; else anything.
                const unsigned jitter = gen() % 2;
                const unsigned kind = (static_cast<unsigned>(x / sheet.run + y) + (sheet.jitter ? jitter : 0)) % 5;
                mask.at(x, y) = kind == 0 || kind == 2 ? kWhite : kind == 1 ? kBlack : gen() & kColourBits;
                colour.at(x, y) = kind == 0 ? kWhite : gen() & kColourBits;
            }
        std::uniform_int_distribution<Pixel> any_pixel(0, kColourBits);
        auto random_surface = [&](std::int32_t w, std::int32_t h) {
            Surface s(w, h);
            for (std::int32_t y = 0; y < h; ++y)
                for (std::int32_t x = 0; x < w; ++x) s.at(x, y) = any_pixel(gen);
            return s;
        };
        const Surface start = random_surface(sheet_w - 3, 20);
        const Surface start_bkg = random_surface(sheet_w - 3, 20);
        const Surface small_bkg = random_surface(12, 9);
        struct Place {
            const char* name;
            std::int32_t dx, dy, w, h, sx, sy;
        };
        const Place places[] = {
            {"inside, one cell", 3, 4, cell, 9, cell, 0},
            {"across a cell edge", 5, 2, cell + 4, 6, cell - 3, 3},
            {"off the top left", -6, -3, 2 * cell, 10, 0, 0},
            {"off the bottom right", sheet_w - 8, 15, cell + 2, 8, 12, 1},
            {"past the sheet's end", 2, 2, 12, 12, sheet_w - 6, 4},
            {"one pixel", sheet_w - 4, 19, 1, 1, 13, 9},
            {"wholly outside", sheet_w + 12, 3, 7, 7, 0, 0},
            {"whole sheet", -1, 0, sheet_w, 10, 0, 0},
        };
        for (std::int32_t k : {1, 2, 3}) {
            SpriteRuns runs;
            runs.build(mask, colour, cell, k);
            for (const Place& p : places)
                for (bool mirrored : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << sheet.name << ", scale " << k << ", " << p.name
                                                      << (mirrored ? ", mirrored" : ""));
                    Surface got = start, want = start;
                    runs.stamp(got, p.dx, p.dy, p.w, p.h, p.sx, p.sy, mirrored);
                    blit_sprite_scaled(want, p.dx, p.dy, p.w, p.h, mask, colour, p.sx, p.sy, mirrored, k);
                    EXPECT_EQ(testing::first_difference(got, want), "") << "sprite";

                    for (const Surface* bkg : {&start_bkg, &small_bkg}) {
                        Surface got_work = start, want_work = start, got_bkg = *bkg, want_bkg = *bkg;
                        runs.stamp_with_shadow(got_work, got_bkg, p.dx, p.dy, p.w, p.h, p.sx, p.sy, mirrored);
                        if (k == 1) {
                            blit_sprite_and_shadow(want_work, want_bkg, p.dx, p.dy, p.w, p.h, mask, colour, p.sx,
                                                   p.sy, mirrored);
                        } else {
                            blit_sprite_scaled(want_work, p.dx, p.dy, p.w, p.h, mask, colour, p.sx, p.sy, mirrored,
                                               k);
                            blit_shadow_scaled(want_bkg, p.dx, p.dy, p.w, p.h, mask, p.sx, p.sy, mirrored, k);
                        }
                        EXPECT_EQ(testing::first_difference(got_work, want_work), "") << "sprite with shadow";
                        EXPECT_EQ(testing::first_difference(got_bkg, want_bkg), "")
                            << "shadow onto " << bkg->width() << " x " << bkg->height();
                    }
                }
        }
    }
}

// With sheets that obey the pairing rule the sprite pair leaves the surround
// as it was and puts the colour sheet's pixel inside the silhouette.
// The enlarged pairs against the rule they stand for, pixel by pixel:
// destination pixel (j, i) of the rectangle reads source pixel
// ((sx_k + j) / k, (sy_k + i) / k), clipped to both surfaces.
TEST(SceneBlit, ScaledPairsMakeEachSourcePixelABlock) {
    struct Case {
        const char* name;
        std::int32_t dx, dy, w, h, sx_k, sy_k, k;
    };
    const Case cases[] = {
        {"a cell at 2, inside", 40, 30, 170, 170, 3 * 85 * 2, 0, 2},
        {"a cell at 3, cut at the left and the top", -50, -20, 255, 255, 5 * 85 * 3, 0, 3},
        {"a band starting inside a block", 10, 7, 170, 5, 85 * 2 + 1, 2 * 40 + 1, 2},
        {"cut at the right and the bottom", 2300, 200, 170, 170, 0, 0, 2},
        {"the whole sheet at 3 from the left edge", 0, 10, 3060, 12, 0, 3 * 30, 3},
        {"the whole sheet at 3 from the right edge, mirrored across the picture", 2399, 10, 3060, 12, 0, 3 * 30, 3},
        {"a source left of the sheet", 20, 20, 40, 40, -10, 0, 2},
    };
    Scene sheets;
    testing::blob_sheets(sheets);
    const Surface below = testing::patterned(2400, 260, 5);
    for (const Case& c : cases)
        for (bool mirrored : {false, true})
            for (bool shadow : {false, true}) {
                SCOPED_TRACE(::testing::Message() << c.name << (mirrored ? ", mirrored" : "") << (shadow ? ", shadow" : ""));
                Surface got = below;
                if (shadow)
                    blit_shadow_scaled(got, c.dx, c.dy, c.w, c.h, sheets.pat0, c.sx_k, c.sy_k, mirrored, c.k);
                else
                    blit_sprite_scaled(got, c.dx, c.dy, c.w, c.h, sheets.pat0, sheets.pat13, c.sx_k, c.sy_k, mirrored,
                                       c.k);
                Surface want = below;
                for (std::int32_t i = 0; i < c.h; ++i)
                    for (std::int32_t j = 0; j < c.w; ++j) {
                        const std::int32_t x = mirrored ? c.dx - j : c.dx + j, y = c.dy + i;
                        const std::int32_t sx = c.sx_k + j, sy = c.sy_k + i;
                        if (x < 0 || y < 0 || x >= want.width() || y >= want.height()) continue;
                        if (sx < 0 || sy < 0 || sx / c.k >= sheets.pat0.width() || sy / c.k >= sheets.pat0.height())
                            continue;
                        const Pixel m = sheets.pat0.at(sx / c.k, sy / c.k);
                        Pixel& d = want.at(x, y);
                        d = shadow ? (m & d) : (sheets.pat13.at(sx / c.k, sy / c.k) ^ (m & ~d));
                    }
                ASSERT_EQ(testing::first_difference(got, want), "");
            }
}

TEST(SceneBlit, SpritePairMakesTheSurroundTransparent) {
    Scene s;
    testing::blob_sheets(s);
    for (Pixel background : {kWhite, kBlack, kTan, Pixel{0x00123456u}}) {
        SCOPED_TRACE(::testing::Message() << std::hex << background);
        Surface dst(85, 85);
        dst.fill(background);
        blit_sprite(dst, 0, 0, 85, 85, s.pat0, s.pat13, 3 * 85, 0, false);
        Surface shadow(85, 85);
        shadow.fill(background);
        blit_shadow(shadow, 0, 0, 85, 85, s.pat0, 3 * 85, 0, false);
        for (std::int32_t y = 0; y < 85; ++y)
            for (std::int32_t x = 0; x < 85; ++x) {
                const bool figure = s.pat0.at(3 * 85 + x, y) == kBlack;
                ASSERT_EQ(dst.at(x, y), figure ? s.pat13.at(3 * 85 + x, y) : background) << x << "," << y;
                ASSERT_EQ(shadow.at(x, y), figure ? kBlack : background) << x << "," << y;
            }
    }
}


// A surface as the picture a host composes from: a part written into the
// host's pixels lands at the given stride, and nothing else is written.
TEST(SceneSurfaceFrame, ComposesExactlyThePartAskedFor) {
    Surface s(4, 3);
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 4; ++x) s.at(x, y) = rgb(x, y, 7);
    const SurfaceFrame frame(s);
    EXPECT_EQ(frame.width(), 4);
    EXPECT_EQ(frame.height(), 3);
    // A destination of 5 pixels a row, with a marked pixel all round.
    std::vector<Pixel> dst(5 * 4, kWhite);
    frame.compose(Rect{1, 1, 2, 2}, dst.data() + 5 + 1, 5);
    const std::vector<Pixel> want{
        kWhite, kWhite,        kWhite,        kWhite, kWhite,  //
        kWhite, rgb(1, 1, 7), rgb(2, 1, 7), kWhite, kWhite,  //
        kWhite, rgb(1, 2, 7), rgb(2, 2, 7), kWhite, kWhite,  //
        kWhite, kWhite,        kWhite,        kWhite, kWhite,
    };
    EXPECT_EQ(dst, want);
}

// The memory of a screen-size buffer: aligned to a large page, its whole
// large pages offered to the platform's advice before it is written, and
// nothing beyond its own size offered; a small buffer asks for nothing.
struct Offered {
    static inline std::vector<std::pair<std::uintptr_t, std::size_t>> calls;
    static void record(void* start, std::size_t bytes) {
        calls.emplace_back(reinterpret_cast<std::uintptr_t>(start), bytes);
    }
};

TEST(PixelsLargeBuffer, WholeLargePagesOfAScreenSizeBufferAreOffered) {
    Offered::calls.clear();
    set_large_buffer_advice(&Offered::record);
    struct Case {
        std::int32_t w, h;
        bool offered;
    };
    for (const Case c : {Case{3840, 2160, true}, Case{1920, 1080, true}, Case{1024, 1024, true},
                         Case{1023, 1024, false}, Case{640, 480, false},
                         Case{1, 1, false}}) {
        Offered::calls.clear();
        Surface s(c.w, c.h);
        const std::size_t bytes = static_cast<std::size_t>(c.w) * static_cast<std::size_t>(c.h) * sizeof(Pixel);
        if (!c.offered) {
            EXPECT_TRUE(Offered::calls.empty()) << c.w << "x" << c.h;
            continue;
        }
        ASSERT_EQ(Offered::calls.size(), 1u) << c.w << "x" << c.h;
        const auto [start, offered] = Offered::calls[0];
        EXPECT_EQ(start, reinterpret_cast<std::uintptr_t>(s.data())) << c.w << "x" << c.h;
        EXPECT_EQ(start % kLargePage, 0u) << c.w << "x" << c.h;
        EXPECT_EQ(offered % kLargePage, 0u) << c.w << "x" << c.h;
        EXPECT_LE(offered, bytes) << c.w << "x" << c.h;
        EXPECT_GT(offered + kLargePage, bytes) << c.w << "x" << c.h;
        EXPECT_EQ(s.at(c.w - 1, c.h - 1), kBlack);
    }
    set_large_buffer_advice(nullptr);
}

}  // namespace
}  // namespace pomu
