// Reading decimal text and rounding it, from its digits alone (no binary
// floating point, so 2.5 and 20500 microseconds round exactly).
#include "state/decimal.h"

namespace pomu {

DecimalText read_decimal(std::string_view text, DecimalForm form) {
    DecimalText out;
    std::size_t i = 0;
    auto skip = [&] {
        if (form != DecimalForm::blanks_skipped) return;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    };
    auto digit = [&] { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };

    skip();
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        out.sign = text[i++];
        skip();
    }
    for (; digit(); skip()) out.whole += text[i++];
    if (i < text.size() && text[i] == '.') {
        out.point = true;
        ++i;
        skip();
        for (; digit(); skip()) out.fraction += text[i++];
    }
    out.digits = !out.whole.empty() || !out.fraction.empty();
    out.complete = i == text.size();
    return out;
}

std::optional<std::int64_t> DecimalText::rounded(int places) const {
    std::string w = whole;
    std::string f = fraction;
    if (places > 0) {
        const std::size_t n = static_cast<std::size_t>(places);
        if (w.size() < n) w.insert(0, n - w.size(), '0');
        f.insert(0, w, w.size() - n, n);
        w.resize(w.size() - n);
    }
    const std::size_t first = w.find_first_not_of('0');
    w.erase(0, first == std::string::npos ? w.size() : first);
    if (w.size() > 18) return std::nullopt;
    std::int64_t magnitude = 0;
    for (char c : w) magnitude = magnitude * 10 + (c - '0');

    // To the nearest, a tie to the even neighbour: the first dropped digit
    // decides, and whether any later one is not zero.
    const char dropped = f.empty() ? '0' : f.front();
    const bool beyond_half = f.find_first_not_of('0', 1) != std::string::npos;
    if (dropped > '5' || (dropped == '5' && (beyond_half || magnitude % 2 == 1))) ++magnitude;
    return sign == '-' ? -magnitude : magnitude;
}

}  // namespace pomu
