// Starting the saver on idle: `pomusaver --after SECONDS` stays beside the
// session and runs the full-screen saver when the user has been idle that
// long, on any desktop whose session tells its idle time (see idle_watch.h).
// Linux only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "seam/result.h"

namespace pomu::wayland {

// Watches the session and runs `saver` (its argument list, the first an
// absolute path: this program with /s), started without a shell, each time
// the user has been idle `seconds`: never while the saver it started still
// runs or the screen is locked, and once more only after new input and a
// new idle period. A saver still running when the screen locker comes on is
// ended. Returns when a stop signal comes, with the saver it started ended
// first, or when the session ends (the compositor or the session bus went
// away).
Result run_start_on_idle(std::uint32_t seconds, const std::vector<std::string>& saver);

}  // namespace pomu::wayland
