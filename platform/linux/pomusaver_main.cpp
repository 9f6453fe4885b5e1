// The entry of the Linux program: reads the command line and runs the
// recorder (no display), a system switch through Main, the hack in a given
// window, or a window of its own. A run that a signal ends cleans up and then
// ends by that signal, as a screen-saver daemon expects of its hacks.
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/command_line.h"
#include "platform/linux/recorder.h"
#include "platform/linux/settings_ini.h"
#include "platform/linux/x11_errors.h"
#include "platform/linux/x11_platform.h"
#include "platform/linux/x11_runs.h"
#include "saver/hack_mode.h"
#include "state/display_scale.h"
#include "state/module1.h"

#ifndef POMU_VERSION
#define POMU_VERSION "unknown"
#endif

namespace {

// The display's dots per inch as the desktop sets them for its fonts (the
// Xft.dpi resource), or 96 where nothing says otherwise.
double display_dpi(Display* display) {
    double dpi = 96.0;
    const char* resources = XResourceManagerString(display);
    if (!resources) return dpi;
    XrmInitialize();
    XrmDatabase db = XrmGetStringDatabase(resources);
    if (!db) return dpi;
    char* type = nullptr;
    XrmValue value{};
    if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
        char* end = nullptr;
        const double d = std::strtod(value.addr, &end);
        if (end != value.addr && d > 0) dpi = d;
    }
    XrmDestroyDatabase(db);
    return dpi;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace pomu;
    const std::string_view program = "pomusaver";
    std::vector<std::string_view> args(argv + 1, argv + argc);
    HackCommandLine line = parse_hack_command_line(args);
    const std::string ini_path =
        linux_store::settings_path(kApplication, [](const char* n) { return std::getenv(n); }).string();

    switch (line.run) {
        case HackCommandLine::Run::help: std::fputs(hack_usage(program, ini_path).c_str(), stdout); return 0;
        case HackCommandLine::Run::version: std::printf("pomuSaver %s\n", POMU_VERSION); return 0;
        case HackCommandLine::Run::error:
            std::fprintf(stderr, "pomusaver: %s\n%s", line.error.c_str(), hack_usage(program, ini_path).c_str());
            return 2;
        case HackCommandLine::Run::record: return recorder::run_recorder(line);
        case HackCommandLine::Run::draw:
        case HackCommandLine::Run::system_switch: break;
    }
    line.overrides.without_store = settings_from_command_line_only(line, std::getenv("XSCREENSAVER_WINDOW"));

    x11::install_signal_handlers();
    Display* display = XOpenDisplay(line.display ? line.display->c_str() : nullptr);
    if (!display) {
        std::fprintf(stderr,
                     "pomusaver: cannot open the display %s (without a display, --record FILE.gif --frames N "
                     "--size WxH records the bears to a file)\n",
                     line.display ? line.display->c_str() : (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "(DISPLAY is not set)"));
        return 1;
    }
    x11::install_error_handlers();

    int status = 0;
    {
        auto m = std::make_unique<Module1>();
        // On a dense display the bears are drawn larger, as its fonts are.
        m->area.display_scale = line.scale > 0 ? line.scale : display_scale_for_dpi(display_dpi(display));
        if (line.show_fps) {
            // The platform's clock reads the steady clock.
            using Period = std::chrono::steady_clock::period;
            m->frame_rate.shown = true;
            m->frame_rate.clock_per_second = static_cast<std::uint64_t>(Period::den / Period::num);
        }
        x11::X11Platform platform(display, *m, line.overrides, !line.no_shm);
        if (line.run == HackCommandLine::Run::system_switch) {
            status = x11::run_main(platform, line.system_args);
        } else if (line.target == DrawTarget::window_id) {
            status = x11::run_hack(platform, line.window_id);
        } else if (line.target == DrawTarget::root) {
            // A screen-saver daemon names the window it gives in the
            // environment; without it the root window is drawn in.
            Window w = RootWindow(display, DefaultScreen(display));
            if (const char* env = std::getenv("XSCREENSAVER_WINDOW"); env && *env) {
                if (auto id = parse_window_id(env))
                    w = *id;
                else
                    std::fprintf(stderr, "pomusaver: XSCREENSAVER_WINDOW is not a window id: %s; drawing on the root window\n", env);
            }
            status = x11::run_hack(platform, w);
        } else {
            status = x11::run_own_window(platform, line.geometry);
        }
    }
    XCloseDisplay(display);
    // Everything is given back; a run that a signal ended ends by it.
    if (const int sig = x11::signal_received()) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
    return status;
}
