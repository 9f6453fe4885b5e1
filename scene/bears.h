// The bears table: one record per lane, and the spawning of idle slots.
// Portable.
#pragma once

#include <array>
#include <cstdint>

namespace pomu {

struct Module1;
class Platform;

// One bear. step 0 marks an idle slot; the other fields then mean nothing.
struct BearState {
    std::int16_t x = 0;      // picture anchor: left column walking right, mirror column walking left
    std::int16_t y = 0;      // top row of the picture
    std::int16_t dir = 0;    // 1 walks right as the sheets show it; any other value walks left, mirrored
    std::int16_t step = 0;   // 0 idle; 1..8 place in the walking cycle
    std::int16_t fall = 0;   // 0 not falling; 1..40 tick of the fall
    std::int16_t speed = 0;  // pixels a walking tick
    std::int16_t pause = 0;  // 1 may still pause; 2..22 tick of the pause; 0 has paused
    friend bool operator==(const BearState&, const BearState&) = default;
};

// Sixteen slots; slot i always walks in lane i and is drawn i-th.
using BearTable = std::array<BearState, 16>;

// The slots in use: bear_count, kept to the table (0 when it is 0 or less,
// 16 at most).
std::int16_t slots_in_use(std::int16_t bear_count);

// Gives every idle slot of 0 .. bear_count-1 a fresh lane, side, start
// position, speed and start delay. Re-seeds from the platform's clock.
void spawn_bears(Module1& m, Platform& platform);

}  // namespace pomu
