// The monitors as one drawing area.
#include "saver/screen_layout.h"

#include <algorithm>
#include <cmath>

#include "state/int16.h"

namespace pomu {

// Reduces the monitors' rectangles to one enclosing rectangle, whose corner then serves as the
// origin for placing each monitor in the scaled picture; the functions keep no state between
// calls.
std::optional<Rect32> bounding_rect(std::span<const Rect32> monitors) {
    std::optional<Rect32> all;
    for (const Rect32& r : monitors) {
        // An empty or inverted rectangle would still stretch the union to its corner, so it is
        // passed over.
        if (r.right <= r.left || r.bottom <= r.top) continue;
        if (!all) {
            all = r;
            continue;
        }
        all->left = std::min(all->left, r.left);
        all->top = std::min(all->top, r.top);
        all->right = std::max(all->right, r.right);
        all->bottom = std::max(all->bottom, r.bottom);
    }
    return all;
}

Rect32 virtual_screen(std::span<const Rect32> monitors, const ScreenMetrics& screen) {
    if (auto all = bounding_rect(monitors)) return *all;
    return {0, 0, round_to_int16(screen.width_twips / screen.twips_per_pixel_x),
            round_to_int16(screen.height_twips / screen.twips_per_pixel_y)};
}

Rect monitor_part(const Rect32& all, const Rect32& monitor, double scale) {
    auto edge = [scale](std::int64_t units) {
        return static_cast<std::int32_t>(std::llround(static_cast<double>(units) * scale));
    };
    // Widened before subtracting, since two 32-bit coordinates can differ by more than 32 bits
    // hold.
    const std::int32_t left = edge(std::int64_t{monitor.left} - all.left);
    const std::int32_t top = edge(std::int64_t{monitor.top} - all.top);
    // Rounding edges, not widths, keeps neighbours flush: at scale 1.5, units 1001 to 2002 give
    // 1502 to 3003, while a rounded width of 1502 would end at 3004.
    const std::int32_t right = edge(std::int64_t{monitor.right} - all.left);
    const std::int32_t bottom = edge(std::int64_t{monitor.bottom} - all.top);
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

double picture_scale(std::span<const double> monitor_scales) {
    // Starting from 0 passes over zero, negative and NaN scales.
    double most = 0;
    for (double s : monitor_scales)
        if (s > most) most = s;
    return most > 0 ? most : 1.0;
}

}  // namespace pomu
