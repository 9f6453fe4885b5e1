// A 32-bit top-down DIB section with its memory DC. Depends on nothing of the program but pixels.
#pragma once

#include "pixels/surface.h"
#include "platform/win32/system.h"
#include "seam/result.h"

namespace pomu::win32 {

// Pixels the program writes as a Surface's rows and GDI copies to and from
// windows.
struct Dib {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    Pixel* bits = nullptr;  // row 0 first, `width` pixels a row
    int width = 0;
    int height = 0;

    Dib() = default;
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;
    ~Dib() { release(); }

    void release();
    // `w` x `h` pixels, all black, unless it has that size already (then it
    // keeps its pixels). A size without pixels leaves none; so does a
    // section the system refuses, which fails with the system's reason.
    Result resize(int w, int h);
};

}  // namespace pomu::win32
