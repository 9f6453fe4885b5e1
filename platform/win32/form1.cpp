// Form1 on Win32: the saver window and the preview's child window, a
// borderless black popup whose picture lives in a DIB section and is brought
// to the screen one changed rectangle at a time; its focus holder picfocus,
// its Timer1, the invisible pointer; and the cursor, caret, desktop and
// password services the saver asks for. Messages become calls of the portable
// saver; the rules stay there.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <memory>
#include <vector>

#include "app/main.h"
#include "assets/pictures.h"
#include "platform/win32/resource.h"
#include "platform/win32/platform.h"
#include "saver/form1_design.h"
#include "saver/saver.h"
#include "state/display_scale.h"

namespace pomu::win32 {

namespace {

constexpr wchar_t kForm1Class[] = L"pomuSaverForm1";
constexpr wchar_t kFocusClass[] = L"pomuSaverFocus";
constexpr UINT_PTR kTimer1Id = 1;
constexpr DWORD kHostLookMs = 100;  // the preview looks for its host's window ten times a second

HWND as_hwnd(std::int32_t handle) { return reinterpret_cast<HWND>(static_cast<std::intptr_t>(handle)); }

// The cursor trap must never outlive the saver: every way out lifts it.
void lift_cursor_trap() { ClipCursor(nullptr); }

LONG WINAPI lift_trap_on_crash(EXCEPTION_POINTERS*) {
    lift_cursor_trap();
    return EXCEPTION_CONTINUE_SEARCH;
}

[[noreturn]] void lift_trap_on_terminate() {
    lift_cursor_trap();
    std::abort();
}

// A 32-bit top-down DIB section with a memory DC holding it: Form1's
// picture, which the scene composes into and Windows repaints from.
struct Dib {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    Pixel* bits = nullptr;
    int width = 0;
    int height = 0;

    Dib() = default;
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;
    ~Dib() { release(); }

    void release() {
        if (dc) {
            SelectObject(dc, old);
            DeleteDC(dc);
        }
        if (bitmap) DeleteObject(bitmap);
        dc = nullptr;
        bitmap = nullptr;
        bits = nullptr;
        width = height = 0;
    }

    bool resize(int w, int h) {
        if (w == width && h == height && dc) return true;
        release();
        if (w <= 0 || h <= 0) return false;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;  // top-down: row 0 first, as in a Surface
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* p = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        if (!bitmap) return false;
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
        bits = static_cast<Pixel*>(p);
        width = w;
        height = h;
        return true;
    }
};

// The pointer picture as a cursor: transparent pixels leave the screen as it
// is (AND 1, XOR 0); since every pixel of it is transparent, nothing shows.
HCURSOR cursor_from_pointer_picture(HINSTANCE instance) {
    const assets::Picture& pic = assets::pointer_picture();
    const int w = pic.width;
    const int h = pic.height;
    const int row_bytes = ((w + 15) / 16) * 2;  // monochrome rows are WORD-aligned
    std::vector<BYTE> and_mask(static_cast<std::size_t>(row_bytes * h), 0);
    std::vector<BYTE> xor_mask(static_cast<std::size_t>(row_bytes * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t at = static_cast<std::size_t>(y * row_bytes + x / 8);
            const BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
            if (pic.transparent_at(x, y)) {
                and_mask[at] |= bit;
            } else {
                const Pixel p = pic.pixel_at(x, y);
                const int level = int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF);
                if (level >= 3 * 128) xor_mask[at] |= bit;
            }
        }
    return CreateCursor(instance, 0, 0, w, h, and_mask.data(), xor_mask.data());
}

// Watches the preview's host from a thread of its own and ends the program's
// event loop when the host's window is gone or the host's process has ended
// in any way (exited, crashed, killed). Where the system drops the child
// window along with a host whose process died, Form1 gets no message at all,
// and a timer of Form1's own would never fire again: the watch depends on
// nothing of Form1's.
class HostWatch {
public:
    HostWatch(HWND host, DWORD ui_thread) : host_(host), ui_thread_(ui_thread) {
        DWORD pid = 0;
        GetWindowThreadProcessId(host, &pid);
        // Without the right to wait on it, the host's window alone is watched.
        if (pid) process_ = OpenProcess(SYNCHRONIZE, FALSE, pid);
        stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (stop_) thread_ = CreateThread(nullptr, 0, &HostWatch::run, this, 0, nullptr);
    }
    HostWatch(const HostWatch&) = delete;
    HostWatch& operator=(const HostWatch&) = delete;
    ~HostWatch() {
        if (thread_) {
            SetEvent(stop_);
            WaitForSingleObject(thread_, INFINITE);
            CloseHandle(thread_);
        }
        if (stop_) CloseHandle(stop_);
        if (process_) CloseHandle(process_);
    }

private:
    static DWORD WINAPI run(void* self) {
        auto* w = static_cast<HostWatch*>(self);
        HANDLE waits[2] = {w->stop_, w->process_};
        const DWORD count = w->process_ ? 2 : 1;
        for (;;) {
            const DWORD r = WaitForMultipleObjects(count, waits, FALSE, kHostLookMs);
            if (r == WAIT_OBJECT_0) return 0;  // Form1 goes first
            if (r == WAIT_OBJECT_0 + 1 || r == WAIT_FAILED || !IsWindow(w->host_)) break;
        }
        // The user-interface thread's loop ends; nothing is left to run for.
        PostThreadMessageW(w->ui_thread_, WM_QUIT, 0, 0);
        return 0;
    }

