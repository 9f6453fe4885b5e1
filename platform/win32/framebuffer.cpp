// Form1's picture on Windows; knows nothing of Form1 but its window.
#include "platform/win32/framebuffer.h"

#include <algorithm>

namespace pomu::win32 {

// The scene composes its picture straight into the DIB section.
Result Framebuffer::resize(std::int32_t width, std::int32_t height) {
    if (!window_) return {};
    show_whole_ = true;
    GdiFlush();  // GDI is done with the old bits
    return dib_.resize(width, height);
}

void Framebuffer::present(const FrameSource& picture, std::span<const Rect> changed) {
    if (!window_) return;
    Dib& dib = dib_;
    const bool resized = dib.width != picture.width() || dib.height != picture.height();
    if (resized && !dib.resize(picture.width(), picture.height())) return;

    const Rect whole{0, 0, picture.width(), picture.height()};
    std::span<const Rect> rects = resized || show_whole_ ? std::span<const Rect>(&whole, 1) : changed;
    show_whole_ = false;
    GdiFlush();  // GDI is done with the bits before they are written
    for (const Rect& r0 : rects) {
        const Rect r = intersect(r0, whole);
        if (!r.empty()) picture.compose(r, dib.bits + static_cast<std::ptrdiff_t>(r.y) * dib.width + r.x, dib.width);
    }
    if (!IsWindowVisible(window_)) return;  // painted when it is shown
    HDC dc = GetDC(window_);
    for (const Rect& r : rects) {
        if (r.empty()) continue;
        BitBlt(dc, r.x, r.y, r.w, r.h, dib.dc, r.x, r.y, SRCCOPY);
    }
    ReleaseDC(window_, dc);
    GdiFlush();  // GDI has read the bits: they may be written again at once
}

void Framebuffer::paint(HDC dc, const RECT& r) {
    const int right = std::min<int>(r.right, dib_.width);
    const int bottom = std::min<int>(r.bottom, dib_.height);
    if (dib_.dc && right > r.left && bottom > r.top) {
        BitBlt(dc, r.left, r.top, right - r.left, bottom - r.top, dib_.dc, r.left, r.top, SRCCOPY);
        GdiFlush();  // the core may draw into the bits again at once
    }
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    if (r.right > right) {
        RECT side{std::max<LONG>(right, r.left), r.top, r.right, r.bottom};
        FillRect(dc, &side, black);
    }
    if (r.bottom > bottom) {
        RECT below{r.left, std::max<LONG>(bottom, r.top), std::min<LONG>(right, r.right), r.bottom};
        if (below.right > below.left) FillRect(dc, &below, black);
    }
}

}  // namespace pomu::win32
