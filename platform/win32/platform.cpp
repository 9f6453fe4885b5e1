// Win32Platform's slots, each handed to the part that carries it. Depends on no other platform.
#include "platform/win32/platform.h"

#include "platform/win32/clock.h"
#include "platform/win32/desktop_capture.h"
#include "platform/win32/messages.h"
#include "platform/win32/monitors.h"
#include "platform/win32/password.h"
#include "platform/win32/registry_store.h"
#include "platform/win32/report.h"
#include "platform/win32/window_lookup.h"
#include "preview/preview.h"
#include "state/report_text.h"

namespace pomu::win32 {

// Forwards the platform's calls to the objects and free functions that do the work, turning
// integer window handles into HWNDs on the way in. State between calls sits in three members:
// trap_, form1_ and settings_. form1_ is handed trap_ itself, so cursor clipping asked for through
// the platform and through Form1 acts on one object. Some failures become report lines and the
// caller carries on, while write_setting and form1_load return theirs to the caller. Both form1_
// and settings_ receive *this while it is still being built, so their constructors must not call a
// method that needs settings_.
Win32Platform::Win32Platform(HINSTANCE instance, Module1& module)
    : form1_(instance, module, *this, trap_), settings_(instance, *this) {}

// Members go in reverse order of declaration: settings_, then form1_, then trap_.
Win32Platform::~Win32Platform() = default;

// --- the host -------------------------------------------------------------------

void Win32Platform::report(std::string_view line) { report_line(line); }

std::string Win32Platform::read_setting(std::string_view application, std::string_view section,
                                        std::string_view key, std::string_view default_text) {
    // Starting from the default covers the cases that store nothing into text: a missing key, and
    // a value of the wrong type. With a default of "5" and a REG_DWORD stored under the key, one
    // line is reported and "5" is returned.
    std::string text(default_text);
    // A value of another type holds no text: said like a bad text, and the
    // default is used.
    if (const Result read = read_registry_text(application, section, key, text); !read)
        report("the stored option \"" + report_excerpt(key) + "\" is " + read.reason() + "; using its default " +
               report_excerpt(default_text) + ".");
    return text;
}

std::uint64_t Win32Platform::clock_reading() { return clock_ticks(); }

void Win32Platform::capture_desktop(Surface& dst, std::int32_t src_x, std::int32_t src_y) {
    copy_desktop(dst, src_x, src_y);
}

void Win32Platform::framebuffer_resize(std::int32_t width, std::int32_t height) {
    // The caller gets no result back, so a failed resize shows up only as this line.
    if (const Result made = form1_.framebuffer().resize(width, height); !made)
        report("Form1's picture of " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels could not be made: " + made.reason());
}

void Win32Platform::framebuffer_present(const FrameSource& picture, std::span<const Rect> changed) {
    form1_.framebuffer().present(picture, changed);
}

// --- start-up, store, clock ---------------------------------------------------------

bool Win32Platform::find_top_level_window(std::string_view caption) { return top_level_window_exists(caption); }
void Win32Platform::process_pending_events() { deliver_waiting_messages(); }
// The platform interface carries window handles as 32-bit integers; as_hwnd turns them back into
// handles. This works in a 64-bit process too, since Windows keeps only 32 significant bits in a
// window handle.
void Win32Platform::change_password(std::int32_t owner_window) { change_screen_saver_password(as_hwnd(owner_window)); }

Result Win32Platform::write_setting(std::string_view application, std::string_view section, std::string_view key,
                                    std::string_view text) {
    // Unlike read_setting, this reports nothing itself: the caller has the Result and decides what
    // a failed store means.
    return write_registry_text(application, section, key, text);
}

void Win32Platform::wait_ms(std::int32_t ms) { sleep_ms(ms); }

// --- screen, cursor and caret ------------------------------------------------------------

ScreenMetrics Win32Platform::screen_metrics() { return screen_twips(); }
std::vector<Rect32> Win32Platform::monitor_rects() { return monitor_rectangles(); }
double Win32Platform::primary_monitor_dpi() { return primary_dpi(); }
void Win32Platform::clip_cursor(const Rect32* rect) { trap_.set(rect); }
void Win32Platform::set_cursor_pos(std::int32_t x, std::int32_t y) { trap_.move_to(x, y); }
void Win32Platform::get_caret_pos(Point32& point) { read_caret_pos(point); }
void Win32Platform::get_cursor_pos(Point32& point) { read_cursor_pos(point); }

// --- Form1 ----------------------------------------------------------------------------------

Result Win32Platform::form1_load() { return form1_.load(); }

void Win32Platform::form1_move(double left, double top, double width, double height) {
    form1_.move(left, top, width, height);
}

void Win32Platform::form1_show() { form1_.show(); }
void Win32Platform::form1_hide() { form1_.hide(); }
void Win32Platform::form1_focus_picfocus() { form1_.focus_picfocus(); }
void Win32Platform::form1_set_pointer(Form1Pointer pointer) { form1_.set_pointer(pointer); }
void Win32Platform::form1_set_timer_interval(std::int32_t interval_ms) { form1_.set_timer_interval(interval_ms); }
void Win32Platform::form1_set_topmost() { form1_.set_topmost(); }
void Win32Platform::form1_take_foreground() { form1_.take_foreground(); }
void Win32Platform::form1_add_child_style() { form1_.add_child_style(); }

void Win32Platform::form1_set_parent(std::int32_t host_window) {
    // A failed watch is reported and not returned, so the caller cannot tell it from success.
    if (const Result watched = form1_.set_parent(as_hwnd(host_window), static_cast<DWORD>(kHostLookMs)); !watched)
        report("the preview cannot watch its host: " + watched.reason());
}

// --- other windows ------------------------------------------------------------------------

bool Win32Platform::get_window_rect(std::int32_t window, Rect32& rect) { return window_rect(as_hwnd(window), rect); }

// --- password and the end ---------------------------------------------------------------------

std::optional<std::int32_t> Win32Platform::verify_password() {
    // An empty optional means the service is missing, which differs from 0, an answer the service
    // itself gave.
    return verify_screen_saver_password(form1_.window());
}

void Win32Platform::end_program() {
    lift_cursor_trap();  // a backstop: the saver lifts it itself before ending
    // ExitProcess does not return and unwinds no stack, so the destructors of trap_, form1_ and
    // settings_ are not run by it. Whatever must be undone has to be undone above this line.
    ExitProcess(0);
}

// --- settings dialog ----------------------------------------------------------------------------

void Win32Platform::open_settings_dialog(frmSet& dialog) {
    // A second call while the dialog exists also counts as success, so it reports nothing.
    if (const Result shown = settings_.open(dialog); !shown)
        report("the settings dialog could not be created: " + shown.reason());
}

}  // namespace pomu::win32
