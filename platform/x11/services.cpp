// The seam's services on X that belong to no window of the program.
#include "platform/x11/services.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "platform/x11/errors.h"
#include "platform/x11/presenter.h"

namespace pomu::x11 {

// Answers requests for settings, time, windows, the screen picture and the cursor over one X
// connection, which it uses but never closes. The first copy_root reads the live screen and later
// calls replay only stored parts, so keep_rest_of_screen has to come before that first call. The
// cursor methods share three pieces of state: the trap window, whether the grab is held, and
// whether the pointer is invisible. clip_cursor builds the trap and tries the grab once;
// try_pointer_grab can be repeated until the server grants it.
int twips_to_pixels(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

Services::Services(Display* display, const OptionOverrides& overrides)
    : display_(display),
      screen_(DefaultScreen(display)),
      root_(RootWindow(display, DefaultScreen(display))),
      settings_(overrides) {}

// The display must still be open here, since both calls go to the server. Destroying the trap
// window also ends a grab confined to it.
Services::~Services() {
    if (clip_window_) XDestroyWindow(display_, clip_window_);
    if (blank_) XFreeCursor(display_, blank_);
}

// --- start-up, store, clock ------------------------------------------------------

bool Services::find_top_level_window(std::string_view caption) {
    // XFetchName allocates the name, so it is copied into the comparison and freed at once. A
    // window without a name never matches.
    auto named = [&](Window w) {
        char* name = nullptr;
        bool same = false;
        if (XFetchName(display_, w, &name) && name) {
            same = caption == name;
            XFree(name);
        }
        return same;
    };
    const Atom wm_state = XInternAtom(display_, "WM_STATE", False);
    // Asks for zero bytes of WM_STATE: only the returned type matters, and it stays None when the
    // window has no such property.
    auto managed = [&](Window w) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const bool has = XGetWindowProperty(display_, w, wm_state, 0, 0, False, AnyPropertyType, &type, &format,
                                            &items, &after, &data) == Success &&
                         type != None;
        if (data) XFree(data);
        return has;
    };
    ErrorTrap trap(display_);  // windows may go away while we look
    Window root_ret = 0, parent = 0;
    Window* children = nullptr;
    unsigned n = 0;
    bool found = false;
    // Looks two levels deep: direct children of the root match by name alone, their children only
    // if they also carry WM_STATE. Both child lists come from Xlib and are freed here, also after
    // an early break.
    if (XQueryTree(display_, root_, &root_ret, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i) {
            if (named(children[i])) {
                found = true;
                break;
            }
            // Under a window manager the program's window sits inside a frame,
            // and the window manager marks it with WM_STATE. A child window
            // that carries no such mark (the preview inside its host) is no
            // top-level window, with or without a window manager.
            Window* inner = nullptr;
            unsigned k = 0;
            if (XQueryTree(display_, children[i], &root_ret, &parent, &inner, &k)) {
                for (unsigned j = 0; j < k && !found; ++j) found = managed(inner[j]) && named(inner[j]);
                if (inner) XFree(inner);
            }
        }
        if (children) XFree(children);
    }
    return found;
}

// Waits until the server has handled every request sent so far. The False keeps arriving events in
// the queue for the event loop; none is handled here.
void Services::process_pending_events() { XSync(display_, False); }

std::string Services::read_setting(std::string_view application, std::string_view section, std::string_view key,
                                   std::string_view default_text) {
    return settings_.read(application, section, key, default_text);
}

Result Services::write_setting(std::string_view application, std::string_view section, std::string_view key,
                                    std::string_view text) {
    return settings_.write(application, section, key, text);
}

// Raw ticks of the monotonic clock, so only the difference of two readings means anything, and a
// change of the system time does not disturb it.
std::uint64_t Services::clock_reading() {
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

void Services::wait_ms(std::int32_t ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// --- screen and other windows -------------------------------------------------------

ScreenMetrics Services::screen_metrics() {
    return {DisplayWidth(display_, screen_) * kTwipsPerPixel, DisplayHeight(display_, screen_) * kTwipsPerPixel,
            kTwipsPerPixel, kTwipsPerPixel};
}

bool Services::get_window_rect(std::int32_t window, Rect32& rect) {
    // Going through the unsigned type keeps a handle with its top bit set from being sign-extended
    // into a wider Window.
    const Window w = static_cast<Window>(static_cast<std::uint32_t>(window));
    if (!w) return false;
    ErrorTrap trap(display_);
    XWindowAttributes a{};
    // The window may belong to another client and vanish between the two requests, so each is
    // checked and rect is written only when both succeed.
    if (!XGetWindowAttributes(display_, w, &a) || trap.failed()) return false;
    int x = 0, y = 0;
    Window child = 0;
    // Maps the window's own origin to root coordinates, because its attributes give a place
    // relative to its parent. A 152 x 112 window at (40, 60) on the screen yields {40, 60, 192,
    // 172}.
    if (!XTranslateCoordinates(display_, w, root_, 0, 0, &x, &y, &child) || trap.failed()) return false;
    rect = {x, y, x + a.width, y + a.height};
    return true;
}

// The screen is read at the first capture, before the program's window
// shows, straight into the background. What a window of its own may need
// later (where it grows) is kept beside it: the screen outside the part
// taken, no more.
void Services::copy_root(Surface& dst, std::int32_t src_x, std::int32_t src_y) {
    if (root_taken_) {
        for (const ScreenPart& part : rest_)
            blit(dst, part.x - src_x, part.y - src_y, part.pixels.width(), part.pixels.height(), part.pixels, 0, 0,
                 RasterOp::srccopy);
        return;
    }
    // Set before the read, so even a failed capture is not repeated later, when the screen would
    // show the program itself.
    root_taken_ = true;
    const int sw = DisplayWidth(display_, screen_);
    const int sh = DisplayHeight(display_, screen_);
    Visual* visual = DefaultVisual(display_, screen_);
    // The part of the screen that lands on dst: [x0, x1) x [y0, y1).
    const int x0 = std::clamp(src_x, 0, sw), y0 = std::clamp(src_y, 0, sh);
    // The sum is taken in 64 bits so a large offset cannot overflow, and the lower bound x0 keeps
    // the width from going negative. With src_x = -20 and a dst 100 wide, x0 is 0 and x1 is 80,
    // and the pixels land from dst column 20.
    const int x1 = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{src_x} + dst.width(), x0, sw));
    const int y1 = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{src_y} + dst.height(), y0, sh));
    if (x1 > x0 && y1 > y0) read_pixels(display_, root_, visual, x0, y0, x1 - x0, y1 - y0, dst, x0 - src_x, y0 - src_y);
    if (!keep_rest_) return;
    // Above and below the part taken, the screen's whole width; beside it,
    // its rows.
    const Rect rest[] = {{0, 0, sw, y0}, {0, y1, sw, sh - y1}, {0, y0, x0, y1 - y0}, {x1, y0, sw - x1, y1 - y0}};
    // The four rectangles neither overlap nor leave gaps. On a 1920 x 1080 screen with (100, 50)
    // to (900, 650) taken, they are 1920 x 50 above, 1920 x 430 below, 100 x 600 left and 1020 x
    // 600 right. A part that cannot be read is dropped.
    for (const Rect& r : rest) {
        if (r.empty()) continue;
        ScreenPart part{r.x, r.y, Surface(r.w, r.h)};
        if (read_pixels(display_, root_, visual, r.x, r.y, r.w, r.h, part.pixels)) rest_.push_back(std::move(part));
    }
}

