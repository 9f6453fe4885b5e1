// The committed Windows icon file (assets/pomusaver.ico, embedded in the .scr
// by its resource script) holds the program's icon at 16, 32, 48 and 256
// pixels, each image exactly its art: the 16-pixel face, the 32-pixel window
// icon, the window icon three pixels for every two, and the face drawn at
// 256 pixels, as a PNG of 32-bit pixels with alpha. Regenerate it with
// tools/make_icon when the icon art changes. The readers here are written
// apart from the writer (the PNG is read back with libpng).
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "assets/pictures.h"
#include "tools/icon_file.h"
#include "tools/png_file.h"

namespace pomu::tools {
namespace {

using assets::pointer_picture;
using assets::window_icon;
using assets::window_icon_16;

using Bytes = std::vector<std::uint8_t>;

// Decodes icon and PNG bytes into one common form, Shown, so that pictures stored in different
// ways can be compared pixel by pixel. For an icon, read_directory yields the entries, and their
// offsets tell read_bitmap or read_png where an image lies; for a built-in picture, shown() gives
// the expected side. The first tests check the committed icon, which is read once and shared. The
// later ones feed made-up pictures to the scaler and the writers, and check either what reads back
// or that the input is refused with an empty result.
Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector rather than an error, so the caller has
    // to test for that before it indexes.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian, low byte first: 0x2C 0x01 gives 0x2C + 0x100 = 300. The caller must know that
// both bytes exist.
unsigned u16(const Bytes& d, std::size_t at) { return d[at] | (d[at + 1] << 8); }
// The upper half comes back from u16 as unsigned, so shifting it by 16 is well defined even when
// its top bit is set.
std::uint32_t u32(const Bytes& d, std::size_t at) { return u16(d, at) | (u16(d, at + 2) << 16); }

// What a picture shows, pixel by pixel: colour and opacity.
struct Shown {
    int width = 0, height = 0;
    std::vector<Pixel> colour;  // row by row, top-down; 0 where transparent
    std::vector<bool> transparent;
    std::vector<int> alpha;     // 0 clear to 255 opaque
    // Compares the sizes as well as the three lists, so a 2 x 8 picture never equals a 4 x 4 one
    // with the same pixels.
    bool operator==(const Shown&) const = default;
};

Shown shown(const Picture& p) {
    Shown s{p.width, p.height, {}, {}, {}};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            s.transparent.push_back(p.transparent_at(x, y));
            // A transparent pixel's colour is replaced by black, so two pictures that differ only
            // in colours nobody can see count as equal.
            s.colour.push_back(p.transparent_at(x, y) ? kBlack : p.pixel_at(x, y));
            s.alpha.push_back(p.transparent_at(x, y) ? 0 : 255);
        }
    return s;
}

// An icon image with its opacity.
Shown shown(const IconImage& image) {
    // Starts from the picture's own colours and then lets the image's alpha decide opacity, pixel
    // by pixel.
    Shown s = shown(image.picture());
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const auto at = static_cast<std::size_t>(y * s.width + x);
            s.alpha[at] = image.alpha_at(x, y);
            s.transparent[at] = s.alpha[at] == 0;
            // Keeps the rule of the Picture overload: where alpha is 0 the colour is black, or
            // equality would depend on a hidden colour.
            if (s.transparent[at]) s.colour[at] = kBlack;
        }
    return s;
}

// One entry of an icon directory, as Windows reads it.
struct Entry {
    int width = 0, height = 0;  // 0 in the file means 256
    int colours = 0, planes = 0, bits = 0;
    std::uint32_t bytes = 0, offset = 0;
};

// The directory, or nothing when the header is not an icon's.
std::vector<Entry> read_directory(const Bytes& d) {
    // The length test comes first, so the two reads after it stay inside the data. An icon file
    // starts with a zero word and then the type, 1 for icons.
    if (d.size() < 6 || u16(d, 0) != 0 || u16(d, 2) != 1) return {};
    const unsigned count = u16(d, 4);
    // The whole directory must be there before an entry is read: four entries need 6 + 16 * 4 = 70
    // bytes. Where the images themselves lie is not checked here; the directory test does that.
    if (d.size() < 6 + 16 * std::size_t{count}) return {};
    std::vector<Entry> out;
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t e = 6 + 16 * std::size_t{i};
        out.push_back({d[e] == 0 ? 256 : d[e], d[e + 1] == 0 ? 256 : d[e + 1], d[e + 2],
                       static_cast<int>(u16(d, e + 4)), static_cast<int>(u16(d, e + 6)), u32(d, e + 8),
                       u32(d, e + 12)});
    }
    return out;
}

