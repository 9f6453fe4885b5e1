// The frame rate over a run's picture, as XScreenSaver's hacks show theirs
// with -fps: two lines in a large bold font, white, over the bottom-left
// corner, "FPS:  49.9" and "Load: 12.3%", the load being the share of the
// time the run spent making its frames (the rest it waited for the next
// tick). The drawing writes only the text's pixels that fall inside a given
// part of the picture, so that a picture made part by part can draw its part
// of the text too. Portable: the clock readings come in from the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pixels/surface.h"

namespace pomu {

// The text: the rate and the load in tenths (of a frame a second, of a
// percent), each line as the hacks write it.
std::string frame_rate_text(std::int32_t rate_tenths, std::int32_t load_tenths);

// The box the lines of `text` cover in a picture `picture_height` pixels
// tall, with `scale` picture pixels a side of a font pixel: ten (times
// scale) from the left edge, the last line's baseline a line's descent and
// ten above the bottom edge. Not clipped to the picture.
Rect frame_rate_box(std::string_view text, std::int32_t picture_height, std::int32_t scale);

// Writes white where the text's letters cover `region` of the picture
// (coordinates of the picture) into `dst`: row i of the region at dst + i *
// stride, stride in pixels. Pixels between the letters, and everything
// outside the region, are left as they are.
void draw_frame_rate_text(std::string_view text, std::int32_t picture_height, std::int32_t scale, const Rect& region,
                          Pixel* dst, std::ptrdiff_t stride);

}  // namespace pomu
