// The entry of the Linux program: reads the command line and hands the run
// to its host: the recorder (no display), a Wayland compositor (the
// full-screen saver, a window of its own) or the X display (a system switch
// through Main, the hack in a given window, a window of its own), or to the
// watcher that starts the saver on idle (--after). A run that
// a stop signal ends gives back what it holds and then ends by that signal,
// as a screen-saver daemon expects of its hacks. The one folder of the
// program that may include several hosts.
#include <unistd.h>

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
#include "platform/posix/display_system.h"
#include "platform/posix/inherited_state.h"
#include "platform/posix/large_pages.h"
#include "platform/posix/report.h"
#include "platform/posix/run_settings.h"
#include "platform/posix/settings_ini.h"
#include "platform/posix/signals.h"
#include "platform/wayland/display.h"
#include "platform/wayland/program.h"
#include "platform/wayland/start_on_idle.h"
#include "platform/x11/program.h"

#ifndef POMU_VERSION
#define POMU_VERSION "unknown"
#endif

namespace {

// This program's own file, for starting it again: the running image itself
// where the file it came from has been replaced since.
std::string own_program() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "/proc/self/exe";
    const std::string p(path, static_cast<std::size_t>(n));
    constexpr std::string_view kDeleted = " (deleted)";
    if (p.size() > kDeleted.size() && p.compare(p.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
        return "/proc/self/exe";
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace pomu;
    // Before anything is opened: the X connection must never land on a
    // standard descriptor. With none that can be made safe there is nowhere
    // to say why, either.
    if (!posix::open_standard_descriptors()) return 1;
    posix::default_child_signal();
    posix::offer_large_pages();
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
        case HackCommandLine::Run::stop: return wayland::stop_saver();
        case HackCommandLine::Run::after: {
            posix::catch_stop_signals(posix::IgnoredSignals::caught);
            // The saver is this program with /s and the options given here.
            std::vector<std::string> saver{own_program(), "/s"};
            for (std::string& a : arguments_without(args, "after")) saver.push_back(std::move(a));
            if (const Result watched = wayland::run_start_on_idle(static_cast<std::uint32_t>(line.after_seconds), saver);
                !watched) {
                posix::report(watched.reason());
                status = 1;
            }
            break;
        }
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
        case HackCommandLine::Run::draw: {
            const char* xscreensaver_window = std::getenv("XSCREENSAVER_WINDOW");
            const bool on_wayland = posix::choose_display_system(line, std::getenv("WAYLAND_DISPLAY"),
                                                                 xscreensaver_window, wayland::compositor_answers) ==
                                    DisplaySystem::wayland;
            // XScreenSaver's window is X's: a run on Wayland reads the settings file.
            line.overrides.without_store =
                settings_from_command_line_only(line, on_wayland ? nullptr : xscreensaver_window);
            posix::catch_stop_signals(posix::IgnoredSignals::caught);
            status = on_wayland ? wayland::run_program(line) : x11::run_program(line);
            break;
        }
    }
    // Everything is given back; a run that a signal ended ends by it.
    if (const int sig = posix::stop_signal()) posix::end_by_signal(sig);
    return status;
}
