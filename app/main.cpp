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
    const std::string& s = line.switch_text;

    if (s == "/P" || s == "/p") {
        m.area.saver_active = kFalse;
        preview_start(m, platform, line.arg_window);
        return Mode::preview;
    }
    if (s == "/S" || s == "/s") {
        m.area.saver_active = kTrue;
        saver_setup(m, platform);
        return Mode::saver;
    }
    if (s == "/C" || s == "/c" || s.empty()) {
        platform.process_pending_events();
        m.area.saver_active = kFalse;
        show_settings(m, platform);
        return Mode::settings;
    }
    if (s == "/A" || s == "/a") {
        m.area.saver_active = kFalse;
        if (line.arg_window != 0) platform.change_password(line.arg_window);
        return Mode::password_change;
    }
    return Mode::none;
}

}  // namespace pomu
