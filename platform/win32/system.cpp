// The helpers every file of the Windows front end shares. Depends on nothing of the program.
#include "platform/win32/system.h"

namespace pomu::win32 {

// Converts text between UTF-8 and UTF-16, finds functions in system libraries and turns Windows
// error codes into text or a failed Result. Each conversion calls the API twice, first without a
// buffer to learn the length, then to fill a string of that size. system_failure takes its reason
// from system_message, which passes the UTF-16 words through narrow.
std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(std::wstring_view utf16) {
    // The API takes a length of zero as an error, so empty text must not reach it.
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

std::string system_message(DWORD code) {
    if (code == 0) return {};
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // Where the system has no words for the code, n is 0 and the number stands in: 12345 gives
    // "error 12345".
    std::wstring text = n ? std::wstring(buffer, n) : L"error " + std::to_wstring(code);
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    return narrow(text);
}

Result system_failure(DWORD code) { return Result::failure(system_message(code)); }

}  // namespace pomu::win32