// A 4-bit bitmap image with its AND mask, rows bottom-up; width 0 on a
// layout that does not add up.
Shown read_bitmap(const Bytes& d, const Entry& e) {
    Shown out;
    const std::size_t h = e.offset;
    // The image must start with a 40-byte bitmap header, use 4 bits a pixel and be uncompressed.
    // Otherwise the empty Shown goes back, with width 0, which matches no real picture.
    if (u32(d, h) != 40 || u16(d, h + 14) != 4 || u32(d, h + 16) != 0) return out;
    const int width = static_cast<int>(u32(d, h + 4));
    // An icon's bitmap header counts the colour rows and the mask rows together, so a 32-pixel
    // image says 64 here.
    const int height = static_cast<int>(u32(d, h + 8)) / 2;
    if (width != e.width || height != e.height) return out;
    const std::size_t palette = h + 40;
    const std::size_t xor_bits = palette + 16 * 4;
    // Rows are padded to whole 4-byte units. At 48 pixels the colour row has 192 bits, so (192 +
    // 31) / 32 * 4 = 24 bytes; the mask row below has 48 bits and takes (48 + 31) / 32 * 4 = 8
    // bytes.
    const std::size_t xor_row = static_cast<std::size_t>((width * 4 + 31) / 32 * 4);
    const std::size_t and_bits = xor_bits + xor_row * static_cast<std::size_t>(height);
    const std::size_t and_row = static_cast<std::size_t>((width + 31) / 32 * 4);
    // Header, palette, colour rows and mask rows must fill the entry exactly. For 32 pixels that
    // is 40 + 64 + 16 * 32 + 4 * 32 = 744 bytes.
    if (and_bits + and_row * static_cast<std::size_t>(height) != e.offset + e.bytes) return out;
    out.width = width;
    out.height = height;
    for (int y = 0; y < height; ++y) {
        // The file stores the bottom row first, while Shown runs top-down, so row 0 of a 32-pixel
        // image is stored row 31.
        const std::size_t stored = static_cast<std::size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t byte = d[xor_bits + stored * xor_row + static_cast<std::size_t>(x / 2)];
            // Two pixels share a byte, the left one in the high four bits.
            const unsigned index = x % 2 == 0 ? byte >> 4 : byte & 0x0F;
            const std::size_t q = palette + index * 4;
            // Palette entries are stored blue, green, red, so red is at q + 2. Unlike in shown(),
            // the colour under a masked pixel is kept as stored: a match with shown() therefore
            // also demands black there, which Windows needs, as another colour under the mask
            // would invert the screen behind it.
            out.colour.push_back(rgb(d[q + 2], d[q + 1], d[q]));
            const std::uint8_t mask = d[and_bits + stored * and_row + static_cast<std::size_t>(x / 8)];
            // The leftmost pixel is the highest bit: x = 10 lies in the second byte, shifted down
            // by 7 - 2 = 5.
            out.transparent.push_back((mask >> (7 - x % 8)) & 1);
            out.alpha.push_back(out.transparent.back() ? 0 : 255);
        }
    }
    return out;
}

enum class Alpha { clear_or_opaque, any };

// A PNG read by libpng as RGBA; unless `alpha` is any, alpha must be 0 or
// 255. Width 0 when libpng refuses it.
Shown read_png(const std::uint8_t* data, std::size_t size, Alpha alpha = Alpha::clear_or_opaque) {
    Shown out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return out;
    // The format has to be set before PNG_IMAGE_SIZE is used, since that macro works out the bytes
    // needed from it: four for each pixel here.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without gaps, which the loop below relies on. The size
    // is copied to the result after this succeeds, so a failed read leaves width 0.
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const bool clear = rgba[i + 3] == 0;
        if (alpha == Alpha::clear_or_opaque) {
            // A partial alpha fails the calling test but does not stop the reading, so the
            // comparison that follows can still report where the pictures part.
            EXPECT_TRUE(clear || rgba[i + 3] == 255) << "partial alpha at pixel " << i / 4;
        }
        out.transparent.push_back(clear);
        out.alpha.push_back(rgba[i + 3]);
        out.colour.push_back(clear ? kBlack : rgb(rgba[i], rgba[i + 1], rgba[i + 2]));
    }
    return out;
}

