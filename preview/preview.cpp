// The preview start. Not built yet: it does nothing so far.
#include "preview/preview.h"

namespace pomu {

void preview_start(Module1&, Platform&, std::int32_t) {}
void draw_preview(Module1&, Platform&) {}

}  // namespace pomu
