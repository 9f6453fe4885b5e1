// Time on Windows. Depends on nothing of the program.
#include "platform/win32/clock.h"

#include "platform/win32/system.h"

namespace pomu::win32 {

std::uint64_t clock_ticks() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<std::uint64_t>(now.QuadPart);
}

void sleep_ms(std::int32_t ms) {
    if (ms > 0) Sleep(static_cast<DWORD>(ms));
}

}  // namespace pomu::win32
