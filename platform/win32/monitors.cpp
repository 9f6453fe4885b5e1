// The screen, its monitors and its dpi on Windows. Depends on nothing of the program but the seam's types.
#include "platform/win32/monitors.h"

#include <cmath>

#include "platform/win32/system.h"

namespace pomu::win32 {
namespace {

// A twip is 1/1440 inch: 96 dpi gives 15 twips a pixel, 144 dpi gives 10. A dpi of zero or less
// falls back to 15, which also keeps the divisor in pixels_from_twips above zero.
double twips_per_pixel(int dots_per_inch) { return dots_per_inch > 0 ? 1440.0 / dots_per_inch : 15.0; }

BOOL CALLBACK add_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    // TRUE keeps the enumeration going, so a monitor that cannot be queried is left out without
    // losing the others.
    if (!GetMonitorInfoW(monitor, &info)) return TRUE;
    auto& rects = *reinterpret_cast<std::vector<Rect32>*>(list);
    const Rect32 r{info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right, info.rcMonitor.bottom};
    // The primary monitor goes to the front whatever the enumeration order; the others keep
    // theirs.
    if (info.dwFlags & MONITORINFOF_PRIMARY)
        rects.insert(rects.begin(), r);
    else
        rects.push_back(r);
    return TRUE;
}

}  // namespace

ScreenMetrics screen_twips() {
    HDC screen = GetDC(nullptr);
    const double x = twips_per_pixel(GetDeviceCaps(screen, LOGPIXELSX));
    const double y = twips_per_pixel(GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    // The size is the primary monitor's alone: 1920 pixels at 15 twips make 28800.
    return {GetSystemMetrics(SM_CXSCREEN) * x, GetSystemMetrics(SM_CYSCREEN) * y, x, y};
}

std::vector<Rect32> monitor_rectangles() {
    std::vector<Rect32> rects;
    EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&rects));
    if (rects.empty()) {
        // No list of monitors: the rectangle that holds them all, as one.
        const int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
        const int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
        const int w = GetSystemMetrics(SM_CXVIRTUALSCREEN);
        const int h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
        // Left and top may be negative: x = -1920 with w = 3840 gives a right edge of 1920.
        if (w > 0 && h > 0) rects.push_back({x, y, x + w, y + h});
    }
    return rects;
}

double primary_dpi() {
    using GetDpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    auto for_monitor = system_function<GetDpiForMonitor>(L"shcore.dll", "GetDpiForMonitor");
    UINT dpi_x = 0, dpi_y = 0;
    constexpr int kEffectiveDpi = 0;
    // Without the function, or when it fails, the screen DC's horizontal dpi is used.
    if (!for_monitor ||
        FAILED(for_monitor(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), kEffectiveDpi, &dpi_x, &dpi_y))) {
        HDC screen = GetDC(nullptr);
        dpi_x = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSX));
        ReleaseDC(nullptr, screen);
    }
    return static_cast<double>(dpi_x);
}

// Halves round to the even pixel in the default rounding mode: at 15 twips a pixel, 37.5 gives 2
// and 52.5 gives 4.
int pixels_from_twips(double twips, double twips_per_pixel) {
    return static_cast<int>(std::nearbyint(twips / twips_per_pixel));
}

}  // namespace pomu::win32
