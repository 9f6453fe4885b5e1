// Form1 on Windows: messages become calls of Form1's portable handlers; knows no other window of ours.
#include "platform/win32/form1.h"

#include <algorithm>
#include <vector>

#include "app/main.h"
#include "assets/pictures.h"
#include "platform/win32/monitors.h"
#include "platform/win32/resource.h"
#include "saver/form1_design.h"
#include "saver/saver.h"

namespace pomu::win32 {
namespace {

constexpr wchar_t kForm1Class[] = L"pomuSaverForm1";
constexpr wchar_t kFocusClass[] = L"pomuSaverFocus";
constexpr UINT_PTR kTimer1Id = 1;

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

// A window of this process (null is none): the activation that goes there
// stays with the saver.
bool of_this_process(HWND window) {
    DWORD pid = 0;
    return window && GetWindowThreadProcessId(window, &pid) && pid == GetCurrentProcessId();
}

}  // namespace

Form1::Form1(HINSTANCE instance, Module1& module, Platform& platform, CursorTrap& trap)
    : instance_(instance), module_(module), platform_(platform), trap_(trap) {}

Form1::~Form1() {
    if (hwnd_ && IsWindow(hwnd_)) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
    if (invisible_) DestroyCursor(invisible_);
}

Form1* Form1::of(HWND hwnd) { return reinterpret_cast<Form1*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

void Form1::Timer1_Timer() { pomu::Timer1_Timer(module_, platform_); }
void Form1::Form_Click() { pomu::Form_Click(module_, platform_); }
void Form1::picfocus_KeyDown() { pomu::picfocus_KeyDown(module_, platform_); }

// Once for each loss of the activation to another program, which Windows
// tells twice (the application's activation and the window's).
void Form1::Form_Deactivate() {
    if (activation_lost_) return;
    activation_lost_ = true;
    pomu::Form_Deactivate(module_, platform_);
}

void Form1::Form_DisplayChange() { pomu::Form_DisplayChange(module_, platform_); }
void Form1::Form_Unload() { pomu::Form_Unload(module_, platform_); }

HCURSOR Form1::pointer() const {
    return custom_pointer_ && invisible_ ? invisible_ : LoadCursorW(nullptr, IDC_ARROW);
}

LRESULT CALLBACK Form1::focus_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_GETDLGCODE:
            return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // The key and its shift state do not matter.
            if (Form1* w = of(GetParent(hwnd))) w->picfocus_KeyDown();
            return 0;
        case WM_SYSCHAR:
            return 0;  // no menu beep for Alt keys
        default:
            break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK Form1::window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Form1* w = of(hwnd);
    if (!w) return DefWindowProcW(hwnd, msg, wp, lp);
    return w->handle(hwnd, msg, wp, lp);
}

LRESULT Form1::handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_ERASEBKGND:
            return 1;  // WM_PAINT covers every pixel; erasing first would flash
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            picture_.paint(dc, ps.rcPaint);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ACTIVATEAPP:
            if (wp) {
                activation_lost_ = false;
            } else {
                Form_Deactivate();  // another program is in front now
            }
            break;
        case WM_ACTIVATE:
            if (LOWORD(wp) != WA_INACTIVE) {
                // The trap holds while the saver is in front, also where the
                // system drops it when the foreground changes; the cursor
                // goes back to where the start put it, once.
                activation_lost_ = false;
                trap_.hold_again();
            } else if (!of_this_process(reinterpret_cast<HWND>(lp))) {
                Form_Deactivate();
            }
            break;
        case WM_SETFOCUS:
            // Keys reach the program only through picfocus.
            if (picfocus_) SetFocus(picfocus_);
            return 0;
        case WM_SETCURSOR:
            if (LOWORD(lp) == HTCLIENT) {
                SetCursor(pointer());
                return TRUE;
            }
            break;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            Form_Click();
            return 0;
        case WM_XBUTTONUP:
            Form_Click();
            return TRUE;
        case WM_TIMER:
            if (wp == kTimer1Id) Timer1_Timer();
            return 0;
        case WM_DISPLAYCHANGE:
            // A monitor came or went, or the resolution changed; the cursor
            // trap is set again, should the system have dropped it.
            Form_DisplayChange();
            trap_.hold_again();
            return 0;
        case WM_DPICHANGED:
            // A monitor's scale changed, which may come without a change of
            // resolution: the primary monitor's scale and the area are
            // measured again. Form1 does not take the rectangle the message
            // suggests: it covers every monitor as it is.
            Form_DisplayChange();
            return 0;
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_ENDSESSION:
            if (wp) Form_Unload();
            return 0;
        case WM_CLOSE:
            Form_Unload();
            DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            // With Form1 gone (closed, or destroyed with the preview's host)
            // nothing is left to run for.
            Form_Unload();
            KillTimer(hwnd, kTimer1Id);
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            hwnd_ = nullptr;
            picfocus_ = nullptr;
            picture_.show_on(nullptr);
            break;
        default:
            break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void Form1::register_classes() {
    WNDCLASSEXW form{};
    form.cbSize = sizeof(form);
    if (!GetClassInfoExW(instance_, kForm1Class, &form)) {
        form = {};
        form.cbSize = sizeof(form);
        form.style = CS_OWNDC;
        form.lpfnWndProc = window_proc;
        form.hInstance = instance_;
        form.hIcon = icon_;
        form.hIconSm = icon_;
        form.hCursor = nullptr;  // WM_SETCURSOR chooses
        form.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        form.lpszClassName = kForm1Class;
        RegisterClassExW(&form);
    }
    WNDCLASSEXW focus{};
    focus.cbSize = sizeof(focus);
    if (!GetClassInfoExW(instance_, kFocusClass, &focus)) {
        focus = {};
        focus.cbSize = sizeof(focus);
        focus.lpfnWndProc = focus_proc;
        focus.hInstance = instance_;
        focus.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        focus.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        focus.lpszClassName = kFocusClass;
        RegisterClassExW(&focus);
    }
}

Result Form1::load() {
    if (loaded_) return {};
    icon_ = LoadIconW(instance_, MAKEINTRESOURCEW(IDI_POMUSAVER));
    register_classes();
    invisible_ = cursor_from_pointer_picture(instance_);
    // Borderless, not in the task bar, hidden until shown.
    HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, kForm1Class, widen(kSaverCaption).c_str(), WS_POPUP, 0, 0, 0, 0,
                                nullptr, nullptr, instance_, nullptr);
    if (!hwnd) {
        const Result refused = system_failure(GetLastError());
        if (invisible_) DestroyCursor(invisible_);
        invisible_ = nullptr;
        return refused;
    }
    loaded_ = true;
    hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    picfocus_ = CreateWindowExW(0, kFocusClass, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, kPicfocusRect.x,
                                kPicfocusRect.y, kPicfocusRect.w, kPicfocusRect.h, hwnd_, nullptr, instance_, nullptr);
    SetTimer(hwnd_, kTimer1Id, static_cast<UINT>(kTimer1StoredIntervalMs), nullptr);
    picture_.show_on(hwnd_);
    return {};
}

