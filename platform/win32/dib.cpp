// A DIB section with its memory DC. Depends on nothing of the program but pixels.
#include "platform/win32/dib.h"

namespace pomu::win32 {

void Dib::release() {
    if (dc) {
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    if (bitmap) DeleteObject(bitmap);
    dc = nullptr;
    bitmap = nullptr;
    bits = nullptr;
    width = height = 0;
}

Result Dib::resize(int w, int h) {
    if (w == width && h == height && dc) return {};
    release();
    if (w <= 0 || h <= 0) return {};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top-down: row 0 first, as in a Surface
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* p = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    if (!bitmap) return system_failure(GetLastError());
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bitmap);
    bits = static_cast<Pixel*>(p);
    width = w;
    height = h;
    return {};
}

}  // namespace pomu::win32
