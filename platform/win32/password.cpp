// The screen-saver password services of Windows. Depends on nothing of the program.
#include "platform/win32/password.h"

namespace pomu::win32 {

std::optional<std::int32_t> verify_screen_saver_password(HWND owner) {
    using VerifyScreenSavePwd = BOOL(WINAPI*)(HWND);
    auto verify = system_function<VerifyScreenSavePwd>(L"password.cpl", "VerifyScreenSavePwd");
    if (!verify) return std::nullopt;
    return verify(owner);
}

void change_screen_saver_password(HWND owner) {
    using PwdChangePasswordA = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, DWORD);
    auto change = system_function<PwdChangePasswordA>(L"mpr.dll", "PwdChangePasswordA");
    if (!change) return;  // current Windows and Wine have no such service
    change("SCRSAVE", owner, 0, 0);
}

}  // namespace pomu::win32