    HWND host_;
    DWORD ui_thread_;
    HANDLE process_ = nullptr;
    HANDLE stop_ = nullptr;
    HANDLE thread_ = nullptr;
};

}  // namespace

struct Form1Window {
    Win32Platform* platform = nullptr;
    HWND hwnd = nullptr;
    HWND picfocus = nullptr;
    HCURSOR invisible = nullptr;
    HICON icon = nullptr;
    bool custom_pointer = false;
    HWND host = nullptr;  // the preview's host window, once Form1 is its child
    std::unique_ptr<HostWatch> host_watch;
    Dib picture;          // what the client area shows: the framebuffer
    bool show_whole = false;  // created since the last update: the next one shows all of it

    Form1Window() = default;
    Form1Window(const Form1Window&) = delete;
    Form1Window& operator=(const Form1Window&) = delete;
    ~Form1Window() {
        if (hwnd && IsWindow(hwnd)) {
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            DestroyWindow(hwnd);
        }
        if (invisible) DestroyCursor(invisible);
    }

    void trap_again() {
        Win32Platform::CursorTrap& trap = platform->cursor_trap();
        if (!trap.on) return;
        // The move first, so that the trap does not push the cursor to its edge.
        if (trap.park_again) {
            SetCursorPos(trap.park.x, trap.park.y);
            trap.park_again = false;
        }
        ClipCursor(&trap.rect);
    }

    void Timer1_Timer() { pomu::Timer1_Timer(platform->module(), *platform); }
    void Form_Click() { pomu::Form_Click(platform->module(), *platform); }
    void picfocus_KeyDown() { pomu::picfocus_KeyDown(platform->module(), *platform); }
    // Once for each loss of the activation to another program; nothing while
    // Form1 closes, which takes the activation away too.
    void Form_Deactivate() {
        if (activation_lost || closing) return;
        activation_lost = true;
        pomu::Form_Deactivate(platform->module(), *platform);
    }
    bool activation_lost = false;
    bool closing = false;
    void Form_DisplayChange() {
        if (!closing) pomu::Form_DisplayChange(platform->module(), *platform);
    }

    HCURSOR pointer() const { return custom_pointer && invisible ? invisible : LoadCursorW(nullptr, IDC_ARROW); }

