// The window the program draws in on X and its picture.
#include "platform/x11/form1.h"

#include <algorithm>
#include <string>

#include "app/main.h"
#include "platform/x11/errors.h"

namespace pomu::x11 {

// Builds the presenter that the framebuffer calls and handle() depend on; until then they skip it.
// The mapping and grab flags stay as they are, so a host's window that is already showing counts
// as unmapped until show(), raise() or a MapNotify.
void Form1Window::attach(Window window, Visual* visual, int depth) {
    window_ = window;
    visual_ = visual;
    depth_ = depth;
    presenter_ = std::make_unique<Presenter>(services_.display(), window_, visual_, depth_, allow_shm_);
}

// A second call does nothing while a window is held. The window starts at 1x1 because X refuses a
// zero size; move() gives the real one.
void Form1Window::load() {
    if (window_) return;
    Display* d = services_.display();
    const int screen = services_.screen();
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;  // no frame, no title bar, placed where it is told
    attrs.background_pixel = BlackPixel(d, screen);
    attrs.event_mask = KeyPressMask | ButtonPressMask | ExposureMask | StructureNotifyMask;
    const Window w = XCreateWindow(d, services_.root(), 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent,
                                   CWOverrideRedirect | CWBackPixel | CWEventMask, &attrs);
    XStoreName(d, w, std::string(kSaverCaption).c_str());
    // CopyFromParent under the root yields the screen's default visual and depth, so these match
    // the window just made.
    attach(w, DefaultVisual(d, screen), DefaultDepth(d, screen));
}

// A width or height of zero or less becomes 1 before the cast: zero is a protocol error, and -5
// would turn into a huge unsigned size.
void Form1Window::move(double left, double top, double width, double height) {
    if (!window_) return;
    XMoveResizeWindow(services_.display(), window_, twips_to_pixels(left), twips_to_pixels(top),
                      static_cast<unsigned>(std::max(1, twips_to_pixels(width))),
                      static_cast<unsigned>(std::max(1, twips_to_pixels(height))));
}

void Form1Window::show() {
    if (!window_) return;
    XMapRaised(services_.display(), window_);
    XSync(services_.display(), False);
    // An override-redirect window is mapped at once; a child of a host too.
    mapped_ = true;
}

void Form1Window::hide() {
    if (!window_) return;
    XUnmapWindow(services_.display(), window_);
    XSync(services_.display(), False);
    mapped_ = false;
    keyboard_grabbed_ = false;  // a grab on a window that is not viewable is gone
}

void Form1Window::focus() {
    if (!window_ || !mapped_) return;
    // Focusing a window that is not viewable is an X error, and mapped_ cannot rule it out: a
    // parent may be unmapped.
    ErrorTrap trap(services_.display());
    XSetInputFocus(services_.display(), window_, RevertToParent, CurrentTime);
}

void Form1Window::set_pointer_invisible(bool invisible) {
    if (!window_) return;
    if (invisible)
        XDefineCursor(services_.display(), window_, services_.blank_cursor());
    else
        XUndefineCursor(services_.display(), window_);
}

void Form1Window::raise() {
    if (!window_) return;
    XMapRaised(services_.display(), window_);
    XSync(services_.display(), False);
    // Must come before the grab, which is skipped while mapped_ is false.
    mapped_ = true;
    try_keyboard_grab();
}

// A refusal, such as another client holding the keyboard, leaves the flag false, so a later call
// tries again; once held, further calls send nothing.
void Form1Window::try_keyboard_grab() {
    if (window_ && mapped_ && !keyboard_grabbed_)
        keyboard_grabbed_ = XGrabKeyboard(services_.display(), window_, True, GrabModeAsync, GrabModeAsync,
                                          CurrentTime) == GrabSuccess;
}

void Form1Window::release_keyboard() {
    if (keyboard_grabbed_) XUngrabKeyboard(services_.display(), CurrentTime);
    keyboard_grabbed_ = false;
}

bool Form1Window::reparent(Window host) {
    if (!window_) return false;
    ErrorTrap trap(services_.display());
    XReparentWindow(services_.display(), window_, host, 0, 0);
    if (!trap.failed()) return true;
    // Destroyed before drop(), which forgets the window's id without destroying anything.
    XDestroyWindow(services_.display(), window_);
    drop();
    return false;
}

void Form1Window::framebuffer_resize(std::int32_t width, std::int32_t height) {
    if (presenter_) presenter_->resize(width, height);
}

void Form1Window::framebuffer_present(const FrameSource& picture, std::span<const Rect> changed) {
    if (presenter_) presenter_->present(picture, changed);
}

bool Form1Window::handle(const XEvent& e) {
    // Asked first: shared-memory completions have an extension's event type, which the switch does
    // not know, and they free staging areas for reuse.
    if (presenter_ && presenter_->note_event(e)) return true;
    switch (e.type) {
        case Expose:
            if (e.xexpose.window != window_) return false;
            if (presenter_) presenter_->repaint({e.xexpose.x, e.xexpose.y, e.xexpose.width, e.xexpose.height});
            return true;
        case MapNotify:
            if (e.xmap.window != window_) return false;
            mapped_ = true;
            return true;
        case UnmapNotify:
            if (e.xunmap.window != window_) return false;
            mapped_ = false;
            return true;
        default: return false;
    }
}

// Can be called repeatedly. The presenter's teardown sends requests, so the display must still be
// open.
void Form1Window::drop() {
    presenter_.reset();
    window_ = 0;
    mapped_ = false;
    keyboard_grabbed_ = false;
}

}  // namespace pomu::x11
