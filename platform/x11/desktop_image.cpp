// The daemon's picture of the desktop through its helper process.
#include "platform/x11/desktop_image.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/x11/errors.h"
#include "platform/x11/presenter.h"

namespace pomu::x11 {

// Has a helper process draw the desktop's picture onto a pixmap on the X server, then copies it
// into a Surface. HackDesktop::start finds the helper, and DesktopImage::start makes a black
// pixmap and launches the helper with its id. HackDesktop::poll is called repeatedly until it
// returns true, once; copy then reads the pixels and drops the image, which frees the pixmap.
// While image_ is set and ready_ is false the picture is awaited; a failure clears image_, so
// later polls and copies do nothing.
DesktopImage::DesktopImage(Display* display, Pixmap pixmap, int width, int height,
                           std::unique_ptr<posix::HelperProcess> helper)
    : display_(display), pixmap_(pixmap), width_(width), height_(height), helper_(std::move(helper)) {}

Result DesktopImage::start(Display* display, Window window, int width, int height, int depth,
                           const std::string& program, std::unique_ptr<DesktopImage>& image) {
    // Emptied first, so every failure below leaves the caller without an image.
    image.reset();
    if (width <= 0 || height <= 0) {
        return Result::failure("the window has no size");
    }
    Pixmap pixmap = 0;
    {
        ErrorTrap trap(display);
        pixmap = XCreatePixmap(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height),
                               static_cast<unsigned>(depth));
        // Black where the helper leaves the pixmap as it is.
        GC gc = XCreateGC(display, pixmap, 0, nullptr);
        XSetForeground(display, gc, BlackPixel(display, DefaultScreen(display)));
        XFillRectangle(display, pixmap, gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XFreeGC(display, gc);
        // XCreatePixmap returns an id before the server has agreed to it; a refusal shows only
        // once failed() has synced. The free below runs while the trap is still open, so an error
        // for a pixmap that was never made stays quiet too.
        if (trap.failed()) {
            if (pixmap) XFreePixmap(display, pixmap);
            return Result::failure("cannot make a pixmap of the window's size");
        }
    }
    // The helper opens a connection of its own: the pixmap must exist on the
    // server before it starts.
    XSync(display, False);

    char window_id[32], pixmap_id[32];
    std::snprintf(window_id, sizeof window_id, "0x%lx", static_cast<unsigned long>(window));
    std::snprintf(pixmap_id, sizeof pixmap_id, "0x%lx", static_cast<unsigned long>(pixmap));
    std::unique_ptr<posix::HelperProcess> helper;
    const Result started = posix::HelperProcess::start(
        {program, "--display", DisplayString(display), window_id, pixmap_id}, kTimeLimit, helper);
    if (!started) {
        XFreePixmap(display, pixmap);
        return started;
    }
    // From here the object owns the pixmap; until now each failing path had to free it itself.
    image.reset(new DesktopImage(display, pixmap, width, height, std::move(helper)));
    return {};
}

DesktopImage::~DesktopImage() {
    helper_.reset();  // stopped before its pixmap goes
    ErrorTrap trap(display_);  // the connection's window may be gone already
    XFreePixmap(display_, pixmap_);
}

DesktopImage::State DesktopImage::poll(Clock::time_point now) {
    switch (helper_->poll(now)) {
        case posix::HelperProcess::State::running: return State::running;
        case posix::HelperProcess::State::done: return State::done;
        case posix::HelperProcess::State::failed: break;
    }
    return State::failed;
}

bool DesktopImage::read(Visual* visual, Surface& dst, std::int32_t src_x, std::int32_t src_y) {
    // The part of the pixmap that lands on dst.
    const int x0 = std::max(src_x, 0), y0 = std::max(src_y, 0);
    // Added in 64 bits, as src_x plus the width can pass the 32-bit range. With a pixmap 100 wide,
    // src_x = -20 and dst 50 wide, x0 is 0 and x1 is 30: 30 columns land in dst from column 20 on.
    const int x1 = static_cast<int>(std::min<std::int64_t>(width_, std::int64_t{src_x} + dst.width()));
    const int y1 = static_cast<int>(std::min<std::int64_t>(height_, std::int64_t{src_y} + dst.height()));
    // No overlap is not a failure: dst stays untouched.
    if (x1 <= x0 || y1 <= y0) return true;
    return read_pixels(display_, pixmap_, visual, x0, y0, x1 - x0, y1 - y0, dst, x0 - src_x, y0 - src_y);
}

void HackDesktop::start(Display* display, Window window, int width, int height, int depth, Visual* visual,
                        const Report& report) {
    const std::string helper = find_on_path("xscreensaver-getimage", std::getenv("PATH"));
    if (helper.empty()) return;
    visual_ = visual;
    if (const Result r = DesktopImage::start(display, window, width, height, depth, helper, image_); !r)
        report("no picture of the desktop (" + r.reason() + "); the background stays black");
}

bool HackDesktop::poll(const Report& report) {
    if (!image_ || ready_) return false;
    switch (image_->poll(DesktopImage::Clock::now())) {
        case DesktopImage::State::running: return false;
        case DesktopImage::State::done:
            // The picture stays on the pixmap until it is copied, straight
            // into the background: no copy of it is kept here.
            ready_ = true;
            return true;
        case DesktopImage::State::failed:
            report("xscreensaver-getimage gave no picture (" + image_->why() + "); the background stays black");
            break;
    }
    // Only a failure gets here. The text from why() belongs to the helper inside image_, so the
    // report has to come before this.
    image_.reset();
    return false;
}

void HackDesktop::copy(Surface& dst, std::int32_t src_x, std::int32_t src_y, const Report& report) {
    if (!image_ || !ready_) return;
    if (!image_->read(visual_, dst, src_x, src_y))
        report("cannot read the picture of the desktop; the background stays black");
    // Dropped even when the read failed, so a picture is tried once and its pixmap is freed either
    // way.
    image_.reset();
    ready_ = false;
}

}  // namespace pomu::x11
