// Form1 on Windows: its window, controls and window procedure; knows no other window of the program.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/win32/cursor.h"
#include "platform/win32/framebuffer.h"
#include "platform/win32/host_watch.h"
#include "platform/win32/system.h"
#include "seam/platform.h"
#include "state/module1.h"

namespace pomu::win32 {

// The saver window and the preview's child window: a borderless black popup
// painted from its framebuffer, with its focus holder picfocus, its Timer1
// and its invisible pointer. Its window procedure turns messages into calls
// of Form1's handlers in the portable saver; the rules stay there.
class Form1 {
public:
    // `platform` is the one the handlers are run with; `trap` is set again
    // whenever Form1 comes to the front.
    Form1(HINSTANCE instance, Module1& module, Platform& platform, CursorTrap& trap);
    ~Form1();
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;

    // Makes the window, hidden, with picfocus at kPicfocusRect and Timer1
    // running at kTimer1StoredIntervalMs; once a process (a second load does
    // nothing). Fails, with no window made, where the system refuses it.
    Result load();
    // The window exists: loaded, and not destroyed since.
    bool exists() const { return hwnd_ != nullptr; }
    HWND window() const { return hwnd_; }

    // Places the window (twips, in its parent's coordinates).
    void move(double left, double top, double width, double height);
    void show();
    void hide();
    void focus_picfocus();
    void set_pointer(Form1Pointer pointer);
    void set_timer_interval(std::int32_t interval_ms);
    // Top-most, keeping place, size and activation, and shown; the trap set
    // again.
    void set_topmost();
    void take_foreground();
    // A child window carries WS_CHILD and no longer WS_POPUP.
    void add_child_style();
    // Re-parents the window into `host` and watches the host from then on,
    // looking for its window every `look_ms`; fails where the watch cannot
    // run (the window is re-parented all the same).
    Result set_parent(HWND host, DWORD look_ms);

    Framebuffer& framebuffer() { return picture_; }

private:
    static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    static LRESULT CALLBACK focus_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    static Form1* of(HWND hwnd);
    void register_classes();
    LRESULT handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    HCURSOR pointer() const;

    void Timer1_Timer();
    void Form_Click();
    void picfocus_KeyDown();
    void Form_Deactivate();
    void Form_DisplayChange();
    void Form_Unload();

    HINSTANCE instance_;
    Module1& module_;
    Platform& platform_;
    CursorTrap& trap_;
    bool loaded_ = false;
    HWND hwnd_ = nullptr;
    HWND picfocus_ = nullptr;
    HCURSOR invisible_ = nullptr;
    HICON icon_ = nullptr;
    bool custom_pointer_ = false;
    HWND host_ = nullptr;  // the preview's host window, once Form1 is its child
    std::unique_ptr<HostWatch> host_watch_;
    Framebuffer picture_;  // what the client area shows
    bool activation_lost_ = false;
};

}  // namespace pomu::win32
