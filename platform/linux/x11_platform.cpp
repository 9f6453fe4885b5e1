// The X11 platform: the seam's services on Xlib, and the event loops of the
// runs on a display.
#include "platform/linux/x11_platform.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/linux/x11_errors.h"
#include "saver/hack_mode.h"
#include "saver/saver.h"

namespace pomu::x11 {
namespace {

// The pipe a signal writes into; the event loop waits on it beside the X
// connection. A signal handler can reach nothing else.
int g_signal_pipe[2] = {-1, -1};

void on_signal(int sig) {
    const char c = static_cast<char>(sig);
    [[maybe_unused]] ssize_t n = write(g_signal_pipe[1], &c, 1);
}

constexpr double kTwipsPerPixel = 15.0;

int to_pixels(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

}  // namespace

void install_signal_handlers() {
    if (g_signal_pipe[0] < 0 && pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

int signal_received() {
    char c = 0;
    if (g_signal_pipe[0] < 0 || read(g_signal_pipe[0], &c, 1) != 1) return 0;
    return static_cast<unsigned char>(c);
}

X11Platform::X11Platform(Display* display, Module1& module, const OptionOverrides& overrides, bool allow_shm)
    : display_(display),
      screen_(DefaultScreen(display)),
      root_(RootWindow(display, DefaultScreen(display))),
      m_(module),
      settings_(overrides),
      allow_shm_(allow_shm) {
    wm_delete_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
}

X11Platform::~X11Platform() {
    presenter_.reset();
    if (blank_) XFreeCursor(display_, blank_);
    XSync(display_, False);
}

// --- the runs ---------------------------------------------------------------

int X11Platform::run_hack(Window window) {
    XWindowAttributes a{};
    {
        ErrorTrap trap(display_);
        if (!XGetWindowAttributes(display_, window, &a) || trap.failed()) {
            std::fprintf(stderr, "pomusaver: there is no window 0x%lx to draw in\n", static_cast<unsigned long>(window));
            return 1;
        }
    }
    role_ = Role::hack;
    target_ = window;
    visual_ = a.visual;
    depth_ = a.depth;
    watch_resource(window);
    // Only what every client may ask of a window it does not own: its size
    // and exposures. No button or key events: the host wakes and locks.
    XSelectInput(display_, window, StructureNotifyMask | ExposureMask);
    presenter_ = std::make_unique<Presenter>(display_, window, visual_, depth_, allow_shm_);
    load_options(m_.options, *this);
    if (m_.options.kage_mode >= 1 && m_.options.kage_mode <= 3)
        hack_desktop_.start(display_, target_, a.width, a.height, depth_, visual_,
                            [this](std::string_view line) { report(line); });
    hack_start(m_, *this, a.width, a.height);
    return event_loop(Ticks::scene);
}

int X11Platform::run_own_window(const std::string& geometry) {
    int x = 0, y = 0;
    unsigned w = 800, h = 600;
    int flags = geometry.empty() ? 0 : XParseGeometry(geometry.c_str(), &x, &y, &w, &h);
    const int sw = DisplayWidth(display_, screen_);
    const int sh = DisplayHeight(display_, screen_);
    if (flags & XNegative) x += sw - static_cast<int>(w);
    if (flags & YNegative) y += sh - static_cast<int>(h);
    w = std::clamp(w, 1u, static_cast<unsigned>(kMaxDrawingSide));
    h = std::clamp(h, 1u, static_cast<unsigned>(kMaxDrawingSide));

    role_ = Role::own_window;
    visual_ = DefaultVisual(display_, screen_);
    depth_ = DefaultDepth(display_, screen_);
    target_ = XCreateSimpleWindow(display_, root_, x, y, w, h, 0, BlackPixel(display_, screen_),
                                  BlackPixel(display_, screen_));
    XStoreName(display_, target_, "pomuSaver");
    XClassHint cls{const_cast<char*>("pomusaver"), const_cast<char*>("PomuSaver")};
    XSetClassHint(display_, target_, &cls);
    if (flags & (XValue | YValue)) {
        XSizeHints hints{};
        hints.flags = USPosition | USSize;
        hints.x = x;
        hints.y = y;
        hints.width = static_cast<int>(w);
        hints.height = static_cast<int>(h);
        XSetWMNormalHints(display_, target_, &hints);
    }
    XSetWMProtocols(display_, target_, &wm_delete_, 1);
    const long pid = static_cast<long>(getpid());
    XChangeProperty(display_, target_, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    XSelectInput(display_, target_, KeyPressMask | ButtonPressMask | StructureNotifyMask | ExposureMask);
    watch_resource(target_);
    presenter_ = std::make_unique<Presenter>(display_, target_, visual_, depth_, allow_shm_);
    load_options(m_.options, *this);
    // The scene starts before the window maps, so the desktop it takes is
    // the desktop itself.
    hack_start(m_, *this, static_cast<int>(w), static_cast<int>(h));
    XMapWindow(display_, target_);
    XFlush(display_);
    return event_loop(Ticks::scene);
}

int X11Platform::run_main(const std::string& args) {
    role_ = Role::form1;
    visual_ = DefaultVisual(display_, screen_);
    depth_ = DefaultDepth(display_, screen_);
    const Mode mode = Main(m_, *this, args);
    switch (mode) {
        case Mode::saver: return event_loop(Ticks::saver);
        case Mode::preview:
            if (host_missing_ || !target_) return 0;  // no window to draw in: nothing to wait for
            return event_loop(Ticks::none);
        default: return 0;
    }
}

int X11Platform::event_loop(Ticks ticks) {
    using Clock = std::chrono::steady_clock;
    auto interval = [&] {
        const int ms = ticks == Ticks::saver ? timer_interval_ms_ : m_.options.tick_interval;
        return std::chrono::milliseconds(std::max(1, ms));
    };
    auto next = Clock::now() + interval();
    // Events are read from the connection only when the wait says there is
    // something to read: each tick costs as few system calls as it can.
    int queued = XEventsQueued(display_, QueuedAfterFlush);
    for (;;) {
        while (queued > 0) {
            XEvent e;
            XNextEvent(display_, &e);
            if (handle(e)) return 0;
            queued = XEventsQueued(display_, QueuedAlready);
        }
        if (watched_resource_failed()) return 0;  // the window was destroyed under us
        if (pending_w_ >= 0) {
            hack_resize(m_, *this, pending_w_, pending_h_);
            pending_w_ = pending_h_ = -1;
        }
        if (saver_grabs_) try_grabs();
        if (hack_desktop_.waiting()) poll_hack_desktop();

        int timeout_ms = -1;
        if (ticks != Ticks::none) {
            const auto now = Clock::now();
            if (now >= next) {
                if (ticks == Ticks::scene)
                    hack_tick(m_, *this);
                else
                    Timer1_Timer(m_, *this);
                next += interval();
                if (next < now) next = now + interval();  // no burst of ticks after a stall
                // What the tick's replies brought along.
                queued = XEventsQueued(display_, QueuedAlready);
                continue;
            }
            timeout_ms = static_cast<int>(
                std::chrono::ceil<std::chrono::milliseconds>(next - now).count());
        }
        XFlush(display_);
        pollfd fds[2] = {{g_signal_pipe[0], POLLIN, 0}, {ConnectionNumber(display_), POLLIN, 0}};
        const int r = poll(g_signal_pipe[0] >= 0 ? fds : fds + 1, g_signal_pipe[0] >= 0 ? 2 : 1, timeout_ms);
        if (r > 0 && g_signal_pipe[0] >= 0 && (fds[0].revents & POLLIN)) return 0;
        if (r > 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) queued = XEventsQueued(display_, QueuedAfterReading);
    }
}

bool X11Platform::handle(const XEvent& e) {
    switch (e.type) {
        case Expose:
            if (e.xexpose.window == target_ && presenter_)
                presenter_->repaint({e.xexpose.x, e.xexpose.y, e.xexpose.width, e.xexpose.height});
            return false;
        case ConfigureNotify:
            if (e.xconfigure.window == target_ && (role_ == Role::hack || role_ == Role::own_window)) {
                pending_w_ = e.xconfigure.width;
                pending_h_ = e.xconfigure.height;
            }
            return false;
        case DestroyNotify: return e.xdestroywindow.window == target_;
        case MapNotify:
            if (e.xmap.window == target_ && role_ == Role::form1) form1_mapped_ = true;
            return false;
        case UnmapNotify:
            if (e.xunmap.window == target_ && role_ == Role::form1) form1_mapped_ = false;
            return false;
        case ClientMessage:
            return role_ == Role::own_window && static_cast<Atom>(e.xclient.data.l[0]) == wm_delete_;
        case KeyPress:
            if (role_ == Role::own_window) {
                KeySym sym = XLookupKeysym(const_cast<XKeyEvent*>(&e.xkey), 0);
                return sym == XK_q || sym == XK_Q || sym == XK_Escape;
            }
            if (role_ == Role::form1) picfocus_KeyDown(m_, *this);
            return false;
        case ButtonPress:
            if (role_ == Role::own_window) return true;
            if (role_ == Role::form1) Form_Click(m_, *this);
            return false;
        default: return false;
    }
}

// --- start-up services --------------------------------------------------------

bool X11Platform::find_top_level_window(std::string_view caption) {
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

void X11Platform::process_pending_events() { XSync(display_, False); }

void X11Platform::report(std::string_view line) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

// There is no screen-saver password to change on X: the desktop's locker
// owns the password.
void X11Platform::change_password(std::int32_t) {}

std::string X11Platform::read_setting(std::string_view application, std::string_view section,
                                      std::string_view key, std::string_view default_text) {
    return settings_.read(application, section, key, default_text);
}

WriteResult X11Platform::write_setting(std::string_view application, std::string_view section,
                                       std::string_view key, std::string_view text) {
    return settings_.write(application, section, key, text);
}

std::uint64_t X11Platform::clock_reading() {
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

void X11Platform::wait_ms(std::int32_t ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// --- screen, cursor and caret ---------------------------------------------------

ScreenMetrics X11Platform::screen_metrics() {
    return {DisplayWidth(display_, screen_) * kTwipsPerPixel, DisplayHeight(display_, screen_) * kTwipsPerPixel,
            kTwipsPerPixel, kTwipsPerPixel};
}

// One monitor: the screen. (A hack draws in the window it is given, whose
// size it measures itself.)
std::vector<Rect32> X11Platform::monitor_rects() {
    return {Rect32{0, 0, DisplayWidth(display_, screen_), DisplayHeight(display_, screen_)}};
}

Cursor X11Platform::blank_cursor() {
    if (!blank_) {
        const char bits[1] = {0};
        Pixmap p = XCreateBitmapFromData(display_, root_, bits, 1, 1);
        XColor black{};
        blank_ = XCreatePixmapCursor(display_, p, p, &black, &black, 0, 0);
        XFreePixmap(display_, p);
    }
    return blank_;
}

// The cursor is kept in the rectangle by a pointer grab confined to a
// window of the rectangle's place and size that takes no drawing.
void X11Platform::clip_cursor(const Rect32* rect) {
    if (!rect) {
        if (pointer_grabbed_) XUngrabPointer(display_, CurrentTime);
        pointer_grabbed_ = false;
        if (clip_window_) XDestroyWindow(display_, clip_window_);
        clip_window_ = 0;
        XFlush(display_);
        return;
    }
    const int w = std::max(1, rect->right - rect->left);
    const int h = std::max(1, rect->bottom - rect->top);
    if (!clip_window_) {
        XSetWindowAttributes attrs{};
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
    XMapRaised(display_, clip_window_);
    XSync(display_, False);
    pointer_grabbed_ = false;
    saver_grabs_ = true;
    try_grabs();
}

void X11Platform::try_grabs() {
    if (clip_window_ && !pointer_grabbed_)
        pointer_grabbed_ = XGrabPointer(display_, clip_window_, False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                                        clip_window_, pointer_invisible_ ? blank_cursor() : None,
                                        CurrentTime) == GrabSuccess;
    if (target_ && form1_mapped_ && !keyboard_grabbed_ && role_ == Role::form1 && m_.area.saver_active == kTrue)
        keyboard_grabbed_ =
            XGrabKeyboard(display_, target_, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
}

void X11Platform::set_cursor_pos(std::int32_t x, std::int32_t y) {
    XWarpPointer(display_, None, root_, 0, 0, 0, 0, x, y);
    XFlush(display_);
}

// X has no system caret: it stands still at (0, 0) and never wakes the saver.
void X11Platform::get_caret_pos(Point32& point) { point = {0, 0}; }

void X11Platform::get_cursor_pos(Point32& point) {
    Window r = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    if (XQueryPointer(display_, root_, &r, &child, &rx, &ry, &wx, &wy, &mask)) point = {rx, ry};
}

// --- Form1 -------------------------------------------------------------------------

void X11Platform::form1_load() {
    if (target_) return;
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;  // no frame, no title bar, placed where it is told
    attrs.background_pixel = BlackPixel(display_, screen_);
    attrs.event_mask = KeyPressMask | ButtonPressMask | ExposureMask | StructureNotifyMask;
    target_ = XCreateWindow(display_, root_, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWBackPixel | CWEventMask, &attrs);
    XStoreName(display_, target_, std::string(kSaverCaption).c_str());
    presenter_ = std::make_unique<Presenter>(display_, target_, visual_, depth_, allow_shm_);
}

void X11Platform::form1_move(double left, double top, double width, double height) {
    if (!target_) return;
    XMoveResizeWindow(display_, target_, to_pixels(left), to_pixels(top),
                      static_cast<unsigned>(std::max(1, to_pixels(width))),
                      static_cast<unsigned>(std::max(1, to_pixels(height))));
}

void X11Platform::form1_show() {
    if (!target_) return;
    XMapRaised(display_, target_);
    XSync(display_, False);
    // An override-redirect window is mapped at once; a child of a host too.
    form1_mapped_ = true;
}

void X11Platform::form1_hide() {
    if (!target_) return;
    XUnmapWindow(display_, target_);
    XSync(display_, False);
    form1_mapped_ = false;
    keyboard_grabbed_ = false;  // a grab on a window that is not viewable is gone
}

void X11Platform::form1_focus_picfocus() {
    if (!target_ || !form1_mapped_) return;
    ErrorTrap trap(display_);
    XSetInputFocus(display_, target_, RevertToParent, CurrentTime);
}

void X11Platform::form1_set_pointer(Form1Pointer pointer) {
    pointer_invisible_ = pointer == Form1Pointer::custom_invisible;
    const Cursor c = pointer_invisible_ ? blank_cursor() : None;
    if (target_) {
        if (c)
            XDefineCursor(display_, target_, c);
        else
            XUndefineCursor(display_, target_);
    }
    if (clip_window_) {
        if (c)
            XDefineCursor(display_, clip_window_, c);
        else
            XUndefineCursor(display_, clip_window_);
    }
    if (pointer_grabbed_) XChangeActivePointerGrab(display_, ButtonPressMask, c, CurrentTime);
    XFlush(display_);
}

void X11Platform::form1_set_timer_interval(std::int32_t interval_ms) { timer_interval_ms_ = interval_ms; }

void X11Platform::form1_set_topmost() {
    if (!target_) return;
    XMapRaised(display_, target_);
    XSync(display_, False);
    form1_mapped_ = true;
    try_grabs();
}

// On X the full-screen saver holds the keyboard by its grab, which
// form1_set_topmost took; this tries once more should it have failed.
void X11Platform::form1_take_foreground() {
    if (target_ && form1_mapped_) try_grabs();
}

// The scene draws its picture straight into the image the server reads,
// where the screen's pixels are laid out as ours.
void X11Platform::form1_create_framebuffer(Surface& picture, std::int32_t width, std::int32_t height) {
    if (presenter_)
        presenter_->make_framebuffer(picture, width, height);
    else
        picture.resize(width, height);
}

void X11Platform::form1_update_framebuffer(const Surface& picture, std::span<const Rect> changed) {
    if (presenter_) presenter_->present(picture, changed);
}

// A child window on X is simply one whose parent is not the root.
void X11Platform::form1_add_child_style() {}

void X11Platform::form1_set_parent(std::int32_t host_window) {
    if (!target_) return;
    ErrorTrap trap(display_);
    XReparentWindow(display_, target_, static_cast<Window>(static_cast<std::uint32_t>(host_window)), 0, 0);
    if (trap.failed()) {
        host_missing_ = true;
        report("pomusaver: there is no window " + std::to_string(static_cast<std::uint32_t>(host_window)) +
               " to show the preview in");
        XDestroyWindow(display_, target_);
        presenter_.reset();
        target_ = 0;
    }
}

// --- desktop and other windows ---------------------------------------------------

// The screen is read once, at the first capture, before the program's window
// shows; later captures (a window of its own that changed size) copy from
// that picture rather than from a screen that now shows the bears.
void X11Platform::copy_root(Surface& dst, std::int32_t src_x, std::int32_t src_y) {
    if (!root_taken_) {
        root_taken_ = true;
        const int sw = DisplayWidth(display_, screen_);
        const int sh = DisplayHeight(display_, screen_);
        root_picture_.resize(sw, sh);
        if (!read_pixels(display_, root_, DefaultVisual(display_, screen_), 0, 0, sw, sh, root_picture_))
            root_picture_.resize(0, 0);
    }
    blit(dst, 0, 0, dst.width(), dst.height(), root_picture_, src_x, src_y, RasterOp::srccopy);
}

void X11Platform::poll_hack_desktop() {
    if (hack_desktop_.poll([this](std::string_view line) { report(line); })) hack_desktop_arrived(m_, *this);
}

// A hack's desktop is the helper's picture (none yet: black); every other
// run reads the screen.
void X11Platform::capture_desktop(Surface& dst, std::int32_t src_x, std::int32_t src_y) {
    if (role_ == Role::hack)
        hack_desktop_.copy(dst, src_x, src_y);
    else
        copy_root(dst, src_x, src_y);
}

bool X11Platform::get_window_rect(std::int32_t window, Rect32& rect) {
    const Window w = static_cast<Window>(static_cast<std::uint32_t>(window));
    if (!w) return false;
    ErrorTrap trap(display_);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display_, w, &a) || trap.failed()) return false;
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display_, w, root_, 0, 0, &x, &y, &child) || trap.failed()) return false;
    rect = {x, y, x + a.width, y + a.height};
    return true;
}

// --- password ------------------------------------------------------------------------

// X has no screen-saver password of its own: the desktop's locker guards the
// session, so the full-screen saver lets the user go at once.
std::int32_t X11Platform::verify_password() { return 1; }

void X11Platform::end_program() {
    if (keyboard_grabbed_) XUngrabKeyboard(display_, CurrentTime);
    if (pointer_grabbed_) XUngrabPointer(display_, CurrentTime);
    presenter_.reset();
    XSync(display_, False);
    std::exit(0);
}

void X11Platform::open_settings_dialog(frmSet&) {
    const auto ini = linux_store::settings_path(kApplication, [](const char* n) { return std::getenv(n); });
    std::string text = "pomusaver: there is no settings dialog on X (pomusaver --help lists the options).\n" +
                       settings_sources_text(ini.string());
    text.pop_back();  // report ends the line
    report(text);
}

}  // namespace pomu::x11
