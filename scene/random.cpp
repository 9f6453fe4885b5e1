// xoshiro256** with splitmix64 mixing: a small, fast generator with a
// 256-bit state. A re-seed folds the clock reading into the state and steps
// it, so the sequence goes on instead of starting over.
#include "scene/random.h"

namespace pomu {
namespace {

std::uint64_t splitmix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

Rng::Rng(std::uint64_t seed) {
    std::uint64_t s = seed;
    for (auto& word : state_) word = splitmix64(s);
}

void Rng::reseed(std::uint64_t clock_reading) {
    std::uint64_t s = clock_reading;
    state_[0] ^= splitmix64(s);
    state_[1] ^= splitmix64(s);
    if ((state_[0] | state_[1] | state_[2] | state_[3]) == 0) state_[0] = 1;
    (void)draw();
}

double Rng::draw() {
    const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    // The top 53 bits as a double in [0, 1).
    return static_cast<double>(result >> 11) * 0x1.0p-53;
}

}  // namespace pomu
