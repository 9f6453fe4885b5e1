// The entry of the Linux program: reads the command line and hands the run
// to its host: the recorder (no display) or the X display (a system switch
// through Main, the hack in a given window, a window of its own). A run that
// a stop signal ends gives back what it holds and then ends by that signal,
// as a screen-saver daemon expects of its hacks. The one folder of the
// program that may include several hosts.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/main.h"
#include "options/options.h"
#include "platform/headless/recorder.h"
#include "platform/posix/command_line.h"
#include "platform/posix/report.h"
#include "platform/posix/run_settings.h"
#include "platform/posix/settings_ini.h"
#include "platform/posix/signals.h"
#include "platform/x11/program.h"

#ifndef POMU_VERSION
#define POMU_VERSION "unknown"
#endif

int main(int argc, char** argv) {
    using namespace pomu;
    const std::string_view program = "pomusaver";
    std::vector<std::string_view> args(argv + 1, argv + argc);
    HackCommandLine line = parse_hack_command_line(args);
    const std::string ini_path =
        posix::settings_path(kApplication, [](const char* n) { return std::getenv(n); }).string();

    int status = 0;
    switch (line.run) {
        case HackCommandLine::Run::help: std::fputs(hack_usage(program, ini_path).c_str(), stdout); return 0;
        case HackCommandLine::Run::version: std::printf("pomuSaver %s\n", POMU_VERSION); return 0;
        case HackCommandLine::Run::error:
            posix::report(line.error);
            std::fputs(hack_usage(program, ini_path).c_str(), stderr);
            return 2;
        case HackCommandLine::Run::write_settings: {
            const Result written = posix::write_settings_template(ini_path);
            if (!written) {
                posix::report(written.reason());
                return 1;
            }
            std::printf("wrote %s, every option at its default\n", ini_path.c_str());
            return 0;
        }
        case HackCommandLine::Run::record:
            posix::catch_stop_signals(posix::IgnoredSignals::stay_ignored);
            status = headless::run_recorder(line);
            break;
        case HackCommandLine::Run::system_switch:
            // The settings mode only says where the settings are, so it needs
            // no display: what the settings file ignores is reported, and
            // which settings apply when.
            if (mode_of_switch(cut_switch(line.system_args)) == Mode::settings) {
                posix::RunSettings(line.overrides).look_over_file();
                std::string text = posix::settings_mode_text(ini_path);
                text.pop_back();  // report ends the line
                posix::report(text);
                return 0;
            }
            [[fallthrough]];
        case HackCommandLine::Run::draw:
            line.overrides.without_store = settings_from_command_line_only(line, std::getenv("XSCREENSAVER_WINDOW"));
            posix::catch_stop_signals(posix::IgnoredSignals::caught);
            status = x11::run_program(line);
            break;
    }
    // Everything is given back; a run that a signal ended ends by it.
    if (const int sig = posix::stop_signal()) posix::end_by_signal(sig);
    return status;
}
