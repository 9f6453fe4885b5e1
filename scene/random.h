// The program-wide generator: uniform draws in [0, 1), re-seeded from the
// clock. Portable: the clock reading comes in from the caller.
#pragma once

#include <cstdint>

namespace pomu {

class Rng {
public:
    explicit Rng(std::uint64_t seed = 0);
    // Mixes a clock reading into the state (it does not restart the
    // sequence), so two re-seeds with the same reading never repeat a draw.
    void reseed(std::uint64_t clock_reading);
    // A uniform value r with 0 <= r < 1.
    double draw();

private:
    std::uint64_t state_[4];
};

}  // namespace pomu
