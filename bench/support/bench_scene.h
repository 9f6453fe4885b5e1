// The benchmarks' support: a host that shows nothing but takes every
// present's changed parts into a staging area as a display's host does, and
// a scene set up as the saver runs it (the built-in art, 15 bears, a
// patterned desktop, run until the bears are in view). Portable, as the
// core it drives; no test code.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "options/options.h"
#include "saver/saver.h"
#include "scene/scene.h"
#include "seam/host.h"
#include "state/module1.h"

namespace pomu::bench {

// A host that answers from defaults, counts its clock up and gives a
// patterned desktop. Each present composes the changed parts (all of the
// picture after a resize) one after the other into a staging area, packed
// row after row, as the X presenter does into the segment the server reads:
// what a tick costs the core with the host's share of the pixels. The area
// is a ring of the presenter's size: four areas of 256 kB, twice that once
// ticks take more than two.
class StagingHost final : public Host {
public:
    static constexpr std::size_t kAreas = 4;
    static constexpr std::size_t kMinAreaPixels = (std::size_t{256} << 10) / sizeof(Pixel);
    static constexpr std::size_t kMaxAreaPixels = 2 * kMinAreaPixels;

    Surface desktop;
    std::int64_t staged_pixels = 0;  // taken so far

    void report(std::string_view) override {}
    std::string read_setting(std::string_view, std::string_view, std::string_view,
                             std::string_view default_text) override {
        return std::string(default_text);
    }
    std::uint64_t clock_reading() override { return clock_++; }
    void capture_desktop(Surface& dst, std::int32_t src_x, std::int32_t src_y) override {
        blit(dst, 0, 0, dst.width(), dst.height(), desktop, src_x, src_y, RasterOp::srccopy);
    }
    void framebuffer_resize(std::int32_t width, std::int32_t height) override;
    void framebuffer_present(const FrameSource& picture, std::span<const Rect> changed) override;

private:
    void stage(const FrameSource& picture, const Rect& r);

    std::uint64_t clock_ = 1;
    std::vector<Pixel> staging_;
    std::size_t area_pixels_ = kMinAreaPixels;
    std::size_t area_ = 0;
    std::size_t used_ = 0;          // of the area
    std::size_t present_pixels_ = 0;
    Rect picture_;
    bool whole_next_ = true;
};

// A desktop of w x h pixels of many colours, no two neighbours alike.
Surface patterned_desktop(std::int32_t w, std::int32_t h);

struct Setup {
    Module1 m;
    StagingHost p;
};

// w x h display pixels; at display_scale k the scene's own area is k times
// smaller.
std::unique_ptr<Setup> make_scene(std::int16_t w, std::int16_t h, std::int16_t kage, std::int16_t display_scale = 1);

}  // namespace pomu::bench
