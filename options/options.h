// The six user options, declared once: their stored keys and defaults, the
// range the dialog allows, the dialog's scroll steps, the command-line flags
// that set them for one run with their help, and their load and store
// through the platform's per-user settings store. The record's fields, the
// store's reads and writes, the dialog's ranges, the Linux flags, their usage
// and the manual page's check all come from kOptionTable. Portable.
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

// What a command-line flag gives its option.
enum class FlagValue : std::uint8_t {
    number,        // a whole number in the option's range (low to high), in its own unit
    microseconds,  // a frame delay from low_us to high_us microseconds, kept as whole milliseconds
    fixed,         // nothing follows the flag; it sets `fixed`
};

// A flag that sets an option for one run ("--count 5"); none where the name
// is empty.
struct OptionFlag {
    std::string_view name;        // without the dashes: --name and -name are the same
    FlagValue value = FlagValue::number;
    std::string_view value_name;  // as the usage names the value ("N", "US"); empty for a fixed one
    std::int16_t fixed = 0;       // the value a fixed flag sets
    std::int32_t low_us = 0;      // microseconds: the range, both ends allowed
    std::int32_t high_us = 0;
    std::string_view help;        // the usage's line for it
};

// A scroll bar's range and its two steps.
struct ScrollRange {
    std::int16_t min = 0;
    std::int16_t max = 0;
    std::int16_t small_change = 1;  // an arrow, or an arrow key
    std::int16_t large_change = 1;  // a click into the track, or Page Up/Down
};

// One option.
struct OptionSpec {
    std::int16_t Options::*field = nullptr;
    std::string_view key;          // under application "pomuSaver", section "Option"
    std::int16_t default_value = 0;
    std::int16_t low = 0;          // the range the dialog allows, both ends included
    std::int16_t high = 0;
    std::string_view meaning;      // what it does, in a line
    // The steps of the dialog's scroll bar over low..high; 0 where the dialog
    // edits the option with check boxes or option buttons instead.
    std::int16_t small_change = 0;
    std::int16_t large_change = 0;
    std::array<OptionFlag, 2> flags{};
};

// The options in the order in which they are read and written, which is the
// order of the fields of Options.
inline constexpr std::array<OptionSpec, 6> kOptionTable{{
    {.field = &Options::bear_count, .key = "number of pomu", .default_value = 10, .low = 1, .high = 15,
     .meaning = "bears on the screen at once, one lane each",
     .small_change = 1, .large_change = 1,
     .flags = {{{.name = "count", .value_name = "N", .help = "bears at once"}}}},
    {.field = &Options::mouse_mode, .key = "mouse mode", .default_value = 0, .low = 0, .high = 1,
     .meaning = "0: moving the mouse, a click or a key ends the full-screen saver; 1: only a click or a key",
     .flags = {{{.name = "mouse-mode", .value_name = "N",
                 .help = "full-screen saver: 0 mouse movement wakes it, 1 only a click or a key does"}}}},
    {.field = &Options::tick_interval, .key = "pomu speed", .default_value = 20, .low = 1, .high = 200,
     .meaning = "the animation timer in milliseconds; smaller is faster",
     .small_change = 10, .large_change = 50,
     .flags = {{{.name = "delay", .value = FlagValue::microseconds, .value_name = "US", .low_us = 0,
                 .high_us = 1000000, .help = "frame delay in microseconds, kept to whole milliseconds"}}}},
    {.field = &Options::falls_enabled, .key = "pomu djf", .default_value = 0, .low = 0, .high = 1,
     .meaning = "1: bears may trip and fall; 0: they never fall",
     .flags = {{{.name = "falls", .value = FlagValue::fixed, .value_name = "", .fixed = 1, .help = "bears may trip and fall"},
                {.name = "no-falls", .value = FlagValue::fixed, .value_name = "", .fixed = 0, .help = "bears never fall"}}}},
    {.field = &Options::kage_mode, .key = "kage mode", .default_value = 1, .low = 0, .high = 3,
     .meaning = "0 black; 1 the desktop; 2 the desktop with shadows at random; 3 the desktop blacked out bit by bit",
     .flags = {{{.name = "background", .value_name = "N",
                 .help = "0 black; 1 desktop; 2 with random shadows; 3 shadows on every step"}}}},
    // The track step is smaller than the arrow step.
    {.field = &Options::fall_rarity, .key = "pomu kro", .default_value = 50, .low = 2, .high = 100,
     .meaning = "odds against a fall: one in this many eligible steps, so larger is rarer",
     .small_change = 5, .large_change = 2,
     .flags = {{{.name = "fall-rarity", .value_name = "N", .help = "one fall in N chances"}}}},
}};

