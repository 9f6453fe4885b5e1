// The desktop's pixels on Windows. Depends on nothing of the program but pixels.
#include "platform/win32/desktop_capture.h"

#include <algorithm>

#include "platform/win32/dib.h"

namespace pomu::win32 {

// Copies the part of the virtual screen that dst covers when its top left pixel lies at (src_x,
// src_y); pixels of dst outside the screen keep their content, and all of dst does when a step
// fails.
void copy_desktop(Surface& dst, std::int32_t src_x, std::int32_t src_y) {
    const int screen_x = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int screen_y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int screen_w = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int screen_h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    // The virtual screen may start below 0: with screen_x -1920 and src_x -2000, the copy begins
    // at column 80 of dst.
    const int x0 = std::max(0, screen_x - src_x);
    const int y0 = std::max(0, screen_y - src_y);
    const int x1 = std::min(dst.width(), screen_x + screen_w - src_x);
    const int y1 = std::min(dst.height(), screen_y + screen_h - src_y);
    if (x1 <= x0 || y1 <= y0) return;
    Dib dib;
    if (!dib.resize(x1 - x0, y1 - y0)) return;
    HWND desktop = GetDesktopWindow();
    HDC screen = GetDC(desktop);
    const BOOL copied = BitBlt(dib.dc, 0, 0, dib.width, dib.height, screen, src_x + x0, src_y + y0, SRCCOPY);
    ReleaseDC(desktop, screen);
    if (!copied) return;
    // GDI may batch its drawing; the flush completes it before the bits are read directly.
    GdiFlush();
    for (int y = 0; y < dib.height; ++y) {
        const Pixel* from = dib.bits + static_cast<std::ptrdiff_t>(y) * dib.width;
        Pixel* to = dst.row(y0 + y) + x0;
        for (int x = 0; x < dib.width; ++x) to[x] = from[x] & kColourBits;
    }
}

}  // namespace pomu::win32
