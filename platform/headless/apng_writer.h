// The recorder's animated PNG (APNG), written chunk by chunk with zlib:
// Debian's libpng has no calls for the animation chunks. Knows nothing of
// the scene.
#pragma once

#include <memory>

#include "platform/headless/animation.h"

namespace pomu::headless {

// An animated PNG of pictures of one size, looping for ever, without loss:
// with a palette when the settings' colours are complete and 255 or fewer
// (one entry more is the transparent one), else 8-bit RGBA. The first frame
// is the PNG's own picture (a viewer without animation shows it); each later
// one is the rectangle that changed, its unchanged pixels either their own
// colour or transparent over the frame before, whichever deflates smaller.
// It has exactly the settings' number of frames, which the file states
// before the first.
class ApngWriter final : public AnimationWriter {
public:
    ApngWriter();
    ~ApngWriter() override;
    Result open(posix::OutputFile& out, const AnimationSettings& settings) override;
    void frame(const Surface& picture, std::span<const Rect> changed, std::int64_t start_us) override;
    Result close(std::int64_t end_us) override;
    bool failed() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pomu::headless
