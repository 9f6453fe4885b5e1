// A small Windows program for the saver's end-to-end tests. It prints what it
// finds as key=value lines on stdout.
//   saver_probe clip                 the cursor's clip rectangle and position
//   saver_probe find CAPTION         a top-level window: its rectangle and top-left corner,
//                                    top-most, visible, in the foreground
//   saver_probe await CAPTION SECONDS KEY=VALUE...
//                                    reads find's report every 20 ms until it holds
//                                    every KEY=VALUE line given (found=0: the window
//                                    is gone), for up to SECONDS; prints the last
//                                    report; exit code 0 when they held, 1 when not
//   saver_probe desktop SECONDS [fine]
//                                    a full-screen window with a known picture
//                                    (bands of colour, no black), for SECONDS;
//                                    fine: each band a one-pixel checker of two
//                                    shades, detail that only full resolution keeps
//   saver_probe preview SCR [MS]     a 152 x 112 host window; starts SCR /p <host>,
//                                    waits for its child window, reports it, then
//                                    destroys the host (after MS more milliseconds)
//                                    and reports how long the saver took to end
//   saver_probe nowindow SCR         runs SCR /p with a handle of no window and
//                                    reports how long it ran, from its own start
//                                    (run_ms)
//   saver_probe held SCR ARGS...     runs SCR ARGS as its debugger and reports the
//                                    clip rectangle at the moment it ends
//   saver_probe close CAPTION        asks that top-level window to close (WM_CLOSE)
//   saver_probe endsession CAPTION   tells that window the session ends (WM_ENDSESSION)
//   saver_probe display W H          changes the display's resolution to W x H (as in
//                                    Wine's virtual desktop) and reports the result
//   saver_probe foreground CAPTION   a window of its own takes the foreground from
//                                    that top-level window; reports whether it is
//                                    in front and how long that window's process
//                                    took to end afterwards (end_ms; -1 after 10 s)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "probe_start.h"

