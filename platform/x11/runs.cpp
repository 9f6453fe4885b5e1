// The ways of running on a display.
#include "platform/x11/runs.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/main.h"
#include "platform/x11/desktop_image.h"
#include "platform/x11/errors.h"
#include "saver/hack_mode.h"
#include "saver/saver.h"

namespace pomu::x11 {
namespace {

// Why a window that a host names cannot be drawn in, or nothing when it
// can: one that takes input only has no pixels, and the picture is put in
// a window's pixels by their colour channels (TrueColor, or DirectColor,
// whose channels a colour map may bend), never through a palette.
std::string why_not_drawn_in(const XWindowAttributes& a) {
    if (a.c_class == InputOnly) return "it is an InputOnly window, which has no pixels";
    const int visual_class = a.visual ? a.visual->c_class : -1;
    if (visual_class == TrueColor || visual_class == DirectColor) return {};
    const char* name = visual_class == PseudoColor  ? "PseudoColor"
                       : visual_class == StaticColor ? "StaticColor"
                       : visual_class == GrayScale   ? "GrayScale"
                       : visual_class == StaticGray  ? "StaticGray"
                                                     : "unknown";
    return std::string("its visual is ") + name + " (only TrueColor and DirectColor windows are drawn in)";
}

// The scene run without a wake check, in a window that may change size: a
// new size is taken before the next tick. Ends when the window is destroyed.
class SceneRun : public Run {
public:
    SceneRun(X11Host& host, Module1& m) : p_(host), m_(m) {}

    int tick_interval_ms() override { return hack_interval_ms(m_); }
    bool tick() override {
        hack_tick(m_, p_);
        return false;
    }
    bool handle(const XEvent& e) override {
        if (p_.form1().handle(e)) return false;
        switch (e.type) {
            case ConfigureNotify:
                if (e.xconfigure.window == p_.form1().window()) {
                    pending_w_ = e.xconfigure.width;
                    pending_h_ = e.xconfigure.height;
                }
                return false;
            case DestroyNotify: return e.xdestroywindow.window == p_.form1().window();
            default: return false;
        }
    }
    void settle() override {
        if (pending_w_ < 0) return;
        hack_resize(m_, p_, pending_w_, pending_h_);
        pending_w_ = pending_h_ = -1;
    }

protected:
    X11Host& p_;
    Module1& m_;

private:
    int pending_w_ = -1;
    int pending_h_ = -1;
};

// In a host's window. The desktop is what the daemon's helper makes of it
// (a screenshot, an image file, colour bars, as the user's preferences
// allow). A hack never reads the screen or the host's screenshot itself:
// that would show the desktop to a user who chose not to.
class HackRun final : public SceneRun {
public:
    using SceneRun::SceneRun;

    int start(Window window) {
        Display* d = p_.services().display();
        XWindowAttributes a{};
        char id[32];
        std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(window));
        {
            ErrorTrap trap(d);
            if (!XGetWindowAttributes(d, window, &a) || trap.failed()) {
                p_.report(std::string("there is no window ") + id + " to draw in");
                return 1;
            }
        }
        if (const std::string why = why_not_drawn_in(a); !why.empty()) {
            p_.report(std::string("cannot draw in the window ") + id + ": " + why);
            return 1;
        }
        p_.form1().attach(window, a.visual, a.depth);
        watch_resource(window);
        // Only what every client may ask of a window it does not own: its
        // size and exposures. No button or key events: the host wakes and
        // locks.
        XSelectInput(d, window, StructureNotifyMask | ExposureMask);
        p_.set_desktop_source([this](Surface& dst, std::int32_t x, std::int32_t y) {
            desktop_.copy(dst, x, y, [this](std::string_view line) { p_.report(line); });
        });
        load_options(m_.options, p_);
        if (hack_wants_desktop(m_))
            desktop_.start(d, window, a.width, a.height, a.depth, a.visual,
                           [this](std::string_view line) { p_.report(line); });
        hack_start(m_, p_, a.width, a.height);
        const int status = run_event_loop(d, *this);
        p_.set_desktop_source(nullptr);  // the helper's picture goes with the run
        return status;
    }

    void settle() override {
        SceneRun::settle();
        if (desktop_.waiting() && desktop_.poll([this](std::string_view line) { p_.report(line); }))
            hack_desktop_arrived(m_, p_);
    }

private:
    HackDesktop desktop_;
};

// In a window of its own, for trying the bears out. The desktop is the root
// window as it was before the window mapped.
class OwnWindowRun final : public SceneRun {
public:
    using SceneRun::SceneRun;

