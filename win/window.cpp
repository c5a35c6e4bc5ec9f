// The main window: its class, its procedure and the menu and button commands.
#include "win/window.h"

#include <shellapi.h>

#include "render/paint.h"
#include "res/resource.h"
#include "sim/commands.h"
#include "win/controls.h"
#include "win/launch.h"
#include "win/tick.h"

// The core pans on these codes without a window header; they must be the keys Windows sends.
static_assert(kKeyLeft == VK_LEFT && kKeyUp == VK_UP && kKeyRight == VK_RIGHT && kKeyDown == VK_DOWN,
              "the arrow keys' virtual-key codes");

const char* const kAboutText =
    "Brennik version 2\n"
    BRENNIK_AUTHOR_LINE "\n"
    "Contact: brennik@example.org\n";
const char* const kDocumentationFile = "BrennikDocumentationV2.txt";

namespace {

void PaintWindow(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    PaintScene(hwnd, hdc);
    EndPaint(hwnd, &ps);
}

// File > Exit and the close button: stop the animation before the window goes.
void CloseMainWindow(HWND hwnd) {
    KillTimer(hwnd, IDT_ORBIT);
    DestroyWindow(hwnd);
}

// Buttons hand the keyboard focus back to the main window so the arrow keys pan.
void RouteCommand(HWND hwnd, WORD id) {
    switch (id) {
    case IDC_LAUNCH: LaunchOrbit(hwnd); SetFocus(hwnd); break;
    case IDC_SPEED_UP: SpeedUp(); SetFocus(hwnd); break;
    case IDC_SPEED_DOWN: SpeedDown(); SetFocus(hwnd); break;
    case IDC_ZOOM_IN: ZoomIn(); SetFocus(hwnd); break;
    case IDC_ZOOM_OUT: ZoomOut(); SetFocus(hwnd); break;
    case IDM_EXIT: CloseMainWindow(hwnd); break;
    case IDM_ABOUT: MessageBoxA(hwnd, kAboutText, "About", MB_OK); break;
    case IDM_DOCUMENTATION:
        ShellExecuteA(NULL, "open", kDocumentationFile, NULL, NULL, SW_SHOWNORMAL);
        break;
    default: break;  // notifications of the boxes, and every other id
    }
}

}  // namespace

ATOM RegisterMainWindowClass(HINSTANCE instance) {
    WNDCLASSEXA wc;
    wc.cbSize = sizeof(WNDCLASSEXA);
    wc.style = 0;
    wc.lpfnWndProc = WndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_APPICON));
    wc.hCursor = LoadCursorA(instance, MAKEINTRESOURCEA(IDC_APPCURSOR));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszMenuName = MAKEINTRESOURCEA(IDR_MAINMENU);
    wc.lpszClassName = kMainWindowClass;
    wc.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(IDI_APPICON));
    return RegisterClassExA(&wc);
}

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        CreateControls(hwnd);
        return 0;
    case WM_DESTROY:
        KillTimer(hwnd, IDT_ORBIT);
        PostQuitMessage(0);
        return 0;
    case WM_PAINT:
        PaintWindow(hwnd);
        return 0;
    case WM_CLOSE:
        CloseMainWindow(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 0;  // the paint covers the whole canvas; erasing would only flicker
    case WM_KEYDOWN:
        MoveViewpoint(static_cast<unsigned>(wParam));
        return 0;
    case WM_COMMAND:
        RouteCommand(hwnd, LOWORD(wParam));
        return 0;
    case WM_TIMER:
        if (wParam == IDT_ORBIT) AdvanceOrbit(hwnd);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}
