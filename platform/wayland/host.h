// The host services on Wayland: the run's settings, the clock, reports, the
// desktop's picture (taken before the surfaces mapped) and the framebuffer,
// shown on the run's views, each its part of the picture. libwayland-client
// only (through the views).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/posix/command_line.h"
#include "platform/posix/run_settings.h"
#include "platform/wayland/desktop_picture.h"
#include "platform/wayland/view.h"
#include "seam/host.h"

namespace pomu::wayland {

class WaylandHost final : public Host {
public:
    explicit WaylandHost(const OptionOverrides& overrides);

    void report(std::string_view line) override;
    std::string read_setting(std::string_view application, std::string_view section, std::string_view key,
                             std::string_view default_text) override;
    std::uint64_t clock_reading() override;
    // From the outputs' pictures, each where its output lies in the picture.
    void capture_desktop(Surface& dst, std::int32_t src_x, std::int32_t src_y) override;
    // Every view takes its part of a picture of this size (set by place
    // before); nothing is drawn until the next present.
    void framebuffer_resize(std::int32_t width, std::int32_t height) override;
    // The changed parts go to every view; a view whose frame is due draws
    // at once, the others when theirs comes (draw_due).
    void framebuffer_present(const FrameSource& picture, std::span<const Rect> changed) override;

    // The views that show the picture (each placed already).
    void set_views(std::vector<View*> views);
    // The views keep the picture's size but not their parts (a layout that
    // moved them): each draws its new part whole from the last picture.
    void views_moved();
    // The outputs' pictures, laid over a picture drawn across `all` at
    // `scale` pixels a logical unit.
    void set_desktop(std::vector<OutputPicture> pictures);
    void place_desktop(const Rect32& all, double scale);
    const std::vector<OutputPicture>& desktop() const { return desktop_; }

    // Draws every view whose frame is due and that has something to draw,
    // from the picture of the last present (none after a resize, until the
    // next present). A view that cannot draw (no memory for a buffer) ends
    // the run: the reason stays in failure().
    void draw_due();
    const Result& failure() const { return failure_; }

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }

private:
    posix::RunSettings settings_;
    std::vector<View*> views_;
    const FrameSource* picture_ = nullptr;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<OutputPicture> desktop_;
    Rect32 desktop_all_{};
    double desktop_scale_ = 1;
    Result failure_;
};

}  // namespace pomu::wayland
