// The committed Windows icon file (assets/pomusaver.ico, embedded in the .scr
// by its resource script) holds exactly the built-in window icon: one 32 x 32
// image, 4 bits per pixel, with a 1-bit transparency mask. Regenerate it with
// tools/make_icon when the icon art changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/icon_file.h"
#include "assets/pictures.h"

namespace pomu::assets {
namespace {

std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

unsigned u16(const std::vector<std::uint8_t>& d, std::size_t at) { return d[at] | (d[at + 1] << 8); }
std::uint32_t u32(const std::vector<std::uint8_t>& d, std::size_t at) { return u16(d, at) | (u16(d, at + 2) << 16); }

// A reader written apart from the writer: the layout as Windows reads it.
struct DecodedIcon {
    int width = 0, height = 0, bits = 0;
    std::vector<Pixel> colour;  // row by row, top-down
    std::vector<bool> transparent;
};

DecodedIcon read_icon(const std::vector<std::uint8_t>& d) {
    DecodedIcon out;
    if (d.size() < 22 || u16(d, 0) != 0 || u16(d, 2) != 1 || u16(d, 4) != 1) return out;
    const std::uint32_t size = u32(d, 14), offset = u32(d, 18);
    if (offset + size > d.size() || size < 40) return out;
    const std::size_t h = offset;
    if (u32(d, h) != 40) return out;
    out.width = static_cast<int>(u32(d, h + 4));
    out.height = static_cast<int>(u32(d, h + 8)) / 2;
    out.bits = static_cast<int>(u16(d, h + 14));
    if (out.bits != 4 || u32(d, h + 16) != 0 || d[6] != out.width || d[7] != out.height) return out;
    const std::size_t palette = h + 40;
    const std::size_t xor_bits = palette + 16 * 4;
    const std::size_t xor_row = static_cast<std::size_t>((out.width * 4 + 31) / 32 * 4);
    const std::size_t and_bits = xor_bits + xor_row * static_cast<std::size_t>(out.height);
    const std::size_t and_row = static_cast<std::size_t>((out.width + 31) / 32 * 4);
    if (and_bits + and_row * static_cast<std::size_t>(out.height) != offset + size) return out;
    for (int y = 0; y < out.height; ++y) {
        const std::size_t stored = static_cast<std::size_t>(out.height - 1 - y);  // bottom-up
        for (int x = 0; x < out.width; ++x) {
            const std::uint8_t byte = d[xor_bits + stored * xor_row + static_cast<std::size_t>(x / 2)];
            const unsigned index = x % 2 == 0 ? byte >> 4 : byte & 0x0F;
            const std::size_t q = palette + index * 4;
            out.colour.push_back(rgb(d[q + 2], d[q + 1], d[q]));
            const std::uint8_t mask = d[and_bits + stored * and_row + static_cast<std::size_t>(x / 8)];
            out.transparent.push_back((mask >> (7 - x % 8)) & 1);
        }
    }
    return out;
}

TEST(AssetsIconFile, CommittedIconMatchesTheBuiltInIcon) {
    const auto bytes = read_file(std::string(POMU_SOURCE_DIR) + "/assets/pomusaver.ico");
    ASSERT_FALSE(bytes.empty()) << "assets/pomusaver.ico is missing";
    const DecodedIcon icon = read_icon(bytes);
    ASSERT_EQ(icon.width, 32);
    ASSERT_EQ(icon.height, 32);
    ASSERT_EQ(icon.bits, 4);
    const Picture& art = window_icon();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const std::size_t at = static_cast<std::size_t>(y * 32 + x);
            ASSERT_EQ(icon.transparent[at], art.transparent_at(x, y)) << "mask at " << x << "," << y;
            if (icon.transparent[at]) {
                EXPECT_EQ(icon.colour[at], kBlack) << "a transparent pixel's colour is 0 at " << x << "," << y;
            } else {
                EXPECT_EQ(icon.colour[at], art.pixel_at(x, y)) << "colour at " << x << "," << y;
            }
        }
    EXPECT_EQ(bytes, encode_icon(art)) << "regenerate with: make_icon assets/pomusaver.ico";
}

TEST(AssetsIconFile, TheWriterRefusesPicturesAnIconCannotHold) {
    const std::vector<Pixel> grey = {rgb(128, 128, 128)};
    const std::vector<Pixel> odd = {rgb(1, 2, 3)};
    const std::vector<std::uint8_t> zeros(40 * 40, 0);
    struct Case {
        const char* name;
        Picture picture;
        bool ok;
    };
    const Case cases[] = {
        {"32 x 32 in an icon colour", {"a", 32, 32, grey, std::span(zeros).first(32 * 32)}, true},
        {"not square", {"b", 32, 24, grey, std::span(zeros).first(32 * 24)}, false},
        {"not a multiple of 8 wide", {"c", 30, 30, grey, std::span(zeros).first(30 * 30)}, false},
        {"a colour outside the sixteen", {"d", 32, 32, odd, std::span(zeros).first(32 * 32)}, false},
        {"the same colour, transparent", {"e", 32, 32, odd, std::span(zeros).first(32 * 32), 0}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(!encode_icon(c.picture).empty(), c.ok) << c.name;
    // The pointer picture, all transparent, fits too.
    EXPECT_EQ(read_icon(encode_icon(pointer_picture())).transparent, std::vector<bool>(32 * 32, true));
}

}  // namespace
}  // namespace pomu::assets
