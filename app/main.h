// Main: the start-up guard, the options, the command line and the dispatch
// to one of the modes. Portable; the platform's entry calls it once and then
// runs its event loop for as long as a window of the program is open.
#pragma once

#include <string_view>

#include "state/module1.h"

namespace pomu {

inline constexpr std::string_view kSaverCaption = "SAVER Screen";
inline constexpr std::string_view kSettingsCaption = "Plimsay wobbet Saver";

enum class Mode { none, refused, preview, saver, settings, password_change };

// The mode a switch (cut_switch) selects, row by row as Main compares:
// preview, saver, settings (also the empty switch), password change, or none.
Mode mode_of_switch(std::string_view switch_text);

// `args` is the command line without the program's own path and name.
// Returns the mode it ran (for the entry and for tests).
Mode Main(Module1& m, Platform& platform, std::string_view args);

}  // namespace pomu