// `art` three pixels for every two: of each pair of columns (and rows), the
// one farther from the middle is shown twice, the even one in the left half
// and the odd one in the right half.
Shown three_for_two(const Shown& art) {
    std::vector<int> cols;
    for (int x = 0; x < art.width; ++x) {
        cols.push_back(x);
        // For a width of 4, x = 0 (left, even) and x = 3 (right, odd) are doubled, giving the
        // columns 0 0 1 2 3 3. A width of 32 becomes 48.
        if ((x < art.width / 2) == (x % 2 == 0)) cols.push_back(x);
    }
    Shown out{static_cast<int>(cols.size()), static_cast<int>(cols.size()), {}, {}, {}};
    // The column list serves for the rows too, so the art has to be square.
    for (int y : cols)
        for (int x : cols) {
            const std::size_t at = static_cast<std::size_t>(y * art.width + x);
            out.colour.push_back(art.colour[at]);
            out.transparent.push_back(art.transparent[at]);
            out.alpha.push_back(art.alpha[at]);
        }
    return out;
}

// Compares each pixel of the left half with its mirror on the right; in an odd width the middle
// column has no partner. An empty picture passes, so this means something only beside a check of
// the size or the contents.
bool mirror_symmetric(const Shown& s) {
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width / 2; ++x) {
            const auto a = static_cast<std::size_t>(y * s.width + x);
            const auto b = static_cast<std::size_t>(y * s.width + s.width - 1 - x);
            if (s.colour[a] != s.colour[b] || s.alpha[a] != s.alpha[b]) return false;
        }
    return true;
}

// Where two pictures first differ, for the failure message.
std::string first_difference(const Shown& got, const Shown& want) {
    // The sizes must be settled first: the loop below indexes both pictures by the length of the
    // wanted one, and would run past the end of a smaller picture.
    if (got.width != want.width || got.height != want.height)
        return std::to_string(got.width) + " x " + std::to_string(got.height) + " instead of " +
               std::to_string(want.width) + " x " + std::to_string(want.height);
    // The position is turned back into column and row: in a picture 32 wide, index 35 is reported
    // as pixel 3,1.
    for (std::size_t i = 0; i < want.colour.size(); ++i)
        if (got.colour[i] != want.colour[i] || got.alpha[i] != want.alpha[i])
            return "pixel " + std::to_string(i % static_cast<std::size_t>(want.width)) + "," +
                   std::to_string(i / static_cast<std::size_t>(want.width));
    return "none";
}

const Bytes& committed_icon() {
    // A function-local static is filled at the first call, so the file is read once for all tests
    // and the returned reference stays valid between them.
    static const Bytes bytes = read_file(std::string(POMU_SOURCE_DIR) + "/assets/pomusaver.ico");
    return bytes;
}

