// The preview: Form1 as a child of the host's preview window, showing one
// still picture. Portable.
#pragma once

#include <cstdint>

#include "state/module1.h"

namespace pomu {

// The preview ends with its host's window. Where the system does not take
// Form1 with it (a host whose process died), the platform looks for the
// host's window this often, so that the preview ends within a tenth of a
// second of its host.
inline constexpr std::int32_t kHostLookMs = 100;

// Form1 as a child of `arg_window`, and its picture drawn. A handle that
// names no window, or a Form1 the system will not make, ends the program at
// once.
void preview_start(Module1& m, Platform& platform, std::int32_t arg_window);
void draw_preview(Module1& m, Platform& platform);

}  // namespace pomu
