// The headless recorder: the scene run without any display, tick after tick
// on a fake clock, written as an animated GIF (and, if asked, one PNG a
// frame). The clock is seeded from the run's seed, so the same seed gives
// the same file byte for byte.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/linux/command_line.h"
#include "platform/linux/output_file.h"
#include "saver/hack_mode.h"
#include "pixels/surface.h"

namespace pomu::recorder {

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
    bool open(linux_files::OutputFile& out, std::int32_t width, std::int32_t height, std::span<const Pixel> colours,
              std::string& error);
    // The picture that shows from `start_ms` on; `changed` bounds what
    // differs from the picture before (the first frame is written whole).
    void frame(const Surface& picture, std::span<const Rect> changed, std::int64_t start_ms);
    // Ends the last frame at `end_ms` and closes the file.
    bool close(std::int64_t end_ms, std::string& error);
    std::int32_t frames_written() const { return written_; }
    // A write failed; the rest of the frames are not written.
    bool failed() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::int32_t written_ = 0;
};

// Runs the recorder for the parsed command line; the process's exit status.
int run_recorder(const HackCommandLine& line);

}  // namespace pomu::recorder
