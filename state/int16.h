// The system's one rule for putting a value into its 16-bit integers: a
// value beyond the 16-bit range stands at the nearest end instead of
// wrapping round or ending the program. Portable.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace pomu {

// A whole number held as 16 bits, kept inside the 16-bit range. Sums of
// 16-bit fields (a bear's step forward) go through this, so that a bear
// walking off the widest drawing area stops at the edge of the range and
// leaves, instead of coming back in at the far side.
inline std::int16_t saturate_int16(std::int32_t v) {
    return static_cast<std::int16_t>(
        std::clamp<std::int32_t>(v, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

// A real value held as 16 bits: rounded to the nearest integer, ties to the
// even neighbour (the default rounding mode), then kept inside the 16-bit
// range as saturate_int16 does.
inline std::int16_t round_to_int16(double v) {
    const double r = std::clamp(std::nearbyint(v), double(std::numeric_limits<std::int16_t>::min()),
                                double(std::numeric_limits<std::int16_t>::max()));
    return static_cast<std::int16_t>(r);
}

}  // namespace pomu
