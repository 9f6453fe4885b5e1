// Shared by the probe programs: prints key=value lines, and starts a
// program the way a test needs under a loaded Wine.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

namespace probe {

inline void out(const char* key, long long value) {
    std::printf("%s=%lld\n", key, value);
    std::fflush(stdout);
}

// Starts PROGRAM with ARGS (FLAGS for CreateProcessW). A start the system
// refuses (as Wine may on a loaded machine, before the program has run at
// all) is tried again, up to three times, each refusal said on stderr with
// WHO, the probe's name.
inline bool start(const char* who, const std::wstring& program, const std::wstring& args, PROCESS_INFORMATION& pi,
                  DWORD flags = 0) {
    for (int attempt = 1; attempt <= 3; ++attempt) {
        std::wstring line = L"\"" + program + L"\" " + args;
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &si, &pi))
            return true;
        std::fprintf(stderr, "%s: could not start %ls (error %lu, attempt %d)\n", who, program.c_str(), GetLastError(),
                     attempt);
        Sleep(500);
    }
    return false;
}

}  // namespace probe
