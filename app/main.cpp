// Main, run once per process.
#include "app/main.h"

#include <string>

#include "app/command_line.h"
#include "options/options.h"
#include "state/report_text.h"
#include "options/settings_dialog.h"
#include "preview/preview.h"
#include "saver/saver.h"

namespace pomu {

// Chooses one mode from the argument text and runs it. Main first looks for the program's two
// window captions and stops if either is found, then loads the options into the caller's Module1,
// cuts the arguments and dispatches on the switch. Each mode's branch sets saver_active before it
// calls the mode's own function.
Mode mode_of_switch(std::string_view s) {
    // Each comparison exact and case-sensitive; the first match decides.
    if (s == "/P" || s == "/p") return Mode::preview;
    if (s == "/S" || s == "/s") return Mode::saver;
    // Arguments that are missing or all blanks give an empty switch, so they open the settings.
    if (s == "/C" || s == "/c" || s.empty()) return Mode::settings;
    if (s == "/A" || s == "/a") return Mode::password_change;
    return Mode::none;
}

Mode Main(Module1& m, Platform& platform, std::string_view args) {
    // Both lookups are made every time; either window refuses the start
    // before anything else is read.
    bool saver_open = platform.find_top_level_window(kSaverCaption);
    bool settings_open = platform.find_top_level_window(kSettingsCaption);
    if (saver_open || settings_open) return Mode::refused;

    load_options(m.options, platform);

    CommandLine line = cut_command_line(args);
    if (line.handle_out_of_range)
        platform.report("the window handle in \"" + report_excerpt(args) +
                        "\" lies outside the 32-bit range; using 0.");
    switch (mode_of_switch(line.switch_text)) {
        case Mode::preview:
            m.area.saver_active = kFalse;
            preview_start(m, platform, line.arg_window);
            return Mode::preview;
        case Mode::saver:
            m.area.saver_active = kTrue;
            saver_setup(m, platform);
            return Mode::saver;
        case Mode::settings:
            platform.process_pending_events();
            m.area.saver_active = kFalse;
            show_settings(m, platform);
            return Mode::settings;
        case Mode::password_change:
            m.area.saver_active = kFalse;
            // The handle is also 0 when no number was given or it was out of range; the call is
            // then skipped, yet the mode is still returned.
            if (line.arg_window != 0) platform.change_password(line.arg_window);
            return Mode::password_change;
        case Mode::none:
        // mode_of_switch does not return refused; the case completes the list of enumerators.
        case Mode::refused: break;
    }
    return Mode::none;
}

}  // namespace pomu
