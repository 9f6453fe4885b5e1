// The six user options, their keys and defaults, and their load and store
// through the platform's per-user settings store. Portable.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "state/module1.h"

namespace pomu {

class Host;
class Platform;

inline constexpr std::string_view kApplication = "pomuSaver";
inline constexpr std::string_view kSection = "Option";

// The most bears the dialog stores; a larger stored count is used as this.
inline constexpr std::int16_t kMaxBearCount = 15;

struct OptionSpec {
    std::string_view key;
    std::int16_t default_value;
    std::int16_t Options::*field;
};

// The options in the order in which they are read and written.
inline constexpr std::array<OptionSpec, 6> kOptionTable{{
    {"number of pomu", 10, &Options::bear_count},
    {"mouse mode", 0, &Options::mouse_mode},
    {"pomu speed", 20, &Options::tick_interval},
    {"pomu djf", 0, &Options::falls_enabled},
    {"kage mode", 1, &Options::kage_mode},
    {"pomu kro", 50, &Options::fall_rarity},
}};

// Decimal text of a 16-bit value: a minus sign for negatives, no blank, no
// plus sign, no leading zero.
std::string option_to_text(std::int16_t value);

// Reads a stored text as a 16-bit value: optional blanks around it, an
// optional sign, decimal digits with an optional fractional part (rounded to
// the nearest integer, ties to even). Nothing else may follow. No value when
// the text is not such a number or lies outside -32768..32767.
std::optional<std::int16_t> option_from_text(std::string_view text);

// Fills every option from the store. A text that cannot be read leaves that
// option at its default (the stored text is not touched) and is reported in
// one line that names the key and the text. A bear_count above 15 is used as 15.
void load_options(Options& options, Host& host);

// Writes all six options. Stops at the first write that fails and reports it
// with the key and the system's reason; the ones written before it stay
// written. False when a write failed.
bool store_options(const Options& options, Platform& platform);

}  // namespace pomu
