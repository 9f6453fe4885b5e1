// A small Windows program for the start-up tests: shows a top-level window
// with a given caption for a while, so the saver's start-up guard sees it.
//   pomu_probe window CAPTION SECONDS
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc < 4 || std::wcscmp(argv[1], L"window") != 0) return 2;
    HWND w = CreateWindowExW(0, L"STATIC", argv[2], WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 80, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!w) return 3;
    SetWindowTextW(w, argv[2]);
    SetTimer(nullptr, 0, static_cast<UINT>(_wtoi(argv[3]) * 1000), nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER) break;
        DispatchMessageW(&msg);
    }
    return 0;
}
