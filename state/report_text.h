// Outside text (a stored option, the command line) as it is quoted in a
// report line. Portable.
#pragma once

#include <string>
#include <string_view>

namespace pomu {

// At most `limit` characters of `text`, with control characters shown as
// '?', so that a damaged or hostile text can neither flood the report nor
// put escape sequences on a terminal; "..." marks a cut.
inline std::string report_excerpt(std::string_view text, std::size_t limit = 60) {
    // Cut at a character's start, never inside a UTF-8 sequence.
    std::size_t cut = text.size() < limit ? text.size() : limit;
    while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    std::string out;
    for (std::size_t i = 0; i < cut; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out.push_back(c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c));
    }
    if (cut < text.size()) out += "...";
    return out;
}

// An outside text as a report quotes it, its excerpt in double quotes, or in
// single ones where it holds a double quote itself, so that those show.
inline std::string report_quoted(std::string_view text) {
    const std::string excerpt = report_excerpt(text);
    return text.find('"') != std::string_view::npos ? "'" + excerpt + "'" : "\"" + excerpt + "\"";
}

}  // namespace pomu
