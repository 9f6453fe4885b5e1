// The formats by their names, and the clock their frame lengths are on.
#include "platform/headless/animation.h"

#include <cmath>

#include "platform/headless/apng_writer.h"
#include "platform/headless/gif_writer.h"
#include "platform/headless/webp_writer.h"

namespace pomu::headless {

// Only the part after the last slash is searched, so a dot in a directory's name is no ending:
// "run.d/out" gives gif.
std::optional<PictureFormat> format_for_name(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // A leading dot makes a hidden name, not an ending.
    if (dot == std::string_view::npos || dot == 0) return PictureFormat::gif;
    std::string ending;
    // Lowers ASCII letters only, whatever the locale; other bytes pass unchanged.
    for (char c : name.substr(dot + 1)) ending += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (ending == "gif") return PictureFormat::gif;
    if (ending == "webp") return PictureFormat::webp;
    if (ending == "png" || ending == "apng") return PictureFormat::apng;
    // A name with a bare dot at its end, such as "out.", has an empty ending and comes here too,
    // not to the GIF default.
    return std::nullopt;
}

std::string_view format_name(PictureFormat format) {
    switch (format) {
        case PictureFormat::gif: return "GIF";
        case PictureFormat::webp: return "WebP";
        case PictureFormat::apng: return "APNG";
    }
    return "GIF";
}

std::unique_ptr<AnimationWriter> make_animation_writer(PictureFormat format) {
    switch (format) {
        case PictureFormat::gif: return std::make_unique<GifWriter>();
        case PictureFormat::webp: return std::make_unique<WebpWriter>();
        case PictureFormat::apng: return std::make_unique<ApngWriter>();
    }
    // Reached only by a value outside the enumerators.
    return nullptr;
}

// Callers subtract readings of absolute times, so rounding never builds up: at 100 steps a second,
// 0, 15000 and 30000 us read 0, 2 and 3, giving lengths 2 and 1, where rounding each length alone
// would give 2 and 2.
std::int64_t clock_steps(std::int64_t us, std::int64_t per_second) {
    return static_cast<std::int64_t>(
        std::nearbyint(static_cast<double>(us) * static_cast<double>(per_second) / 1000000.0));
}

}  // namespace pomu::headless
