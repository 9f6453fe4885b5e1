// The rules the engine relies on in the two sprite sheets, checked on the
// embedded pictures: sizes, colours, mask pairing, baseline, facing, each
// frame's extent and where the face features sit.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "assets/pictures.h"

namespace pomu::assets {
namespace {

constexpr Pixel kTan = rgb(189, 165, 115);
constexpr Pixel kDarkBrown = rgb(165, 132, 90);
constexpr Pixel kLightTan = rgb(214, 181, 132);

struct Box {
    int left = 0, right = -1, top = 0, bottom = -1;
    bool empty() const { return right < left; }
    friend bool operator==(const Box&, const Box&) = default;
};

std::string to_string(const Box& b) {
    if (b.empty()) return "empty";
    return "columns " + std::to_string(b.left) + "-" + std::to_string(b.right) + ", rows " +
           std::to_string(b.top) + "-" + std::to_string(b.bottom);
}

// Pixel (x, y) of frame f of the colour sheet, in cell coordinates.
Pixel cell_pixel(int f, int x, int y) { return colour_sheet().pixel_at(f * kFrameSize + x, y); }

// The smallest box around the pixels of frame f (cell coordinates, within
// `region`) for which `pick` holds.
template <class Pick>
Box find_box(int f, Pick pick, Box region = {0, kFrameSize - 1, 0, kFrameSize - 1}) {
    Box b{kFrameSize, -1, kFrameSize, -1};
    for (int y = region.top; y <= region.bottom; ++y)
        for (int x = region.left; x <= region.right; ++x)
            if (pick(cell_pixel(f, x, y))) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    if (b.right < 0) return {};
    return b;
}

bool figure(Pixel p) { return p != kWhite; }
bool black(Pixel p) { return p == kBlack; }

TEST(AssetsSheets, AreTwelveFramesOf85By85SideBySide) {
    for (const Picture* p : {&mask_sheet(), &colour_sheet()}) {
        SCOPED_TRACE(p->name);
        EXPECT_EQ(p->width, 1020);
        EXPECT_EQ(p->height, 85);
        EXPECT_EQ(p->indices.size(), 1020u * 85u);
        EXPECT_EQ(p->transparent_index, -1) << "the sheets have no transparent colour";
    }
}

TEST(AssetsSheets, ColourSheetUsesExactlyTheFiveColoursInIndexOrder) {
    const Picture& p = colour_sheet();
    const std::vector<Pixel> palette(p.palette.begin(), p.palette.end());
    EXPECT_EQ(palette, (std::vector<Pixel>{kBlack, kDarkBrown, kTan, kLightTan, kWhite}));
    std::set<Pixel> used;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) used.insert(p.pixel_at(x, y));
    EXPECT_EQ(used, (std::set<Pixel>{kBlack, kDarkBrown, kTan, kLightTan, kWhite}));
}

TEST(AssetsSheets, MaskIsBlackAndWhiteAndPairsWithTheColourSheetAtEveryPixel) {
    const Picture& mask = mask_sheet();
    const Picture& colour = colour_sheet();
    int mismatches = 0;
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            const Pixel m = mask.pixel_at(x, y);
            const Pixel c = colour.pixel_at(x, y);
            ASSERT_TRUE(m == kBlack || m == kWhite) << "mask pixel " << x << "," << y;
            // White exactly where the colour sheet is white, black under every figure colour.
            if ((m == kWhite) != (c == kWhite) && ++mismatches <= 10)
                ADD_FAILURE() << "frame " << x / kFrameSize << " pixel " << x % kFrameSize << "," << y
                              << ": mask " << std::hex << m << ", colour " << c;
        }
    EXPECT_EQ(mismatches, 0);
}

// Extent of each frame: leftmost and rightmost columns, top and bottom rows of
// its figure pixels. The bottom is row 84 in every frame (the ground line);
// frame 6, lying flat, touches both side edges of its cell.
struct ExtentCase {
    int frame;
    const char* pose;
    Box extent;
};
const ExtentCase kExtents[] = {
    {0, "standing", {25, 61, 0, 84}},
    {1, "long stride, backs of the paws", {14, 68, 2, 84}},
    {2, "long stride, pad showing", {14, 69, 2, 84}},
    {3, "short stride, pad showing", {20, 70, 1, 84}},
    {4, "short stride, back of the paw", {20, 70, 1, 84}},
    {5, "tripping", {9, 76, 14, 84}},
    {6, "lying flat", {0, 84, 56, 84}},
    {7, "pushing up", {8, 83, 40, 84}},
    {8, "half risen", {17, 68, 14, 84}},
    {9, "facing the viewer", {23, 61, 0, 84}},
    {10, "head turned away", {23, 61, 0, 84}},
    {11, "waving", {23, 65, 0, 84}},
};

