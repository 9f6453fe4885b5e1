// Time on Windows: the clock reading and the short wait. Depends on nothing of the program.
#pragma once

#include <cstdint>

namespace pomu::win32 {

// The performance counter: it only ever grows while the system runs.
std::uint64_t clock_ticks();
// Sleeps `ms` milliseconds (nothing for 0 or less); no message is handled
// meanwhile.
void sleep_ms(std::int32_t ms);

}  // namespace pomu::win32
