// The picture a screen-saver daemon lets its hacks show as the desktop:
// XScreenSaver's xscreensaver-getimage puts on a pixmap what the user's
// preferences allow (a screenshot, an image file, or colour bars when they
// allow neither). It runs as a child process, started without a shell from
// the absolute path that $PATH gives (the daemon puts its hacks' folder
// there), and is polled, never waited for: the bears walk on meanwhile.
// Xlib and POSIX only; the process itself is a HelperProcess.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <memory>
#include <string>

#include "pixels/surface.h"
#include "platform/linux/helper_process.h"

namespace pomu::x11 {

using linux_process::find_on_path;

class DesktopImage {
public:
    using Clock = linux_process::HelperProcess::Clock;
    // How long the helper may take before it is stopped and the background
    // stays black.
    static constexpr std::chrono::seconds kTimeLimit{10};

    // Starts `program` for a pixmap of `window`'s size and depth; null when
    // the pixmap or the process cannot be made (`why` says which).
    static std::unique_ptr<DesktopImage> start(Display* display, Window window, int width, int height, int depth,
                                               const std::string& program, std::string& why);
    ~DesktopImage();  // ends the helper if it still runs, and frees the pixmap
    DesktopImage(const DesktopImage&) = delete;
    DesktopImage& operator=(const DesktopImage&) = delete;

    enum class State { running, done, failed };
    // Looks whether the helper has ended (without waiting); past the time
    // limit it is stopped and counts as failed. `why` says why it failed.
    State poll(Clock::time_point now, std::string& why);
    // The picture the helper put on the pixmap, once it is done.
    bool read(Visual* visual, Surface& picture);

private:
    DesktopImage(Display* display, Pixmap pixmap, int width, int height,
                 std::unique_ptr<linux_process::HelperProcess> helper);

    Display* display_;
    Pixmap pixmap_;
    int width_;
    int height_;
    std::unique_ptr<linux_process::HelperProcess> helper_;
};

}  // namespace pomu::x11