// --- the cursor ------------------------------------------------------------------------

Cursor Services::blank_cursor() {
    // Made on first use and kept until destruction. The all-zero bitmap serves as shape and mask,
    // so no pixel is drawn; the server lets the pixmap be freed once the cursor exists.
    if (!blank_) {
        const char bits[1] = {0};
        Pixmap p = XCreateBitmapFromData(display_, root_, bits, 1, 1);
        XColor black{};
        blank_ = XCreatePixmapCursor(display_, p, p, &black, &black, 0, 0);
        XFreePixmap(display_, p);
    }
    return blank_;
}

void Services::clip_cursor(const Rect32* rect) {
    if (!rect) {
        release_pointer();
        if (clip_window_) XDestroyWindow(display_, clip_window_);
        clip_window_ = 0;
        XFlush(display_);
        return;
    }
    // X refuses windows of zero width or height, so an empty or inverted rectangle becomes one
    // pixel.
    const int w = std::max(1, rect->right - rect->left);
    const int h = std::max(1, rect->bottom - rect->top);
    if (!clip_window_) {
        XSetWindowAttributes attrs{};
        // Keeps a window manager from framing or moving the trap, which must lie exactly on rect.
        attrs.override_redirect = True;
        attrs.event_mask = ButtonPressMask;
        clip_window_ = XCreateWindow(display_, root_, rect->left, rect->top, static_cast<unsigned>(w),
                                     static_cast<unsigned>(h), 0, 0, InputOnly, CopyFromParent,
                                     CWOverrideRedirect | CWEventMask, &attrs);
    } else {
        XMoveResizeWindow(display_, clip_window_, rect->left, rect->top, static_cast<unsigned>(w),
                          static_cast<unsigned>(h));
    }
    if (pointer_invisible_) XDefineCursor(display_, clip_window_, blank_cursor());
    // The window must be viewable before the grab, or the server refuses it.
    XMapRaised(display_, clip_window_);
    XSync(display_, False);
    // Forgets a grab already held so that the next call asks again, with the trap at its new
    // place.
    pointer_grabbed_ = false;
    try_pointer_grab();
}

void Services::try_pointer_grab() {
    // Does nothing without a trap or with the grab already held, so it can be called repeatedly. A
    // refusal leaves the flag false for the next attempt.
    if (clip_window_ && !pointer_grabbed_)
        pointer_grabbed_ = XGrabPointer(display_, clip_window_, False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                                        clip_window_, pointer_invisible_ ? blank_cursor() : None,
                                        CurrentTime) == GrabSuccess;
}

void Services::set_pointer_invisible(bool invisible) {
    pointer_invisible_ = invisible;
    const Cursor c = invisible ? blank_cursor() : None;
    if (clip_window_) {
        if (c)
            XDefineCursor(display_, clip_window_, c);
        else
            XUndefineCursor(display_, clip_window_);
    }
    // An active grab shows the cursor it was made with, so changing the window's cursor alone
    // would not be enough.
    if (pointer_grabbed_) XChangeActivePointerGrab(display_, ButtonPressMask, c, CurrentTime);
}

void Services::release_pointer() {
    if (pointer_grabbed_) XUngrabPointer(display_, CurrentTime);
    pointer_grabbed_ = false;
}

void Services::set_cursor_pos(std::int32_t x, std::int32_t y) {
    XWarpPointer(display_, None, root_, 0, 0, 0, 0, x, y);
    XFlush(display_);
}

void Services::get_cursor_pos(Point32& point) {
    Window r = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    // The query returns False when the pointer is on another screen; point then keeps its old
    // value.
    if (XQueryPointer(display_, root_, &r, &child, &rx, &ry, &wx, &wy, &mask)) point = {rx, ry};
}

}  // namespace pomu::x11
