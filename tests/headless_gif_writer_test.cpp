// The recorder's GIF, read back with giflib's decoder (a coder of its own,
// not ours): each frame, drawn over the ones before as a viewer draws it,
// is the picture handed over, pixel for pixel, for as long as it was shown.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "pixels/surface.h"
#include "platform/headless/gif_writer.h"
#include "platform/posix/output_file.h"

namespace pomu::headless {
namespace {

namespace fs = std::filesystem;

// What a viewer shows after each image of the file, and for how long.
struct Shown {
    Surface picture;
    int delay_cs = 0;
    bool own_table = false;  // the image came with a colour table of its own
};

std::vector<Shown> decode(const std::string& path, std::string& error) {
    int err = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &err);
    std::vector<Shown> out;
    if (!gif) {
        error = GifErrorString(err);
        return out;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        error = GifErrorString(gif->Error);
        DGifCloseFile(gif, &err);
        return out;
    }
    Surface canvas(gif->SWidth, gif->SHeight);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &gcb);
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        const GifImageDesc& d = image.ImageDesc;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[y * d.Width + x];
                if (index == gcb.TransparentColor) continue;
                const GifColorType c = map->Colors[index];
                canvas.at(d.Left + x, d.Top + y) = rgb(c.Red, c.Green, c.Blue);
            }
        out.push_back({canvas, gcb.DelayTime, image.ImageDesc.ColorMap != nullptr});
    }
    DGifCloseFile(gif, &err);
    return out;
}

// A frame handed to the writer: the picture and when it shows, in ms.
struct Frame {
    Surface picture;
    std::int64_t start_ms;
};

class GifWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("pomu-gif-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes the frames (the changed part of each given as the whole
    // picture, the writer finding what really changed) and decodes them.
    std::vector<Shown> round_trip(const std::vector<Frame>& frames, std::int64_t end_ms, std::vector<Pixel> colours) {
        const std::string path = (dir_ / "t.gif").string();
        posix::OutputFile file;
        EXPECT_TRUE(file.open(path).ok());
        GifWriter writer;
        AnimationSettings settings;
        settings.width = frames.front().picture.width();
        settings.height = frames.front().picture.height();
        settings.frames = static_cast<std::int32_t>(frames.size());
        settings.colours = std::move(colours);
        EXPECT_TRUE(writer.open(file, settings).ok());
        for (const Frame& f : frames) {
            const Rect whole = bounds(f.picture);
            writer.frame(f.picture, std::span<const Rect>(&whole, 1), f.start_ms * 1000);
        }
        EXPECT_TRUE(writer.close(end_ms * 1000).ok());
        EXPECT_TRUE(file.finish().ok());
        EXPECT_TRUE(file.commit().ok());
        std::string error;
        std::vector<Shown> shown = decode(path, error);
        EXPECT_TRUE(error.empty()) << error;
        return shown;
    }

    fs::path dir_;
};

std::vector<Pixel> palette_of(int n, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<Pixel> out;
    while (static_cast<int>(out.size()) < n) {
        const Pixel p = random() & 0xFFFFFF;
        if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
    }
    return out;
}

Surface noise(std::int32_t w, std::int32_t h, const std::vector<Pixel>& colours, std::uint32_t seed) {
    std::mt19937 random(seed);
    Surface s(w, h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) s.at(x, y) = colours[random() % colours.size()];
    return s;
}