TEST(AssetsIconFile, CommittedIconDirectoryHoldsFourSizesInRange) {
    const Bytes& d = committed_icon();
    ASSERT_FALSE(d.empty()) << "assets/pomusaver.ico is missing";
    const std::vector<Entry> entries = read_directory(d);
    ASSERT_EQ(entries.size(), 4u);
    struct Want {
        int size;
        bool png;
    };
    const Want want[] = {{16, false}, {32, false}, {48, false}, {256, true}};
    // Starts at the end of the directory, 6 + 16 * 4 = 70, and moves to the end of each image in
    // turn. Images must therefore stand in directory order without overlapping, and the last one
    // must end with the file.
    std::uint32_t end_of_previous = static_cast<std::uint32_t>(6 + 16 * entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        SCOPED_TRACE("the " + std::to_string(want[i].size) + "-pixel entry");
        EXPECT_EQ(e.width, want[i].size);
        EXPECT_EQ(e.height, want[i].size);
        EXPECT_EQ(e.planes, 1);
        EXPECT_GE(e.offset, end_of_previous) << "the image overlaps the directory or the image before";
        // The sum is taken in 64 bits so that a large offset and length cannot wrap round to a
        // small number. Being an ASSERT, it ends the test before the image's bytes are indexed
        // below.
        ASSERT_LE(std::uint64_t{e.offset} + e.bytes, d.size()) << "the image runs past the end of the file";
        end_of_previous = e.offset + e.bytes;
        const bool png = e.bytes >= 8 && d[e.offset] == 0x89 && d[e.offset + 1] == 'P' && d[e.offset + 2] == 'N' &&
                         d[e.offset + 3] == 'G';
        EXPECT_EQ(png, want[i].png) << "format";
        if (!png) {
            EXPECT_EQ(e.colours, 16);
            EXPECT_EQ(e.bits, 4);
        } else {
            EXPECT_EQ(e.colours, 0);
            EXPECT_EQ(e.bits, 32);
            // Windows reads a PNG image of an icon as 32-bit colour with
            // alpha: 8 bits a channel, colour type 6 (RGBA).
            ASSERT_GE(e.bytes, 26u);
            // In a PNG these two bytes follow the 8-byte signature, the header chunk's length and
            // type (4 each) and the width and height (4 each), so they stand at 24 and 25. That is
            // why at least 26 bytes are demanded first.
            EXPECT_EQ(d[e.offset + 24], 8) << "bit depth";
            EXPECT_EQ(d[e.offset + 25], 6) << "colour type";
        }
    }
    EXPECT_EQ(end_of_previous, d.size()) << "bytes after the last image";
}

TEST(AssetsIconFile, CommittedIconImagesAreTheBuiltInPictures) {
    const Bytes& d = committed_icon();
    const std::vector<Entry> entries = read_directory(d);
    // The cases below index entries 0 to 3 directly, so the test has to end here when the count is
    // different.
    ASSERT_EQ(entries.size(), 4u);
    const Shown art = shown(window_icon());
    struct Case {
        const char* name;
        Shown got, want;
    };
    // The 256-pixel image is read with Alpha::any because its smooth edges hold partial opacity;
    // with the default each of those pixels would count as a failure.
    const Case cases[] = {
        {"16: the face redrawn small", read_bitmap(d, entries[0]), shown(window_icon_16())},
        {"32: the window icon", read_bitmap(d, entries[1]), art},
        {"48: three pixels for every two", read_bitmap(d, entries[2]), three_for_two(art)},
        {"256: the face drawn at 256", read_png(d.data() + entries[3].offset, entries[3].bytes, Alpha::any),
         shown(window_icon_256())},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.got == c.want) << c.name << ": first difference at " << first_difference(c.got, c.want);
        // The face is mirror-symmetric at every size.
        EXPECT_TRUE(mirror_symmetric(c.got)) << c.name;
    }
    // Stricter than the comparisons above: the file must match the writer byte for byte. A change
    // in how the writer lays out or packs its data fails here even if every image still looks the
    // same.
    EXPECT_EQ(d, encode_icon(window_icon_images())) << "regenerate with: make_icon assets/pomusaver.ico";
}