TEST(AssetsSheets, EachFrameHasItsExtentAndStandsOnRow84) {
    for (const auto& c : kExtents) {
        SCOPED_TRACE("frame " + std::to_string(c.frame) + " (" + c.pose + ")");
        const Box got = find_box(c.frame, figure);
        EXPECT_EQ(got, c.extent) << "got " << to_string(got) << ", want " << to_string(c.extent);
        EXPECT_EQ(got.bottom, 84) << "lowest figure row";
    }
}

TEST(AssetsSheets, LightTanPadOnlyInFrames2_3And11) {
    for (int f = 0; f < kFrameCount; ++f) {
        const bool has = !find_box(f, [](Pixel p) { return p == kLightTan; }).empty();
        EXPECT_EQ(has, f == 2 || f == 3 || f == 11) << "frame " << f;
    }
}

TEST(AssetsSheets, EveryFrameHasAnOutlineAndFurInTheFill) {
    for (int f = 0; f < kFrameCount; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        int tan = 0, brown = 0, outline_not_brown = 0;
        for (int y = 0; y < kFrameSize; ++y)
            for (int x = 0; x < kFrameSize; ++x) {
                const Pixel p = cell_pixel(f, x, y);
                tan += p == kTan;
                brown += p == kDarkBrown;
                if (p == kTan) {
                    // A tan pixel never touches the white surround: the figure is outlined.
                    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx >= 0 && ny >= 0 && nx < kFrameSize && ny < kFrameSize &&
                            cell_pixel(f, nx, ny) == kWhite)
                            ++outline_not_brown;
                    }
                }
            }
        EXPECT_EQ(outline_not_brown, 0);
        EXPECT_GT(tan, 400) << "a tan fill";
        EXPECT_GT(brown, tan / 6) << "outline and fur strokes";
    }
}

// The snout points right: in every frame with a face in profile the nose, the
// rightmost black pixel, sits in the right half of the figure.
TEST(AssetsSheets, ProfileFramesFaceRight) {
    for (int f : {0, 1, 2, 3, 4, 5, 7, 8}) {
        const Box fig = find_box(f, figure);
        const Box face = find_box(f, black);
        ASSERT_FALSE(face.empty()) << "frame " << f;
        EXPECT_GT(2 * (face.right - fig.left), fig.right - fig.left) << "frame " << f;
    }
    // With the head turned to the viewer (or away) the body stands in right-facing
    // profile: below the head it reaches further right of the head's middle
    // (column 37) than left of it.
    for (int f : {9, 10, 11}) {
        const Box body = find_box(f, figure, {0, 84, 30, 84});
        EXPECT_GT(body.right - 37, 37 - body.left) << "frame " << f;
    }
}

// Face in profile, frames 0 to 4; the head sits 2 rows lower in the long
// strides and 1 row lower in the short ones.
struct ProfileFaceCase {
    int frame;
    int lower;  // rows below the standing head
};
const ProfileFaceCase kProfileFaces[] = {{0, 0}, {1, 2}, {2, 2}, {3, 1}, {4, 1}};

TEST(AssetsSheets, ProfileFaceFeaturesSitWhereTheHeadIs) {
    for (const auto& c : kProfileFaces) {
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        const int d = c.lower;
        const Box eye = find_box(c.frame, black, {45, 47, 13 + d, 17 + d});
        const Box nose = find_box(c.frame, black, {52, 54, 16 + d, 20 + d});
        const Box mouth = find_box(c.frame, black, {0, 84, 21 + d, 25 + d});
        EXPECT_EQ(eye.right - eye.left + 1, 2) << "eye " << to_string(eye);
        EXPECT_EQ(eye.bottom - eye.top + 1, 3) << "eye " << to_string(eye);
        EXPECT_EQ(nose.right - nose.left + 1, 2) << "nose " << to_string(nose);
        EXPECT_EQ(nose.bottom - nose.top + 1, 4) << "nose " << to_string(nose);
        EXPECT_FALSE(mouth.empty()) << "mouth";
        // Nothing else of the face is black.
        for (int y = 0; y < kFrameSize; ++y)
            for (int x = 0; x < kFrameSize; ++x) {
                if (!black(cell_pixel(c.frame, x, y))) continue;
                const bool in_eye = x >= 45 && x <= 47 && y >= 13 + d && y <= 17 + d;
                const bool in_nose = x >= 52 && x <= 54 && y >= 16 + d && y <= 21 + d;
                const bool in_mouth = x >= 40 && x <= 54 && y >= 21 + d && y <= 25 + d;
                EXPECT_TRUE(in_eye || in_nose || in_mouth) << "black pixel at " << x << "," << y;
            }
    }
}

