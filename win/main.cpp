// Brennik's entry point: first, before any other start-up code, the DLL search
// limited to the system folder; then the window class, the main window and the
// message loop.
#include <windows.h>
#include <gdiplus.h>

#include "win/dll_search.h"
#include "win/window.h"

namespace {

// No sizing border and no maximise box: the window always fills the screen.
const DWORD kMainWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZE | WS_CLIPCHILDREN;

void ReportStartupFailure(const char* text) { MessageBoxA(NULL, text, "Error!", MB_OK | MB_ICONEXCLAMATION); }

// A DLL dropped beside Brennik.exe (say, in a Downloads folder) must never run in
// its place: every DLL loaded from here on comes from the system folder. Vista and
// 7 without their 2011 update lack the call; there, at least not the current folder.
// It runs before every other static initialiser, since the start-up placement's
// first GetSystemMetrics already loads the display driver and the theme DLL.
__attribute__((constructor(101))) void RestrictDllSearchBeforeAnythingLoads() {
    RestrictDllSearch(reinterpret_cast<SetDefaultDllDirectoriesCall>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories"))));
}

}  // namespace

void RestrictDllSearch(SetDefaultDllDirectoriesCall setDefaultDllDirectories) {
    // An empty name, not NULL: NULL would put the current folder back into the search.
    if (setDefaultDllDirectories == NULL || !setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32))
        SetDllDirectoryA("");
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int nCmdShow) {
    Gdiplus::GdiplusStartupInput gdiplusStartupInput;
    ULONG_PTR gdiplusToken = 0;  // what shutting down takes back even if starting GDI+ failed and wrote nothing
    Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusStartupInput, NULL);

    if (!RegisterMainWindowClass(hInstance)) {
        ReportStartupFailure("Window creation Failed!");
        Gdiplus::GdiplusShutdown(gdiplusToken);
        return 0;
    }

    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    HWND hwnd = CreateWindowExA(WS_EX_CLIENTEDGE, kMainWindowClass, "Brennik", kMainWindowStyle, 0, 0, screenWidth,
                                screenHeight, NULL, NULL, hInstance, NULL);
    if (hwnd == NULL) {
        ReportStartupFailure("Window Creation Failed!");
        Gdiplus::GdiplusShutdown(gdiplusToken);
        return 0;
    }

    ShowWindow(hwnd, nCmdShow);
    ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    UpdateWindow(hwnd);

    MSG Msg = {};  // so that a loop whose first GetMessageA fails still returns 0
    while (GetMessageA(&Msg, NULL, 0, 0) > 0) {
        TranslateMessage(&Msg);
        DispatchMessageA(&Msg);
    }
    Gdiplus::GdiplusShutdown(gdiplusToken);
    return static_cast<int>(Msg.wParam);
}
