// The recorder's desktop picture: fitted to the recording's size (average
// of the area shrinking, bilinear growing, the middle kept where the shape
// differs) on small pictures with marked pixels, and read from PNG (plain
// and interlaced) and PPM files into the same pixels.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pixels/surface.h"
#include "platform/headless/picture_file.h"
#include "platform/headless/picture_fit.h"

namespace pomu::headless {
namespace {

namespace fs = std::filesystem;

Surface fit(const Surface& picture, std::int32_t w, std::int32_t h, bool* cropped = nullptr) {
    PictureFitter fitter(picture.width(), picture.height(), w, h);
    for (std::int32_t y = 0; y < picture.height(); ++y) fitter.add_row(picture.row(y));
    if (cropped) *cropped = fitter.cropped();
    return fitter.finish();
}

// Rows of text, one letter a pixel, for the small pictures of the cases.
Surface picture_of(const std::vector<std::string>& rows) {
    Surface s(static_cast<std::int32_t>(rows.front().size()), static_cast<std::int32_t>(rows.size()));
    for (std::int32_t y = 0; y < s.height(); ++y)
        for (std::int32_t x = 0; x < s.width(); ++x) {
            const char c = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            s.at(x, y) = c == 'W' ? kWhite : c == 'R' ? rgb(255, 0, 0) : c == 'G' ? rgb(0, 200, 0) : c == 'g' ? rgb(100, 100, 100) : kBlack;
        }
    return s;
}

TEST(PictureFitter, Cases) {
    struct Case {
        const char* name;
        std::vector<std::string> in;
        std::int32_t w, h;
        std::vector<std::string> out;
        bool cropped;
    };
    const Case cases[] = {
        {"the same size is a copy", {"R.W", "G.g"}, 3, 2, {"R.W", "G.g"}, false},
        {"half the size: each pixel the average of its 2 x 2", {"WW..", "WW..", "....", "...."}, 2, 2, {"W.", ".."}, false},
        {"a 2 x 2 of white and black averages to grey", {"W.", ".W"}, 1, 1, {"?"}, false},
        {"wider than the recording: the middle columns", {"RR..GG", "RR..GG"}, 2, 2, {"..", ".."}, true},
        {"taller: the middle rows", {"R", "R", ".", "W", "G", "G"}, 1, 2, {".", "W"}, true},
        {"twice as wide and as tall, wider still: shrunk and cut", {"RR....GG", "RR....GG", "........", "........"}, 2, 2, {"..", ".."}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool cropped = false;
        const Surface got = fit(picture_of(c.in), c.w, c.h, &cropped);
        EXPECT_EQ(cropped, c.cropped);
        ASSERT_EQ(got.width(), c.w);
        ASSERT_EQ(got.height(), c.h);
        if (c.out[0] == "?") {
            // (255 + 0 + 255 + 0) / 4, rounded.
            EXPECT_EQ(got.at(0, 0), rgb(128, 128, 128));
            continue;
        }
        const Surface want = picture_of(c.out);
        for (std::int32_t y = 0; y < c.h; ++y)
            for (std::int32_t x = 0; x < c.w; ++x) EXPECT_EQ(got.at(x, y), want.at(x, y)) << x << "," << y;
    }
}

// Grown: the corners keep their pixels' colours, a pixel between two is the
// blend of both, and a flat picture stays flat.
TEST(PictureFitter, GrowingInterpolatesBetweenTheNearestPixels) {
    Surface two(2, 1);
    two.at(0, 0) = kBlack;
    two.at(1, 0) = rgb(200, 100, 40);
    const Surface grown = fit(two, 4, 2);
    // Centres at 0.25 of a source pixel from each side: 0, 1/4, 3/4, 1.
    EXPECT_EQ(grown.at(0, 0), kBlack);
    EXPECT_EQ(grown.at(1, 0), rgb(50, 25, 10));
    EXPECT_EQ(grown.at(2, 0), rgb(150, 75, 30));
    EXPECT_EQ(grown.at(3, 1), rgb(200, 100, 40));
    Surface flat(3, 3);
    fill_rect(flat, bounds(flat), rgb(51, 102, 204));
    const Surface big = fit(flat, 7, 7);
    for (std::int32_t y = 0; y < 7; ++y)
        for (std::int32_t x = 0; x < 7; ++x) ASSERT_EQ(big.at(x, y), rgb(51, 102, 204));
}

class PictureFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("pomu-picture-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // `picture` as an 8-bit RGB PNG, interlaced or not.
    std::string write_png(const Surface& picture, bool interlaced, const std::string& name) {
        const std::string path = (dir_ / name).string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png))) {
            ADD_FAILURE() << "libpng failed";
            return path;
        }
        png_init_io(png, f);
        png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width()), static_cast<png_uint_32>(picture.height()), 8,
                     PNG_COLOR_TYPE_RGB, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        const int passes = png_set_interlace_handling(png);
        std::vector<unsigned char> row(static_cast<std::size_t>(picture.width()) * 3);
        for (int pass = 0; pass < passes; ++pass)
            for (std::int32_t y = 0; y < picture.height(); ++y) {
                for (std::int32_t x = 0; x < picture.width(); ++x) {
                    const Pixel p = picture.at(x, y);
                    row[static_cast<std::size_t>(x) * 3] = static_cast<unsigned char>(p >> 16);
                    row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<unsigned char>(p >> 8);
                    row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<unsigned char>(p);
                }
                png_write_row(png, row.data());
            }
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return path;
    }
    std::string write_ppm(const Surface& picture, const std::string& name) {
        const std::string path = (dir_ / name).string();
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << picture.width() << " " << picture.height() << "\n255\n";
        for (std::int32_t y = 0; y < picture.height(); ++y)
            for (std::int32_t x = 0; x < picture.width(); ++x) {
                const Pixel p = picture.at(x, y);
                out.put(static_cast<char>(p >> 16)).put(static_cast<char>(p >> 8)).put(static_cast<char>(p));
            }
        return path;
    }

    fs::path dir_;
};

