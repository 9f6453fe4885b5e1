// The option store: six texts under application "pomuSaver", section
// "Option", converted to and from 16-bit integers.
#include "options/options.h"

#include <string>

#include "state/decimal.h"
#include "state/report_text.h"
#include "seam/platform.h"

namespace pomu {

std::string option_to_text(std::int16_t value) { return std::to_string(value); }

std::optional<std::int16_t> option_from_text(std::string_view text) {
    auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    const DecimalText number = read_decimal(text, DecimalForm::plain);
    if (!number.digits || !number.complete) return std::nullopt;
    const std::optional<std::int64_t> value = number.rounded();
    if (!value || *value < -32768 || *value > 32767) return std::nullopt;
    return static_cast<std::int16_t>(*value);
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
