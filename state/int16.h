// Conversions into the system's 16-bit integers. Portable.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace pomu {

// A real value held as 16 bits: rounded to the nearest integer, ties to the
// even neighbour (the default rounding mode), and kept inside the 16-bit
// range, so that an oversized value stands at the nearest end instead of
// wrapping round or ending the program.
inline std::int16_t to_int16(double v) {
    const double r = std::clamp(std::nearbyint(v), double(std::numeric_limits<std::int16_t>::min()),
                                double(std::numeric_limits<std::int16_t>::max()));
    return static_cast<std::int16_t>(r);
}

inline std::int16_t to_int16(std::int32_t v) {
    return static_cast<std::int16_t>(
        std::clamp<std::int32_t>(v, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

}  // namespace pomu
