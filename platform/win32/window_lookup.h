// Other programs' windows on Windows: by caption, and their rectangles. Depends on nothing of ours.
#pragma once

#include <string_view>

#include "platform/win32/system.h"
#include "seam/platform.h"

namespace pomu::win32 {

// A top-level window captioned exactly `caption` exists (of any program).
bool top_level_window_exists(std::string_view caption);
// The rectangle of `window` in screen pixels; false (and `rect` as it was)
// when the handle names no window.
bool window_rect(HWND window, Rect32& rect);

}  // namespace pomu::win32