// The 256-pixel face is the 32-pixel one drawn at that size with smooth
// edges: over each 8 x 8 block it is at least half opaque exactly where the
// small icon is opaque, wholly clear where the small icon is clear all round,
// shows the small icon's colour (or nothing) on a quarter of the block at
// least, and has no colour but the small icon's and steps between two of them.
TEST(AssetsIconFile, LargeFaceIsTheWindowIconDrawnSmooth) {
    const IconImage& large = window_icon_256();
    // The block arithmetic below depends on this size: 32 small pixels, each covering 8 large
    // ones.
    ASSERT_EQ(large.size, 256);
    const Shown big = shown(large);
    const Shown small = shown(window_icon());
    auto at = [](const Shown& s, int x, int y) { return static_cast<std::size_t>(y * s.width + x); };
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 32; ++c) {
            SCOPED_TRACE("the block of pixel " + std::to_string(c) + "," + std::to_string(r));
            const bool clear = small.transparent[at(small, c, r)];
            // Looks at the pixel and its up to eight neighbours. Positions outside the icon are
            // skipped and so count as clear, which lets a corner pass with three neighbours.
            bool clear_all_round = true;
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc)
                    if (c + dc >= 0 && c + dc < 32 && r + dr >= 0 && r + dr < 32)
                        clear_all_round = clear_all_round && small.transparent[at(small, c + dc, r + dr)];
            int opacity = 0, same = 0, opaque = 0;
            for (int y = 8 * r; y < 8 * r + 8; ++y)
                for (int x = 8 * c; x < 8 * c + 8; ++x) {
                    const std::size_t i = at(big, x, y);
                    opacity += big.alpha[i];
                    opaque += big.alpha[i] > 0;
                    // For a clear small pixel this counts the clear pixels of the block; for an
                    // opaque one it counts those that are not clear and have exactly its colour.
                    if (clear ? big.transparent[i] : !big.transparent[i] && big.colour[i] == small.colour[at(small, c, r)])
                        ++same;
                }
            // The limit is half of full opacity over 64 pixels: 64 * 255 / 2 = 8160. The equality
            // works both ways: an opaque small pixel needs at least that much, a clear one must
            // stay below it.
            EXPECT_EQ(opacity >= 64 * 255 / 2, !clear) << "mean opacity " << opacity / 64;
            if (clear_all_round) {
                EXPECT_EQ(opaque, 0);
            }
            // 16 of the block's 64 pixels are the quarter asked for.
            EXPECT_GE(same, 16) << "pixels of the small icon's colour";
        }

    // Gathers the distinct colours of the small icon's opaque pixels, which are the end points for
    // the blends tested below.
    std::vector<Pixel> colours;
    for (std::size_t i = 0; i < small.colour.size(); ++i)
        if (!small.transparent[i] && std::find(colours.begin(), colours.end(), small.colour[i]) == colours.end())
            colours.push_back(small.colour[i]);
    // On the line from a to b, to a step of 1/255.
    auto between = [](Pixel p, Pixel a, Pixel b) {
        auto channel = [](Pixel v, int shift) { return static_cast<int>((v >> shift) & 0xFF); };
        // One k has to fit all three channels together; a separate fit for each would accept
        // colours that lie off the line.
        for (int k = 0; k <= 255; ++k) {
            bool near = true;
            for (int shift : {16, 8, 0}) {
                // Both sides are kept multiplied by 255, so no division rounds. From 0 to 255 with
                // k = 100, want is 25500: a channel of 100 or 101 is within 255 of it, while 102
                // is off by 510 and fails for this k.
                const int want = channel(a, shift) * 255 + (channel(b, shift) - channel(a, shift)) * k;
                near = near && std::abs(channel(p, shift) * 255 - want) <= 255;
            }
            if (near) return true;
        }
        return false;
    };
    std::vector<Pixel> checked;
    for (std::size_t i = 0; i < big.colour.size(); ++i) {
        // Each distinct colour is tested once, as a test may try every pair of colours with 256
        // steps each.
        if (big.transparent[i] || std::find(checked.begin(), checked.end(), big.colour[i]) != checked.end()) continue;
        checked.push_back(big.colour[i]);
        bool found = false;
        // The pairs include a colour with itself, so an unblended colour of the small icon is
        // found too.
        for (Pixel a : colours)
            for (Pixel b : colours) found = found || between(big.colour[i], a, b);
        EXPECT_TRUE(found) << "pixel " << i % 256 << "," << i / 256 << " has a colour of its own";
    }
}

TEST(AssetsIconFile, SmallFaceUsesTheWindowIconsColours) {
    const Picture& small = window_icon_16();
    ASSERT_EQ(small.width, 16);
    ASSERT_EQ(small.height, 16);
    // Without a transparent entry the corner checks at the end could not hold.
    ASSERT_GE(small.transparent_index, 0);
    const Shown art = shown(window_icon());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            if (small.transparent_at(x, y)) continue;
            EXPECT_NE(std::find(art.colour.begin(), art.colour.end(), small.pixel_at(x, y)), art.colour.end())
                << "a colour the window icon does not use at " << x << "," << y;
        }
    for (auto [x, y] : {std::pair{0, 0}, {15, 0}, {0, 15}, {15, 15}})
        EXPECT_TRUE(small.transparent_at(x, y)) << "corner " << x << "," << y;
    EXPECT_EQ(small.pixel_at(8, 5), kWhite) << "a white bear";
}

