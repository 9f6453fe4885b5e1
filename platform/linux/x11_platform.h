// The X11 side of the seam, and the runs on a display: as a hack inside a
// window that a host gives (a screen-saver daemon's window or its preview),
// in a window of its own for trying it out, and the system's own switches
// (/s full screen, /p a still picture in a given window, /a) through Main.
// Xlib and the MIT shared-memory extension only.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>

#include "app/main.h"
#include "state/module1.h"
#include "platform/linux/desktop_image.h"
#include "platform/linux/run_settings.h"
#include "platform/linux/x11_presenter.h"
#include "saver/form1_design.h"
#include "seam/platform.h"

namespace pomu::x11 {

// SIGTERM, SIGINT and SIGHUP end the event loop (through a pipe, so the wait
// in the loop wakes at once). Call before the run.
void install_signal_handlers();
// The signal that ended the run, 0 when none came.
int signal_received();

class X11Platform final : public Platform {
public:
    X11Platform(Display* display, Module1& module, const OptionOverrides& overrides, bool allow_shm);
    ~X11Platform() override;

    // As a hack in `window`: its visual, depth and size; never maps, resizes
    // or grabs; follows its size; ends on a signal or when it is destroyed.
    int run_hack(Window window);
    // In a window of its own (geometry "WxH+X+Y", empty for the default);
    // ends on q, Escape, a click or the window's close.
    int run_own_window(const std::string& geometry);
    // The system's switches: Main, then the event loop of the mode it ran.
    int run_main(const std::string& args);

    bool find_top_level_window(std::string_view caption) override;
    void process_pending_events() override;
    void report(std::string_view line) override;
    void change_password(std::int32_t owner_window) override;
    std::string read_setting(std::string_view application, std::string_view section, std::string_view key,
                             std::string_view default_text) override;
    WriteResult write_setting(std::string_view application, std::string_view section, std::string_view key,
                              std::string_view text) override;
    std::uint64_t clock_reading() override;
    void wait_ms(std::int32_t ms) override;
    ScreenMetrics screen_metrics() override;
    std::vector<Rect32> monitor_rects() override;
    void clip_cursor(const Rect32* rect) override;
    void set_cursor_pos(std::int32_t x, std::int32_t y) override;
    void get_caret_pos(Point32& point) override;
    void get_cursor_pos(Point32& point) override;
    void form1_load() override;
    void form1_move(double left, double top, double width, double height) override;
    void form1_show() override;
    void form1_hide() override;
    void form1_focus_picfocus() override;
    void form1_set_pointer(Form1Pointer pointer) override;
    void form1_set_timer_interval(std::int32_t interval_ms) override;
    void form1_set_topmost() override;
    void form1_take_foreground() override;
    void form1_create_framebuffer(Surface& picture, std::int32_t width, std::int32_t height) override;
    void form1_update_framebuffer(const Surface& picture, std::span<const Rect> changed) override;
    void form1_add_child_style() override;
    void form1_set_parent(std::int32_t host_window) override;
    void capture_desktop(Surface& dst, std::int32_t src_x, std::int32_t src_y) override;
    bool get_window_rect(std::int32_t window, Rect32& rect) override;
    std::int32_t verify_password() override;
    [[noreturn]] void end_program() override;
    void open_settings_dialog(frmSet& dialog) override;

private:
    enum class Role { none, hack, own_window, form1 };
    enum class Ticks { none, scene, saver };

    int event_loop(Ticks ticks);
    // Handles one event; true when the run is to end.
    bool handle(const XEvent& e);
    void copy_root(Surface& dst, std::int32_t src_x, std::int32_t src_y);
    void poll_hack_desktop();
    void try_grabs();
    Cursor blank_cursor();

    Display* display_;
    int screen_;
    Window root_;
    Module1& m_;
    linux_store::RunSettings settings_;
    bool allow_shm_;

    Role role_ = Role::none;
    Window target_ = 0;  // the window drawn into
    Visual* visual_ = nullptr;
    int depth_ = 0;
    std::unique_ptr<Presenter> presenter_;
    int pending_w_ = -1;  // a new size of the target, applied before the next tick
    int pending_h_ = -1;
    Atom wm_delete_ = 0;
    bool root_taken_ = false;
    Surface root_picture_;  // the screen as it was at the first capture
    HackDesktop hack_desktop_;  // a hack's desktop, from the daemon's helper

    // Form1 (the system's switches).
    bool form1_mapped_ = false;
    bool saver_grabs_ = false;  // the full-screen saver holds keyboard and pointer
    bool keyboard_grabbed_ = false;
    Window clip_window_ = 0;
    bool pointer_grabbed_ = false;
    Cursor blank_ = 0;
    bool pointer_invisible_ = false;
    std::int32_t timer_interval_ms_ = kTimer1StoredIntervalMs;
    bool host_missing_ = false;
};

}  // namespace pomu::x11
