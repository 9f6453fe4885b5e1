// The program's entry on Windows: Main, then the message loop. Depends on no other platform.
#include <memory>
#include <string>

#include "app/main.h"
#include "platform/win32/messages.h"
#include "platform/win32/monitors.h"
#include "platform/win32/platform.h"
#include "state/display_scale.h"
#include "state/module1.h"

namespace {

// The process's command line without the program's own path and name: the
// path (quoted or not) and the one blank that separates it are cut off;
// further blanks belong to the argument text.
std::string argument_text() {
    const wchar_t* p = GetCommandLineW();
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"') ++p;
        if (*p == L'"') ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t') ++p;
    }
    if (*p == L' ' || *p == L'\t') ++p;
    return pomu::win32::narrow(p);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // Libraries are loaded from the system folder only.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    auto module = std::make_unique<pomu::Module1>();
    // On a dense display the bears are drawn larger, as its fonts are.
    module->area.display_scale = pomu::display_scale_for_dpi(pomu::win32::primary_dpi());
    pomu::win32::Win32Platform platform(instance, *module);
    pomu::Mode mode = pomu::Main(*module, platform, argument_text());
    // The program lives on while one of its windows is open.
    if (mode == pomu::Mode::refused || !platform.has_open_window()) return 0;
    return pomu::win32::run_message_loop();
}
