// The toolkit of the system's switches on X (/s, /p, /c, /a): the services
// of the Windows-style saver flow, answered by the parts that carry them,
// the services (platform/x11/services.h) and the window drawn in
// (platform/x11/form1.h), on top of the host services every run on a display
// gives. It tests no way of running: the runs (platform/x11/runs.h) set it
// up. Xlib and the MIT shared-memory extension only.
#pragma once

#include <X11/Xlib.h>

#include "platform/x11/host.h"
#include "saver/form1_design.h"
#include "seam/platform.h"
#include "state/module1.h"

namespace pomu::x11 {

class X11Platform final : public HostServices<Platform> {
public:
    X11Platform(Display* display, Module1& module, const OptionOverrides& overrides, bool allow_shm);
    // Gives back the keyboard and the pointer, should they still be held.
    ~X11Platform() override;

    Module1& module() { return m_; }
    // Timer1's interval, as the saver start gave it.
    std::int32_t timer_interval_ms() const { return timer_interval_ms_; }
    // end_program was called: the run loop ends.
    bool end_requested() const { return end_requested_; }

    bool find_top_level_window(std::string_view caption) override;
    void process_pending_events() override;
    void change_password(std::int32_t owner_window) override;
    Result write_setting(std::string_view application, std::string_view section, std::string_view key,
                         std::string_view text) override;
    void wait_ms(std::int32_t ms) override;
    ScreenMetrics screen_metrics() override;
    std::vector<Rect32> monitor_rects() override;
    double primary_monitor_dpi() override;
    void clip_cursor(const Rect32* rect) override;
    void set_cursor_pos(std::int32_t x, std::int32_t y) override;
    void get_caret_pos(Point32& point) override;
    void get_cursor_pos(Point32& point) override;
    Result form1_load() override;
    void form1_move(double left, double top, double width, double height) override;
    void form1_show() override;
    void form1_hide() override;
    void form1_focus_picfocus() override;
    void form1_set_pointer(Form1Pointer pointer) override;
    void form1_set_timer_interval(std::int32_t interval_ms) override;
    void form1_set_topmost() override;
    void form1_take_foreground() override;
    void form1_add_child_style() override;
    void form1_set_parent(std::int32_t host_window) override;
    bool get_window_rect(std::int32_t window, Rect32& rect) override;
    std::optional<std::int32_t> verify_password() override;
    void end_program() override;
    void open_settings_dialog(frmSet& dialog) override;

private:
    Module1& m_;
    std::int32_t timer_interval_ms_ = kTimer1StoredIntervalMs;
    bool end_requested_ = false;
};

}  // namespace pomu::x11
