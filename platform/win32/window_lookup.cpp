// Other programs' windows on Windows. Depends on nothing of the program.
#include "platform/win32/window_lookup.h"

namespace pomu::win32 {

bool top_level_window_exists(std::string_view caption) {
    return FindWindowW(nullptr, widen(caption).c_str()) != nullptr;
}

bool window_rect(HWND window, Rect32& rect) {
    RECT r;
    if (!window || !IsWindow(window) || !GetWindowRect(window, &r)) return false;
    rect = {r.left, r.top, r.right, r.bottom};
    return true;
}

}  // namespace pomu::win32
