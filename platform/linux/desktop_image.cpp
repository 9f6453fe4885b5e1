// The daemon's picture of the desktop through its helper process.
#include "platform/linux/desktop_image.h"

#include <cstdio>
#include <cstdlib>

#include "platform/linux/x11_errors.h"
#include "platform/linux/x11_presenter.h"

namespace pomu::x11 {

// Gets a picture of the desktop by letting a child process draw on a pixmap of the X server, then
// copying that pixmap into a Surface. DesktopImage owns the pixmap and the process together, and
// HackDesktop drives it: start launches the helper, poll is called repeatedly and returns true
// once when the pixels have been read, and copy then draws from them. The DesktopImage is dropped
// as soon as the helper ends, well or badly. A failure after the helper program was found is
// reported and leaves no picture.
DesktopImage::DesktopImage(Display* display, Pixmap pixmap, int width, int height,
                           std::unique_ptr<linux_process::HelperProcess> helper)
    : display_(display), pixmap_(pixmap), width_(width), height_(height), helper_(std::move(helper)) {}

std::unique_ptr<DesktopImage> DesktopImage::start(Display* display, Window window, int width, int height, int depth,
                                                  const std::string& program, std::string& why) {
    if (width <= 0 || height <= 0) {
        why = "the window has no size";
        return nullptr;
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
        // XCreatePixmap hands back an id before the server has answered, so a nonzero id proves
        // nothing; the trap tells whether the requests succeeded.
        if (trap.failed()) {
            // Freed while the trap still stands, since the id may name nothing on the server and
            // freeing it would then be an X error too.
            if (pixmap) XFreePixmap(display, pixmap);
            why = "cannot make a pixmap of the window's size";
            return nullptr;
        }
    }
    // The helper opens a connection of its own: the pixmap must exist on the
    // server before it starts.
    XSync(display, False);

    char window_id[32], pixmap_id[32];
    // The ids travel as hexadecimal text; with a 64-bit long the longest is 2 + 16 characters and
    // the ending zero, 19 of the 32 bytes.
    std::snprintf(window_id, sizeof window_id, "0x%lx", static_cast<unsigned long>(window));
    std::snprintf(pixmap_id, sizeof pixmap_id, "0x%lx", static_cast<unsigned long>(pixmap));
    auto helper = linux_process::HelperProcess::start(
        {program, "--display", DisplayString(display), window_id, pixmap_id}, kTimeLimit, why);
    // No DesktopImage owns the pixmap yet, so it is freed by hand here.
    if (!helper) {
        XFreePixmap(display, pixmap);
        return nullptr;
    }
    return std::unique_ptr<DesktopImage>(new DesktopImage(display, pixmap, width, height, std::move(helper)));
}

DesktopImage::~DesktopImage() {
    helper_.reset();  // stopped before its pixmap goes
    ErrorTrap trap(display_);  // the connection's window may be gone already
    XFreePixmap(display_, pixmap_);
}

DesktopImage::State DesktopImage::poll(Clock::time_point now, std::string& why) {
    switch (helper_->poll(now, why)) {
        case linux_process::HelperProcess::State::running: return State::running;
        case linux_process::HelperProcess::State::done: return State::done;
        case linux_process::HelperProcess::State::failed: break;
    }
    return State::failed;
}

bool DesktopImage::read(Visual* visual, Surface& picture) {
    picture.resize(width_, height_);
    if (read_pixels(display_, pixmap_, visual, 0, 0, width_, height_, picture)) return true;
    // The surface was sized before the read, so a failure empties it again rather than leave a
    // size without a picture.
    picture.resize(0, 0);
    return false;
}

void HackDesktop::start(Display* display, Window window, int width, int height, int depth, Visual* visual,
                        const Report& report) {
    const std::string helper = find_on_path("xscreensaver-getimage", std::getenv("PATH"));
    // Without the helper nothing is reported: image_ stays null and poll keeps returning false.
    if (helper.empty()) return;
    visual_ = visual;
    std::string why;
    image_ = DesktopImage::start(display, window, width, height, depth, helper, why);
    if (!image_) report("pomusaver: no picture of the desktop (" + why + "); the background stays black");
}

bool HackDesktop::poll(const Report& report) {
    if (!image_) return false;
    std::string why;
    bool arrived = false;
    switch (image_->poll(DesktopImage::Clock::now(), why)) {
        case DesktopImage::State::running: return false;
        case DesktopImage::State::done:
            arrived = image_->read(visual_, picture_);
            if (!arrived) report("pomusaver: cannot read the picture of the desktop; the background stays black");
            break;
        case DesktopImage::State::failed:
            report("pomusaver: xscreensaver-getimage gave no picture (" + why + "); the background stays black");
            break;
    }
    // Only after the read, which needs the pixmap that this frees; later polls then stop at the
    // null check.
    image_.reset();
    return arrived;
}

void HackDesktop::copy(Surface& dst, std::int32_t src_x, std::int32_t src_y) const {
    blit(dst, 0, 0, dst.width(), dst.height(), picture_, src_x, src_y, RasterOp::srccopy);
}

}  // namespace pomu::x11
