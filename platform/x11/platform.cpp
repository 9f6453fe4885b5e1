// The toolkit of the system's switches on X: each call handed to the part
// that carries it.
#include "platform/x11/platform.h"

#include <cstdlib>
#include <string>

#include "platform/posix/run_settings.h"
#include "platform/posix/settings_ini.h"

namespace pomu::x11 {

X11Platform::X11Platform(Display* display, Module1& module, const OptionOverrides& overrides, bool allow_shm)
    : HostServices<Platform>(display, overrides, allow_shm), m_(module) {}

X11Platform::~X11Platform() {
    form1_.release_keyboard();
    services_.release_pointer();
}

// --- start-up, store, clock -------------------------------------------------------

bool X11Platform::find_top_level_window(std::string_view caption) { return services_.find_top_level_window(caption); }
void X11Platform::process_pending_events() { services_.process_pending_events(); }

// There is no screen-saver password to change on X: the desktop's locker
// owns the password.
void X11Platform::change_password(std::int32_t) {}

Result X11Platform::write_setting(std::string_view application, std::string_view section,
                                       std::string_view key, std::string_view text) {
    return services_.write_setting(application, section, key, text);
}

void X11Platform::wait_ms(std::int32_t ms) { services_.wait_ms(ms); }

// --- screen, cursor and caret ---------------------------------------------------------

ScreenMetrics X11Platform::screen_metrics() { return services_.screen_metrics(); }

// One monitor: the screen. (A hack draws in the window it is given, whose
// size it measures itself.)
std::vector<Rect32> X11Platform::monitor_rects() {
    Display* d = services_.display();
    return {Rect32{0, 0, DisplayWidth(d, services_.screen()), DisplayHeight(d, services_.screen())}};
}

// The scale was fixed at the start, from --scale or the display's Xft.dpi.
double X11Platform::primary_monitor_dpi() { return 0; }

void X11Platform::clip_cursor(const Rect32* rect) { services_.clip_cursor(rect); }
void X11Platform::set_cursor_pos(std::int32_t x, std::int32_t y) { services_.set_cursor_pos(x, y); }

// X has no system caret: it stands still at (0, 0) and never wakes the saver.
void X11Platform::get_caret_pos(Point32& point) { point = {0, 0}; }

void X11Platform::get_cursor_pos(Point32& point) { services_.get_cursor_pos(point); }

// --- Form1 --------------------------------------------------------------------------------

// The server reports a window it could not make later, as an error of the
// connection: the load itself always goes through.
Result X11Platform::form1_load() {
    form1_.load();
    return {};
}

void X11Platform::form1_move(double left, double top, double width, double height) {
    form1_.move(left, top, width, height);
}

void X11Platform::form1_show() { form1_.show(); }
void X11Platform::form1_hide() { form1_.hide(); }
void X11Platform::form1_focus_picfocus() { form1_.focus(); }

// Over Form1 and over the cursor's trap, which lies above it.
void X11Platform::form1_set_pointer(Form1Pointer pointer) {
    const bool invisible = pointer == Form1Pointer::custom_invisible;
    form1_.set_pointer_invisible(invisible);
    services_.set_pointer_invisible(invisible);
    XFlush(services_.display());
}

void X11Platform::form1_set_timer_interval(std::int32_t interval_ms) { timer_interval_ms_ = interval_ms; }

// Top-most on X: raised over every window, with the keyboard and the
// pointer's trap grabbed, so that no other window takes the input.
void X11Platform::form1_set_topmost() {
    form1_.raise();
    services_.try_pointer_grab();
}

// On X the full-screen saver holds the keyboard by its grab, which
// form1_set_topmost took; this tries once more should it have failed.
void X11Platform::form1_take_foreground() {
    form1_.try_keyboard_grab();
    services_.try_pointer_grab();
}

// A child window on X is simply one whose parent is not the root.
void X11Platform::form1_add_child_style() {}

void X11Platform::form1_set_parent(std::int32_t host_window) {
    if (!form1_.exists()) return;
    if (!form1_.reparent(static_cast<Window>(static_cast<std::uint32_t>(host_window))))
        report("there is no window " + std::to_string(static_cast<std::uint32_t>(host_window)) +
               " to show the preview in");
}

// --- other windows -------------------------------------------------------------

bool X11Platform::get_window_rect(std::int32_t window, Rect32& rect) {
    return services_.get_window_rect(window, rect);
}

// --- password ----------------------------------------------------------------------------------

// X has no screen-saver password of its own: the desktop's locker guards the
// session.
std::optional<std::int32_t> X11Platform::verify_password() { return std::nullopt; }

// The run loop sees the request after the handler that made it and ends;
// the grabs and the window go on the way out.
void X11Platform::end_program() {
    end_requested_ = true;
    form1_.release_keyboard();
    services_.release_pointer();
    XFlush(services_.display());
}

void X11Platform::open_settings_dialog(frmSet&) {
    const auto ini = posix::settings_path(kApplication, [](const char* n) { return std::getenv(n); });
    std::string text = posix::settings_mode_text(ini.string());
    text.pop_back();  // report ends the line
    report(text);
}

}  // namespace pomu::x11
