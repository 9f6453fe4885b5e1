// The settings dialog on Win32. Not built yet: it opens nothing so far.
#include "platform/win32/win32_platform.h"

namespace pomu::win32 {

struct SettingsWindow {};
void destroy_settings(SettingsWindow* w) { delete w; }

void Win32Platform::open_settings_dialog(frmSet&) {}

}  // namespace pomu::win32
