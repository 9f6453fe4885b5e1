// The screen-saver password services of Windows. Depends on nothing of the program.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/win32/system.h"

namespace pomu::win32 {

// Both services live in libraries that current Windows and Wine no longer
// ship.

// VerifyScreenSavePwd of password.cpl, owned by `owner`: its result (nonzero
// lets the user go), or nothing where the system has no such service.
std::optional<std::int32_t> verify_screen_saver_password(HWND owner);

// PwdChangePasswordA of mpr.dll for the screen saver's password, owned by
// `owner`; returns when its dialog has closed. Nothing where the system has
// no such service.
void change_screen_saver_password(HWND owner);

}  // namespace pomu::win32
