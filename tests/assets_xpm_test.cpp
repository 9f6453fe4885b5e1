// The XPM reader behind the built-in pictures: a well-formed text gives its
// palette in line order and one index per pixel; each kind of hand-editing
// mistake is refused with a message that says where it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/xpm.h"

namespace pomu::assets {
namespace {

// The span only points at the vector's own storage, so the lines must outlive the call. An empty
// result means the text was accepted.
std::string read(const std::vector<const char*>& lines, XpmImage& image) {
    return read_xpm(std::span<const char* const>(lines.data(), lines.size()), image);
}

TEST(AssetsXpm, ReadsPaletteInLineOrderAndOneIndexAPixel) {
    XpmImage image;
    // The header gives width 3, height 2, 3 colours and 1 character a pixel. ASSERT ends the test
    // on a refusal, before the image is looked at.
    ASSERT_EQ(read({"3 2 3 1", ". c None", "# c #000000", "t c #BDa573", ".#t", "tt#"}, image), "");
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    // None takes a palette place too, as kBlack, so only transparent_index tells '.' from '#'. Hex
    // digits may be of either case: BD, a5, 73 are 189, 165, 115.
    EXPECT_EQ(image.palette, (std::vector<Pixel>{kBlack, kBlack, rgb(189, 165, 115)}));
    EXPECT_EQ(image.transparent_index, 0);
    EXPECT_EQ(image.indices, (std::vector<std::uint8_t>{0, 1, 2, 2, 2, 1}));
}

TEST(AssetsXpm, RefusesDamagedTexts) {
    struct Case {
        const char* name;
        std::vector<const char*> lines;
        const char* says;  // part of the message
    };
    // Messages count from 0, column before row: in "#x" the stray character is pixel 1,0.
    const Case cases[] = {
        {"no lines", {}, "no header"},
        {"header without numbers", {"abc"}, "header"},
        {"two characters a pixel", {"1 1 1 2", "## c #000000", "##"}, "one character"},
        {"zero width", {"0 1 1 1", "# c #000000", ""}, "size"},
        {"fewer lines than the header says", {"2 2 1 1", "# c #000000", "##"}, "too few lines"},
        {"colour line without ' c '", {"1 1 1 1", "#=#000000", "#"}, "colour line 0"},
        {"named colour", {"1 1 1 1", "# c black", "#"}, "#RRGGBB"},
        {"bad hex digit", {"1 1 1 1", "# c #00G000", "#"}, "#RRGGBB"},
        {"character used twice", {"1 1 2 1", "# c #000000", "# c #FFFFFF", "#"}, "reuses"},
        {"two transparent colours", {"1 1 2 1", ". c None", ", c None", "."}, "second transparent"},
        {"row too short", {"3 1 1 1", "# c #000000", "##"}, "row 0 has 2 pixels, not 3"},
        {"row too long", {"2 2 1 1", "# c #000000", "##", "###"}, "row 1 has 3 pixels, not 2"},
        {"pixel with no colour", {"2 1 1 1", "# c #000000", "#x"}, "pixel 1,0 is 'x'"},
    };
    for (const auto& c : cases) {
        // A fresh image for each case keeps one refusal's leftovers out of the next.
        XpmImage image;
        const std::string error = read(c.lines, image);
        // An accepted text fails here too, since no expected part is found in an empty message.
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": got '" << error << "'";
    }
}

}  // namespace
}  // namespace pomu::assets
