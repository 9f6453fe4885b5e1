// A small Windows program for the settings dialog's end-to-end test: finds
// the dialog captioned "Plimsay wobbet Saver", reports its style, size and
// every child control (texts, check states, enabled flags, scroll positions,
// the focus), and presses controls, scrolls, sends keys and closes it.
//   dialog_probe wait SECONDS          wait until the dialog is shown (made with all
//                                      its controls: it shows only after them)
//   dialog_probe gone SECONDS          wait until it no longer exists
//   dialog_probe dump                  one line for the dialog, one per control
//   dialog_probe click ID              press a button, check box or option button
//   dialog_probe scroll ID ACTION [POS]  line_left line_right page_left page_right
//                                      left right track position end
//   dialog_probe key ID|focus VK       a key press (decimal virtual-key code)
//   dialog_probe altf4                 Alt+F4 on the focused control
//   dialog_probe close | syscommand    WM_CLOSE or a system SC_CLOSE
//   dialog_probe sample SECONDS MS CHANGES ID...
//                                      reads whether the controls ID... are visible
//                                      every MS milliseconds, from this one process,
//                                      and prints the first reading and each change
//                                      as "at=<ms> <1 or 0 for each ID>"; ends after
//                                      CHANGES changes or SECONDS seconds
// Exit code 0 on success, 1 when the dialog or the control is missing.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

const wchar_t kCaption[] = L"Plimsay wobbet Saver";

