// The toolkit services of the Windows-style saver flow: the start-up
// guard's window search, Form1's placement and z-order, focus, pointer,
// cursor trap, caret, the password and the settings dialog. They sit on top
// of the services every host of the scene gives (seam/host.h): the saver,
// the preview and the settings mode take a Platform, every other way of
// showing the scene (saver/hack_mode.h) a Host only. Implemented by
// platform/win32/, by platform/x11/ for the system's own switches there (/s,
// /p, /c, /a), and by the recording fake under tests/.
//
// Texts are UTF-8. Units are named in each slot: twips (1/1440 inch) for the
// saver window's place and size, pixels for everything drawn.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "seam/host.h"
#include "seam/result.h"

namespace pomu {

class frmSet;  // the settings dialog's model (options/settings_dialog.h)

// A point and a rectangle as the platform's cursor, caret and window calls
// give them: 32-bit, screen pixels.
struct Point32 {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Point32&, const Point32&) = default;
};
struct Rect32 {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    friend bool operator==(const Rect32&, const Rect32&) = default;
};

// The screen's size in twips and the twips-per-pixel factors. Where the
// platform has no twips it reports 15 twips a pixel both ways, so that
// twips / factor gives the screen's pixels.
struct ScreenMetrics {
    double width_twips = 0;
    double height_twips = 0;
    double twips_per_pixel_x = 15;
    double twips_per_pixel_y = 15;
};

// Form1's mouse pointer: the custom one (imgcur's picture, which draws
// nothing) or the platform's visible default.
enum class Form1Pointer { custom_invisible, platform_default };

class Platform : public Host {
public:
    // --- start-up -----------------------------------------------------------
    // True when a top-level window with exactly this caption exists.
    virtual bool find_top_level_window(std::string_view caption) = 0;
    // One pass of event processing: deliver what is waiting, then return.
    virtual void process_pending_events() = 0;
    // The platform's dialog for changing the screen-saver password, owned by
    // `owner_window`; returns when it has closed. Windows: PwdChangePasswordA
    // of mpr.dll, where it exists. X: nothing, the desktop's locker owns the
    // password.
    virtual void change_password(std::int32_t owner_window) = 0;

    // --- per-user settings store: the write (the read is the host's) ---------
    // Creates what is needed and replaces any earlier value. Only the
    // settings dialog's OK writes.
    virtual Result write_setting(std::string_view application, std::string_view section, std::string_view key,
                                 std::string_view text) = 0;

    // --- clock -----------------------------------------------------------------
    // Waits about `ms` milliseconds on the calling thread; no event is handled
    // meanwhile.
    virtual void wait_ms(std::int32_t ms) = 0;

    // --- screen, cursor and caret -----------------------------------------------
    virtual ScreenMetrics screen_metrics() = 0;
    // The monitors' rectangles in screen pixels, the primary first. Screen
    // pixels count from the primary monitor's top-left corner, so a monitor
    // left of or above it lies at negative coordinates. Empty when the
    // system does not say; the portable code then takes the screen of
    // screen_metrics at (0, 0).
    virtual std::vector<Rect32> monitor_rects() = 0;
    // The primary monitor's dots per inch, asked again when the display
    // changes; 0 where the platform keeps the display scale it started with.
    // Windows: the monitor's effective dpi where the system says it, else the
    // screen's. X: 0, the scale being fixed at the start (--scale or
    // Xft.dpi), and a saver on X follows no display change.
    virtual double primary_monitor_dpi() = 0;
    // Confines the cursor to `rect` (screen pixels), or frees it when null.
    // Windows: ClipCursor, set again whenever Form1 comes to the foreground.
    // X: a pointer grab confined to an input-only window of the rectangle.
    virtual void clip_cursor(const Rect32* rect) = 0;
    virtual void set_cursor_pos(std::int32_t x, std::int32_t y) = 0;
    // Windows: GetCaretPos. X has no system caret: always (0, 0), so the
    // caret never wakes the saver there.
    virtual void get_caret_pos(Point32& point) = 0;
    virtual void get_cursor_pos(Point32& point) = 0;

    // --- the saver window Form1 ----------------------------------------------------
    // Creates Form1 hidden, black, without a border and out of the task
    // bar, as saver/form1_design.h describes it: Timer1 running at
    // kTimer1StoredIntervalMs (no tick is handed to the program before the
    // start procedure has returned), picfocus at kPicfocusRect. Form1's
    // picture is the host's framebuffer. Once a process: a second load does
    // nothing. Fails, saying why, where the system makes no window; every
    // other Form1 slot then does nothing.
    virtual Result form1_load() = 0;
    // Places Form1 (twips, in its parent's coordinates).
    virtual void form1_move(double left, double top, double width, double height) = 0;
    virtual void form1_show() = 0;
    virtual void form1_hide() = 0;
    // Gives picfocus the keyboard focus (Form1 shown), so that every key
    // press reaches picfocus_KeyDown. X has no child window for it: the
    // input focus goes to Form1's window, whose keys reach the same handler.
    virtual void form1_focus_picfocus() = 0;
    virtual void form1_set_pointer(Form1Pointer pointer) = 0;
    virtual void form1_set_timer_interval(std::int32_t interval_ms) = 0;
    // Top-most over every window that is not, keeping place, size and
    // activation, and shown (SetWindowPos with HWND_TOPMOST and 0x0053). X:
    // raised and shown, with the keyboard and the cursor's trap grabbed.
    virtual void form1_set_topmost() = 0;
    // Form1 takes the foreground from whatever program was in front, and
    // picfocus the keyboard focus, so that keys reach the saver. X: the
    // grabs of form1_set_topmost, tried again where they failed.
    virtual void form1_take_foreground() = 0;

    // Form1 as a child window of `host`: its style gains WS_CHILD (read, OR,
    // write back), then it is re-parented. X: form1_add_child_style does
    // nothing, since a child window there is one whose parent is not the
    // root, which form1_set_parent makes it.
    virtual void form1_add_child_style() = 0;
    virtual void form1_set_parent(std::int32_t host_window) = 0;

    // --- other windows --------------------------------------------------------------
    // The window's rectangle in screen pixels; false (and `rect` untouched)
    // when the handle names no window.
    virtual bool get_window_rect(std::int32_t window, Rect32& rect) = 0;

    // --- password and the end ---------------------------------------------------------
    // The screen-saver password check owned by Form1: nonzero lets the user
    // go; nothing where the platform has no screen-saver password service
    // (the saver decides what that means). Windows: VerifyScreenSavePwd of
    // password.cpl, which current Windows and Wine lack. X: nothing, the
    // desktop's locker owns the password.
    virtual std::optional<std::int32_t> verify_password() = 0;
    // Ends the program: the caller returns at once and nothing of the
    // program's own runs after it. Windows ends the process there; X asks
    // its run loop to end, which gives back the pointer, the keyboard and
    // the shared memory on its way out.
    virtual void end_program() = 0;

    // --- settings dialog ------------------------------------------------------------
    // Creates and shows the dialog for `dialog` (modeless) and returns; the
    // platform feeds the dialog's events to the model's handlers. X has no
    // dialog: one report says where the options are set instead.
    virtual void open_settings_dialog(frmSet& dialog) = 0;
};

}  // namespace pomu
