// Spawning: every idle slot gets a fresh lane, side, start position, speed
// and start delay. Portable: the clock comes in through the platform seam.
#include <cmath>
#include <limits>

#include "state/int16.h"
#include "state/module1.h"
#include "scene/bears.h"

namespace pomu {

std::int16_t slots_in_use(std::int16_t bear_count) {
    if (bear_count <= 0) return 0;
    return bear_count > 16 ? std::int16_t{16} : bear_count;
}

void spawn_bears(Module1& m, Host& host) {
    const std::int16_t n = slots_in_use(m.options.bear_count);
    const double scr_w = m.area.scr_w;
    const double scr_h = m.area.scr_h;
    for (std::int16_t i = 0; i < n; ++i) {
        BearState& b = m.bears[static_cast<std::size_t>(i)];
        if (b.step != 0) continue;  // in play: never respawned

        // Speed, 5 to 11.
        m.rng.reseed(host.clock_reading());
        b.speed = round_to_int16(5 + std::floor(m.rng.draw() * 7));

        // Lane: the top lies anywhere within lane i, lifted by 30 pixels. The
        // lane height is a real number, not an integer division.
        m.rng.reseed(host.clock_reading());
        const double lane_h = scr_h / m.options.bear_count;
        b.y = round_to_int16(lane_h * i + std::floor(m.rng.draw() * lane_h) - 30);

        // Side, drawn without a re-seed of its own.
        const double side = std::floor(m.rng.draw() * 2);

        // Start position: a lead-in of up to a third of the width beyond the
        // edge, so the bear enters after a random delay.
        m.rng.reseed(host.clock_reading());
        const double lead_in = std::floor(m.rng.draw() * scr_w / 3);
        if (side == 0) {
            b.x = round_to_int16(-85 - lead_in);
            b.dir = 1;
        } else {
            b.x = round_to_int16((scr_w + 85) + lead_in);
            b.dir = 2;
        }

        // Start delay: 0 keeps the slot idle for another tick, 1 to 4 puts
        // the bear in play at that point of the walking cycle.
        m.rng.reseed(host.clock_reading());
        b.step = round_to_int16(std::floor(m.rng.draw() * 5));

        b.fall = 0;
        b.pause = 1;
    }
}

}  // namespace pomu