// Each case: a run of pictures and when they show; every image of the file
// must show the picture of its time.
TEST_F(GifWriterTest, EveryFrameDecodesToThePictureHandedOver) {
    struct Case {
        const char* name;
        std::vector<Frame> frames;
        std::vector<Pixel> colours;
    };
    std::vector<Case> cases;
    {
        // A 3 x 3 picture with one marked pixel, which goes and comes back.
        Surface black(3, 3), marked(3, 3);
        marked.at(1, 1) = rgb(255, 0, 0);
        cases.push_back({"one marked pixel", {{black, 0}, {marked, 20}, {black, 40}, {marked, 60}},
                         {kBlack, rgb(255, 0, 0)}});
    }
    {
        // Noise of 255 colours, 150 x 150: the code table fills and is
        // cleared again and again.
        const std::vector<Pixel> colours = palette_of(255, 1);
        cases.push_back({"noise that fills the code table",
                         {{noise(150, 150, colours, 2), 0}, {noise(150, 150, colours, 3), 20}}, colours});
    }
    {
        // A busy background of 100 colours and a block of 3 colours moving
        // over it: the unchanged pixels around the block may be their own
        // colour or transparent.
        const std::vector<Pixel> colours = palette_of(103, 4);
        const std::vector<Pixel> background(colours.begin(), colours.begin() + 100);
        const Surface desk = noise(64, 40, background, 5);
        std::vector<Frame> frames;
        for (int k = 0; k < 6; ++k) {
            Surface s = desk;
            for (std::int32_t y = 10; y < 26; ++y)
                for (std::int32_t x = 4 * k; x < 4 * k + 16; ++x) s.at(x, y) = colours[static_cast<std::size_t>(100 + (x + y) % 3)];
            frames.push_back({s, 20 * k});
        }
        cases.push_back({"a block moving over a busy picture", frames, colours});
    }
    {
        // Noise of 4 colours of which a third changes each frame: an
        // unchanged pixel is as often written as its colour as transparent.
        const std::vector<Pixel> colours = palette_of(4, 8);
        std::mt19937 random(9);
        Surface s = noise(90, 70, colours, 10);
        std::vector<Frame> frames = {{s, 0}};
        for (int k = 1; k < 4; ++k) {
            for (std::int32_t y = 0; y < s.height(); ++y)
                for (std::int32_t x = 0; x < s.width(); ++x)
                    if (random() % 3 == 0) s.at(x, y) = colours[random() % 4];
            frames.push_back({s, 20 * k});
        }
        cases.push_back({"a third of a noise of 4 colours changing", frames, colours});
    }
    {
        // Black with runs and a few bright pixels, of odd sizes.
        std::vector<Frame> frames;
        for (int k = 0; k < 5; ++k) {
            Surface s(257, 3);
            s.at(7 * k, 1) = kWhite;
            s.at(256 - k, 2) = rgb(10, 200, 30);
            frames.push_back({s, 20 * k});
        }
        cases.push_back({"runs of black, odd sizes", frames, {kBlack, kWhite, rgb(10, 200, 30)}});
    }
    {
        Surface one(1, 1);
        cases.push_back({"a single pixel", {{one, 0}}, {kBlack}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t end_ms = c.frames.back().start_ms + 20;
        const std::vector<Shown> shown = round_trip(c.frames, end_ms, c.colours);
        // Every picture of a case differs from the one before: each is one
        // image.
        std::size_t image = 0;
        for (std::size_t f = 0; f < c.frames.size(); ++f) {
            ASSERT_LT(image, shown.size()) << "frame " << f;
            const Surface& want = c.frames[f].picture;
            const Surface& got = shown[image].picture;
            for (std::int32_t y = 0; y < want.height(); ++y)
                for (std::int32_t x = 0; x < want.width(); ++x)
                    ASSERT_EQ(got.at(x, y), want.at(x, y)) << "frame " << f << " at " << x << "," << y;
            ++image;
        }
        EXPECT_EQ(image, shown.size());
    }
}

// Frames closer than 20 ms are folded into the next; what shows stays the
// picture of the time, and the delays add up to the recording's length.
TEST_F(GifWriterTest, DelaysAddUpToTheLengthAndCloseFramesAreFolded) {
    const std::vector<Pixel> colours = {kBlack, kWhite};
    std::vector<Frame> frames;
    // 0, 10 (folded: 10 ms after the last), 33, 45 (folded), 70 ms.
    const std::int64_t times[] = {0, 10, 33, 45, 70};
    for (int k = 0; k < 5; ++k) {
        Surface s(5, 1);
        s.at(k, 0) = kWhite;
        frames.push_back({s, times[k]});
    }
    const std::vector<Shown> shown = round_trip(frames, 101, colours);
    ASSERT_EQ(shown.size(), 3u);
    // Each image shows the latest picture by its time: 0, then 10's change
    // with 33's, then 45's with 70's.
    const int shows_at[] = {0, 2, 4};
    for (int i = 0; i < 3; ++i)
        for (std::int32_t x = 0; x < 5; ++x) {
            SCOPED_TRACE("image " + std::to_string(i) + " x " + std::to_string(x));
            EXPECT_EQ(shown[static_cast<std::size_t>(i)].picture.at(x, 0), frames[static_cast<std::size_t>(shows_at[i])].picture.at(x, 0));
        }
    // 0 to 33 ms, 33 to 70, 70 to 101: in hundredths, each end rounded.
    EXPECT_EQ(shown[0].delay_cs, 3);
    EXPECT_EQ(shown[1].delay_cs, 4);
    EXPECT_EQ(shown[2].delay_cs, 3);
}

// A frame that needs few of many colours carries a table of its own, whose
// shorter codes pay for it (the first frame, which needs them all, does
// not): a few marks in two colours far apart over a busy picture, the
// picture around them transparent.
TEST_F(GifWriterTest, AFrameOfFewColoursCarriesATableOfItsOwn) {
    const std::vector<Pixel> colours = palette_of(200, 6);
    const Surface desk = noise(100, 100, colours, 7);
    Surface marked = desk;
    for (std::int32_t i = 0; i < 100; i += 9) marked.at(i, i) = colours[static_cast<std::size_t>(i % 2)];
    marked.at(99, 0) = colours[0];
    const std::vector<Shown> shown = round_trip({{desk, 0}, {marked, 20}}, 40, colours);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_FALSE(shown[0].own_table);
    EXPECT_TRUE(shown[1].own_table);
    for (std::int32_t y = 0; y < 100; ++y)
        for (std::int32_t x = 0; x < 100; ++x) ASSERT_EQ(shown[1].picture.at(x, y), marked.at(x, y)) << x << "," << y;
}

}  // namespace
}  // namespace pomu::headless
