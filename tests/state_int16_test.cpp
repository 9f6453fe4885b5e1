// The one rule for 16-bit values: whole numbers saturate, real numbers round
// to nearest with ties to even and then saturate.
#include <gtest/gtest.h>

#include <limits>

#include "state/int16.h"

namespace pomu {
namespace {

// Two tables pin the conversions at the 16-bit limits, -32768 and 32767, where input beyond the
// range must stop at the nearer limit instead of wrapping round, as 32768 would to -32768.
TEST(SceneInt16, WholeNumbersSaturate) {
    struct Case {
        const char* name;
        std::int32_t v;
        std::int16_t want;
    };
    const Case cases[] = {
        {"inside", -85, -85},
        {"the top", 32767, 32767},
        {"one past the top", 32768, 32767},
        {"a step past the top", 32760 + 11, 32767},
        {"the bottom", -32768, -32768},
        {"one past the bottom", -32769, -32768},
        {"far past the bottom", -2000000000, -32768},
    };
    for (const Case& c : cases) EXPECT_EQ(saturate_int16(c.v), c.want) << c.name;
}

TEST(SceneInt16, RealNumbersRoundToNearestTiesToEvenThenSaturate) {
    struct Case {
        const char* name;
        double v;
        std::int16_t want;
    };
    // 32767.5 lies midway between 32767 and the even 32768, so it rounds up out of range and is
    // then brought back to 32767. Infinity has to be limited while still a double, because
    // converting it to an integer is undefined in C++.
    const Case cases[] = {
        {"204.6 up", 204.6, 205},
        {"2.5 to the even 2", 2.5, 2},
        {"3.5 to the even 4", 3.5, 4},
        {"-2.5 to the even -2", -2.5, -2},
        {"32767.4 down", 32767.4, 32767},
        {"32767.5 past the top", 32767.5, 32767},
        {"a billion", 1e9, 32767},
        {"minus infinity", -std::numeric_limits<double>::infinity(), -32768},
    };
    for (const Case& c : cases) EXPECT_EQ(round_to_int16(c.v), c.want) << c.name;
}

}  // namespace
}  // namespace pomu
