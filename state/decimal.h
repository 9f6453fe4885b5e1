// Decimal numbers read from text, and the system's one rounding rule: a
// value with a fractional part goes to the nearest integer, a tie to the even
// neighbour. The stored options, the window handle after a switch and the
// hacks' frame delay are all read here. Portable: no platform header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pomu {

// How the text around and inside the number is taken.
enum class DecimalForm : std::uint8_t {
    // Reading stops at the first character that cannot continue the number;
    // `complete` says whether that was the end of the text.
    plain,
    // Blanks, tabs and line feeds are skipped wherever they stand, also
    // between the digits; reading stops at the first other character that
    // cannot continue the number (a window handle).
    blanks_skipped,
};

// What was read: [sign] digits [. digits], exactly as written.
struct DecimalText {
    bool digits = false;    // at least one digit, before or after the point
    bool complete = false;  // reading went to the end of the text
    char sign = 0;          // '+', '-', or 0 when none was written
    bool point = false;     // a decimal point was written
    std::string whole;      // the digits before the point
    std::string fraction;   // the digits after it

    // The number with its point moved `places` digits to the left (3: from
    // microseconds to milliseconds), rounded to the nearest integer, a tie
    // to the even one. None when it does not fit 18 decimal digits. No
    // digits read gives 0.
    std::optional<std::int64_t> rounded(int places = 0) const;
};

DecimalText read_decimal(std::string_view text, DecimalForm form);

}  // namespace pomu
