// The preview's watch on its host. Depends on nothing of the program.
#include "platform/win32/host_watch.h"

namespace pomu::win32 {

HostWatch::~HostWatch() {
    if (thread_) {
        SetEvent(stop_);
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    if (stop_) CloseHandle(stop_);
    if (process_) CloseHandle(process_);
}

Result HostWatch::start(HWND host, DWORD ui_thread, DWORD look_ms) {
    host_ = host;
    ui_thread_ = ui_thread;
    look_ms_ = look_ms;
    DWORD pid = 0;
    GetWindowThreadProcessId(host, &pid);
    // Without the right to wait on it, the host's window alone is watched.
    if (pid) process_ = OpenProcess(SYNCHRONIZE, FALSE, pid);
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!stop_) return system_failure(GetLastError());
    thread_ = CreateThread(nullptr, 0, &HostWatch::run, this, 0, nullptr);
    if (!thread_) return system_failure(GetLastError());
    return {};
}

DWORD WINAPI HostWatch::run(void* self) {
    auto* w = static_cast<HostWatch*>(self);
    HANDLE waits[2] = {w->stop_, w->process_};
    const DWORD count = w->process_ ? 2 : 1;
    for (;;) {
        const DWORD r = WaitForMultipleObjects(count, waits, FALSE, w->look_ms_);
        if (r == WAIT_OBJECT_0) return 0;  // Form1 goes first
        if (r == WAIT_OBJECT_0 + 1 || r == WAIT_FAILED || !IsWindow(w->host_)) break;
    }
    // The user-interface thread's loop ends; nothing is left to run for.
    PostThreadMessageW(w->ui_thread_, WM_QUIT, 0, 0);
    return 0;
}

}  // namespace pomu::win32