// One picture, 40 x 30 of a gradient with a marked pixel, as a plain PNG, an
// interlaced PNG and a PPM, at its own size and fitted to others: each file
// gives the same pixels, those the fitter makes of the picture.
TEST_F(PictureFileTest, EveryKindOfFileGivesTheFittedPicture) {
    Surface picture(40, 30);
    for (std::int32_t y = 0; y < 30; ++y)
        for (std::int32_t x = 0; x < 40; ++x) picture.at(x, y) = rgb(x * 6, y * 8, (x + y) * 3);
    picture.at(13, 7) = kWhite;
    const std::string files[] = {write_png(picture, false, "plain.png"), write_png(picture, true, "interlaced.png"),
                                 write_ppm(picture, "p.ppm")};
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{40, 30}, {20, 15}, {80, 60}, {30, 30}, {17, 9}};
    for (const std::string& file : files)
        for (const auto& [w, h] : sizes) {
            SCOPED_TRACE(fs::path(file).filename().string() + " to " + std::to_string(w) + " x " + std::to_string(h));
            Surface got;
            PictureFit seen;
            ASSERT_TRUE(read_picture(file, w, h, got, &seen).ok());
            EXPECT_EQ(seen.width, 40);
            EXPECT_EQ(seen.height, 30);
            EXPECT_EQ(seen.scaled, w != 40 || h != 30);
            const Surface want = fit(picture, w, h);
            ASSERT_EQ(got.width(), w);
            ASSERT_EQ(got.height(), h);
            for (std::int32_t y = 0; y < h; ++y)
                for (std::int32_t x = 0; x < w; ++x) ASSERT_EQ(got.at(x, y), want.at(x, y)) << x << "," << y;
        }
    // At its own size, asked for or not, the marked pixel is where it was.
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        Surface same, own;
        ASSERT_TRUE(read_picture(file, 40, 30, same).ok());
        EXPECT_EQ(same.at(13, 7), kWhite);
        ASSERT_TRUE(read_picture(file, own).ok());
        ASSERT_EQ(own.width(), 40);
        ASSERT_EQ(own.height(), 30);
        EXPECT_EQ(own.at(13, 7), kWhite);
    }
}

// An interlaced PNG is unpacked whole, so one of more than 4096 x 4096
// pixels is refused from its header, and the message names the limit; a
// plain one of the same size is not refused for it.
TEST_F(PictureFileTest, AnInterlacedPngOverTheLimitIsRefusedNamingIt) {
    // The header and the start of the pixels (an IDAT of a few deflated
    // bytes), cut short: the reader must stop before it reads the pixels.
    auto header_only = [&](bool interlaced, const std::string& name) {
        const std::string path = (dir_ / name).string();
        std::string bytes = "\x89PNG\r\n\x1a\n";
        auto chunk = [&](const std::string& type, const std::string& data) {
            const std::string body = type + data;
            const auto n = static_cast<std::uint32_t>(data.size());
            const auto crc = static_cast<std::uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
            for (int s = 24; s >= 0; s -= 8) bytes += static_cast<char>(n >> s);
            bytes += body;
            for (int s = 24; s >= 0; s -= 8) bytes += static_cast<char>(crc >> s);
        };
        std::string ihdr;
        for (std::uint32_t v : {5000u, 4000u})
            for (int s = 24; s >= 0; s -= 8) ihdr += static_cast<char>(v >> s);
        ihdr += std::string("\x08\x02\x00\x00", 4) + (interlaced ? '\x01' : '\x00');
        chunk("IHDR", ihdr);
        chunk("IDAT", std::string("\x78\x01\x00\x00\x00\xff\xff", 7));
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    Surface out;
    const Result interlaced = read_picture(header_only(true, "i.png"), 64, 48, out);
    ASSERT_FALSE(interlaced.ok()) << "it was read";
    EXPECT_NE(interlaced.reason().find("interlaced PNG of 5000 x 4000"), std::string::npos) << interlaced.reason();
    EXPECT_NE(interlaced.reason().find("16777216 pixels (4096 x 4096)"), std::string::npos) << interlaced.reason();
    const Result plain = read_picture(header_only(false, "p.png"), 64, 48, out);
    ASSERT_FALSE(plain.ok());  // its pixels are missing
    EXPECT_EQ(plain.reason().find("interlaced"), std::string::npos) << plain.reason();
}

}  // namespace
}  // namespace pomu::headless