void Form1::move(double left, double top, double width, double height) {
    if (!hwnd_) return;
    const ScreenMetrics s = screen_twips();
    SetWindowPos(hwnd_, nullptr, pixels_from_twips(left, s.twips_per_pixel_x),
                 pixels_from_twips(top, s.twips_per_pixel_y), pixels_from_twips(width, s.twips_per_pixel_x),
                 pixels_from_twips(height, s.twips_per_pixel_y), SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form1::show() {
    if (!hwnd_) return;
    // As the preview's child it must not take the activation from its host.
    ShowWindow(hwnd_, host_ ? SW_SHOWNA : SW_SHOW);
    UpdateWindow(hwnd_);
}

void Form1::hide() {
    if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
}

void Form1::focus_picfocus() {
    if (picfocus_) SetFocus(picfocus_);
}

void Form1::set_pointer(Form1Pointer pointer) {
    if (!loaded_) return;
    custom_pointer_ = pointer == Form1Pointer::custom_invisible;
    // Change the pointer now if it stands over Form1, not at the next move.
    POINT p;
    if (hwnd_ && GetCursorPos(&p) && WindowFromPoint(p) == hwnd_) SetCursor(this->pointer());
}

void Form1::set_timer_interval(std::int32_t interval_ms) {
    if (!hwnd_) return;
    const UINT ms = static_cast<UINT>(std::clamp<std::int32_t>(interval_ms, USER_TIMER_MINIMUM, 0x7FFFFFFF));
    SetTimer(hwnd_, kTimer1Id, ms, nullptr);
}

void Form1::set_topmost() {
    if (!hwnd_) return;
    SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    trap_.hold_again();
}

void Form1::take_foreground() {
    if (!hwnd_) return;
    SetForegroundWindow(hwnd_);
    if (picfocus_) SetFocus(picfocus_);
}

void Form1::add_child_style() {
    if (!hwnd_) return;
    LONG style = GetWindowLongW(hwnd_, GWL_STYLE);
    SetWindowLongW(hwnd_, GWL_STYLE, (style & ~static_cast<LONG>(WS_POPUP)) | WS_CHILD);
}

Result Form1::set_parent(HWND host, DWORD look_ms) {
    if (!hwnd_) return {};
    SetParent(hwnd_, host);
    host_ = host;
    // The host normally destroys its child with itself; should it not, or
    // should its process end first, the watch notices.
    if (!IsWindow(host)) return {};
    host_watch_ = std::make_unique<HostWatch>();
    return host_watch_->start(host, GetCurrentThreadId(), look_ms);
}

}  // namespace pomu::win32
