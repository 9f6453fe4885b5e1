// The Windows side of the seam. The start-up services (window lookup, the
// registry store, the password-change service, diagnostics) live in
// win32_platform.cpp; Form1 and its services in form1_win32.cpp; the
// settings dialog in settings_dialog_win32.cpp.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "state/module1.h"
#include "seam/platform.h"

namespace pomu::win32 {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// A function of a system library, loaded from the system folder only: never
// from the current folder or PATH, where a planted library would run.
// Null when the library or the function is missing.
FARPROC system_library_function(const wchar_t* library, const char* function);
template <typename F>
F system_function(const wchar_t* library, const char* function) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(system_library_function(library, function)));
}

// The primary monitor's dpi, and the display scale for it: the bears are
// drawn at the size they were drawn on a display of 96 dpi. form1_win32.cpp.
double primary_dpi();
std::int16_t primary_display_scale();

// The process's command line without the program's own path and name.
std::string argument_text();

struct Form1Window;     // form1_win32.cpp
struct SettingsWindow;  // settings_dialog_win32.cpp
void destroy_form1(Form1Window*);
void destroy_settings(SettingsWindow*);

class Win32Platform final : public Platform {
public:
    Win32Platform(HINSTANCE instance, Module1& module);
    ~Win32Platform() override;

    HINSTANCE instance() const { return instance_; }
    Module1& module() { return module_; }

    // The message loop, until WM_QUIT; returns its exit code.
    int run_event_loop();
    // Form1 or the settings dialog exists.
    bool has_open_window() const { return form1_ != nullptr || settings_ != nullptr; }

    bool find_top_level_window(std::string_view caption) override;
    void process_pending_events() override;
    void report(std::string_view line) override;
    void change_password(std::int32_t owner_window) override;
    std::string read_setting(std::string_view application, std::string_view section, std::string_view key,
                             std::string_view default_text) override;
    Result write_setting(std::string_view application, std::string_view section, std::string_view key,
                              std::string_view text) override;
    std::uint64_t clock_reading() override;

    // form1_win32.cpp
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
    void framebuffer_resize(std::int32_t width, std::int32_t height) override;
    void framebuffer_present(const FrameSource& picture, std::span<const Rect> changed) override;
    void form1_add_child_style() override;
    void form1_set_parent(std::int32_t host_window) override;
    void capture_desktop(Surface& dst, std::int32_t src_x, std::int32_t src_y) override;
    bool get_window_rect(std::int32_t window, Rect32& rect) override;
    std::int32_t verify_password() override;
    void end_program() override;

    // settings_dialog_win32.cpp
    void open_settings_dialog(frmSet& dialog) override;

private:
    HINSTANCE instance_;
    Module1& module_;
    std::unique_ptr<Form1Window, void (*)(Form1Window*)> form1_{nullptr, &destroy_form1};
    std::unique_ptr<SettingsWindow, void (*)(SettingsWindow*)> settings_{nullptr, &destroy_settings};

public:
    // The cursor trap the saver asked for and the place the cursor was put
    // in it, kept so that Form1 can set them again when it comes to the
    // foreground (Wine drops a clip rectangle whenever the foreground
    // changes, and ignores a cursor move made before). form1_win32.cpp.
    struct CursorTrap {
        bool on = false;
        RECT rect{};
        bool park_again = false;
        POINT park{};
    };
    CursorTrap& cursor_trap() { return cursor_trap_; }

private:
    CursorTrap cursor_trap_;
};

}  // namespace pomu::win32
