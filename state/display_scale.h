// The display scale: how many display pixels a side one pixel of the bears'
// pictures takes, so that on a dense display they show at the size they
// were drawn. Portable.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "state/module1.h"

namespace pomu {

// The largest scale: a display of 1536 dpi.
inline constexpr std::int16_t kMaxDisplayScale = 16;

// The scale for a display of `dpi` dots per inch: the whole number nearest
// to dpi / 96, a tie going up (150 % is 2, 250 % is 3), at least 1 and at
// most kMaxDisplayScale. A dpi that is not a positive number gives 1.
inline std::int16_t display_scale_for_dpi(double dpi) {
    if (!(dpi > 0)) return 1;
    const double k = std::floor(dpi / 96.0 + 0.5);
    return static_cast<std::int16_t>(std::clamp(k, 1.0, double(kMaxDisplayScale)));
}

// The scale a drawing area asks for, kept to 1 .. kMaxDisplayScale.
inline std::int32_t display_scale(const DrawingArea& a) {
    return std::clamp<std::int32_t>(a.display_scale, 1, kMaxDisplayScale);
}

// The part of a picture of width x height display pixels that whole k x k
// blocks cover from (0, 0): where the bears and their shadows may land. The
// fewer than k columns and rows left over at the right and the bottom show
// the background alone.
inline Rect whole_blocks(std::int32_t width, std::int32_t height, std::int32_t k) {
    k = std::max<std::int32_t>(k, 1);
    return {0, 0, std::max<std::int32_t>(width, 0) / k * k, std::max<std::int32_t>(height, 0) / k * k};
}

}  // namespace pomu
