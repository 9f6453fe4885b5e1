// Report lines on Windows. Depends on nothing of the program but the seam.
#include "platform/win32/report.h"

#include <string>

#include "platform/win32/system.h"
#include "seam/host.h"

namespace pomu::win32 {

void report_line(std::string_view line) {
    const std::string bytes = std::string(kReportName) + ": " + std::string(line) + "\n";
    std::wstring text = widen(bytes);
    OutputDebugStringW(text.c_str());
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err && err != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(err, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
}

}  // namespace pomu::win32
