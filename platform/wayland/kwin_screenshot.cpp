// KWin's screenshot replies, read and checked.
#include "platform/wayland/kwin_screenshot.h"

#include "platform/wayland/captured_pixels.h"
#include "platform/wayland/sd_bus_library.h"

namespace pomu::wayland {
namespace {

// Turns a KWin screenshot reply and the pixel bytes that follow it into a Surface, in three steps
// that must run in order. read_screenshot_reply unpacks the D-Bus dictionary into a
// ScreenshotFacts, check_screenshot_facts rejects what cannot be read and gives the byte count,
// and screenshot_picture converts that many bytes row by row. The facts are all the steps share.
// The format picks the channel order: QImage's 8888 formats lie red first in memory, the others
// are native 32-bit words.
bool bgr_format(std::uint32_t f) {
    return f == static_cast<std::uint32_t>(QImageFormat::rgbx8888) ||
           f == static_cast<std::uint32_t>(QImageFormat::rgba8888) ||
           f == static_cast<std::uint32_t>(QImageFormat::rgba8888_premultiplied);
}

bool known_format(std::uint32_t f) {
    return bgr_format(f) || f == static_cast<std::uint32_t>(QImageFormat::rgb32) ||
           f == static_cast<std::uint32_t>(QImageFormat::argb32) ||
           f == static_cast<std::uint32_t>(QImageFormat::argb32_premultiplied);
}

}  // namespace

// On failure the facts may be partly filled, so they count only after success. A key that comes
// twice keeps its last value.
Result read_screenshot_reply(sd_bus_message* m, ScreenshotFacts& facts) {
    facts = {};
    if (sdbus().message_has_signature(m, "a{sv}") <= 0) return Result::failure("the reply is not an a{sv}");
    int r = sdbus().message_enter_container(m, 'a', "{sv}");
    if (r < 0) return Result::failure("the reply holds no a{sv}");
    // Entering gives 0 at the array's end and a negative number on an error; both end the loop,
    // and the check of r after it tells them apart.
    while ((r = sdbus().message_enter_container(m, 'e', "sv")) > 0) {
        const char* key = nullptr;
        if (sdbus().message_read(m, "s", &key) < 0 || !key) return Result::failure("an entry without a key");
        const std::string k(key);
        auto read_u = [&](std::uint32_t& v, bool& have) -> Result {
            if (sdbus().message_enter_container(m, 'v', "u") <= 0 || sdbus().message_read(m, "u", &v) < 0 ||
                sdbus().message_exit_container(m) < 0)
                return Result::failure("\"" + k + "\" is not a 32-bit unsigned number (u)");
            // Set only after the whole variant was read, so a width of 0 stays distinct from a
            // missing one.
            have = true;
            return {};
        };
        Result got;
        if (k == "width") {
            got = read_u(facts.width, facts.have_width);
        } else if (k == "height") {
            got = read_u(facts.height, facts.have_height);
        } else if (k == "stride") {
            got = read_u(facts.stride, facts.have_stride);
        } else if (k == "format") {
            got = read_u(facts.format, facts.have_format);
        } else if (k == "type") {
            const char* t = nullptr;
            if (sdbus().message_enter_container(m, 'v', "s") <= 0 || sdbus().message_read(m, "s", &t) < 0 ||
                sdbus().message_exit_container(m) < 0 || !t)
                got = Result::failure("\"type\" is not a text (s)");
            else
                facts.type = t;
        } else if (sdbus().message_skip(m, "v") < 0) {
            // An unknown value must still be stepped over, since sd-bus refuses to leave a
            // container that is not read to its end.
            got = Result::failure("cannot skip \"" + k + "\"");
        }
        if (!got) return got;
        if (sdbus().message_exit_container(m) < 0) return Result::failure("a broken entry");
    }
    if (r < 0 || sdbus().message_exit_container(m) < 0) return Result::failure("a broken a{sv}");
    return {};
}

Result check_screenshot_facts(const ScreenshotFacts& facts, std::size_t& bytes) {
    bytes = 0;
    // The type has no have flag; a reply that leaves it out fails here.
    if (facts.type != "raw") return Result::failure("the picture is of type \"" + facts.type + "\", not raw");
    if (!facts.have_width || !facts.have_height || !facts.have_stride || !facts.have_format)
        return Result::failure("the reply leaves out the picture's width, height, stride or format");
    if (!known_format(facts.format))
        return Result::failure("the picture has a format not read here (QImage format " +
                               std::to_string(facts.format) + ")");
    if (!captured_size_fits(facts.width, facts.height, facts.stride))
        return Result::failure("the picture would be " + std::to_string(facts.width) + " x " +
                               std::to_string(facts.height) + " pixels with " + std::to_string(facts.stride) +
                               " bytes a row");
    // Widened before multiplying, so the product is not cut to 32 bits: a stride of 7680 and 1080
    // rows give 8294400.
    bytes = std::size_t{facts.stride} * facts.height;
    return {};
}

void screenshot_picture(const ScreenshotFacts& facts, const unsigned char* bytes, Surface& picture) {
    picture.resize(static_cast<std::int32_t>(facts.width), static_cast<std::int32_t>(facts.height));
    const bool bgr = bgr_format(facts.format);
    // Rows start a stride apart, not width * 4: at width 3 and stride 16, row 2 starts at byte 32.
    for (std::int32_t y = 0; y < picture.height(); ++y)
        convert_row(bytes + static_cast<std::size_t>(y) * facts.stride, picture.row(y), picture.width(), bgr);
}

}  // namespace pomu::wayland
