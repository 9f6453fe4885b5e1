// The settings dialog frmSet: the state of its controls and its handlers.
// Portable; the platform draws the controls and feeds their events in.
#pragma once

#include "app/module1.h"

namespace pomu {

// Opens the dialog (modeless) and returns while it stays open.
void show_settings(Module1& m, Platform& platform);

}  // namespace pomu
