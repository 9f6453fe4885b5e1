// A stand-in for the display settings' preview host, for the end-to-end
// tests of how a preview ends. It prints what it finds as key=value lines.
//   preview_host run SCR exit    starts a host process (below) that starts
//                                SCR /p <its window>; once the saver's child
//                                window shows, the host process ends itself
//                                (ExitProcess, its window not destroyed first)
//   preview_host run SCR kill    the same, but the host process is killed
//                                (TerminateProcess)
//   preview_host host SCR        the host process: a 152 x 112 window, the
//                                saver started in it; it ends itself when it
//                                is sent WM_APP
// "run" reports saver_pid (the saver's process id), child (1 once the
// saver's window showed in the host) and end_ms (milliseconds from the host
// process's end to the saver's end, both as the system recorded them, so
// that how late this driver itself gets to run on a loaded machine does not
// count; -1 when the saver still runs after 5 s, which is left running for
// the test to find).
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "probe_start.h"

namespace {

constexpr wchar_t kHostCaption[] = L"preview host stand-in";

using probe::out;

bool start(const std::wstring& program, const std::wstring& args, PROCESS_INFORMATION& pi) {
    return probe::start("preview_host", program, args, pi);
}

std::wstring own_path() {
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

// The moment the system recorded a process's end, in 100 ns units; 0 when
// it cannot say.
ULONGLONG exit_time(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return (static_cast<ULONGLONG>(exited.dwHighDateTime) << 32) | exited.dwLowDateTime;
}

int cmd_host(const wchar_t* scr) {
    HWND host = CreateWindowExW(0, L"STATIC", kHostCaption, WS_POPUP | WS_VISIBLE, 100, 100, 152, 112, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!host) return 3;
    PROCESS_INFORMATION pi{};
    if (!start(scr, L"/p " + std::to_wstring(static_cast<long long>(reinterpret_cast<std::intptr_t>(host))), pi))
        return 4;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Ends without destroying its window: the saver's child is left
        // behind in a window whose process is gone.
        if (msg.message == WM_APP) ExitProcess(0);
        DispatchMessageW(&msg);
    }
    return 0;
}

struct Found {
    DWORD pid;
    HWND window;
};

BOOL CALLBACK find_host_window(HWND w, LPARAM lp) {
    auto* f = reinterpret_cast<Found*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    wchar_t caption[64] = L"";
    GetWindowTextW(w, caption, 64);
    if (pid == f->pid && std::wcscmp(caption, kHostCaption) == 0) {
        f->window = w;
        return FALSE;
    }
    return TRUE;
}

int cmd_run(const wchar_t* scr, bool kill) {
    PROCESS_INFORMATION host{};
    if (!start(own_path(), L"host \"" + std::wstring(scr) + L"\"", host)) {
        out("host_started", 0);
        return 4;
    }
    // The host's window, then the saver's child window shown in it.
    HWND host_window = nullptr;
    HWND child = nullptr;
    // The wait covers two starts of Wine programs, which take long on a
    // loaded machine; the time the preview takes to end is measured below,
    // from its host's end.
    const ULONGLONG t0 = GetTickCount64();
    while (!child && GetTickCount64() - t0 < 120000) {
        Sleep(20);
        // A host that could not start the saver ends with 4: no use waiting.
        if (WaitForSingleObject(host.hProcess, 0) == WAIT_OBJECT_0) break;
        if (!host_window) {
            Found f{host.dwProcessId, nullptr};
            EnumWindows(find_host_window, reinterpret_cast<LPARAM>(&f));
            host_window = f.window;
        }
        if (host_window) {
            child = FindWindowExW(host_window, nullptr, nullptr, nullptr);
            if (child && !IsWindowVisible(child)) child = nullptr;
        }
    }
    out("child", child ? 1 : 0);
    if (!child) {
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(host.hProcess, &code);
        out("host_exit_code", code);  // 259 (STILL_ACTIVE): it runs on
    }
    DWORD saver_pid = 0;
    if (child) GetWindowThreadProcessId(child, &saver_pid);
    out("saver_pid", saver_pid);
    HANDLE saver = saver_pid ? OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, saver_pid) : nullptr;
    if (kill)
        TerminateProcess(host.hProcess, 9);
    else
        PostMessageW(host_window, WM_APP, 0, 0);
    const bool host_ended = WaitForSingleObject(host.hProcess, 10000) == WAIT_OBJECT_0;
    out("host_ended", host_ended ? 1 : 0);
    if (!host_ended) {
        TerminateProcess(host.hProcess, 9);
        WaitForSingleObject(host.hProcess, 10000);
    }
    if (saver) {
        const bool ended = WaitForSingleObject(saver, 5000) == WAIT_OBJECT_0;
        const ULONGLONG host_end = exit_time(host.hProcess);
        const ULONGLONG saver_end = exit_time(saver);
        long long end_ms = -1;
        if (ended && host_end && saver_end)
            end_ms = saver_end >= host_end ? static_cast<long long>((saver_end - host_end) / 10000) : 0;
        out("end_ms", end_ms);
        CloseHandle(saver);
    } else {
        out("end_ms", -1);
    }
    CloseHandle(host.hThread);
    CloseHandle(host.hProcess);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 3 && std::wcscmp(argv[1], L"host") == 0) return cmd_host(argv[2]);
    if (argc >= 4 && std::wcscmp(argv[1], L"run") == 0) {
        if (std::wcscmp(argv[3], L"exit") == 0) return cmd_run(argv[2], false);
        if (std::wcscmp(argv[3], L"kill") == 0) return cmd_run(argv[2], true);
    }
    return 2;
}
