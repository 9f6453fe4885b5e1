// The Linux program on an X display.
#include "platform/x11/program.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/posix/report.h"
#include "platform/x11/errors.h"
#include "platform/x11/host.h"
#include "platform/x11/platform.h"
#include "platform/x11/runs.h"
#include "state/display_scale.h"
#include "state/module1.h"

namespace pomu::x11 {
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

// A screen-saver daemon names the window it gives in the environment;
// without it the root window is drawn in.
Window hack_window(Display* display) {
    Window w = RootWindow(display, DefaultScreen(display));
    if (const char* env = std::getenv("XSCREENSAVER_WINDOW"); env && *env) {
        if (auto id = parse_window_id(env))
            w = *id;
        else
            posix::report(std::string("XSCREENSAVER_WINDOW is not a window id: ") + env + "; drawing on the root window");
    }
    return w;
}

}  // namespace

int run_program(const HackCommandLine& line) {
    Display* display = XOpenDisplay(line.display ? line.display->c_str() : nullptr);
    if (!display) {
        const char* name = line.display ? line.display->c_str()
                                        : (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "(DISPLAY is not set)");
        posix::report(std::string("cannot open the display ") + name +
                      " (without a display, --record FILE.gif --frames N --size WxH records the bears to a file)");
        return 1;
    }
    install_error_handlers();

    int status = 0;
    {
        auto m = std::make_unique<Module1>();
        // On a dense display the bears are drawn larger, as its fonts are.
        m->area.display_scale = line.scale > 0 ? line.scale : display_scale_for_dpi(display_dpi(display));
        if (line.show_fps) {
            // The hosts' clock reads the steady clock.
            using Period = std::chrono::steady_clock::period;
            m->frame_rate.shown = true;
            m->frame_rate.clock_per_second = static_cast<std::uint64_t>(Period::den / Period::num);
        }
        if (line.run == HackCommandLine::Run::system_switch) {
            X11Platform platform(display, *m, line.overrides, !line.no_shm);
            status = run_main(platform, line.system_args);
        } else {
            X11Host host(display, line.overrides, !line.no_shm);
            if (line.target == DrawTarget::window_id)
                status = run_hack(host, *m, line.window_id);
            else if (line.target == DrawTarget::root)
                status = run_hack(host, *m, hack_window(display));
            else
                status = run_own_window(host, *m, line.geometry, line.fullscreen);
        }
    }
    XCloseDisplay(display);
    report_error_run_end();
    return status;
}

}  // namespace pomu::x11
