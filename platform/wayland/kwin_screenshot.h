// KWin's screenshots (org.kde.KWin.ScreenShot2): what a reply says of the
// picture that follows in the pipe, checked before a byte of it is read,
// and the picture made from those bytes. Linux only; the bus is sd-bus.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <string>

#include "pixels/surface.h"
#include "seam/result.h"

namespace pomu::wayland {

// QImage's formats whose pixels are 32 bits (QImage::Format), the ones a
// screenshot comes in.
enum class QImageFormat : std::uint32_t {
    rgb32 = 4,
    argb32 = 5,
    argb32_premultiplied = 6,
    rgbx8888 = 16,
    rgba8888 = 17,
    rgba8888_premultiplied = 18,
};

// What a CaptureScreen reply says of its picture.
struct ScreenshotFacts {
    std::string type;  // "raw": the pixels as they lie in memory
    std::uint32_t width = 0, height = 0, stride = 0, format = 0;  // pixels, bytes a row, QImage::Format
    bool have_width = false, have_height = false, have_stride = false, have_format = false;
};

// Reads the reply's a{sv} (the reply must have that signature): the entries
// this program needs, each only if it holds the type it must ("type" a
// text, the others 32-bit unsigned numbers); the others are skipped. Fails,
// naming the entry, at anything else.
Result read_screenshot_reply(sd_bus_message* reply, ScreenshotFacts& facts);

// Whether the facts describe a picture this program reads: raw, in one of
// the formats above, of a size it takes (captured_pixels.h); the number of
// bytes to read from the pipe into `bytes`.
Result check_screenshot_facts(const ScreenshotFacts& facts, std::size_t& bytes);

// The picture from the bytes as KWin wrote them (the facts checked).
void screenshot_picture(const ScreenshotFacts& facts, const unsigned char* bytes, Surface& picture);

}  // namespace pomu::wayland
