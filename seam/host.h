// The host of the scene: the few services every way of showing the bears
// gives the portable code (the recorder, a screen-saver daemon's window, a
// window of its own, a Wayland surface, the Windows saver). The toolkit
// services that only the Windows-style saver flow uses sit on top of these,
// in seam/platform.h. Portable: an interface only.
//
// Texts are UTF-8. Pixels are 0x00RRGGBB.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "pixels/surface.h"

namespace pomu {

// The program's name as a report line begins with it ("pomusaver: ...").
inline constexpr std::string_view kReportName = "pomusaver";

// A picture that writes any part of itself where a host wants its pixels:
// into the image the display reads, a buffer a compositor will show, a file's
// frame. The scene is one; so is a plain surface (SurfaceFrame below).
class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual std::int32_t width() const = 0;
    virtual std::int32_t height() const = 0;
    // Writes the picture's pixels of `r`, which lies inside the picture, into
    // `dst`: r.w x r.h pixels, row i of r at dst + i * stride (stride in
    // pixels). Writes nothing else and changes nothing of the picture.
    virtual void compose(const Rect& r, Pixel* dst, std::ptrdiff_t stride) const = 0;
};

// A plain surface as a frame source.
class SurfaceFrame final : public FrameSource {
public:
    explicit SurfaceFrame(const Surface& s) : s_(s) {}
    std::int32_t width() const override { return s_.width(); }
    std::int32_t height() const override { return s_.height(); }
    void compose(const Rect& r, Pixel* dst, std::ptrdiff_t stride) const override {
        for (std::int32_t i = 0; i < r.h; ++i)
            std::copy_n(s_.row(r.y + i) + r.x, r.w, dst + i * stride);
    }

private:
    const Surface& s_;
};

class Host {
public:
    virtual ~Host() = default;

    // One line for the user: stderr, and a debugger on Windows. The host puts
    // the program's name in front ("pomusaver: "); the line has none and no
    // line feed.
    virtual void report(std::string_view line) = 0;

    // The stored text under (application, section, key) of the per-user
    // settings store, or `default_text` when nothing is stored there (also
    // when the section or the application does not exist yet). A host whose
    // settings come from elsewhere (a daemon's command line) answers with
    // those.
    virtual std::string read_setting(std::string_view application, std::string_view section,
                                     std::string_view key, std::string_view default_text) = 0;

    // A reading that changes as time goes by; the generator mixes it in when
    // it is re-seeded. Any unit: only "changes over time" is relied on. The
    // recorder counts from its seed, so a run repeats.
    virtual std::uint64_t clock_reading() = 0;

    // Copies the desktop's pixels from (src_x, src_y) of the desktop onto
    // `dst` at (0, 0), clipped to `dst` and to the desktop; where nothing can
    // be read the pixels stay as they are. What the desktop is belongs to the
    // host: the screen before the program's window showed, a daemon helper's
    // picture, a picture file.
    virtual void capture_desktop(Surface& dst, std::int32_t src_x, std::int32_t src_y) = 0;

    // --- the framebuffer ---------------------------------------------------------
    // The host owns the pixels that are shown; the scene composes into them.
    //
    // The picture is `width` x `height` pixels from now on, all black: the
    // host makes its storage (an image the display reads, a buffer pool, a
    // DIB section). The next present shows the whole picture.
    virtual void framebuffer_resize(std::int32_t width, std::int32_t height) = 0;
    // Shows the picture: `changed` (pixels, clipped to it, not overlapping)
    // are the parts that differ from the picture of the last present; the
    // first present after a resize shows all of it, whatever `changed` holds.
    // The host takes the pixels it needs by picture.compose (the changed
    // parts, and what a buffer of its own missed meanwhile). `picture` stays
    // valid and unchanged, showing this present's picture, until the next
    // present or resize, so the host may compose from it later as well (an
    // Expose, a buffer the compositor gave back). When this returns the
    // host has taken what it needs for now: any wait for the display stays
    // inside the host.
    virtual void framebuffer_present(const FrameSource& picture, std::span<const Rect> changed) = 0;
};

}  // namespace pomu
