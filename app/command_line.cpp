// The switch and handle cut of the argument text.
#include "app/command_line.h"

namespace pomu {

std::string cut_switch(std::string_view args) {
    std::size_t first = args.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(args.substr(first, 2));
}

HandleReading read_handle(std::string_view text) {
    auto skipped = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    std::size_t i = 0;
    auto skip = [&] {
        while (i < text.size() && skipped(text[i])) ++i;
    };
    auto digit = [&] { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };

    skip();
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
        skip();
    }
    // The magnitude is kept exactly up to just past the 32-bit range; any
    // further digit only tells that the number is too large.
    constexpr std::int64_t kLimit = std::int64_t{1} << 32;
    std::int64_t magnitude = 0;
    bool too_large = false;
    while (digit()) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > kLimit) {
            too_large = true;
            magnitude = kLimit;
        }
        ++i;
        skip();
    }
    // The fraction decides the rounding: its first digit, and whether any
    // later one is nonzero.
    int first_fraction_digit = -1;
    bool rest_nonzero = false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        skip();
        while (digit()) {
            int d = text[i] - '0';
            if (first_fraction_digit < 0)
                first_fraction_digit = d;
            else if (d != 0)
                rest_nonzero = true;
            ++i;
            skip();
        }
    }
    if (first_fraction_digit > 5 || (first_fraction_digit == 5 && (rest_nonzero || magnitude % 2 == 1)))
        ++magnitude;
    std::int64_t value = negative ? -magnitude : magnitude;
    if (too_large || value > INT32_MAX || value < INT32_MIN) return {0, true};
    return {static_cast<std::int32_t>(value), false};
}

CommandLine cut_command_line(std::string_view args) {
    CommandLine line;
    line.switch_text = cut_switch(args);
    HandleReading handle = read_handle(args.size() >= 4 ? args.substr(3) : std::string_view{});
    line.arg_window = handle.value;
    line.handle_out_of_range = handle.out_of_range;
    return line;
}

}  // namespace pomu
