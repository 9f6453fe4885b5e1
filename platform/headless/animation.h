// The animated pictures the recorder writes (GIF, WebP, APNG), behind one
// interface: pictures of one size handed over frame by frame with the time
// each one shows from, written into an output file. Knows nothing of the
// scene.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pixels/surface.h"
#include "platform/posix/output_file.h"
#include "seam/result.h"

namespace pomu::headless {

enum class PictureFormat { gif, webp, apng };

// The format a file name asks for by its ending (case aside): .gif, .webp,
// .png. A name without any ending, such as "-" or a device's, is a GIF; any
// other ending none.
std::optional<PictureFormat> format_for_name(std::string_view path);
// "GIF", "WebP", "APNG".
std::string_view format_name(PictureFormat format);
// The endings that name a format, for a message.
inline constexpr std::string_view kFormatEndings = ".gif, .webp or .png (an animated PNG; .apng too)";

struct AnimationSettings {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t frames = 0;         // how many frames will come (an APNG says so before the first)
    std::vector<Pixel> colours;      // the colours to keep exactly, the most used first
    bool colours_complete = false;   // no frame has any other colour (an APNG then takes them as its palette)
    std::optional<int> quality;      // WebP: lossy at this quality (0 to 100); none: lossless
};

class AnimationWriter {
public:
    virtual ~AnimationWriter() = default;
    // Starts the file in `out`, which the caller opens and puts in place.
    virtual Result open(posix::OutputFile& out, const AnimationSettings& settings) = 0;
    // The picture that shows from `start_us` on (microseconds from the
    // file's start, rising); `changed` bounds what differs from the picture
    // before (the first frame is written whole).
    virtual void frame(const Surface& picture, std::span<const Rect> changed, std::int64_t start_us) = 0;
    // Ends the last frame at `end_us` and writes the rest of the file.
    virtual Result close(std::int64_t end_us) = 0;
    // A write failed; the frames from then on are not written.
    virtual bool failed() const = 0;
    // Whether the bytes of the frames so far are in the output file as they
    // come (else they are held until close).
    virtual bool streams() const { return true; }
};

std::unique_ptr<AnimationWriter> make_animation_writer(PictureFormat format);

// The time `us` on a clock of `per_second` steps (hundredths for a GIF,
// milliseconds for WebP), ties to even. Each frame's length is the
// difference of its ends' readings, so the lengths add up to the whole.
std::int64_t clock_steps(std::int64_t us, std::int64_t per_second);

}  // namespace pomu::headless
