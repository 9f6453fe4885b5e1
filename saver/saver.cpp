// The full-screen saver. Not built yet: the set-up does nothing so far.
#include "saver/saver.h"

namespace pomu {

void saver_setup(Module1&, Platform&) {}
void set_drawing_area(Module1& m, std::int16_t scr_w, std::int16_t scr_h) {
    m.area.scr_w = scr_w;
    m.area.scr_h = scr_h;
}
void start_saver(Module1&, Platform&) {}
void saver_tick(Module1&, Platform&, std::int16_t) {}

}  // namespace pomu