// Faces turned to the viewer: eyes at columns 31-33 and 41-43, rows 13-15
// (open squares in 9, closed arcs in 11); nose and mouth at columns 33-41,
// rows 18-23.
TEST(AssetsSheets, FrontFaceFeaturesOfFrames9And11) {
    for (int f : {9, 11}) {
        SCOPED_TRACE("frame " + std::to_string(f));
        for (int left : {31, 41}) {
            int dark = 0;
            for (int y = 13; y <= 15; ++y)
                for (int x = left; x <= left + 2; ++x) dark += black(cell_pixel(f, x, y));
            if (f == 9) EXPECT_EQ(dark, 9) << "open eye at column " << left << " is a black square";
            else EXPECT_TRUE(dark >= 3 && dark <= 6) << "closed eye at column " << left << " is an arc";
        }
        EXPECT_FALSE(find_box(f, black, {33, 41, 18, 20}).empty()) << "nose";
        EXPECT_FALSE(find_box(f, black, {33, 41, 21, 23}).empty()) << "mouth";
        for (int y = 0; y < kFrameSize; ++y)
            for (int x = 0; x < kFrameSize; ++x) {
                if (!black(cell_pixel(f, x, y))) continue;
                const bool eyes = y >= 13 && y <= 15 && ((x >= 31 && x <= 33) || (x >= 41 && x <= 43));
                const bool nose_mouth = x >= 33 && x <= 41 && y >= 18 && y <= 23;
                EXPECT_TRUE(eyes || nose_mouth) << "black pixel at " << x << "," << y;
            }
    }
}

// A plus-shaped 3 x 3 cross: five black pixels, the four corners not black.
bool has_cross_eye(int f) {
    for (int y = 1; y < kFrameSize - 1; ++y)
        for (int x = 1; x < kFrameSize - 1; ++x) {
            const auto b = [&](int dx, int dy) { return black(cell_pixel(f, x + dx, y + dy)); };
            if (b(0, 0) && b(-1, 0) && b(1, 0) && b(0, -1) && b(0, 1) && !b(-1, -1) && !b(1, -1) &&
                !b(-1, 1) && !b(1, 1))
                return true;
        }
    return false;
}

TEST(AssetsSheets, DazedFramesHaveACrossEyeAndHiddenFacesNoBlack) {
    struct Case {
        int frame;
        bool cross;
        bool any_black;
    };
    const Case cases[] = {
        {5, true, true},    // tripping: cross eye, open mouth, nose
        {8, true, true},    // half risen: the same dazed face
        {6, false, false},  // lying on its front: the face is hidden
        {7, false, true},   // pushing up: eyes and nose show
        {10, false, false}, // the back of the head
        {0, false, true},   // a plain eye is no cross
    };
    for (const auto& c : cases) {
        EXPECT_EQ(has_cross_eye(c.frame), c.cross) << "frame " << c.frame;
        EXPECT_EQ(!find_box(c.frame, black).empty(), c.any_black) << "frame " << c.frame;
    }
}

// Frames 9, 10 and 11 are "standing as in 0" with the head turned: the pause
// and the getting-up play 0, 10, 9, 11, 9, 0 on the spot, so below the head
// (row 40 down, under the waving arm) the four frames are the same picture.
TEST(AssetsSheets, HeadTurnsDoNotMoveTheStandingBody) {
    for (int f : {9, 10, 11}) {
        int differ = 0;
        for (int y = 40; y < kFrameSize; ++y)
            for (int x = 0; x < kFrameSize; ++x) differ += cell_pixel(f, x, y) != cell_pixel(0, x, y);
        EXPECT_EQ(differ, 0) << "frame " << f << " against frame 0";
    }
}

TEST(AssetsSheets, DecodeGivesThePaletteColours) {
    const Surface s = decode(colour_sheet());
    ASSERT_EQ(s.width(), 1020);
    ASSERT_EQ(s.height(), 85);
    for (int y = 0; y < 85; y += 7)
        for (int x = 0; x < 1020; x += 5) ASSERT_EQ(s.at(x, y), colour_sheet().pixel_at(x, y));
}

}  // namespace
}  // namespace pomu::assets