namespace {

using probe::out;

int cmd_clip() {
    RECT r{};
    GetClipCursor(&r);
    POINT p{};
    GetCursorPos(&p);
    std::printf("clip=%ld %ld %ld %ld\ncursor=%ld %ld\nscreen=%d %d\n", r.left, r.top, r.right, r.bottom, p.x,
                p.y, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    return 0;
}

// One line "key=value" of a report.
std::string line(const char* key, const std::string& value) { return std::string(key) + "=" + value + "\n"; }
std::string line(const char* key, long long value) { return line(key, std::to_string(value)); }

// What find reports on the top-level window captioned CAPTION.
std::string find_report(const wchar_t* caption) {
    HWND w = FindWindowW(nullptr, caption);
    if (!w) return line("found", 0);
    RECT r{};
    GetWindowRect(w, &r);
    const LONG ex = GetWindowLongW(w, GWL_EXSTYLE);
    return line("found", 1) +
           line("rect", std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
                            std::to_string(r.bottom)) +
           line("origin", std::to_string(r.left) + " " + std::to_string(r.top)) +
           line("topmost", (ex & WS_EX_TOPMOST) ? 1 : 0) + line("toolwindow", (ex & WS_EX_TOOLWINDOW) ? 1 : 0) +
           line("visible", IsWindowVisible(w) ? 1 : 0) +
           line("caption", (GetWindowLongW(w, GWL_STYLE) & WS_CAPTION) ? 1 : 0) +
           line("foreground", GetForegroundWindow() == w ? 1 : 0);
}

void print(const std::string& report) {
    std::fputs(report.c_str(), stdout);
    std::fflush(stdout);
}

int cmd_find(const wchar_t* caption) {
    const std::string report = find_report(caption);
    print(report);
    return report == line("found", 0) ? 1 : 0;
}

// A wait for a window's state inside this one process: a probe started anew
// for each look would wait as long as Wine takes to start a program, which a
// loaded machine makes long.
int cmd_await(const wchar_t* caption, int seconds, int argc, wchar_t** conditions) {
    std::vector<std::string> wanted;
    for (int i = 0; i < argc; ++i) {
        const int n = WideCharToMultiByte(CP_UTF8, 0, conditions[i], -1, nullptr, 0, nullptr, nullptr);
        std::string c(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
        WideCharToMultiByte(CP_UTF8, 0, conditions[i], -1, c.data(), n, nullptr, nullptr);
        wanted.push_back("\n" + c + "\n");
    }
    const ULONGLONG t0 = GetTickCount64();
    for (;;) {
        const std::string report = find_report(caption);
        const std::string lines = "\n" + report;
        bool held = true;
        for (const std::string& w : wanted) held = held && lines.find(w) != std::string::npos;
        if (held || GetTickCount64() - t0 >= static_cast<ULONGLONG>(seconds) * 1000) {
            print(report);
            return held ? 0 : 1;
        }
        Sleep(20);
    }
}

// Bands 64 pixels wide in six colours, none of them black; the test knows
// the colour of every column.
constexpr COLORREF kBands[] = {RGB(230, 40, 40), RGB(40, 200, 60), RGB(50, 80, 230),
                               RGB(240, 220, 40), RGB(40, 220, 220), RGB(220, 60, 220)};

// The checker's second shade of each band: the band's colour darkened, still
// far from black and from the bears' browns.
COLORREF darker(COLORREF c) { return RGB(GetRValue(c) * 3 / 4, GetGValue(c) * 3 / 4, GetBValue(c) * 3 / 4); }

bool g_fine = false;

// The fine picture, drawn once into a 32-bit DIB of the window's size and
// painted from there.
void paint_fine(HDC dc, int w, int h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;  // top-down rows
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bmp) return;
    auto* px = static_cast<DWORD*>(bits);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            COLORREF c = kBands[(x / 64) % 6];
            if ((x + y) % 2) c = darker(c);
            px[static_cast<size_t>(y) * w + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        }
    }
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(dc, 0, 0, w, h, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
}

LRESULT CALLBACK desktop_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT c;
        GetClientRect(hwnd, &c);
        if (g_fine) {
            paint_fine(dc, c.right, c.bottom);
        } else {
            for (int x = 0, i = 0; x < c.right; x += 64, ++i) {
                RECT band{x, 0, x + 64, c.bottom};
                HBRUSH b = CreateSolidBrush(kBands[i % 6]);
                FillRect(dc, &band, b);
                DeleteObject(b);
            }
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (msg == WM_ERASEBKGND) return 1;
    return DefWindowProcW(hwnd, msg, wp, lp);
}

int cmd_desktop(int seconds, bool fine) {
    g_fine = fine;
    WNDCLASSW wc{};
    wc.lpfnWndProc = desktop_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"saverProbeDesktop";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, wc.lpszClassName, L"probe desktop", WS_POPUP | WS_VISIBLE, 0, 0,
                             GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                             wc.hInstance, nullptr);
    if (!w) return 3;
    UpdateWindow(w);
    out("desktop", 1);
    SetTimer(w, 1, static_cast<UINT>(seconds) * 1000, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER) break;
        DispatchMessageW(&msg);
    }
    return 0;
}

