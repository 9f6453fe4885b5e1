// The bears table: one record per lane, and the spawning of idle slots.
// Portable.
#pragma once

#include <cstdint>

#include "state/module1.h"

namespace pomu {

class Host;

// The slots in use: bear_count, kept to the table (0 when it is 0 or less,
// 16 at most).
std::int16_t slots_in_use(std::int16_t bear_count);

// Gives every idle slot of 0 .. bear_count-1 a fresh lane, side, start
// position, speed and start delay. Re-seeds from the platform's clock.
void spawn_bears(Module1& m, Host& host);

}  // namespace pomu
