// The recorder's formats by their names, the file's clock and the progress
// line's text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/headless/animation.h"
#include "platform/headless/progress.h"

namespace pomu::headless {
namespace {

// Only the last dot of the last path component counts, in any letter case: "dir.png/plain" has no
// ending and is a GIF, while "x.gif.tmp" ends in "tmp" and has no format.
TEST(Animation, TheFormatComesFromTheName) {
    // An empty format means the name is refused; a name with no ending, or with only a leading
    // dot, gives GIF instead.
    struct Case {
        const char* path;
        std::optional<PictureFormat> format;
    };
    const Case cases[] = {
        {"x.gif", PictureFormat::gif},      {"x.GIF", PictureFormat::gif},
        {"dir.webp/x.webp", PictureFormat::webp}, {"x.WebP", PictureFormat::webp},
        {"x.png", PictureFormat::apng},     {"x.apng", PictureFormat::apng},
        {"-", PictureFormat::gif},          {"/dev/null", PictureFormat::gif},
        {"out/plain", PictureFormat::gif},  {"dir.png/plain", PictureFormat::gif},
        {".hidden", PictureFormat::gif},    {"x.bmp", std::nullopt},
        {"x.gif.tmp", std::nullopt},        {"x.", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(format_for_name(c.path), c.format);
    }
}

// Frame lengths on a coarse clock add up to the whole time: 30 frames a
// second in hundredths (3, 3, 4, ...) and in milliseconds (33, 34, 33, ...).
TEST(Animation, FrameLengthsOnTheFilesClockAddUpToTheWhole) {
    for (const std::int64_t per_second : {100, 1000}) {
        SCOPED_TRACE(per_second);
        std::int64_t sum = 0;
        for (std::int64_t k = 0; k < 30; ++k) {
            // Each length is the difference of two rounded end times, so rounding errors never
            // build up: in hundredths the first ends are 3, 7 and 10, giving lengths 3, 4 and 3.
            const std::int64_t length = clock_steps((k + 1) * 1000000 / 30, per_second) - clock_steps(k * 1000000 / 30, per_second);
            EXPECT_GE(length, per_second / 30);
            EXPECT_LE(length, per_second / 30 + 1);
            sum += length;
        }
        // The differences telescope to the clock's reading at one second less that at zero.
        EXPECT_EQ(sum, per_second);
    }
    // 25000 microseconds are 2.5 hundredths and 35000 are 3.5, which go to 2 and 4.
    EXPECT_EQ(clock_steps(25000, 100), 2);  // ties to even
    EXPECT_EQ(clock_steps(35000, 100), 4);
}

TEST(Progress, TheLineSaysFramesTimeLeftAndSize) {
    // Without a byte count the line leaves the size out.
    struct Case {
        std::int64_t done, total;
        double elapsed_s;
        std::optional<std::uint64_t> bytes;
        const char* line;
    };
    // Time left is the pace so far times the frames to go: 100 frames in 10 s leave 29900 at 0.1
    // s, 2990 s or 49:50. Percentages round down.
    const Case cases[] = {
        {0, 300, 0.0, 0, "x.gif: frame 0 of 300 (0%), 0.0 KiB so far"},
        {10, 300, 0.2, 2048, "x.gif: frame 10 of 300 (3%), 2.0 KiB so far"},  // too soon for a pace
        {100, 300, 10.0, 3u << 20, "x.gif: frame 100 of 300 (33%), 20 s left, 3.0 MiB so far"},
        {100, 30000, 10.0, 1u << 20, "x.gif: frame 100 of 30000 (0%), 49:50 left, 1.0 MiB so far"},
        {1, 30000, 2.0, std::nullopt, "x.gif: frame 1 of 30000 (0%), 16:39:58 left"},
        {300, 300, 30.0, 5u << 20, "x.gif: frame 300 of 300 (100%), done, 5.0 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(progress_line("x.gif", c.done, c.total, c.elapsed_s, c.bytes), c.line);
    }
}

}  // namespace
}  // namespace pomu::headless
