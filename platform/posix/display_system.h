// Which display system a run of the Linux program draws on: Wayland or X11,
// from the command line and the environment. POSIX only: whether the
// compositor answers is asked through the function given.
#pragma once

#include <functional>

#include "platform/posix/command_line.h"

namespace pomu::posix {

// --x11 and --wayland decide. Otherwise the places only X has (--root,
// --window-id, $XSCREENSAVER_WINDOW, a given --display, the preview's /p and
// the settings and password switches) draw on X11; the full-screen saver
// and the window of its own draw on Wayland where `wayland_display` (the
// value of $WAYLAND_DISPLAY, null when unset) names a compositor and
// `compositor_answers` says it answers, on X11 where it does not.
DisplaySystem choose_display_system(const HackCommandLine& line, const char* wayland_display,
                                    const char* xscreensaver_window,
                                    const std::function<bool()>& compositor_answers);

}  // namespace pomu::posix
