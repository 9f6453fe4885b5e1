// The desktop's pixels on Windows, read through GDI. Depends on nothing of the program but pixels.
#pragma once

#include <cstdint>

#include "pixels/surface.h"

namespace pomu::win32 {

// Copies the screen's pixels from (src_x, src_y) (screen pixels, from the
// primary monitor's corner) onto `dst` at (0, 0). Only the part that lies on
// the monitors' rectangle is read; the rest of `dst` stays as it is, and so
// does all of it where the screen cannot be read.
void copy_desktop(Surface& dst, std::int32_t src_x, std::int32_t src_y);

}  // namespace pomu::win32
