// The settings dialog. Not built yet: it opens nothing so far.
#include "options/settings_dialog.h"

namespace pomu {

void show_settings(Module1&, Platform&) {}

}  // namespace pomu