void out(const std::wstring& line) {
    std::wstring l = line + L"\n";
    int n = WideCharToMultiByte(CP_UTF8, 0, l.c_str(), static_cast<int>(l.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, l.c_str(), static_cast<int>(l.size()), bytes.data(), n, nullptr, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

// The shown top-level window with the caption, else the first one with it:
// another window of that caption (one on its way out, or not yet shown) may
// come first in the z-order while the dialog is up.
HWND dialog() {
    HWND first = nullptr;
    for (HWND w = FindWindowExW(nullptr, nullptr, nullptr, kCaption); w;
         w = FindWindowExW(nullptr, w, nullptr, kCaption)) {
        if (IsWindowVisible(w)) return w;
        if (!first) first = w;
    }
    return first;
}

std::vector<HWND> children(HWND parent) {
    std::vector<HWND> all;
    EnumChildWindows(
        parent,
        [](HWND w, LPARAM p) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    return all;
}

HWND control(HWND dlg, int id) {
    for (HWND w : children(dlg))
        if (GetDlgCtrlID(w) == id) return w;
    return nullptr;
}

HWND focused(HWND dlg) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    DWORD thread = GetWindowThreadProcessId(dlg, nullptr);
    if (!GetGUIThreadInfo(thread, &info)) return nullptr;
    return info.hwndFocus;
}

// How long a message sent to the dialog may take: long, since a loaded
// machine runs the dialog's thread late. No SMTO_ABORTIFHUNG: a dialog that
// has not looked at its queue for five seconds counts as hung, which under
// load says nothing.
constexpr UINT kSendMs = 30000;

// Sends a message to the dialog's thread and waits for its handling; false
// (and a line on stderr) when no reply came: not in time, or the dialog's
// process ended while it handled the message (as OK and CANCEL end it).
bool send(HWND w, UINT msg, WPARAM wp, LPARAM lp, DWORD_PTR* result = nullptr) {
    DWORD_PTR r = 0;
    if (SendMessageTimeoutW(w, msg, wp, lp, SMTO_NORMAL, kSendMs, &r)) {
        if (result) *result = r;
        return true;
    }
    std::fprintf(stderr, "message %u to the dialog: no reply (error %lu)\n", msg, GetLastError());
    return false;
}

std::wstring text_of(HWND w) {
    wchar_t buffer[512] = {};
    send(w, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

std::wstring num(long long v) { return std::to_wstring(v); }

int dump(HWND dlg) {
    LONG style = GetWindowLongW(dlg, GWL_STYLE);
    RECT client, outer;
    GetClientRect(dlg, &client);
    GetWindowRect(dlg, &outer);
    HDC dc = GetDC(nullptr);
    int dpi_x = GetDeviceCaps(dc, LOGPIXELSX);
    int dpi_y = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    HWND focus = focused(dlg);
    auto flag = [&](LONG bit) { return (style & bit) == bit ? L"1" : L"0"; };
    out(L"dialog caption=" + std::wstring(flag(WS_CAPTION)) + L" sysmenu=" + flag(WS_SYSMENU) +
        L" thickframe=" + flag(WS_THICKFRAME) + L" minimize=" + flag(WS_MINIMIZEBOX) + L" maximize=" +
        flag(WS_MAXIMIZEBOX) + L" child=" + flag(WS_CHILD) + L" visible=" + flag(WS_VISIBLE) +
        L" owner=" + num(reinterpret_cast<LONG_PTR>(GetWindow(dlg, GW_OWNER))) + L" client=" +
        num(client.right) + L"x" + num(client.bottom) + L" dpi=" + num(dpi_x) + L"x" + num(dpi_y) +
        L" outer=" + num(outer.left) + L"," + num(outer.top) + L"," + num(outer.right - outer.left) + L"x" +
        num(outer.bottom - outer.top) + L" screen=" + num(GetSystemMetrics(SM_CXSCREEN)) + L"x" +
        num(GetSystemMetrics(SM_CYSCREEN)) + L" focus=" + num(focus ? GetDlgCtrlID(focus) : 0));
    for (HWND w : children(dlg)) {
        wchar_t cls[64] = {};
        GetClassNameW(w, cls, 64);
        HWND parent = GetParent(w);
        RECT r;
        GetWindowRect(w, &r);
        POINT tl{r.left, r.top};
        ScreenToClient(parent, &tl);
        std::wstring line = L"control id=" + num(GetDlgCtrlID(w)) + L" parent=" +
                            num(parent == dlg ? 0 : GetDlgCtrlID(parent)) + L" class=" + cls + L" enabled=" +
                            num(IsWindowEnabled(w) ? 1 : 0) + L" visible=" +
                            num((GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE) ? 1 : 0) + L" x=" + num(tl.x) +
                            L" y=" + num(tl.y) + L" w=" + num(r.right - r.left) + L" h=" + num(r.bottom - r.top);
        if (_wcsicmp(cls, L"Button") == 0)
            line += L" check=" + num(SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
        if (_wcsicmp(cls, L"ScrollBar") == 0) line += L" pos=" + num(SendMessageW(w, SBM_GETPOS, 0, 0));
        line += L" text=" + text_of(w);
        out(line);
    }
    return 0;
}

int scroll_code(const wchar_t* name) {
    struct {
        const wchar_t* name;
        int code;
    } const codes[] = {{L"line_left", SB_LINELEFT}, {L"line_right", SB_LINERIGHT}, {L"page_left", SB_PAGELEFT},
                       {L"page_right", SB_PAGERIGHT}, {L"left", SB_LEFT},          {L"right", SB_RIGHT},
                       {L"track", SB_THUMBTRACK},     {L"position", SB_THUMBPOSITION}, {L"end", SB_ENDSCROLL}};
    for (const auto& c : codes)
        if (std::wcscmp(c.name, name) == 0) return c.code;
    return -1;
}

// The dialog's window exists from the moment it is made, before its
// controls; it is shown once they are all there, so "present" means shown.
bool dialog_is(bool present) {
    HWND dlg = dialog();
    return present ? dlg != nullptr && IsWindowVisible(dlg) : dlg == nullptr;
}

bool wait_until(int seconds, bool present) {
    for (int i = 0; i < seconds * 10; ++i) {
        if (dialog_is(present)) return true;
        Sleep(100);
    }
    return dialog_is(present);
}

// Something that changes on the dialog's timer is read here, many times from
// one process: a probe started anew for each reading would take as long as
// Wine needs to start a program, and a loaded machine could make that close
// to the timer's period, so that every reading fell on the same phase.
int sample(HWND dlg, int seconds, int interval_ms, int changes, int argc, wchar_t** ids) {
    std::vector<HWND> watched;
    for (int i = 0; i < argc; ++i) {
        HWND w = control(dlg, _wtoi(ids[i]));
        if (!w) {
            out(L"no control");
            return 1;
        }
        watched.push_back(w);
    }
    const ULONGLONG t0 = GetTickCount64();
    std::wstring last;
    int seen = -1;  // the first reading is no change
    while (seen < changes && GetTickCount64() - t0 < static_cast<ULONGLONG>(seconds) * 1000) {
        std::wstring now;
        for (HWND w : watched) now += (GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE) ? L'1' : L'0';
        if (now != last) {
            out(L"at=" + num(static_cast<long long>(GetTickCount64() - t0)) + L" " + now);
            last = now;
            ++seen;
        }
        Sleep(static_cast<DWORD>(interval_ms));
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    std::wstring cmd = argv[1];
    if (cmd == L"wait") return wait_until(argc > 2 ? _wtoi(argv[2]) : 10, true) ? 0 : 1;
    if (cmd == L"gone") return wait_until(argc > 2 ? _wtoi(argv[2]) : 10, false) ? 0 : 1;
    HWND dlg = dialog();
    if (!dlg) {
        out(L"no dialog");
        return 1;
    }
    if (cmd == L"dump") return dump(dlg);
    if (cmd == L"sample") {
        if (argc < 6) return 2;
        return sample(dlg, _wtoi(argv[2]), _wtoi(argv[3]), _wtoi(argv[4]), argc - 5, argv + 5);
    }
    if (cmd == L"close") return PostMessageW(dlg, WM_CLOSE, 0, 0) ? 0 : 1;
    if (cmd == L"syscommand") return PostMessageW(dlg, WM_SYSCOMMAND, SC_CLOSE, 0) ? 0 : 1;
    if (cmd == L"altf4") {
        HWND f = focused(dlg);
        if (!f) f = dlg;
        PostMessageW(f, WM_SYSKEYDOWN, VK_F4, 1 | (1 << 29));
        return 0;
    }
    if (argc < 3) return 2;
    HWND target = std::wcscmp(argv[2], L"focus") == 0 ? focused(dlg) : control(dlg, _wtoi(argv[2]));
    if (!target) {
        out(L"no control");
        return 1;
    }
    if (cmd == L"click") {
        // A push button's click is what the button tells its dialog: the
        // command with its id. BM_CLICK plays the press and release instead,
        // which a dialog that is not yet the active window (a fresh start on
        // a loaded machine) may take without acting on it. Check boxes and
        // option buttons keep BM_CLICK: their own state changes with it.
        const LONG type = GetWindowLongW(target, GWL_STYLE) & BS_TYPEMASK;
        if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)
            return send(GetParent(target), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(target), BN_CLICKED),
                        reinterpret_cast<LPARAM>(target))
                       ? 0
                       : 1;
        return send(target, BM_CLICK, 0, 0) ? 0 : 1;
    }
    if (cmd == L"scroll" && argc >= 4) {
        int code = scroll_code(argv[3]);
        if (code < 0) return 2;
        int pos = argc >= 5 ? _wtoi(argv[4]) : 0;
        return send(GetParent(target), WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(target)) ? 0 : 1;
    }
    if (cmd == L"key" && argc >= 4) {
        WPARAM vk = static_cast<WPARAM>(_wtoi(argv[3]));
        PostMessageW(target, WM_KEYDOWN, vk, 1);
        PostMessageW(target, WM_KEYUP, vk, 1 | (1u << 30) | (1u << 31));
        return 0;
    }
    return 2;
}
