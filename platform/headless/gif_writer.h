// The recorder's animated GIF, encoded here (LZW and all) so that each frame
// can be tried with the colour tables it could have and written with the
// smaller. Knows nothing of the scene.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/headless/animation.h"

namespace pomu::headless {

// An animated GIF of pictures of one size, looping for ever. Each frame
// holds only the rectangle that changed since the frame before, with the
// unchanged pixels in it transparent or their own colour, whichever packs
// smaller, and it comes with a colour table of its own (only the colours it
// uses, so its codes are shorter) where that makes the frame smaller than
// the global table does. Frames closer than 20 ms to the last one written
// are folded into the next one (GIF viewers slow such frames down).
class GifWriter final : public AnimationWriter {
public:
    GifWriter();
    ~GifWriter() override;
    // `settings.colours` are the colours to keep exactly (the sheets'); when
    // they are more than 255, the first of them and an even spread of
    // colours for everything else.
    Result open(posix::OutputFile& out, const AnimationSettings& settings) override;
    void frame(const Surface& picture, std::span<const Rect> changed, std::int64_t start_us) override;
    Result close(std::int64_t end_us) override;
    bool failed() const override;
    std::int32_t frames_written() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The LZW code stream of a GIF image (without its sub-blocks) for
// `first.size()` pixels, `min_code_size` bits a colour index. A pixel may
// be either of two indices (`first[i]` and `second[i]`, the same when it
// must be that one): the encoder takes whichever lengthens the string it is
// matching, so a pixel that shows the same either way costs nothing extra.
std::vector<std::uint8_t> lzw_encode(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second,
                                     int min_code_size);

}  // namespace pomu::headless
