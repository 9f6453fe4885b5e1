// The host services on Wayland.
#include "platform/wayland/host.h"

#include <chrono>

#include "platform/posix/report.h"
#include "saver/screen_layout.h"

namespace pomu::wayland {

WaylandHost::WaylandHost(const OptionOverrides& overrides) : settings_(overrides) {}

void WaylandHost::report(std::string_view line) { posix::report(line); }

std::string WaylandHost::read_setting(std::string_view application, std::string_view section, std::string_view key,
                                      std::string_view default_text) {
    return settings_.read(application, section, key, default_text);
}

// Raw steady_clock ticks with no fixed starting point, so only the difference of two readings
// means anything.
std::uint64_t WaylandHost::clock_reading() {
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// (src_x, src_y) is the point of the whole picture that lands on dst's origin: with src_x 1920, a
// part starting at 1920 is drawn at 0.
void WaylandHost::capture_desktop(Surface& dst, std::int32_t src_x, std::int32_t src_y) {
    for (const OutputPicture& p : desktop_) {
        if (p.pixels.width() <= 0 || p.pixels.height() <= 0) continue;
        // Rect32 takes edges, not sizes: an output at x 1920 and 1280 wide spans 1920 to 3200.
        const Rect part =
            monitor_part(desktop_all_, Rect32{p.x, p.y, p.x + p.width, p.y + p.height}, desktop_scale_);
        // The output's physical pixels are the part's as a rule; an output
        // of a lower scale than the picture's is enlarged, nearest pixel.
        stretch_blit(dst, part.x - src_x, part.y - src_y, part.w, part.h, p.pixels, 0, 0, p.pixels.width(),
                     p.pixels.height(), RasterOp::srccopy);
    }
}

void WaylandHost::framebuffer_resize(std::int32_t width, std::int32_t height) {
    width_ = width;
    height_ = height;
    // The last picture belongs to the old size. While this is null, draw_due returns at once.
    picture_ = nullptr;
    for (View* v : views_) v->shm().set_part(v->part(), width_, height_);
}

void WaylandHost::framebuffer_present(const FrameSource& picture, std::span<const Rect> changed) {
    // Only the address is kept, and later draw_due calls read through it, so the picture must stay
    // alive until the next present or resize.
    picture_ = &picture;
    for (View* v : views_) v->shm().picture_changed(changed);
    draw_due();
}

// The host does not own the views; they must outlive their place in this list.
void WaylandHost::set_views(std::vector<View*> views) { views_ = std::move(views); }

void WaylandHost::views_moved() {
    for (View* v : views_) v->shm().set_part(v->part(), width_, height_);
    draw_due();
}

void WaylandHost::set_desktop(std::vector<OutputPicture> pictures) { desktop_ = std::move(pictures); }

void WaylandHost::place_desktop(const Rect32& all, double scale) {
    desktop_all_ = all;
    desktop_scale_ = scale;
}

// The first failure is kept for good: the remaining views are skipped and every later call returns
// without drawing.
void WaylandHost::draw_due() {
    if (!picture_ || !failure_.ok()) return;
    for (View* v : views_) {
        if (!v->shm().wants_draw()) continue;
        if (Result r = v->shm().draw(*picture_, [v] { v->before_commit(); }); !r) {
            failure_ = r;
            return;
        }
    }
}

}  // namespace pomu::wayland
