// The preview's watch on its host, from a thread of its own. Depends on nothing of the program.
#pragma once

#include "platform/win32/system.h"
#include "seam/result.h"

namespace pomu::win32 {

// Ends the user-interface thread's message loop once the host's window is
// gone or the host's process has ended in any way (exited, crashed,
// killed). Where the system drops the child window along with a host whose
// process died, Form1 gets no message at all, and a timer of Form1's own
// would never fire again: the watch depends on nothing of Form1's.
class HostWatch {
public:
    HostWatch() = default;
    HostWatch(const HostWatch&) = delete;
    HostWatch& operator=(const HostWatch&) = delete;
    // Stops the watch, should it run.
    ~HostWatch();

    // Watches `host` (once for each watch), looking for its window every `look_ms`, and posts
    // WM_QUIT to `ui_thread` once it is gone. Without the right to wait on
    // the host's process, its window alone is watched. Fails, and watches
    // nothing, where the system gives no thread for it.
    Result start(HWND host, DWORD ui_thread, DWORD look_ms);

private:
    static DWORD WINAPI run(void* self);

    HWND host_ = nullptr;
    DWORD ui_thread_ = 0;
    DWORD look_ms_ = 0;
    HANDLE process_ = nullptr;
    HANDLE stop_ = nullptr;
    HANDLE thread_ = nullptr;
};

}  // namespace pomu::win32
