// Form1 on Win32. Not built yet: the saver window and its services are stubs.
#include "platform/win32/win32_platform.h"

namespace pomu::win32 {

struct Form1Window {};
// Deletes through the complete type defined just above, so the destructor is known here; a null
// pointer is accepted and does nothing.
void destroy_form1(Form1Window* w) { delete w; }

ScreenMetrics Win32Platform::screen_metrics() { return {}; }
void Win32Platform::clip_cursor(const Rect32*) {}
void Win32Platform::set_cursor_pos(std::int32_t, std::int32_t) {}
// Writes nothing to the point, so the caller keeps whatever it held before the call and should
// initialize it first.
void Win32Platform::get_caret_pos(Point32&) {}
void Win32Platform::get_cursor_pos(Point32&) {}
void Win32Platform::form1_load() {}
void Win32Platform::form1_move(double, double, double, double) {}
void Win32Platform::form1_show() {}
void Win32Platform::form1_hide() {}
void Win32Platform::form1_place_control(Form1Control, std::int16_t, std::int16_t, std::int16_t, std::int16_t) {}
void Win32Platform::form1_set_control_visible(Form1Control, bool) {}
void Win32Platform::form1_focus_picfocus() {}
void Win32Platform::form1_set_pointer(Form1Pointer) {}
void Win32Platform::form1_set_timer_interval(std::int32_t) {}
void Win32Platform::form1_set_topmost() {}
void Win32Platform::form1_present(const Surface&, std::span<const Rect>) {}
void Win32Platform::form1_add_child_style() {}
void Win32Platform::form1_set_parent(std::int32_t) {}
void Win32Platform::capture_desktop(Surface&, std::int32_t, std::int32_t) {}
// False comes back for every handle and the rectangle is left untouched, so its contents mean
// nothing after the call.
bool Win32Platform::get_window_rect(std::int32_t, Rect32&) { return false; }
std::int32_t Win32Platform::verify_password() { return 1; }
// Ends the process with exit code 0 and never returns: destructors of objects still on the
// callers' stacks do not run.
void Win32Platform::end_program() { ExitProcess(0); }

}  // namespace pomu::win32
