// Drawing one bear: where its picture lands facing right and mirrored, how
// it is clipped, when a shadow is stamped, and that every call re-seeds and
// draws whatever the mode.
#include <gtest/gtest.h>

#include "scene_test_support.h"

namespace pomu {
namespace {

using testing::FakePlatform;

// A one-bear scene over a patterned desktop, rendered once before the test begins. Each test then
// fills bears[0] and calls the draw function itself with no tick in between, so a pixel that
// differs from desktop comes from that call alone.
struct DrawRig {
    Module1 m;
    FakePlatform p;
    std::string trace;
    Surface desktop = testing::patterned(300, 200);

    DrawRig() {
        testing::set_area(m, 300, 200);
        testing::blob_sheets(m.scene);
        m.scene.scr_bkg = desktop;
        m.options.bear_count = 1;
        render_frame(m, p);  // the first picture: the desktop, the one slot idle
        // Attached last, so the trace holds only what the test's own call draws and can be
        // compared with an exact string.
        m.rng.set_trace(&trace);
    }
    // The pixel a sprite of frame f gives over d at source column col, row row.
    Pixel sprite(int f, int col, int row, Pixel d) const {
        // Cells lie side by side, 85 columns each: frame 3, source column 40 is sheet column 3 *
        // 85 + 40 = 295. Where pat0 is black the colour from pat13 shows; elsewhere the pixel
        // underneath stays.
        return m.scene.pat0.at(f * 85 + col, row) == kBlack ? m.scene.pat13.at(f * 85 + col, row) : d;
    }
};

TEST(SceneDraw, FacingRightAtMinus40ShowsTheRight45Columns) {
    DrawRig r;
    r.m.bears[0] = BearState{-40, 30, 1, 1, 0, 5, 1};
    draw_bear(r.m, r.p, 0, 3, 85, 85);
    const Surface work = testing::picture_of(r.m);
    for (int row = 0; row < 85; ++row) {
        // The cell spans screen columns -40 to 44, so column c shows source column 40 + c, and
        // source columns 0 to 39 are cut off.
        for (int c = 0; c <= 44; ++c)
            ASSERT_EQ(work.at(c, 30 + row), r.sprite(3, 40 + c, row, r.desktop.at(c, 30 + row))) << c << "," << row;
        ASSERT_EQ(work.at(45, 30 + row), r.desktop.at(45, 30 + row));
    }
    // The cell covers rows 30 to 114; these are the rows just above and below it.
    EXPECT_EQ(work.at(0, 29), r.desktop.at(0, 29));
    EXPECT_EQ(work.at(0, 115), r.desktop.at(0, 115));
}

// The mirrored picture covers the 85 columns that end at x: source column 0
// on column x, source column j on column x - j.
TEST(SceneDraw, MirroredAt40ShowsSourceColumns0To40FromColumn40Down) {
    DrawRig r;
    r.m.bears[0] = BearState{40, 30, 2, 1, 0, 5, 1};
    draw_bear_mirrored(r.m, r.p, 0, 11, 85, 85);
    const Surface work = testing::picture_of(r.m);
    for (int row = 0; row < 85; ++row) {
        // Source columns 41 to 84 would land on columns -1 to -44 and are clipped.
        for (int j = 0; j <= 40; ++j)
            ASSERT_EQ(work.at(40 - j, 30 + row), r.sprite(11, j, row, r.desktop.at(40 - j, 30 + row)))
                << j << "," << row;
        ASSERT_EQ(work.at(41, 30 + row), r.desktop.at(41, 30 + row)) << "nothing right of x";
    }
    // Away from the edge the whole mirrored cell shows, from x - 84 to x.
    DrawRig whole;
    whole.m.bears[0] = BearState{200, 30, 2, 1, 0, 5, 1};
    draw_bear_mirrored(whole.m, whole.p, 0, 5, 85, 85);
    const Surface whole_work = testing::picture_of(whole.m);
    for (int row = 0; row < 85; ++row)
        for (int j = 0; j < 85; ++j)
            ASSERT_EQ(whole_work.at(200 - j, 30 + row), whole.sprite(5, j, row, whole.desktop.at(200 - j, 30 + row)));
    // The cell covers columns 116 to 200, so 115 and 201 are the nearest ones that must still show
    // the desktop.
    for (int row = 0; row < 85; ++row) {
        EXPECT_EQ(whole_work.at(115, 30 + row), whole.desktop.at(115, 30 + row));
        EXPECT_EQ(whole_work.at(201, 30 + row), whole.desktop.at(201, 30 + row));
    }
}

struct ShadowCase {
    const char* name;
    std::int16_t kage_mode;
    double r;
    bool shadow;
};

TEST(SceneDraw, ShadowByKageModeAndEveryCallDrawsOnce) {
    // The r of 0.0 given to modes 0, 1 and 7 would stamp in mode 2, and mode 3's 0.999 would not,
    // so those rows show that the mode alone decides. In mode 2, 0.0199 x 50 = 0.995 floors to 0,
    // while 0.02 x 50 reaches 1.
    const ShadowCase cases[] = {
        {"mode 0: never", 0, 0.0, false},
        {"mode 1: never", 1, 0.0, false},
        {"mode 2, floor(r x 50) = 0: stamped", 2, 0.0, true},
        {"mode 2, r just under 1/50: stamped", 2, 0.0199, true},
        {"mode 2, r = 1/50: not stamped", 2, 0.02, false},
        {"mode 3: always", 3, 0.999, true},
        {"mode outside 0 to 3: never", 7, 0.0, false},
    };
    for (const ShadowCase& c : cases)
        for (bool mirrored : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.name << (mirrored ? ", mirrored" : ""));
            DrawRig r;
            r.m.options.kage_mode = c.kage_mode;
            r.m.bears[0] = BearState{120, 40, static_cast<std::int16_t>(mirrored ? 2 : 1), 1, 0, 5, 1};
            r.m.rng.script({c.r});
            if (mirrored)
                draw_bear_mirrored(r.m, r.p, 0, 7, 85, 85);
            else
                draw_bear(r.m, r.p, 0, 7, 85, 85);
            // One re-seed and one draw even where the mode ignores the number, so the count of
            // numbers used does not depend on kage_mode.
            EXPECT_EQ(r.trace, "RD");
            Surface want = r.desktop;
            // The two transfers together leave source AND destination: black where the mask is
            // black, the old pixel where it is white. The width of -85 mirrors the stamp in the
            // same way as the bear.
            if (c.shadow)
                stretch_blit(want, 120, 40, mirrored ? -85 : 85, 85, r.m.scene.pat0, 7 * 85, 0, 85, 85,
                             RasterOp::srcerase),
                    stretch_blit(want, 120, 40, mirrored ? -85 : 85, 85, r.m.scene.pat0, 7 * 85, 0, 85, 85,
                                 RasterOp::srcinvert);
            EXPECT_EQ(testing::first_difference(r.m.scene.scr_bkg, want), "");
            EXPECT_NE(testing::picture_of(r.m), r.desktop) << "the bear itself is drawn in every mode";
        }
}

TEST(SceneDraw, BearWhollyOutsideChangesNoPixelButStillDraws) {
    // Each place is the first one fully outside: facing right, x = -85 covers -85 to -1 and x =
    // 300 starts past column 299; mirrored, x = -1 covers -85 to -1 and x = 384 covers 300 to 384.
    // The last two lie just below and just above.
    const BearState places[] = {{-85, 30, 1, 1, 0, 5, 1}, {300, 30, 1, 1, 0, 5, 1}, {-1, 30, 2, 1, 0, 5, 1},
                                {384, 30, 2, 1, 0, 5, 1}, {100, 200, 1, 1, 0, 5, 1}, {100, -85, 2, 1, 0, 5, 1}};
    for (const BearState& b : places) {
        SCOPED_TRACE(::testing::Message() << "x " << b.x << " y " << b.y << " dir " << b.dir);
        DrawRig r;
        // Mode 3 stamps whatever the number, so the background check below covers the clipping of
        // the shadow too.
        r.m.options.kage_mode = 3;
        r.m.bears[0] = b;
        if (b.dir == 1)
            draw_bear(r.m, r.p, 0, 0, 85, 85);
        else
            draw_bear_mirrored(r.m, r.p, 0, 0, 85, 85);
        EXPECT_EQ(r.trace, "RD");
        EXPECT_EQ(testing::picture_of(r.m), r.desktop);
        EXPECT_EQ(r.m.scene.scr_bkg, r.desktop);
    }
}

TEST(SceneDraw, OtherSizesStretchTheCellFromColumnFrameTimesWidth) {
    DrawRig r;
    testing::solid_sheets(r.m.scene);
    r.m.bears[0] = BearState{10, 10, 1, 1, 0, 5, 1};
    draw_bear(r.m, r.p, 0, 1, 170, 85);  // source column 170: frame 2's cell, stretched twice as wide
    const Surface work = testing::picture_of(r.m);
    // The corners of the stretched cell are (10, 10) and (10 + 170 - 1, 10 + 85 - 1) = (179, 94).
    EXPECT_EQ(work.at(10, 10), testing::frame_colour(2));
    EXPECT_EQ(work.at(179, 94), testing::frame_colour(2));
    EXPECT_EQ(work.at(180, 94), r.desktop.at(180, 94));
}

TEST(SceneDraw, SlotOutsideTheTableDrawsNothing) {
    DrawRig r;
    // With mode 3 a stamp would be due, so the unchanged background shows that a bad slot stops
    // the shadow as well as the bear.
    r.m.options.kage_mode = 3;
    draw_bear(r.m, r.p, 16, 0, 85, 85);
    draw_bear_mirrored(r.m, r.p, -1, 0, 85, 85);
    EXPECT_EQ(testing::picture_of(r.m), r.desktop);
    EXPECT_EQ(r.m.scene.scr_bkg, r.desktop);
}

}  // namespace
}  // namespace pomu
