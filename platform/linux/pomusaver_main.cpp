// The entry of the Linux program: reads the command line and runs the
// recorder (no display), a system switch through Main, the hack in a given
// window, or a window of its own.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "state/module1.h"
#include "platform/linux/recorder.h"
#include "platform/linux/x11_errors.h"
#include "platform/linux/x11_platform.h"
#include "saver/hack_mode.h"

int main(int argc, char** argv) {
    using namespace pomu;
    const std::string_view program = "pomusaver";
    std::vector<std::string_view> args(argv + 1, argv + argc);
    const HackCommandLine line = parse_hack_command_line(args);

    switch (line.run) {
        case HackCommandLine::Run::help: std::fputs(hack_usage(program).c_str(), stdout); return 0;
        case HackCommandLine::Run::error:
            std::fprintf(stderr, "pomusaver: %s\n%s", line.error.c_str(), hack_usage(program).c_str());
            return 2;
        case HackCommandLine::Run::record: return recorder::run_recorder(line);
        case HackCommandLine::Run::draw:
        case HackCommandLine::Run::system_switch: break;
    }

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
        x11::X11Platform platform(display, *m, line.overrides, !line.no_shm);
        if (line.run == HackCommandLine::Run::system_switch) {
            status = platform.run_main(line.system_args);
        } else if (line.target == DrawTarget::window_id) {
            status = platform.run_hack(line.window_id);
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
            status = platform.run_hack(w);
        } else {
            status = platform.run_own_window(line.geometry);
        }
    }
    XCloseDisplay(display);
    return status;
}
