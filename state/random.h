// The program-wide generator: uniform draws in [0, 1), re-seeded from the
// clock. Portable: the clock reading comes in from the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pomu {

class Rng {
public:
    explicit Rng(std::uint64_t seed = 0);
    // Mixes a clock reading into the state (it does not restart the
    // sequence), so two re-seeds with the same reading never repeat a draw.
    void reseed(std::uint64_t clock_reading);
    // A uniform value r with 0 <= r < 1.
    double draw();

    // --- for tests and recordings ---------------------------------------------
    // The next draws return these values, in order, before the generator's
    // own draws resume (the generator's state does not move meanwhile).
    void script(std::vector<double> values);
    // While set, every re-seed appends 'R' and every draw 'D' to *trace, so a
    // test can see exactly which draws were preceded by a re-seed.
    void set_trace(std::string* trace) { trace_ = trace; }

private:
    std::uint64_t state_[4];
    std::vector<double> script_;
    std::size_t script_next_ = 0;
    std::string* trace_ = nullptr;
};

}  // namespace pomu