    // Paints `r` (client pixels) from the picture; black where it has none.
    void paint(HDC dc, const RECT& r) {
        const int right = std::min<int>(r.right, picture.width);
        const int bottom = std::min<int>(r.bottom, picture.height);
        if (picture.dc && right > r.left && bottom > r.top) {
            BitBlt(dc, r.left, r.top, right - r.left, bottom - r.top, picture.dc, r.left, r.top, SRCCOPY);
            GdiFlush();  // the core may draw into the bits again at once
        }
        HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        if (r.right > right) {
            RECT side{std::max<LONG>(right, r.left), r.top, r.right, r.bottom};
            FillRect(dc, &side, black);
        }
        if (r.bottom > bottom) {
            RECT below{r.left, std::max<LONG>(bottom, r.top), std::min<LONG>(right, r.right), r.bottom};
            if (below.right > below.left) FillRect(dc, &below, black);
        }
    }
};

void destroy_form1(Form1Window* w) { delete w; }

namespace {

// A window of this process (null is none): the activation that goes there
// stays with the saver.
bool of_this_process(HWND window) {
    DWORD pid = 0;
    return window && GetWindowThreadProcessId(window, &pid) && pid == GetCurrentProcessId();
}

Form1Window* form_of(HWND hwnd) { return reinterpret_cast<Form1Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

LRESULT CALLBACK focus_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_GETDLGCODE:
            return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // The key and its shift state do not matter.
            if (Form1Window* w = form_of(GetParent(hwnd))) w->picfocus_KeyDown();
            return 0;
        case WM_SYSCHAR:
            return 0;  // no menu beep for Alt keys
        default:
            break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK form1_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Form1Window* w = form_of(hwnd);
    if (!w) return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
        case WM_ERASEBKGND:
            return 1;  // WM_PAINT covers every pixel; erasing first would flash
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            w->paint(dc, ps.rcPaint);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ACTIVATEAPP:
            if (wp) {
                w->activation_lost = false;
            } else {
                w->Form_Deactivate();  // another program is in front now
            }
            break;
        case WM_ACTIVATE:
            if (LOWORD(wp) != WA_INACTIVE) {
                // The trap holds while the saver is in front, also where the
                // system drops it when the foreground changes; the cursor
                // goes back to where the start put it, once.
                w->activation_lost = false;
                w->trap_again();
            } else if (!of_this_process(reinterpret_cast<HWND>(lp))) {
                w->Form_Deactivate();
            }
            break;
        case WM_SETFOCUS:
            // Keys reach the program only through picfocus.
            if (w->picfocus) SetFocus(w->picfocus);
            return 0;
        case WM_SETCURSOR:
            if (LOWORD(lp) == HTCLIENT) {
                SetCursor(w->pointer());
                return TRUE;
            }
            break;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            w->Form_Click();
            return 0;
        case WM_XBUTTONUP:
            w->Form_Click();
            return TRUE;
        case WM_TIMER:
            if (wp == kTimer1Id) w->Timer1_Timer();
            return 0;
        case WM_DISPLAYCHANGE:
            // A monitor came or went, or the resolution changed; the cursor
            // trap is set again, should the system have dropped it.
            w->Form_DisplayChange();
            w->trap_again();
            return 0;
        case WM_DPICHANGED:
            // A monitor's scale changed, which may come without a change of
            // resolution: the primary monitor's scale and the area are
            // measured again. Form1 does not take the rectangle the message
            // suggests: it covers every monitor as it is.
            w->Form_DisplayChange();
            return 0;
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_ENDSESSION:
            if (wp) {
                w->closing = true;
                w->platform->clip_cursor(nullptr);
            }
            return 0;
        case WM_CLOSE:
            w->closing = true;
            w->platform->clip_cursor(nullptr);
            DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            // With Form1 gone (closed, or destroyed with the preview's host)
            // nothing is left to run for.
            w->closing = true;
            w->platform->clip_cursor(nullptr);
            KillTimer(hwnd, kTimer1Id);
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            w->hwnd = nullptr;
            w->picfocus = nullptr;
            break;
        default:
            break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void register_classes(HINSTANCE instance, HICON icon) {
    WNDCLASSEXW form{};
    form.cbSize = sizeof(form);
    if (!GetClassInfoExW(instance, kForm1Class, &form)) {
        form = {};
        form.cbSize = sizeof(form);
        form.style = CS_OWNDC;
        form.lpfnWndProc = form1_proc;
        form.hInstance = instance;
        form.hIcon = icon;
        form.hIconSm = icon;
        form.hCursor = nullptr;  // WM_SETCURSOR chooses
        form.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        form.lpszClassName = kForm1Class;
        RegisterClassExW(&form);
    }
    WNDCLASSEXW focus{};
    focus.cbSize = sizeof(focus);
    if (!GetClassInfoExW(instance, kFocusClass, &focus)) {
        focus = {};
        focus.cbSize = sizeof(focus);
        focus.lpfnWndProc = focus_proc;
        focus.hInstance = instance;
        focus.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        focus.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        focus.lpszClassName = kFocusClass;
        RegisterClassExW(&focus);
    }
}

double twips_per_pixel(int dots_per_inch) { return dots_per_inch > 0 ? 1440.0 / dots_per_inch : 15.0; }

int to_pixels(double twips, double per_pixel) { return static_cast<int>(std::nearbyint(twips / per_pixel)); }

}  // namespace

// --- screen, cursor and caret ---------------------------------------------------

ScreenMetrics Win32Platform::screen_metrics() {
    HDC screen = GetDC(nullptr);
    const double x = twips_per_pixel(GetDeviceCaps(screen, LOGPIXELSX));
    const double y = twips_per_pixel(GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    return {GetSystemMetrics(SM_CXSCREEN) * x, GetSystemMetrics(SM_CYSCREEN) * y, x, y};
}

namespace {

BOOL CALLBACK add_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(monitor, &info)) return TRUE;
    auto& rects = *reinterpret_cast<std::vector<Rect32>*>(list);
    const Rect32 r{info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right, info.rcMonitor.bottom};
    if (info.dwFlags & MONITORINFOF_PRIMARY)
        rects.insert(rects.begin(), r);
    else
        rects.push_back(r);
    return TRUE;
}

}  // namespace

double primary_dpi() {
    // The primary monitor's own dpi where the system says it (Windows 8.1
    // on), else the screen's.
    using GetDpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    auto for_monitor = system_function<GetDpiForMonitor>(L"shcore.dll", "GetDpiForMonitor");
    UINT dpi_x = 0, dpi_y = 0;
    constexpr int kEffectiveDpi = 0;
    if (!for_monitor ||
        FAILED(for_monitor(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), kEffectiveDpi, &dpi_x, &dpi_y))) {
        HDC screen = GetDC(nullptr);
        dpi_x = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSX));
        ReleaseDC(nullptr, screen);
    }
    return static_cast<double>(dpi_x);
}

