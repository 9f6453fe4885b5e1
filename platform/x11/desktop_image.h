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
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "pixels/surface.h"
#include "platform/posix/helper_process.h"

namespace pomu::x11 {

using posix::find_on_path;

class DesktopImage {
public:
    using Clock = posix::HelperProcess::Clock;
    // How long the helper may take before it is stopped and the background
    // stays black.
    static constexpr std::chrono::seconds kTimeLimit{10};

    // Starts `program` for a pixmap of `window`'s size and depth, into
    // `image`; fails when the pixmap or the process cannot be made.
    static Result start(Display* display, Window window, int width, int height, int depth,
                        const std::string& program, std::unique_ptr<DesktopImage>& image);
    ~DesktopImage();  // ends the helper if it still runs, and frees the pixmap
    DesktopImage(const DesktopImage&) = delete;
    DesktopImage& operator=(const DesktopImage&) = delete;

    enum class State { running, done, failed };
    // Looks whether the helper has ended (without waiting); past the time
    // limit it is stopped and counts as failed.
    State poll(Clock::time_point now);
    // Why it failed, once it has.
    const std::string& why() const { return helper_->why(); }
    // The picture the helper put on the pixmap, once it is done, from
    // (src_x, src_y) onto dst (clipped to both); false when it cannot be
    // read.
    bool read(Visual* visual, Surface& dst, std::int32_t src_x, std::int32_t src_y);

private:
    DesktopImage(Display* display, Pixmap pixmap, int width, int height,
                 std::unique_ptr<posix::HelperProcess> helper);

    Display* display_;
    Pixmap pixmap_;
    int width_;
    int height_;
    std::unique_ptr<posix::HelperProcess> helper_;
};

// A hack's desktop: the daemon's helper while it runs, then the picture it
// gave. Failing, or not on $PATH at all, it leaves the background black: a
// hack never reads the screen or its host's screenshot itself, which would
// show the desktop to a user who chose not to.
class HackDesktop {
public:
    using Report = std::function<void(std::string_view)>;
    // Starts the helper for `window` (its size, depth and visual) when it is
    // on $PATH; says so through `report` when it cannot be started.
    void start(Display* display, Window window, int width, int height, int depth, Visual* visual,
               const Report& report);
    bool waiting() const { return image_ != nullptr && !ready_; }
    // Looks at the helper without waiting: true, once, when its picture has
    // arrived. A failure is said through `report`.
    bool poll(const Report& report);
    // The picture that arrived, from (src_x, src_y) on into dst, once: it
    // is read from the server straight into dst and not kept. Before it has
    // arrived, and after it was taken, dst stays as it is. A picture that
    // cannot be read is said through `report`.
    void copy(Surface& dst, std::int32_t src_x, std::int32_t src_y, const Report& report);

private:
    std::unique_ptr<DesktopImage> image_;
    bool ready_ = false;  // the helper is done: its picture waits on the pixmap
    Visual* visual_ = nullptr;
};

}  // namespace pomu::x11
