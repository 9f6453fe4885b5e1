// The full-screen saver. Not built yet: the set-up does nothing so far.
#include "saver/saver.h"

namespace pomu {

void saver_setup(Module1&, Platform&) {}
void start_saver(Module1&, Platform&) {}
void saver_tick(Module1&, Platform&, std::int16_t) {}

}  // namespace pomu