std::int16_t primary_display_scale() { return display_scale_for_dpi(primary_dpi()); }

double Win32Platform::primary_monitor_dpi() { return primary_dpi(); }

std::vector<Rect32> Win32Platform::monitor_rects() {
    std::vector<Rect32> rects;
    EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&rects));
    if (rects.empty()) {
        // No list of monitors: the rectangle that holds them all, as one.
        const int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
        const int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
        const int w = GetSystemMetrics(SM_CXVIRTUALSCREEN);
        const int h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
        if (w > 0 && h > 0) rects.push_back({x, y, x + w, y + h});
    }
    return rects;
}

void Win32Platform::clip_cursor(const Rect32* rect) {
    if (!rect) {
        cursor_trap_ = {};
        ClipCursor(nullptr);
        return;
    }
    // Whatever ends the saver from here on must free the cursor again.
    SetUnhandledExceptionFilter(lift_trap_on_crash);
    std::set_terminate(lift_trap_on_terminate);
    cursor_trap_.on = true;
    cursor_trap_.rect = {rect->left, rect->top, rect->right, rect->bottom};
    ClipCursor(&cursor_trap_.rect);
}

void Win32Platform::set_cursor_pos(std::int32_t x, std::int32_t y) {
    // Wine moves the pointer only when the place differs from the last one
    // it knew, which may be stale (the pointer moved on outside any program
    // of its own): a move to the place it wrongly believes would not happen.
    // A step to the neighbouring pixel first makes the move real; inside the
    // trap, where the cursor is parked, that step cannot be seen.
    RECT clip{};
    GetClipCursor(&clip);
    const int step_x = x + 1 < clip.right ? x + 1 : x - 1;
    SetCursorPos(step_x, y);
    SetCursorPos(x, y);
    if (cursor_trap_.on) {
        cursor_trap_.park = {x, y};
        cursor_trap_.park_again = true;
    }
}

void Win32Platform::wait_ms(std::int32_t ms) {
    if (ms > 0) Sleep(static_cast<DWORD>(ms));
}

void Win32Platform::get_caret_pos(Point32& point) {
    POINT p{point.x, point.y};
    GetCaretPos(&p);
    point = {p.x, p.y};
}

void Win32Platform::get_cursor_pos(Point32& point) {
    POINT p{point.x, point.y};
    GetCursorPos(&p);
    point = {p.x, p.y};
}

