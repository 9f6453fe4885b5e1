// Which display system a run draws on.
#include "platform/posix/display_system.h"

namespace pomu::posix {

// Each test that settles on X11 returns at once, so the compositor is asked last and only when
// nothing else has decided.
DisplaySystem choose_display_system(const HackCommandLine& line, const char* wayland_display,
                                    const char* xscreensaver_window,
                                    const std::function<bool()>& compositor_answers) {
    // A forced choice is returned unchecked: Wayland stays Wayland even with `wayland_display`
    // null.
    if (line.display_system != DisplaySystem::automatic) return line.display_system;
    // The size test must precede the index.
    const bool saver = line.run == HackCommandLine::Run::system_switch && line.system_args.size() >= 2 &&
                       (line.system_args[1] == 's' || line.system_args[1] == 'S');
    const bool own_window = line.run == HackCommandLine::Run::draw && line.target == DrawTarget::own_window;
    if (!saver && !own_window) return DisplaySystem::x11;
    if (line.display) return DisplaySystem::x11;
    // Only the own window heeds this variable; the saver goes on past it.
    if (own_window && xscreensaver_window && *xscreensaver_window) return DisplaySystem::x11;
    if (!wayland_display || !*wayland_display) return DisplaySystem::x11;
    // An empty function means X11; calling it would throw.
    return compositor_answers && compositor_answers() ? DisplaySystem::wayland : DisplaySystem::x11;
}

}  // namespace pomu::posix
