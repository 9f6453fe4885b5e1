// The small built-in pictures: the two dialog bears, the window icon, the
// invisible pointer and the background design picture.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "assets/pictures.h"

namespace pomu::assets {
namespace {

// Checks the five built-in pictures by reading their fields, palettes and pixels directly. The
// dialog tests run one table of expected values against both bears, scanning each picture for
// everything that is not background, then compare where the two stand. The icon and pointer tests
// rely on transparency as well as colour, and the pointer is also decoded to a surface. The tests
// share only constants, so they can run in any order.
constexpr Pixel kTan = rgb(189, 165, 115);
constexpr Pixel kDarkBrown = rgb(165, 132, 90);
constexpr Pixel kLightTan = rgb(214, 181, 132);
constexpr Pixel kPaleGreen = rgb(214, 247, 165);

TEST(AssetsPictures, Sizes) {
    struct Case {
        const Picture* picture;
        int width, height;
    };
    const Case cases[] = {
        {&pointer_picture(), 32, 32}, {&window_icon(), 32, 32},     {&background_design(), 30, 30},
        {&dialog_picture1(), 49, 49}, {&dialog_picture2(), 49, 49},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.picture->width, c.width) << c.picture->name;
        EXPECT_EQ(c.picture->height, c.height) << c.picture->name;
        EXPECT_EQ(c.picture->indices.size(), static_cast<std::size_t>(c.width * c.height)) << c.picture->name;
    }
}

// The dialog bears: 16-entry palettes in a fixed order (the entries after
// the used ones are white and unused), pale green around a figure in the
// sheets' colours, facing left, feet on row 48.
struct DialogCase {
    const char* name;
    const Picture& (*picture)();
    std::vector<Pixel> used_palette;  // entries 0..n-1; the rest are white
    // These two are exact, while the feet columns below are only limits that row 48 must stay
    // within.
    int left, right;                  // figure columns
    int feet_left, feet_right;        // where row 48 may have figure pixels
    int top;                          // first figure row, or -1 for any
};

// Palette order is index order, so pale green is index 3 in the first picture but 4 in the second,
// where light tan comes before it. The pixel checks therefore compare colours, not indices.
const DialogCase kDialogs[] = {
    {"Picture1 (standing)", dialog_picture1, {kBlack, kDarkBrown, kTan, kPaleGreen}, 15, 35, 22, 28, 0},
    {"Picture2 (striding)", dialog_picture2, {kBlack, kDarkBrown, kTan, kLightTan, kPaleGreen}, 9, 41, 17, 35, -1},
};

TEST(AssetsPictures, DialogPicturesPalettesFigureAndFeet) {
    for (const auto& c : kDialogs) {
        SCOPED_TRACE(c.name);
        const Picture& p = c.picture();
        // Stops the test here on a wrong size, because the loop below reads entries 0 to 15.
        ASSERT_EQ(p.palette.size(), 16u);
        for (std::size_t i = 0; i < 16; ++i)
            EXPECT_EQ(p.palette[i], i < c.used_palette.size() ? c.used_palette[i] : kWhite) << "entry " << i;
        EXPECT_EQ(p.transparent_index, -1);

        // Sets drop repeats, so one comparison catches both a used entry that never appears and an
        // index beyond the used ones.
        std::set<std::uint8_t> indices(p.indices.begin(), p.indices.end());
        std::set<std::uint8_t> want;
        for (std::size_t i = 0; i < c.used_palette.size(); ++i) want.insert(static_cast<std::uint8_t>(i));
        EXPECT_EQ(indices, want) << "every used entry appears, no unused one does";

        // The start values lie outside 0..48, so the first figure pixel replaces them, and a
        // picture with no figure fails the extent checks.
        int left = 49, right = -1, top = 49, bottom = -1, feet_left = 49, feet_right = -1;
        for (int y = 0; y < 49; ++y)
            for (int x = 0; x < 49; ++x) {
                if (p.pixel_at(x, y) == kPaleGreen) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                if (y == 48) {
                    feet_left = std::min(feet_left, x);
                    feet_right = std::max(feet_right, x);
                }
            }
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
        EXPECT_EQ(bottom, 48) << "feet on the bottom row";
        if (c.top >= 0) {
            EXPECT_EQ(top, c.top);
        }
        // With no figure pixel in row 48 these two limits would still hold (49 and -1). The check
        // that bottom is 48 rules that case out.
        EXPECT_GE(feet_left, c.feet_left);
        EXPECT_LE(feet_right, c.feet_right);
        // The first element is spelled out as a pair so that the type of the braced ones after it
        // can be deduced.
        for (auto [x, y] : {std::pair{0, 0}, {48, 0}, {0, 48}, {48, 48}})
            EXPECT_EQ(p.pixel_at(x, y), kPaleGreen) << "corner " << x << "," << y;

        // Facing left: the nose is the leftmost black pixel, in the left third.
        int nose = 49;
        for (int y = 0; y < 49; ++y)
            for (int x = 0; x < 49; ++x)
                if (p.pixel_at(x, y) == kBlack) nose = std::min(nose, x);
        // Multiplying by 3 avoids rounding. For columns 15 to 35 the nose must be at column 21 or
        // less: 3 * 6 = 18 is below 20, but 3 * 7 = 21 is not.
        EXPECT_LT(3 * (nose - left), right - left) << "nose at column " << nose;
    }
}

TEST(AssetsPictures, BothDialogBearsStandOnTheSameRowAtTheSamePlace) {
    // Swapping the two pictures must change the pose, not move the bear.
    const Picture& a = dialog_picture1();
    const Picture& b = dialog_picture2();
    // Midpoint of the figure's outermost columns in row 48, rounded down: feet spanning 17 to 35
    // give 26.
    const auto centre = [](const Picture& p) {
        int lo = 49, hi = -1;
        for (int x = 0; x < 49; ++x)
            if (p.pixel_at(x, 48) != kPaleGreen) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
        return (lo + hi) / 2;
    };
    EXPECT_NEAR(centre(a), centre(b), 2);
}

TEST(AssetsPictures, WindowIconUsesSixColoursWithTransparentCorners) {
    const Picture& p = window_icon();
    // An index of -1 means no transparent colour, as the dialog bears have.
    ASSERT_GE(p.transparent_index, 0);
    std::set<Pixel> used;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (!p.transparent_at(x, y)) used.insert(p.pixel_at(x, y));
    // Equality also rejects a seventh opaque colour. Transparent pixels were skipped, so their
    // palette colour does not count.
    EXPECT_EQ(used, (std::set<Pixel>{kBlack, kWhite, rgb(128, 128, 128), rgb(192, 192, 192), rgb(255, 0, 0),
                                     rgb(128, 0, 0)}));
    for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}})
        EXPECT_TRUE(p.transparent_at(x, y)) << "corner " << x << "," << y;
    EXPECT_FALSE(p.transparent_at(16, 16)) << "the face is opaque";
    EXPECT_EQ(p.pixel_at(16, 16), kWhite) << "a white bear";
}

TEST(AssetsPictures, PointerDrawsNothing) {
    const Picture& p = pointer_picture();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            ASSERT_TRUE(p.transparent_at(x, y)) << x << "," << y;
            // The colour under a transparent pixel matters too, since the decoded surface is
            // expected to hold black everywhere.
            ASSERT_EQ(p.pixel_at(x, y), kBlack) << "colour value 0 at " << x << "," << y;
        }
    const Surface s = decode(p);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(s.at(x, y), kBlack);
}

TEST(AssetsPictures, BackgroundDesignIsAllBlackIndexZero) {
    const Picture& p = background_design();
    // Together with index 0 at every pixel, this makes the whole picture black whatever the other
    // palette entries hold.
    EXPECT_EQ(p.palette[0], kBlack);
    for (std::uint8_t i : p.indices) ASSERT_EQ(i, 0);
}

}  // namespace
}  // namespace pomu::assets
