// The option store: six texts under application "pomuSaver", section
// "Option", converted to and from 16-bit integers.
#include "options/options.h"

#include <algorithm>
#include <string>
#include <vector>

#include "state/decimal.h"
#include "state/report_text.h"
#include "seam/platform.h"

namespace pomu {

// Loads and stores the options as texts in the host's settings, walking kOptionTable so that each
// option's key, field, default and range come from one place. Loading passes each text through
// read_option, which gives a value to use even for a bad text, along with a note of what was
// wrong; storing writes the fields back as text. Separately, option_meant_by matches a mistyped
// key to the nearest entry of the table.
std::string option_to_text(std::int16_t value) { return std::to_string(value); }

std::optional<std::int16_t> option_from_text(std::string_view text) {
    auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    const DecimalText number = read_decimal(text, DecimalForm::plain);
    if (!number.digits || !number.complete) return std::nullopt;
    const std::optional<std::int64_t> value = number.rounded();
    // The range is checked on the 64-bit value, before the cast: narrowed first, 40000 would turn
    // into -25536 and pass.
    if (!value || *value < -32768 || *value > 32767) return std::nullopt;
    return static_cast<std::int16_t>(*value);
}

OptionReading read_option(const OptionSpec& spec, std::string_view text) {
    OptionReading out;
    const std::optional<std::int16_t> value = option_from_text(text);
    if (!value) {
        out.value = spec.default_value;
        out.problem = OptionReading::Problem::not_a_number;
        out.why = "holds " + report_quoted(text) + ", which is not a whole number from -32768 to 32767; using its default " +
                  option_to_text(spec.default_value);
        return out;
    }
    out.value = *value;
    if (*value >= spec.low && *value <= spec.high) return out;
    // A value outside the range is noted but not replaced by the default; only too many bears
    // change it below.
    out.problem = OptionReading::Problem::outside_range;
    out.why = "is " + option_to_text(*value) + ", outside the dialog's range " + option_to_text(spec.low) + " to " +
              option_to_text(spec.high) + "; ";
    // The bears table has sixteen slots and the dialog never stores more than
    // fifteen bears, so a larger stored count is used as fifteen.
    if (spec.field == &Options::bear_count && *value > kMaxBearCount) {
        out.value = kMaxBearCount;
        out.why += option_to_text(kMaxBearCount) + " bears are used";
    } else {
        out.why += "used as it stands";
    }
    return out;
}

namespace {

// A key as a user may have meant it: lower case, quotes around it dropped,
// underscores, dashes and runs of blanks as one blank.
std::string folded_key(std::string_view key) {
    // Quotes come off in matching pairs, one layer a turn; the length test keeps a lone quote from
    // counting as its own partner.
    while (key.size() >= 2 && (key.front() == '"' || key.front() == '\'') && key.back() == key.front())
        key = key.substr(1, key.size() - 2);
    std::string out;
    for (char c : key) {
        if (c == '_' || c == '-' || c == ' ' || c == '\t') {
            // A blank goes in only after some other character, so leading separators vanish and
            // runs collapse: "_Foo--Bar_" ends as "foo bar" once the last blank is popped.
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The edits (a letter put in, left out or changed) from a to b.
std::size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // One row serves for the whole table: row[j] holds the distance from the first i letters
        // of a to the first j of b. Since row[j - 1] is already overwritten when row[j] is worked
        // out, diagonal carries its old value. From "ab" to "b" the row goes from 0 1 to 1 1 to 2
        // 1, so the distance is 1.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

const OptionSpec* option_meant_by(std::string_view key) {
    const std::string folded = folded_key(key);
    const OptionSpec* best = nullptr;
    std::size_t best_distance = 3;  // two edits at most
    for (const OptionSpec& spec : kOptionTable) {
        const std::size_t d = edit_distance(folded, spec.key);
        // Strictly less, so on a tie the earlier table entry wins, and a key three or more edits
        // from each entry gives nullptr.
        if (d < best_distance) {
            best = &spec;
            best_distance = d;
        }
    }
    return best;
}

void load_options(Options& options, Host& host) {
    for (const OptionSpec& spec : kOptionTable) {
        const std::string text =
            host.read_setting(kApplication, kSection, spec.key, option_to_text(spec.default_value));
        const OptionReading reading = read_option(spec, text);
        // Only a text that is no number is reported here; a value outside the range is taken over
        // without a message.
        if (reading.problem == OptionReading::Problem::not_a_number)
            host.report("the stored option \"" + std::string(spec.key) + "\" " + reading.why + ".");
        options.*spec.field = reading.value;
    }
}

bool store_options(const Options& options, Platform& platform) {
    for (const OptionSpec& spec : kOptionTable) {
        const Result result =
            platform.write_setting(kApplication, kSection, spec.key, option_to_text(options.*spec.field));
        if (!result) {
            // The first failure ends the loop, so options earlier in the table have already been
            // written and later ones are not tried.
            platform.report("could not store the option \"" + std::string(spec.key) + "\": " + result.reason());
            return false;
        }
    }
    return true;
}

}  // namespace pomu
