// The recorder's animated WebP, through libwebp's animation encoder. Knows
// nothing of the scene.
#pragma once

#include <memory>

#include "platform/headless/animation.h"

namespace pomu::headless {

// An animated WebP of pictures of one size, looping for ever: lossless, or
// lossy at the settings' quality. The encoder finds what changed from frame
// to frame itself and holds the frames until close, which writes the file.
class WebpWriter final : public AnimationWriter {
public:
    WebpWriter();
    ~WebpWriter() override;
    Result open(posix::OutputFile& out, const AnimationSettings& settings) override;
    void frame(const Surface& picture, std::span<const Rect> changed, std::int64_t start_us) override;
    Result close(std::int64_t end_us) override;
    bool failed() const override;
    bool streams() const override { return false; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pomu::headless