// A 4 x 4 picture whose index is its column, so a scaled row lists which
// source column each pixel shows.
TEST(AssetsIconFile, ImagesScaleByWholeFactorsOrThreeForTwo) {
    const std::vector<Pixel> palette = {rgb(1, 0, 0), rgb(2, 0, 0), rgb(3, 0, 0), rgb(4, 0, 0)};
    const std::vector<std::uint8_t> columns = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
    const Picture art{"columns", 4, 4, palette, columns};
    struct Case {
        const char* name;
        std::int32_t size;
        std::vector<std::uint8_t> row;  // empty: refused
    };
    const Case cases[] = {
        {"the same size", 4, {0, 1, 2, 3}},
        {"twice", 8, {0, 0, 1, 1, 2, 2, 3, 3}},
        {"three times", 12, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}},
        {"three for two, outer pixels doubled", 6, {0, 0, 1, 2, 3, 3}},
        {"five is neither", 5, {}},
        {"smaller", 2, {}},
    };
    for (const auto& c : cases) {
        const IconImage image = icon_image(art, c.size, IconFormat::bitmap_4bit);
        // An empty expected row stands for a refusal, which icon_image reports by an image of size
        // 0.
        if (c.row.empty()) {
            EXPECT_EQ(image.size, 0) << c.name;
            continue;
        }
        ASSERT_EQ(image.size, c.size) << c.name;
        // All source rows are alike, so every row of the result must show the same columns. This
        // proves the choice of columns; the comparison of the 48-pixel image covers the choice of
        // rows.
        for (int y = 0; y < c.size; ++y)
            EXPECT_EQ(std::vector<std::uint8_t>(image.indices.begin() + y * c.size,
                                                image.indices.begin() + (y + 1) * c.size),
                      c.row)
                << c.name << ", row " << y;
    }
}

TEST(AssetsIconFile, PngsReadBackThroughLibpng) {
    // 256 colours in a scrambled order: nearly every byte a literal, the
    // long literal codes among them.
    std::vector<Pixel> many(256);
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = rgb(static_cast<int>(i), static_cast<int>(255 - i), static_cast<int>(i * 7));
    std::vector<std::uint8_t> scrambled(64 * 64);
    // Neighbours in a row differ by 97 modulo 256, and each row starts 95 further on than the one
    // before: index 64 gives (6208 + 31) % 256 = 95. Bytes next to each other are therefore never
    // equal.
    for (std::size_t i = 0; i < scrambled.size(); ++i) scrambled[i] = static_cast<std::uint8_t>((i * 97 + i / 64 * 31) % 256);
    const std::vector<Pixel> two = {rgb(10, 20, 30), rgb(200, 100, 50)};
    // Three pixels a row, 0 1 1 and then 1 0 1: the rows differ and the width is odd.
    const std::vector<std::uint8_t> pattern = {0, 1, 1, 1, 0, 1};
    const IconImage enlargement = icon_image(window_icon(), 256, IconFormat::png);
    struct Case {
        const char* name;
        Picture picture;
    };
    const Case cases[] = {
        {"3 x 2 with a transparent entry", {"a", 3, 2, two, pattern, 0}},
        {"3 x 2, all opaque", {"b", 3, 2, two, pattern}},
        {"64 x 64 of 256 colours", {"c", 64, 64, many, scrambled}},
        {"the window icon", window_icon()},
        {"the window icon enlarged 8 times", enlargement.picture()},
    };
    for (const auto& c : cases) {
        const Bytes png = encode_png(c.picture);
        ASSERT_FALSE(png.empty()) << c.name;
        // Read with the default alpha rule, so a picture with a transparent entry must come back
        // wholly clear or wholly opaque at each pixel. A PNG that libpng refuses has width 0 and
        // shows up as a difference in size.
        const Shown got = read_png(png.data(), png.size());
        const Shown want = shown(c.picture);
        EXPECT_TRUE(got == want) << c.name << ": first difference at " << first_difference(got, want);
    }
    const Picture none{"d", 0, 0, two, {}};
    EXPECT_TRUE(encode_png(none).empty()) << "an empty picture";
}

