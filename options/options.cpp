// The option store: six texts under application "pomuSaver", section
// "Option", converted to and from 16-bit integers.
#include "options/options.h"

#include <charconv>
#include <string>

#include "state/report_text.h"
#include "seam/platform.h"

namespace pomu {

std::string option_to_text(std::int16_t value) { return std::to_string(value); }

std::optional<std::int16_t> option_from_text(std::string_view text) {
    auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);

    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    auto all_digits = [](std::string_view s) {
        for (char c : s)
            if (c < '0' || c > '9') return false;
        return true;
    };
    if ((whole.empty() && fraction.empty()) || !all_digits(whole) || !all_digits(fraction)) return std::nullopt;

    // The whole part, held wide enough to see an overflow; leading zeros are
    // harmless, so only significant digits count towards the limit.
    while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
    if (whole.size() > 6) return std::nullopt;
    std::int32_t magnitude = 0;
    if (!whole.empty()) std::from_chars(whole.data(), whole.data() + whole.size(), magnitude);

    // Round the fraction to nearest, ties to the even neighbour, from its
    // digits alone (no binary floating point).
    if (!fraction.empty()) {
        char first = fraction.front();
        bool rest_nonzero = fraction.substr(1).find_first_not_of('0') != std::string_view::npos;
        if (first > '5' || (first == '5' && (rest_nonzero || magnitude % 2 == 1))) ++magnitude;
    }
    std::int32_t value = negative ? -magnitude : magnitude;
    if (value < -32768 || value > 32767) return std::nullopt;
    return static_cast<std::int16_t>(value);
}

void load_options(Options& options, Host& host) {
    for (const OptionSpec& spec : kOptionTable) {
        std::string text =
            host.read_setting(kApplication, kSection, spec.key, option_to_text(spec.default_value));
        std::optional<std::int16_t> value = option_from_text(text);
        if (!value) {
            host.report("the stored option \"" + std::string(spec.key) + "\" holds \"" + report_excerpt(text) +
                            "\", which is not a whole number from -32768 to 32767; using its default " +
                            option_to_text(spec.default_value) + ".");
            value = spec.default_value;
        }
        options.*spec.field = *value;
    }
    // The bears table has sixteen slots and the dialog never stores more than
    // fifteen bears, so a larger stored count is used as fifteen.
    if (options.bear_count > kMaxBearCount) options.bear_count = kMaxBearCount;
}

bool store_options(const Options& options, Platform& platform) {
    for (const OptionSpec& spec : kOptionTable) {
        const Result result =
            platform.write_setting(kApplication, kSection, spec.key, option_to_text(options.*spec.field));
        if (!result) {
            platform.report("could not store the option \"" + std::string(spec.key) + "\": " + result.reason());
            return false;
        }
    }
    return true;
}

}  // namespace pomu
