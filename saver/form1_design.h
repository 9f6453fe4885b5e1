// Form1's design: what the system decides about the saver window beyond the
// calls of the seam, which the platforms read when they build it. Portable:
// data only.
#pragma once

#include <cstdint>

#include "pixels/surface.h"

namespace pomu {

// Timer1 ticks at this interval from the moment Form1 is loaded, until the
// saver start gives it tick_interval; the preview's keeps it (its ticks do
// nothing there).
inline constexpr std::int32_t kTimer1StoredIntervalMs = 50;

// picfocus, the focus holder, in Form1's client pixels from the moment
// Form1 is loaded: 30 x 30 wholly left of the visible area, so that it holds
// the keyboard focus without ever being seen (also in the preview, which
// never gives it the focus).
inline constexpr Rect kPicfocusRect{-50, 0, 30, 30};

}  // namespace pomu