// The tools' PNG writer: both layouts read back through libpng as they were
// given, alpha included; the palette layout says so in its header.
TEST(AssetsIconFile, PngWriterLayoutsReadBackThroughLibpng) {
    // Builds a picture by asking colour_of for each pixel number, counted row by row from the top
    // left.
    auto image = [](int w, int h, auto colour_of) {
        RgbaImage out{w, h, {}};
        for (int i = 0; i < w * h; ++i) {
            const std::array<std::uint8_t, 4> c = colour_of(i);
            out.rgba.insert(out.rgba.end(), c.begin(), c.end());
        }
        return out;
    };
    // The red channel takes just 0, 100 and 200, so three palette entries are enough.
    const RgbaImage opaque = image(5, 3, [](int i) {
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(i % 3 * 100), 20, 30, 255};
    });
    // Pixel 15 gets 15 * 17 = 255, so the sixteen alphas run in even steps from wholly clear to
    // opaque.
    const RgbaImage translucent = image(4, 4, [](int i) {
        return std::array<std::uint8_t, 4>{0, 0, 0, static_cast<std::uint8_t>(i * 17)};
    });
    // 17 * 17 = 289 pixels, one colour each: the green channel tells pixel 256 (0, 1, 0) from
    // pixel 0 (0, 0, 0). That is more than the 256 entries a PNG palette can have.
    const RgbaImage many = image(17, 17, [](int i) {
        return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 256), 0, 255};
    });
    struct Case {
        const char* name;
        const RgbaImage& image;
        PngLayout layout;
        int colour_type;  // 0: refused
    };
    const Case cases[] = {
        {"opaque, RGBA", opaque, PngLayout::rgba, 6},
        {"opaque, palette", opaque, PngLayout::palette, 3},
        {"sixteen alphas, RGBA", translucent, PngLayout::rgba, 6},
        {"sixteen alphas, palette", translucent, PngLayout::palette, 3},
        {"289 colours, RGBA", many, PngLayout::rgba, 6},
        {"289 colours cannot be a palette", many, PngLayout::palette, 0},
    };
    for (const auto& c : cases) {
        std::string error;
        const Bytes png = encode_png(c.image, c.layout, error);
        // A refusal has two signs, and both are required: no bytes, and a reason in error.
        if (c.colour_type == 0) {
            EXPECT_TRUE(png.empty()) << c.name;
            EXPECT_FALSE(error.empty()) << c.name;
            continue;
        }
        ASSERT_GE(png.size(), 26u) << c.name << ": " << error;
        EXPECT_EQ(png[25], c.colour_type) << c.name;
        const Shown got = read_png(png.data(), png.size(), Alpha::any);
        Shown want{c.image.width, c.image.height, {}, {}, {}};
        for (std::size_t i = 0; i < c.image.rgba.size(); i += 4) {
            const int a = c.image.rgba[i + 3];
            // The expected picture follows the same rule as read_png, black where alpha is 0, or
            // the clear pixel would compare by a colour that is not seen.
            want.transparent.push_back(a == 0);
            want.alpha.push_back(a);
            want.colour.push_back(a == 0 ? kBlack : rgb(c.image.rgba[i], c.image.rgba[i + 1], c.image.rgba[i + 2]));
        }
        EXPECT_TRUE(got == want) << c.name << ": first difference at " << first_difference(got, want);
    }
    std::string error;
    EXPECT_TRUE(encode_png(RgbaImage{}, PngLayout::rgba, error).empty()) << "an empty picture";
    // 5 x 3 pixels need 60 bytes; dropping one leaves 59, which no longer fits the stated size.
    RgbaImage short_of_bytes = opaque;
    short_of_bytes.rgba.pop_back();
    // Text left by the refusal above would let the last check pass without this call having given
    // a reason.
    error.clear();
    EXPECT_TRUE(encode_png(short_of_bytes, PngLayout::rgba, error).empty()) << "bytes that do not match the size";
    EXPECT_FALSE(error.empty());
}

