// The preview: Form1 as a child of the host's preview window, showing one
// still picture. Portable.
#pragma once

#include <cstdint>

#include "state/module1.h"

namespace pomu {

void preview_start(Module1& m, Platform& platform, std::int32_t arg_window);
void draw_preview(Module1& m, Platform& platform);

}  // namespace pomu