    int start(const std::string& geometry, bool fullscreen) {
        Display* d = p_.services().display();
        const int screen = p_.services().screen();
        int x = 0, y = 0;
        unsigned w = 800, h = 600;
        const int flags = geometry.empty() || fullscreen ? 0 : XParseGeometry(geometry.c_str(), &x, &y, &w, &h);
        const int sw = DisplayWidth(d, screen);
        const int sh = DisplayHeight(d, screen);
        if (fullscreen) {
            w = static_cast<unsigned>(sw);
            h = static_cast<unsigned>(sh);
        }
        if (flags & XNegative) x += sw - static_cast<int>(w);
        if (flags & YNegative) y += sh - static_cast<int>(h);
        w = std::clamp(w, 1u, static_cast<unsigned>(kMaxDrawingSide));
        h = std::clamp(h, 1u, static_cast<unsigned>(kMaxDrawingSide));

        const Window win = XCreateSimpleWindow(d, p_.services().root(), x, y, w, h, 0, BlackPixel(d, screen),
                                               BlackPixel(d, screen));
        XStoreName(d, win, "pomuSaver");
        XClassHint cls{const_cast<char*>("pomusaver"), const_cast<char*>("PomuSaver")};
        XSetClassHint(d, win, &cls);
        if (flags & (XValue | YValue)) {
            XSizeHints hints{};
            hints.flags = USPosition | USSize;
            hints.x = x;
            hints.y = y;
            hints.width = static_cast<int>(w);
            hints.height = static_cast<int>(h);
            XSetWMNormalHints(d, win, &hints);
        }
        wm_delete_ = XInternAtom(d, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(d, win, &wm_delete_, 1);
        if (fullscreen) {
            // Covering the screen already, for a display without a window
            // manager; the window manager keeps it so.
            const Atom full = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
            XChangeProperty(d, win, XInternAtom(d, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&full), 1);
        }
        const long pid = static_cast<long>(getpid());
        XChangeProperty(d, win, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
        XSelectInput(d, win, KeyPressMask | ButtonPressMask | StructureNotifyMask | ExposureMask);
        watch_resource(win);
        p_.form1().attach(win, DefaultVisual(d, screen), DefaultDepth(d, screen));
        // The window may grow: where it does, the desktop as it was.
        p_.services().keep_rest_of_screen();
        load_options(m_.options, p_);
        // The scene starts before the window maps, so the desktop it takes
        // is the desktop itself.
        hack_start(m_, p_, static_cast<int>(w), static_cast<int>(h));
        XMapWindow(d, win);
        XFlush(d);
        return run_event_loop(d, *this);
    }

    bool handle(const XEvent& e) override {
        switch (e.type) {
            case ClientMessage: return static_cast<Atom>(e.xclient.data.l[0]) == wm_delete_;
            case KeyPress: {
                const KeySym sym = XLookupKeysym(const_cast<XKeyEvent*>(&e.xkey), 0);
                return sym == XK_q || sym == XK_Q || sym == XK_Escape;
            }
            case ButtonPress: return true;
            default: return SceneRun::handle(e);
        }
    }

private:
    Atom wm_delete_ = 0;
};

// The full-screen saver (/s): Timer1's ticks, clicks and keys go to Form1's
// handlers. The pointer's trap and the keyboard are grabbed as soon as the
// server lets the program have them.
class SaverRun final : public Run {
public:
    explicit SaverRun(X11Platform& platform) : p_(platform) {}

    int tick_interval_ms() override { return std::max<int>(1, p_.timer_interval_ms()); }
    bool tick() override {
        Timer1_Timer(p_.module(), p_);
        return p_.end_requested();
    }
    bool handle(const XEvent& e) override {
        if (p_.form1().handle(e)) return false;
        switch (e.type) {
            case DestroyNotify: return e.xdestroywindow.window == p_.form1().window();
            case KeyPress: picfocus_KeyDown(p_.module(), p_); return p_.end_requested();
            case ButtonPress: Form_Click(p_.module(), p_); return p_.end_requested();
            default: return false;
        }
    }
    void settle() override {
        p_.services().try_pointer_grab();
        p_.form1().try_keyboard_grab();
    }

private:
    X11Platform& p_;
};

// The preview (/p): the picture stands; the run ends with its host's window,
// which takes Form1 with it.
class PreviewRun final : public Run {
public:
    explicit PreviewRun(X11Platform& platform) : p_(platform) {}

    int tick_interval_ms() override { return 0; }
    bool tick() override { return false; }
    bool handle(const XEvent& e) override {
        if (p_.form1().handle(e)) return false;
        return e.type == DestroyNotify && e.xdestroywindow.window == p_.form1().window();
    }

private:
    X11Platform& p_;
};

}  // namespace

int run_hack(X11Host& host, Module1& m, Window window) { return HackRun(host, m).start(window); }

int run_own_window(X11Host& host, Module1& m, const std::string& geometry, bool fullscreen) {
    return OwnWindowRun(host, m).start(geometry, fullscreen);
}

int run_main(X11Platform& platform, const std::string& args) {
    switch (Main(platform.module(), platform, args)) {
        case Mode::saver: {
            SaverRun run(platform);
            return run_event_loop(platform.services().display(), run);
        }
        case Mode::preview: {
            // No window to draw in: nothing to wait for.
            if (platform.end_requested() || !platform.form1().exists()) return 0;
            // Form1 goes with its host's window at any moment, also while a
            // paint of it is on its way to the server: that paint's error is
            // the end of the run, not something to report.
            watch_resource(platform.form1().window());
            PreviewRun run(platform);
            return run_event_loop(platform.services().display(), run);
        }
        default: return 0;
    }
}

}  // namespace pomu::x11
