// Win32Platform, the seam on Windows: each slot handed to the part that carries it; no other platform.
#pragma once

#include "platform/win32/cursor.h"
#include "platform/win32/form1.h"
#include "platform/win32/settings_dialog.h"
#include "platform/win32/system.h"
#include "seam/platform.h"
#include "state/module1.h"

namespace pomu::win32 {

// Every slot of the host and of the saver's toolkit, each handed to the part
// that carries it: Form1, the cursor trap, the settings dialog, the registry
// store, the screen, the password services. It tests no way of running:
// Main's modes call it.
class Win32Platform final : public Platform {
public:
    Win32Platform(HINSTANCE instance, Module1& module);
    ~Win32Platform() override;

    // Form1's window or the settings dialog exists: the program lives on.
    bool has_open_window() const { return form1_.exists() || settings_.opened(); }

    // --- the host -------------------------------------------------------------
    void report(std::string_view line) override;
    std::string read_setting(std::string_view application, std::string_view section, std::string_view key,
                             std::string_view default_text) override;
    std::uint64_t clock_reading() override;
    void capture_desktop(Surface& dst, std::int32_t src_x, std::int32_t src_y) override;
    void framebuffer_resize(std::int32_t width, std::int32_t height) override;
    void framebuffer_present(const FrameSource& picture, std::span<const Rect> changed) override;

    // --- the saver's toolkit -----------------------------------------------------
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
    // The trap is declared before Form1, which sets it again, so that it
    // outlives Form1.
    CursorTrap trap_;
    Form1 form1_;
    SettingsDialog settings_;
};

}  // namespace pomu::win32
