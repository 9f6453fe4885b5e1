// The monitors as one drawing area: the rectangle that holds them all, and
// where each monitor's part lies in a picture drawn across that rectangle,
// so that a bear walks off one monitor and on into the next. Used by the
// full-screen saver on every platform. Portable: no window system.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "pixels/surface.h"
#include "seam/platform.h"

namespace pomu {

// The rectangle that holds every monitor with an area (in the units they
// are given in); none when no monitor has one.
std::optional<Rect32> bounding_rect(std::span<const Rect32> monitors);

// The rectangle that holds every monitor, in screen pixels. Where the system
// names no monitor, the screen of `screen` at (0, 0), in whole pixels.
Rect32 virtual_screen(std::span<const Rect32> monitors, const ScreenMetrics& screen);

// Where `monitor` lies in a picture drawn across `all` at `scale` picture
// pixels a unit of the monitors' layout: each edge is the edge's distance
// from all's corner times the scale, rounded to the nearest pixel, so that
// monitors side by side meet without a gap or an overlap.
Rect monitor_part(const Rect32& all, const Rect32& monitor, double scale);

// The scale a picture across several monitors is drawn at: the largest of
// the monitors' own (physical pixels a layout unit), so that no monitor
// shows it coarser than its pixels; 1 where none is known.
double picture_scale(std::span<const double> monitor_scales);

}  // namespace pomu
