// The benchmarks' support: a host that shows nothing, and a scene set up as
// the saver runs it (the built-in art, 15 bears, a patterned desktop, run
// until the bears are in view). Portable, as the core it drives; no test
// code.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "options/options.h"
#include "saver/saver.h"
#include "scene/scene.h"
#include "seam/host.h"
#include "state/module1.h"

namespace pomu::bench {

// A host that answers from defaults, counts its clock up, gives a patterned
// desktop and shows nothing: what a tick costs the core alone.
class QuietHost final : public Host {
public:
    Surface desktop;
    void report(std::string_view) override {}
    std::string read_setting(std::string_view, std::string_view, std::string_view,
                             std::string_view default_text) override {
        return std::string(default_text);
    }
    std::uint64_t clock_reading() override { return clock_++; }
    void capture_desktop(Surface& dst, std::int32_t src_x, std::int32_t src_y) override {
        blit(dst, 0, 0, dst.width(), dst.height(), desktop, src_x, src_y, RasterOp::srccopy);
    }
    void framebuffer_resize(std::int32_t, std::int32_t) override {}
    void framebuffer_present(const FrameSource&, std::span<const Rect>) override {}

private:
    std::uint64_t clock_ = 1;
};

// A desktop of w x h pixels of many colours, no two neighbours alike.
Surface patterned_desktop(std::int32_t w, std::int32_t h);

struct Setup {
    Module1 m;
    QuietHost p;
};

// w x h display pixels; at display_scale k the scene's own area is k times
// smaller.
std::unique_ptr<Setup> make_scene(std::int16_t w, std::int16_t h, std::int16_t kage, std::int16_t display_scale = 1);

}  // namespace pomu::bench