TEST(AssetsIconFile, TheWriterRefusesPicturesAnIconCannotHold) {
    const std::vector<Pixel> grey = {rgb(128, 128, 128)};
    const std::vector<Pixel> odd = {rgb(1, 2, 3)};
    // Sized for the largest picture, 300 x 300; the smaller ones take the first part of it. Each
    // pixel has index 0, so a picture shows the one colour in its palette.
    const std::vector<std::uint8_t> zeros(300 * 300, 0);
    struct Case {
        const char* name;
        Picture picture;
        bool ok;
    };
    // Each refused row breaks one rule, so a failure points at that rule. In the transparent row
    // index 0 is the transparent one: every pixel is clear, and a colour refused in the row above
    // no longer matters.
    const Case cases[] = {
        {"32 x 32 in an icon colour", {"a", 32, 32, grey, std::span(zeros).first(32 * 32)}, true},
        {"not square", {"b", 32, 24, grey, std::span(zeros).first(32 * 24)}, false},
        {"not a multiple of 8 wide", {"c", 30, 30, grey, std::span(zeros).first(30 * 30)}, false},
        {"a colour outside the sixteen", {"d", 32, 32, odd, std::span(zeros).first(32 * 32)}, false},
        {"the same colour, transparent", {"e", 32, 32, odd, std::span(zeros).first(32 * 32), 0}, true},
        {"256 wide", {"f", 256, 256, grey, std::span(zeros).first(256 * 256)}, true},
        {"264 wide", {"g", 264, 264, grey, std::span(zeros).first(264 * 264)}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(!encode_icon(c.picture).empty(), c.ok) << c.name;
    // The pointer picture, all transparent, fits too.
    const Bytes pointer = encode_icon(pointer_picture());
    const std::vector<Entry> entries = read_directory(pointer);
    ASSERT_EQ(entries.size(), 1u);
    // Compares the transparency alone, 32 * 32 times true. A bitmap that could not be read gives
    // an empty list and fails as well.
    EXPECT_EQ(read_bitmap(pointer, entries[0]).transparent, std::vector<bool>(32 * 32, true));

    // A whole file fails when one of its images cannot be stored.
    const Picture big{"h", 300, 300, odd, std::span(zeros).first(300 * 300)};
    const Picture fine{"i", 32, 32, grey, std::span(zeros).first(32 * 32)};
    struct FileCase {
        const char* name;
        std::vector<IconImage> images;
        bool ok;
    };
    std::vector<FileCase> files;
    files.push_back({"no image", {}, false});
    files.push_back({"a 32 bitmap and a 64 PNG", {}, true});
    // Images are added to files.back(), so those of one case have to be pushed before the next
    // case is.
    files.back().images.push_back(icon_image(fine, 32, IconFormat::bitmap_4bit));
    files.back().images.push_back(icon_image(fine, 64, IconFormat::png));
    files.push_back({"a size it could not scale to", {}, false});
    // 40 is neither a whole multiple of 32 nor three for two of it, which would be 48, so
    // icon_image hands over an image of size 0, and that makes the whole file fail.
    files.back().images.push_back(icon_image(fine, 40, IconFormat::bitmap_4bit));
    files.push_back({"a PNG larger than 256", {}, false});
    // The picture keeps its own size of 300, so scaling is not what fails; an icon entry gives its
    // width in one byte, with 0 for 256, and cannot say more.
    files.back().images.push_back(icon_image(big, 300, IconFormat::png));
    // The mask of a bitmap holds clear or opaque, nothing between.
    for (const std::uint8_t one : {std::uint8_t{0}, std::uint8_t{128}}) {
        files.push_back({one == 0 ? "a bitmap with a clear pixel of its opacity" : "a bitmap with partial opacity",
                         {}, one == 0});
        files.back().images.push_back(icon_image(fine, 32, IconFormat::bitmap_4bit));
        // Starts wholly opaque and then changes the one pixel, so the two files differ in a single
        // alpha value: 0 can be put in the mask, 128 cannot.
        files.back().images.back().alpha.assign(32 * 32, 255);
        files.back().images.back().alpha[5] = one;
    }
    files.push_back({"the large face as a PNG", {}, true});
    files.back().images.push_back(window_icon_256());
    files.push_back({"a PNG may use any colour", {}, true});
    // A width of 30 and this colour were each refused in the bitmap cases above; as a PNG the same
    // picture is accepted with both.
    files.back().images.push_back(icon_image(Picture{"j", 30, 30, odd, std::span(zeros).first(900)}, 30, IconFormat::png));
    for (const auto& f : files) EXPECT_EQ(!encode_icon(f.images).empty(), f.ok) << f.name;
}

}  // namespace
}  // namespace pomu::assets
