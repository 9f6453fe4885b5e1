// The Windows header and the helpers every file here shares. Depends on nothing of the program.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "seam/result.h"

namespace pomu::win32 {

// Texts between UTF-8 (the program's) and UTF-16 (the W calls').

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// A function of a system library, loaded from the system folder only: never
// from the current folder or PATH, where a planted library would run.
// Null when the library or the function is missing.
FARPROC system_library_function(const wchar_t* library, const char* function);
template <typename F>
F system_function(const wchar_t* library, const char* function) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(system_library_function(library, function)));
}

// The system's words for an error code (GetLastError, a registry call's
// result), without the line end; empty for 0, which names no error.
std::string system_message(DWORD code);
// A failure whose reason is the system's words for `code`.
Result system_failure(DWORD code);

// A window handle as the seam carries it (32 bits, which every window
// handle fits, also in a 64-bit process).
inline HWND as_hwnd(std::int32_t handle) { return reinterpret_cast<HWND>(static_cast<std::intptr_t>(handle)); }

}  // namespace pomu::win32