// Runs the message loop for `ms` milliseconds.
void pump(DWORD ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (now >= end) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

// Starts SCR with ARGS; a start that failed for good is reported.
bool start(const wchar_t* scr, const std::wstring& args, PROCESS_INFORMATION& pi, DWORD flags = 0) {
    if (probe::start("saver_probe", scr, args, pi, flags)) return true;
    out("started", 0);
    return false;
}

// The system's time now, in 100 ns units.
ULONGLONG system_now() {
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    return (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// Milliseconds from `since` (system_now) to the end of the process as the
// system recorded it, so that how late this probe itself gets to run on a
// loaded machine does not count; -1 when it cannot say.
long long ended_after(HANDLE process, ULONGLONG since) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return -1;
    const ULONGLONG end = (static_cast<ULONGLONG>(exited.dwHighDateTime) << 32) | exited.dwLowDateTime;
    return (static_cast<long long>(end) - static_cast<long long>(since)) / 10000;
}

// Milliseconds from now until the process ends, pumping messages meanwhile;
// -1 when it is still running after `limit_ms`.
long long wait_end(HANDLE process, DWORD limit_ms) {
    const ULONGLONG since = system_now();
    const ULONGLONG t0 = GetTickCount64();
    for (;;) {
        DWORD r = MsgWaitForMultipleObjects(1, &process, FALSE, 20, QS_ALLINPUT);
        // An end recorded before `since` is an end at once.
        if (r == WAIT_OBJECT_0) return std::max(0LL, ended_after(process, since));
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (GetTickCount64() - t0 > limit_ms) return -1;
    }
}

int cmd_preview(const wchar_t* scr, DWORD extra_ms) {
    HWND host = CreateWindowExW(0, L"STATIC", L"probe host", WS_POPUP | WS_VISIBLE, 100, 100, 152, 112, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!host) return 3;
    pump(200);
    out("host", static_cast<long long>(reinterpret_cast<std::intptr_t>(host)));
    PROCESS_INFORMATION pi{};
    if (!start(scr, L"/p " + std::to_wstring(static_cast<long long>(reinterpret_cast<std::intptr_t>(host))), pi))
        return 4;
    HWND child = nullptr;
    // The wait covers the start of a Wine program, which takes long on a
    // loaded machine.
    const ULONGLONG t0 = GetTickCount64();
    while (!child && GetTickCount64() - t0 < 120000) {
        pump(50);
        child = FindWindowExW(host, nullptr, nullptr, nullptr);
        if (child && !IsWindowVisible(child)) child = nullptr;  // not shown yet
    }
    out("child", child ? 1 : 0);
    if (child) {
        wchar_t caption[64] = L"";
        GetWindowTextW(child, caption, 64);
        std::printf("child_caption=%ls\n", caption);
        RECT hr{}, cr{};
        GetWindowRect(host, &hr);
        GetWindowRect(child, &cr);
        std::printf("host_rect=%ld %ld %ld %ld\nchild_rect=%ld %ld %ld %ld\n", hr.left, hr.top, hr.right, hr.bottom,
                    cr.left, cr.top, cr.right, cr.bottom);
        out("child_is_child", (GetWindowLongW(child, GWL_STYLE) & WS_CHILD) ? 1 : 0);
        out("child_parent_is_host", GetParent(child) == host ? 1 : 0);
        DWORD pid = 0;
        GetWindowThreadProcessId(child, &pid);
        out("child_of_saver", pid == pi.dwProcessId ? 1 : 0);
        // The guard sees top-level windows only: a running preview is none.
        out("preview_top_level", FindWindowW(nullptr, L"SAVER Screen") ? 1 : 0);
    }
    pump(extra_ms);
    out("saver_alive_before", WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT ? 1 : 0);
    DestroyWindow(host);
    // The time runs from the moment the host's window is gone. Destroying it
    // destroys the saver's child window with it, so the saver may end before
    // DestroyWindow has returned (under Wine the call waits on the child's
    // process): wait_end counts that as an end at once, 0.
    out("end_ms", wait_end(pi.hProcess, 10000));
    TerminateProcess(pi.hProcess, 9);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 0;
}

// A one-byte breakpoint in the debugged process.
struct Breakpoint {
    BYTE* at = nullptr;
    BYTE original = 0;
    bool armed = false;

    bool arm(HANDLE process, BYTE* where) {
        const BYTE int3 = 0xCC;
        SIZE_T n = 0;
        at = where;
        armed = at && ReadProcessMemory(process, at, &original, 1, &n) && n == 1 &&
                WriteProcessMemory(process, at, &int3, 1, &n) && n == 1;
        FlushInstructionCache(process, at, 1);
        return armed;
    }
    // The first byte back, and the stopped thread back onto it.
    void undo(HANDLE process, DWORD thread_id) {
        SIZE_T n = 0;
        WriteProcessMemory(process, at, &original, 1, &n);
        FlushInstructionCache(process, at, 1);
        armed = false;
        if (HANDLE t = OpenThread(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, thread_id)) {
            CONTEXT c{};
            c.ContextFlags = CONTEXT_CONTROL;
            if (GetThreadContext(t, &c)) {
                c.Rip = reinterpret_cast<DWORD64>(at);
                SetThreadContext(t, &c);
            }
            CloseHandle(t);
        }
    }
    bool hit(const EXCEPTION_RECORD& e) const {
        return e.ExceptionCode == EXCEPTION_BREAKPOINT && armed && e.ExceptionAddress == at;
    }
};

// The entry point of the program whose image starts at BASE in PROCESS.
BYTE* entry_point(HANDLE process, BYTE* base) {
    IMAGE_DOS_HEADER dos{};
    IMAGE_NT_HEADERS64 nt{};
    SIZE_T n = 0;
    if (!ReadProcessMemory(process, base, &dos, sizeof dos, &n) || n != sizeof dos) return nullptr;
    if (!ReadProcessMemory(process, base + dos.e_lfanew, &nt, sizeof nt, &n) || n != sizeof nt) return nullptr;
    return base + nt.OptionalHeader.AddressOfEntryPoint;
}

// Runs SCR with ARGS under this probe as its debugger, to its end, and
// reports started, exit_code and:
// - run_ms: milliseconds from the program's entry point (its own first
//   instruction, once Wine has loaded it and its libraries) to its end as the
//   system recorded it, so that neither how long Wine takes to start a
//   program nor how late this probe gets to run counts; -1 when it never
//   got there;
// - with HELD, clip_at_exit: the clip rectangle at the moment it ends. It is
//   stopped for a moment at the start of ntdll's RtlExitUserProcess, where
//   every path out of a process passes, with its windows and its state still
//   there, which is before Wine frees a dead process's clip; then it goes on
//   and ends as it would have.
int debug_run(const wchar_t* scr, const std::wstring& args, bool held) {
    PROCESS_INFORMATION pi{};
    if (!start(scr, args, pi, DEBUG_ONLY_THIS_PROCESS)) return 4;
    out("started", 1);
    Breakpoint entry, exit;
    ULONGLONG entered = 0;
    for (bool running = true; running;) {
        DEBUG_EVENT ev{};
        if (!WaitForDebugEvent(&ev, INFINITE)) return 5;
        DWORD how = DBG_CONTINUE;
        switch (ev.dwDebugEventCode) {
            case CREATE_PROCESS_DEBUG_EVENT:
                if (ev.u.CreateProcessInfo.hFile) CloseHandle(ev.u.CreateProcessInfo.hFile);
                entry.arm(pi.hProcess, entry_point(pi.hProcess, static_cast<BYTE*>(ev.u.CreateProcessInfo.lpBaseOfImage)));
                // ntdll lies at the same address in every process.
                if (held)
                    out("armed", exit.arm(pi.hProcess, reinterpret_cast<BYTE*>(GetProcAddress(
                                                           GetModuleHandleW(L"ntdll.dll"), "RtlExitUserProcess")))
                                     ? 1
                                     : 0);
                break;
            case LOAD_DLL_DEBUG_EVENT:
                if (ev.u.LoadDll.hFile) CloseHandle(ev.u.LoadDll.hFile);
                break;
            case EXCEPTION_DEBUG_EVENT: {
                const EXCEPTION_RECORD& e = ev.u.Exception.ExceptionRecord;
                if (entry.hit(e)) {
                    entered = system_now();
                    entry.undo(pi.hProcess, ev.dwThreadId);
                } else if (exit.hit(e)) {
                    RECT r{};
                    GetClipCursor(&r);
                    std::printf("clip_at_exit=%ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
                    std::fflush(stdout);
                    exit.undo(pi.hProcess, ev.dwThreadId);
                } else if (e.ExceptionCode != EXCEPTION_BREAKPOINT) {
                    how = DBG_EXCEPTION_NOT_HANDLED;  // the saver's own
                }
                break;
            }
            case EXIT_PROCESS_DEBUG_EVENT:
                out("exit_code", ev.u.ExitProcess.dwExitCode);
                running = false;
                break;
            default:
                break;
        }
        ContinueDebugEvent(ev.dwProcessId, ev.dwThreadId, how);
    }
    // The end is recorded once the process has gone, after the last event.
    WaitForSingleObject(pi.hProcess, 10000);
    out("run_ms", entered ? std::max(0LL, ended_after(pi.hProcess, entered)) : -1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 0;
}

std::wstring joined(int argc, wchar_t** argv) {
    std::wstring args;
    for (int i = 0; i < argc; ++i) args += (i ? L" " : L"") + std::wstring(argv[i]);
    return args;
}

int cmd_nowindow(const wchar_t* scr) {
    // A handle that was a window a moment ago and names none now.
    HWND gone = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    const long long handle = static_cast<long long>(reinterpret_cast<std::intptr_t>(gone));
    DestroyWindow(gone);
    return debug_run(scr, L"/p " + std::to_wstring(handle), false);
}

int cmd_message(const wchar_t* caption, bool close) {
    HWND w = FindWindowW(nullptr, caption);
    out("found", w ? 1 : 0);
    if (!w) return 1;
    if (close) {
        PostMessageW(w, WM_CLOSE, 0, 0);
    } else {
        DWORD_PTR result = 0;
        // No SMTO_ABORTIFHUNG: a saver that a loaded machine runs late is not
        // hung. The saver may end while it handles either message, so there
        // may be no reply.
        SendMessageTimeoutW(w, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 30000, &result);
        SendMessageTimeoutW(w, WM_ENDSESSION, TRUE, 0, SMTO_NORMAL, 30000, &result);
    }
    return 0;
}

int cmd_display(int w, int h) {
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    mode.dmPelsWidth = static_cast<DWORD>(w);
    mode.dmPelsHeight = static_cast<DWORD>(h);
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    const LONG r = ChangeDisplaySettingsW(&mode, 0);
    out("changed", r == DISP_CHANGE_SUCCESSFUL ? 1 : 0);
    out("result", r);
    std::printf("screen=%d %d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    return 0;
}

int cmd_foreground(const wchar_t* caption) {
    HWND saver = FindWindowW(nullptr, caption);
    out("found", saver ? 1 : 0);
    if (!saver) return 1;
    DWORD pid = 0;
    GetWindowThreadProcessId(saver, &pid);
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    out("saver_was_in_front", GetForegroundWindow() == saver ? 1 : 0);
    // Timed from before the window is made: shown at once, it takes the
    // foreground as it appears.
    const ULONGLONG since = system_now();
    HWND w = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"probe in front", WS_POPUP | WS_VISIBLE, 400, 300, 200, 100,
                             nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!w || !process) return 3;
    SetForegroundWindow(w);
    const ULONGLONG t0 = GetTickCount64();
    out("in_front", GetForegroundWindow() == w ? 1 : 0);
    long long end_ms = -1;
    for (;;) {
        const DWORD r = MsgWaitForMultipleObjects(1, &process, FALSE, 20, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0) {
            end_ms = ended_after(process, since);
            break;
        }
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        if (GetTickCount64() - t0 > 10000) break;
    }
    out("end_ms", end_ms);
    CloseHandle(process);
    DestroyWindow(w);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 2 && std::wcscmp(argv[1], L"clip") == 0) return cmd_clip();
    if (argc >= 3 && std::wcscmp(argv[1], L"find") == 0) return cmd_find(argv[2]);
    if (argc >= 3 && std::wcscmp(argv[1], L"desktop") == 0) return cmd_desktop(_wtoi(argv[2]), argc >= 4 && std::wcscmp(argv[3], L"fine") == 0);
    if (argc >= 3 && std::wcscmp(argv[1], L"preview") == 0)
        return cmd_preview(argv[2], argc >= 4 ? static_cast<DWORD>(_wtoi(argv[3])) : 1000);
    if (argc >= 3 && std::wcscmp(argv[1], L"nowindow") == 0) return cmd_nowindow(argv[2]);
    if (argc >= 3 && std::wcscmp(argv[1], L"held") == 0) return debug_run(argv[2], joined(argc - 3, argv + 3), true);
    if (argc >= 4 && std::wcscmp(argv[1], L"await") == 0) return cmd_await(argv[2], _wtoi(argv[3]), argc - 4, argv + 4);
    if (argc >= 3 && std::wcscmp(argv[1], L"close") == 0) return cmd_message(argv[2], true);
    if (argc >= 3 && std::wcscmp(argv[1], L"endsession") == 0) return cmd_message(argv[2], false);
    if (argc >= 3 && std::wcscmp(argv[1], L"foreground") == 0) return cmd_foreground(argv[2]);
    if (argc >= 4 && std::wcscmp(argv[1], L"display") == 0) return cmd_display(_wtoi(argv[2]), _wtoi(argv[3]));
    return 2;
}
