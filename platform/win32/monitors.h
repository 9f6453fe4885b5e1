// The screen, its monitors and its dpi on Windows. Depends on nothing of the program but the seam's types.
#pragma once

#include <vector>

#include "seam/platform.h"

namespace pomu::win32 {

// The primary screen's size in twips, at the screen's own dpi.
ScreenMetrics screen_twips();
// Every monitor's rectangle in screen pixels, the primary first; where the
// system lists none, the rectangle that holds them all, as one.
std::vector<Rect32> monitor_rectangles();
// The primary monitor's own dpi where the system says it (Windows 8.1 on),
// else the screen's.
double primary_dpi();
// Twips as whole pixels, at `twips_per_pixel`: the nearest, a tie to the
// even one.
int pixels_from_twips(double twips, double twips_per_pixel);

}  // namespace pomu::win32
