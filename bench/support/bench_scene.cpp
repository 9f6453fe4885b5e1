// The benchmarks' scene and host.
#include "bench/support/bench_scene.h"

#include <algorithm>

#include "platform/posix/large_pages.h"
#include "saver/hack_mode.h"

namespace pomu::bench {

void StagingHost::framebuffer_resize(std::int32_t width, std::int32_t height) {
    picture_ = {0, 0, width, height};
    whole_next_ = true;
    if (staging_.size() < kAreas * area_pixels_) staging_.assign(kAreas * area_pixels_, 0);
}

void StagingHost::stage(const FrameSource& picture, const Rect& r0) {
    const Rect r = intersect(r0, picture_);
    if (r.empty()) return;
    // Bands of as many rows as an area holds, each packed after the last,
    // on to the next area of the ring where it does not fit.
    const std::int32_t band = static_cast<std::int32_t>(
        std::clamp<std::size_t>(area_pixels_ / static_cast<std::size_t>(r.w), 1, static_cast<std::size_t>(r.h)));
    for (std::int32_t y = r.y; y < r.y + r.h; y += band) {
        const Rect part{r.x, y, r.w, std::min(band, r.y + r.h - y)};
        const std::size_t n = static_cast<std::size_t>(part.w) * static_cast<std::size_t>(part.h);
        if (used_ + n > area_pixels_ && used_ > 0) {
            area_ = (area_ + 1) % kAreas;
            used_ = 0;
        }
        picture.compose(part, staging_.data() + area_ * area_pixels_ + used_, part.w);
        const std::size_t taken = (n + 15) / 16 * 16;  // the next part on a cache line of its own
        used_ += taken;
        present_pixels_ += taken;
        staged_pixels += static_cast<std::int64_t>(n);
    }
}

void StagingHost::framebuffer_present(const FrameSource& picture, std::span<const Rect> changed) {
    if (picture.width() != picture_.w || picture.height() != picture_.h)
        framebuffer_resize(picture.width(), picture.height());
    present_pixels_ = 0;
    if (whole_next_) {
        stage(picture, picture_);
        whole_next_ = false;
        return;
    }
    for (const Rect& r : changed) stage(picture, r);
    if (present_pixels_ > 2 * area_pixels_ && area_pixels_ < kMaxAreaPixels) {
        area_pixels_ = kMaxAreaPixels;
        staging_.assign(kAreas * area_pixels_, 0);
        area_ = used_ = 0;
    }
}

Surface patterned_desktop(std::int32_t w, std::int32_t h) {
    Surface d(w, h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            d.at(x, y) = (static_cast<Pixel>(x * 2654435761u + y * 40503u) >> 3) & kColourBits;
    return d;
}

std::unique_ptr<Setup> make_scene(std::int16_t w, std::int16_t h, std::int16_t kage, std::int16_t display_scale) {
    // The screen-size buffers on large pages, as the program has them.
    posix::offer_large_pages();
    auto s = std::make_unique<Setup>();
    Module1& m = s->m;
    m.area.display_scale = display_scale;
    m.area.saver_active = kTrue;
    m.options = Options{15, 0, 20, 1, kage, 50};
    s->p.desktop = patterned_desktop(w, h);
    // The built-in art, as the saver draws it, and the start a host makes.
    hack_start(m, s->p, w, h);
    // Let the bears come into view before measuring.
    for (int t = 0; t < 400; ++t) {
        spawn_bears(m, s->p);
        render_frame(m, s->p);
    }
    return s;
}

}  // namespace pomu::bench
