// The X11 side of the seam: one object that answers the portable code's
// calls from the parts that carry them, the services (x11_services.h) and
// the window drawn in (x11_form1.h). It tests no way of running: the runs
// (x11_runs.h) set it up, and the one of a hack gives it the desktop.
// Xlib and the MIT shared-memory extension only.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/linux/command_line.h"
#include "platform/linux/x11_form1.h"
#include "platform/linux/x11_services.h"
#include "saver/form1_design.h"
#include "seam/platform.h"
#include "state/module1.h"

namespace pomu::x11 {

class X11Platform final : public Platform {
public:
    X11Platform(Display* display, Module1& module, const OptionOverrides& overrides, bool allow_shm);
    ~X11Platform() override;

    Module1& module() { return m_; }
    Services& services() { return services_; }
    Form1Window& form1() { return form1_; }
    // Where capture_desktop reads from; unset, the root window as it was at
    // the first capture.
    using DesktopSource = std::function<void(Surface& dst, std::int32_t src_x, std::int32_t src_y)>;
    void set_desktop_source(DesktopSource source) { desktop_ = std::move(source); }
    // Timer1's interval, as the saver start gave it.
    std::int32_t timer_interval_ms() const { return timer_interval_ms_; }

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
    double primary_monitor_dpi() override;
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
    Module1& m_;
    Services services_;
    Form1Window form1_;
    DesktopSource desktop_;
    std::int32_t timer_interval_ms_ = kTimer1StoredIntervalMs;
};

}  // namespace pomu::x11
