// xoshiro256** with splitmix64 mixing: a small, fast generator with a
// 256-bit state. A re-seed folds the clock reading into the state and steps
// it, so the sequence goes on instead of starting over.
#include "state/random.h"

#include <utility>

namespace pomu {
namespace {

std::uint64_t splitmix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

std::uint64_t next(std::uint64_t (&s)[4]) {
    const std::uint64_t result = rotl(s[1] * 5, 7) * 9;
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
}

}  // namespace

Rng::Rng(std::uint64_t seed) {
    std::uint64_t s = seed;
    for (auto& word : state_) word = splitmix64(s);
}

void Rng::reseed(std::uint64_t clock_reading) {
    if (trace_) trace_->push_back('R');
    // Fold the reading into half of the state and step once: the same reading
    // twice in a row gives two different states; the sequence never restarts.
    std::uint64_t s = clock_reading;
    state_[0] ^= splitmix64(s);
    state_[1] ^= splitmix64(s);
    if ((state_[0] | state_[1] | state_[2] | state_[3]) == 0) state_[0] = 1;
    (void)next(state_);
}

void Rng::script(std::vector<double> values) {
    script_ = std::move(values);
    script_next_ = 0;
}

double Rng::draw() {
    if (trace_) trace_->push_back('D');
    if (script_next_ < script_.size()) return script_[script_next_++];
    // The top 53 bits as a double in [0, 1).
    return static_cast<double>(next(state_) >> 11) * 0x1.0p-53;
}

}  // namespace pomu
