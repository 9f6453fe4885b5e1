// The recorder's animated GIF: pictures of one size written frame by frame
// into an output file, each frame only the part that changed. giflib only;
// knows nothing of the scene.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "pixels/surface.h"
#include "platform/posix/output_file.h"
#include "seam/result.h"

namespace pomu::headless {

// An animated GIF of pictures of one size, written frame by frame. Each
// frame holds only the part that changed since the frame before, with the
// unchanged pixels in it transparent. Frames closer than 20 ms to the last
// one written are folded into the next one (no GIF viewer shows them).
class GifWriter {
public:
    GifWriter();
    ~GifWriter();
    // `colours` are the colours to keep exactly (the sheets'); the rest of
    // the palette is an even spread of colours for everything else.
    // The GIF goes into `out`, which the caller opens and puts in place.
    Result open(posix::OutputFile& out, std::int32_t width, std::int32_t height, std::span<const Pixel> colours);
    // The picture that shows from `start_ms` on; `changed` bounds what
    // differs from the picture before (the first frame is written whole).
    void frame(const Surface& picture, std::span<const Rect> changed, std::int64_t start_ms);
    // Ends the last frame at `end_ms` and closes the file.
    Result close(std::int64_t end_ms);
    std::int32_t frames_written() const { return written_; }
    // A write failed; the rest of the frames are not written.
    bool failed() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::int32_t written_ = 0;
};

}  // namespace pomu::headless
