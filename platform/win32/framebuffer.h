// Form1's picture on Windows, the DIB the scene composes into; knows nothing of Form1 but its window.
#pragma once

#include <cstdint>
#include <span>

#include "platform/win32/dib.h"
#include "seam/host.h"

namespace pomu::win32 {

// The framebuffer the scene composes into: a DIB section that the window is
// painted from, brought to the screen one changed rectangle at a time.
class Framebuffer {
public:
    // The window the picture is shown on from now on; null while there is
    // none (before Form1 is made, once it is gone), when resize and present
    // do nothing.
    void show_on(HWND window) { window_ = window; }

    // The picture is `width` x `height` pixels from now on, black, and the
    // next present shows all of it.
    Result resize(std::int32_t width, std::int32_t height);
    // Composes the changed parts of `picture` (all of it after a resize)
    // into the DIB and copies them onto the window, where it is visible.
    void present(const FrameSource& picture, std::span<const Rect> changed);
    // Paints `r` (client pixels) from the picture; black where it has none.
    void paint(HDC dc, const RECT& r);

private:
    HWND window_ = nullptr;
    Dib dib_;                  // what the client area shows
    bool show_whole_ = false;  // made since the last present: the next one shows all of it
};

}  // namespace pomu::win32
