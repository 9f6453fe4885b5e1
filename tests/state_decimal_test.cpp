// The one decimal reader and its rounding, in the forms the system reads
// numbers in: plain (a stored option, a command-line value) and with blanks
// skipped anywhere (the window handle after a switch).
#include <gtest/gtest.h>

#include <limits>

#include "state/decimal.h"

namespace pomu {
namespace {

constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::min();

TEST(ReadDecimal, WhatIsReadAndWhereReadingStops) {
    struct Case {
        const char* text;
        DecimalForm form;
        bool digits;
        bool complete;
        char sign;
        std::int64_t value;  // rounded(), kNone when it does not fit
    };
    constexpr DecimalForm P = DecimalForm::plain;
    constexpr DecimalForm B = DecimalForm::blanks_skipped;
    const Case cases[] = {
        {"", P, false, true, 0, 0},
        {"15", P, true, true, 0, 15},
        {"-15", P, true, true, '-', -15},
        {"+15", P, true, true, '+', 15},
        {"007", P, true, true, 0, 7},
        {".5", P, true, true, 0, 0},
        {"1.", P, true, true, 0, 1},
        {"-", P, false, true, '-', 0},
        {".", P, false, true, 0, 0},
        {"1 0", P, true, false, 0, 1},        // a plain number ends at a blank
        {"12x", P, true, false, 0, 12},
        {"1.2.3", P, true, false, 0, 1},
        {"1e3", P, true, false, 0, 1},
        {" 4 5\t6\n", B, true, true, 0, 456},  // skipped anywhere
        {"- 7", B, true, true, '-', -7},
        {"1 2 . 5 1", B, true, true, 0, 13},
        {"456abc", B, true, false, 0, 456},
        {"p 456", B, false, false, 0, 0},
        {"999999999999999999", P, true, true, 0, 999999999999999999},
        {"1000000000000000000", P, true, true, 0, kNone},
        {"0000000000000000000000001", P, true, true, 0, 1},  // leading zeros do not count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const DecimalText d = read_decimal(c.text, c.form);
        EXPECT_EQ(d.digits, c.digits);
        EXPECT_EQ(d.complete, c.complete);
        EXPECT_EQ(d.sign, c.sign);
        EXPECT_EQ(d.rounded().value_or(kNone), c.value);
    }
}

// To the nearest, a tie to the even neighbour, from the digits alone; with
// the point moved three places, microseconds become milliseconds.
TEST(ReadDecimal, RoundsToTheNearestATieToTheEvenOne) {
    struct Case {
        const char* text;
        int places;
        std::int64_t value;
    };
    const Case cases[] = {
        {"2.5", 0, 2},     {"3.5", 0, 4},       {"-2.5", 0, -2},    {"-3.5", 0, -4},   {"2.51", 0, 3},
        {"2.4999", 0, 2},  {"2.5000", 0, 2},    {"0.5", 0, 0},      {"1.5", 0, 2},     {"2.50001", 0, 3},
        {"20000", 3, 20},  {"20500", 3, 20},    {"21500", 3, 22},   {"20600", 3, 21},  {"20499", 3, 20},
        {"500", 3, 0},     {"501", 3, 1},       {"1500", 3, 2},     {"2500", 3, 2},    {"0", 3, 0},
        {"7", 3, 0},       {"1000000", 3, 1000}, {"12.5", 1, 1},    {"25", 1, 2},      {"35", 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" moved " + std::to_string(c.places));
        EXPECT_EQ(read_decimal(c.text, DecimalForm::plain).rounded(c.places), c.value);
    }
}

}  // namespace
}  // namespace pomu
