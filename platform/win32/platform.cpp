// The program's entry on Windows and the start-up services: top-level window
// lookup, the per-user registry store, the password-change service and
// diagnostics.
#include "platform/win32/platform.h"

#include <cstdio>
#include <memory>

#include "app/main.h"
#include "state/report_text.h"

namespace pomu::win32 {

std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

FARPROC system_library_function(const wchar_t* library, const char* function) {
    HMODULE handle = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!handle) return nullptr;
    return GetProcAddress(handle, function);
}

namespace {

std::wstring system_message(LONG code) {
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n ? std::wstring(buffer, n) : L"error " + std::to_wstring(code);
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    return text;
}

// The name regedit gives a value's type.
std::string registry_type_name(DWORD type) {
    switch (type) {
        case REG_NONE: return "REG_NONE";
        case REG_BINARY: return "REG_BINARY";
        case REG_DWORD: return "REG_DWORD";
        case REG_DWORD_BIG_ENDIAN: return "REG_DWORD_BIG_ENDIAN";
        case REG_LINK: return "REG_LINK";
        case REG_MULTI_SZ: return "REG_MULTI_SZ";
        case REG_QWORD: return "REG_QWORD";
        default: return "type " + std::to_string(type);
    }
}

// HKEY_CURRENT_USER\Software\<application>\<section>
std::wstring key_path(std::string_view application, std::string_view section) {
    return L"Software\\" + widen(application) + L"\\" + widen(section);
}

}  // namespace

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
    return narrow(p);
}

Win32Platform::Win32Platform(HINSTANCE instance, Module1& module) : instance_(instance), module_(module) {}
Win32Platform::~Win32Platform() = default;

int Win32Platform::run_event_loop() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return msg.message == WM_QUIT ? static_cast<int>(msg.wParam) : 0;
}

bool Win32Platform::find_top_level_window(std::string_view caption) {
    return FindWindowW(nullptr, widen(caption).c_str()) != nullptr;
}

void Win32Platform::process_pending_events() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void Win32Platform::report(std::string_view line) {
    const std::string bytes = std::string(kReportName) + ": " + std::string(line) + "\n";
    std::wstring text = widen(bytes);
    OutputDebugStringW(text.c_str());
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err && err != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(err, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
}

void Win32Platform::change_password(std::int32_t owner_window) {
    using PwdChangePasswordA = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, DWORD);
    auto change = system_function<PwdChangePasswordA>(L"mpr.dll", "PwdChangePasswordA");
    if (!change) return;  // current Windows and Wine have no such service
    change("SCRSAVE", reinterpret_cast<HWND>(static_cast<std::intptr_t>(owner_window)), 0, 0);
}

std::string Win32Platform::read_setting(std::string_view application, std::string_view section,
                                        std::string_view key, std::string_view default_text) {
    HKEY hkey = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key_path(application, section).c_str(), 0, KEY_QUERY_VALUE, &hkey) !=
        ERROR_SUCCESS)
        return std::string(default_text);
    std::wstring name = widen(key);
    DWORD type = 0;
    DWORD bytes = 0;
    std::string result(default_text);
    const bool stored = RegQueryValueExW(hkey, name.c_str(), nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS;
    if (stored && type != REG_SZ && type != REG_EXPAND_SZ) {
        // A value of another type holds no text: said like a bad text, and
        // the default is used.
        report("the stored option \"" + report_excerpt(key) + "\" is a " + registry_type_name(type) +
               " value, not a text (REG_SZ); using its default " + report_excerpt(default_text) + ".");
    } else if (stored) {
        std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
        DWORD size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        if (RegQueryValueExW(hkey, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) ==
            ERROR_SUCCESS) {
            value.resize(size / sizeof(wchar_t));
            while (!value.empty() && value.back() == L'\0') value.pop_back();
            result = narrow(value);
        }
    }
    RegCloseKey(hkey);
    return result;
}

Result Win32Platform::write_setting(std::string_view application, std::string_view section,
                                         std::string_view key, std::string_view text) {
    HKEY hkey = nullptr;
    LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, key_path(application, section).c_str(), 0, nullptr, 0,
                              KEY_SET_VALUE, nullptr, &hkey, nullptr);
    if (rc != ERROR_SUCCESS) return Result::failure(narrow(system_message(rc)));
    std::wstring value = widen(text);
    rc = RegSetValueExW(hkey, widen(key).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(hkey);
    if (rc != ERROR_SUCCESS) return Result::failure(narrow(system_message(rc)));
    return {};
}

std::uint64_t Win32Platform::clock_reading() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<std::uint64_t>(now.QuadPart);
}

}  // namespace pomu::win32

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // Libraries are loaded from the system folder only.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    auto module = std::make_unique<pomu::Module1>();
    // On a dense display the bears are drawn larger, as its fonts are.
    module->area.display_scale = pomu::win32::primary_display_scale();
    pomu::win32::Win32Platform platform(instance, *module);
    pomu::Mode mode = pomu::Main(*module, platform, pomu::win32::argument_text());
    // The program lives on while one of its windows is open. A saver whose
    // window could not be made ends here, and its cursor trap with it.
    if (mode == pomu::Mode::saver && !platform.has_open_window()) platform.clip_cursor(nullptr);
    if (mode == pomu::Mode::refused || !platform.has_open_window()) return 0;
    return platform.run_event_loop();
}
