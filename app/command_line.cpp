// The switch and handle cut of the argument text.
#include "app/command_line.h"

#include "state/decimal.h"

namespace pomu {

// Cuts one argument text twice, each cut working on the raw text: the switch after leading blanks,
// the handle from a fixed position. A handle beyond 32 bits comes back as 0 with a flag, which
// tells it from text without a number.
std::string cut_switch(std::string_view args) {
    std::size_t first = args.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(args.substr(first, 2));
}

HandleReading read_handle(std::string_view text) {
    const DecimalText number = read_decimal(text, DecimalForm::blanks_skipped);
    if (!number.digits) return {0, false};
    const std::optional<std::int64_t> value = number.rounded();
    if (!value || *value > INT32_MAX || *value < INT32_MIN) return {0, true};
    return {static_cast<std::int32_t>(*value), false};
}

CommandLine cut_command_line(std::string_view args) {
    CommandLine line;
    line.switch_text = cut_switch(args);
    // With `/p 1234` this passes on `1234`; the length test keeps substr from throwing on texts
    // under three characters.
    HandleReading handle = read_handle(args.size() >= 4 ? args.substr(3) : std::string_view{});
    line.arg_window = handle.value;
    line.handle_out_of_range = handle.out_of_range;
    return line;
}

}  // namespace pomu