// Every field of Options has its row, once, in the order of the fields: the
// record holds nothing but the six, and a record built in field order reads
// back 1, 2, 3 ... through the table's member pointers.
static_assert(sizeof(Options) == kOptionTable.size() * sizeof(std::int16_t), "a field of Options has no row");
static_assert(
    [] {
        constexpr Options in_field_order{1, 2, 3, 4, 5, 6};
        for (std::size_t i = 0; i < kOptionTable.size(); ++i)
            if (in_field_order.*kOptionTable[i].field != static_cast<std::int16_t>(i + 1)) return false;
        return true;
    }(),
    "kOptionTable lists the fields of Options once each, in their order");

// The row of a field.
constexpr const OptionSpec& option_spec(std::int16_t Options::*field) {
    for (const OptionSpec& spec : kOptionTable)
        if (spec.field == field) return spec;
    return kOptionTable[0];  // not reached: every field has a row
}

// Where the row of a field stands in the table.
constexpr std::size_t option_index(const OptionSpec& spec) {
    for (std::size_t i = 0; i < kOptionTable.size(); ++i)
        if (&kOptionTable[i] == &spec) return i;
    return kOptionTable.size();
}

// The dialog's scroll bar of an option: its range and steps.
constexpr ScrollRange scroll_range(const OptionSpec& spec) {
    return {spec.low, spec.high, spec.small_change, spec.large_change};
}

// The most bears the dialog stores; a larger stored count is used as this.
inline constexpr std::int16_t kMaxBearCount = option_spec(&Options::bear_count).high;

// Decimal text of a 16-bit value: a minus sign for negatives, no blank, no
// plus sign, no leading zero.
std::string option_to_text(std::int16_t value);

// Reads a stored text as a 16-bit value: optional blanks around it, an
// optional sign, decimal digits with an optional fractional part (rounded to
// the nearest integer, ties to even). Nothing else may follow. No value when
// the text is not such a number or lies outside -32768..32767.
std::optional<std::int16_t> option_from_text(std::string_view text);

// What load_options makes of the text stored under an option's key.
struct OptionReading {
    enum class Problem : std::uint8_t {
        none,             // the number, in the dialog's range
        not_a_number,     // not a whole number from -32768 to 32767: the default is used
        outside_range,    // outside the dialog's range: used as it stands, but a count above 15 as 15
    };
    std::int16_t value = 0;        // what the option is given
    Problem problem = Problem::none;
    // Where there is a problem, what is wrong with the text and what is used
    // instead, to follow the key in a report line: "is 99, outside the
    // dialog's range 1 to 15; 15 bears are used".
    std::string why;
};
OptionReading read_option(const OptionSpec& spec, std::string_view text);

// The option a key of a settings file was meant for, where it is not one of
// the keys but comes close: written in quotes, with underscores or dashes
// for the blanks, or a letter or two amiss. Null when none comes close.
const OptionSpec* option_meant_by(std::string_view key);

// Fills every option from the store, as read_option reads each. A text that
// cannot be read leaves that option at its default (the stored text is not
// touched) and is reported in one line that names the key and the text. A
// bear_count above 15 is used as 15; other values outside the dialog's range
// are used as they stand, and not reported here.
void load_options(Options& options, Host& host);

// Writes all six options. Stops at the first write that fails and reports it
// with the key and the system's reason; the ones written before it stay
// written. False when a write failed.
bool store_options(const Options& options, Platform& platform);

}  // namespace pomu