// --- Form1 ------------------------------------------------------------------------

void Win32Platform::form1_load() {
    if (form1_) return;
    auto w = std::unique_ptr<Form1Window, void (*)(Form1Window*)>(new Form1Window, &destroy_form1);
    w->platform = this;
    w->icon = LoadIconW(instance_, MAKEINTRESOURCEW(IDI_POMUSAVER));
    register_classes(instance_, w->icon);
    w->invisible = cursor_from_pointer_picture(instance_);
    // Borderless, not in the task bar, hidden until shown.
    w->hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, kForm1Class, widen(kSaverCaption).c_str(), WS_POPUP, 0, 0, 0, 0,
                              nullptr, nullptr, instance_, nullptr);
    if (!w->hwnd) return;
    SetWindowLongPtrW(w->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w.get()));
    w->picfocus = CreateWindowExW(0, kFocusClass, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER,
                                  kPicfocusRect.x, kPicfocusRect.y, kPicfocusRect.w, kPicfocusRect.h, w->hwnd,
                                  nullptr, instance_, nullptr);
    SetTimer(w->hwnd, kTimer1Id, static_cast<UINT>(kTimer1StoredIntervalMs), nullptr);
    form1_ = std::move(w);
}

void Win32Platform::form1_move(double left, double top, double width, double height) {
    if (!form1_ || !form1_->hwnd) return;
    const ScreenMetrics s = screen_metrics();
    SetWindowPos(form1_->hwnd, nullptr, to_pixels(left, s.twips_per_pixel_x), to_pixels(top, s.twips_per_pixel_y),
                 to_pixels(width, s.twips_per_pixel_x), to_pixels(height, s.twips_per_pixel_y),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Platform::form1_show() {
    if (!form1_ || !form1_->hwnd) return;
    // As the preview's child it must not take the activation from its host.
    ShowWindow(form1_->hwnd, form1_->host ? SW_SHOWNA : SW_SHOW);
    UpdateWindow(form1_->hwnd);
}

void Win32Platform::form1_hide() {
    if (form1_ && form1_->hwnd) ShowWindow(form1_->hwnd, SW_HIDE);
}

void Win32Platform::form1_focus_picfocus() {
    if (form1_ && form1_->picfocus) SetFocus(form1_->picfocus);
}

void Win32Platform::form1_set_pointer(Form1Pointer pointer) {
    if (!form1_) return;
    form1_->custom_pointer = pointer == Form1Pointer::custom_invisible;
    // Change the pointer now if it stands over Form1, not at the next move.
    POINT p;
    if (form1_->hwnd && GetCursorPos(&p) && WindowFromPoint(p) == form1_->hwnd) SetCursor(form1_->pointer());
}

void Win32Platform::form1_set_timer_interval(std::int32_t interval_ms) {
    if (!form1_ || !form1_->hwnd) return;
    const UINT ms = static_cast<UINT>(std::clamp<std::int32_t>(interval_ms, USER_TIMER_MINIMUM, 0x7FFFFFFF));
    SetTimer(form1_->hwnd, kTimer1Id, ms, nullptr);
}

void Win32Platform::form1_set_topmost() {
    if (!form1_ || !form1_->hwnd) return;
    SetWindowPos(form1_->hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    form1_->trap_again();
}

void Win32Platform::form1_take_foreground() {
    if (!form1_ || !form1_->hwnd) return;
    SetForegroundWindow(form1_->hwnd);
    if (form1_->picfocus) SetFocus(form1_->picfocus);
}

// The scene composes its picture straight into Form1's DIB section.
void Win32Platform::framebuffer_resize(std::int32_t width, std::int32_t height) {
    if (!form1_ || !form1_->hwnd) return;
    form1_->show_whole = true;
    GdiFlush();  // GDI is done with the old bits
    form1_->picture.resize(width, height);
}

void Win32Platform::framebuffer_present(const FrameSource& picture, std::span<const Rect> changed) {
    if (!form1_ || !form1_->hwnd) return;
    Dib& dib = form1_->picture;
    const bool resized = dib.width != picture.width() || dib.height != picture.height();
    if (resized && !dib.resize(picture.width(), picture.height())) return;

    const Rect whole{0, 0, picture.width(), picture.height()};
    std::span<const Rect> rects = resized || form1_->show_whole ? std::span<const Rect>(&whole, 1) : changed;
    form1_->show_whole = false;
    GdiFlush();  // GDI is done with the bits before they are written
    for (const Rect& r0 : rects) {
        const Rect r = intersect(r0, whole);
        if (!r.empty()) picture.compose(r, dib.bits + static_cast<std::ptrdiff_t>(r.y) * dib.width + r.x, dib.width);
    }
    if (!IsWindowVisible(form1_->hwnd)) return;  // painted when it is shown
    HDC dc = GetDC(form1_->hwnd);
    for (const Rect& r : rects) {
        if (r.empty()) continue;
        BitBlt(dc, r.x, r.y, r.w, r.h, dib.dc, r.x, r.y, SRCCOPY);
    }
    ReleaseDC(form1_->hwnd, dc);
    GdiFlush();  // GDI has read the bits: they may be written again at once
}

void Win32Platform::form1_add_child_style() {
    if (!form1_ || !form1_->hwnd) return;
    // A child window carries WS_CHILD and no longer WS_POPUP.
    LONG style = GetWindowLongW(form1_->hwnd, GWL_STYLE);
    SetWindowLongW(form1_->hwnd, GWL_STYLE, (style & ~static_cast<LONG>(WS_POPUP)) | WS_CHILD);
}

void Win32Platform::form1_set_parent(std::int32_t host_window) {
    if (!form1_ || !form1_->hwnd) return;
    HWND host = as_hwnd(host_window);
    SetParent(form1_->hwnd, host);
    form1_->host = host;
    // The host normally destroys its child with itself; should it not, or
    // should its process end first, the watch notices within a tenth of a
    // second.
    if (IsWindow(host)) form1_->host_watch = std::make_unique<HostWatch>(host, GetCurrentThreadId());
}

// --- desktop and other windows ---------------------------------------------------------

void Win32Platform::capture_desktop(Surface& dst, std::int32_t src_x, std::int32_t src_y) {
    // Only the part that lies on the monitors' rectangle (screen pixels, from
    // the primary monitor's corner) is read; the rest stays as it is.
    const int screen_x = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int screen_y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int screen_w = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int screen_h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    const int x0 = std::max(0, screen_x - src_x);
    const int y0 = std::max(0, screen_y - src_y);
    const int x1 = std::min(dst.width(), screen_x + screen_w - src_x);
    const int y1 = std::min(dst.height(), screen_y + screen_h - src_y);
    if (x1 <= x0 || y1 <= y0) return;
    Dib dib;
    if (!dib.resize(x1 - x0, y1 - y0)) return;
    HWND desktop = GetDesktopWindow();
    HDC screen = GetDC(desktop);
    const BOOL copied = BitBlt(dib.dc, 0, 0, dib.width, dib.height, screen, src_x + x0, src_y + y0, SRCCOPY);
    ReleaseDC(desktop, screen);
    if (!copied) return;
    GdiFlush();
    for (int y = 0; y < dib.height; ++y) {
        const Pixel* from = dib.bits + static_cast<std::ptrdiff_t>(y) * dib.width;
        Pixel* to = dst.row(y0 + y) + x0;
        for (int x = 0; x < dib.width; ++x) to[x] = from[x] & kColourBits;
    }
}

bool Win32Platform::get_window_rect(std::int32_t window, Rect32& rect) {
    HWND h = as_hwnd(window);
    RECT r;
    if (!h || !IsWindow(h) || !GetWindowRect(h, &r)) return false;
    rect = {r.left, r.top, r.right, r.bottom};
    return true;
}

// --- password ------------------------------------------------------------------------------

std::int32_t Win32Platform::verify_password() {
    using VerifyScreenSavePwd = BOOL(WINAPI*)(HWND);
    auto verify = system_function<VerifyScreenSavePwd>(L"password.cpl", "VerifyScreenSavePwd");
    // Without the old password service the system's own lock screen guards
    // the session: the user may leave.
    if (!verify) return 1;
    return verify(form1_ ? form1_->hwnd : nullptr);
}

void Win32Platform::end_program() {
    lift_cursor_trap();  // a backstop: the saver lifts it itself before ending
    ExitProcess(0);
}

}  // namespace pomu::win32
