// A small stand-in for the handful of window-system operations the simulation
// calls, for the native tests. Each operation does what Brennik relies on
// (boxes hold texts, timers can be set and killed, a message box returns when
// "dismissed") and records the call so a test can check the order of calls.
#ifndef BRENNIK_WIN_STANDIN_H
#define BRENNIK_WIN_STANDIN_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct HWND__;
typedef HWND__* HWND;
typedef void* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef void* HMENU;
typedef void* HGLOBAL;
typedef int BOOL;
typedef unsigned int UINT;
typedef std::uintptr_t UINT_PTR;
typedef std::uintptr_t WPARAM;
typedef std::intptr_t LPARAM;
typedef unsigned long DWORD;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef void* LPVOID;
typedef std::size_t SIZE_T;
typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

struct RECT {
    long left, top, right, bottom;
};

#define TRUE 1
#define FALSE 0
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define GMEM_ZEROINIT 0x0040
#define MB_OK 0x0000

int GetSystemMetrics(int index);
BOOL SetDlgItemTextA(HWND parent, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND parent, int id, LPSTR buffer, int capacity);
HWND GetDlgItem(HWND parent, int id);
int GetWindowTextLengthA(HWND window);
BOOL InvalidateRect(HWND window, const RECT* area, BOOL erase);
BOOL UpdateWindow(HWND window);
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL GlobalFree(HGLOBAL block);
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT period, TIMERPROC callback);
BOOL KillTimer(HWND window, UINT_PTR id);
BOOL GetClientRect(HWND window, RECT* rect);
HMODULE GetModuleHandleA(LPCSTR name);
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR text, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param);

// What the tests see and steer.
namespace standin {

struct CreatedWindow {
    DWORD exStyle;
    std::string className;
    std::string text;
    DWORD style;
    int x, y, width, height;
    HWND parent;
    int id;
    HINSTANCE instance;
};

struct World {
    int screenWidth = 1920;
    int screenHeight = 1080;
    RECT clientRect{0, 0, 1920, 1080};
    std::map<int, std::string> boxTexts;       // child id -> text
    std::vector<std::string> calls;            // one line per operation, in order
    std::vector<CreatedWindow> created;
    bool timerRunning = false;
    UINT timerPeriod = 0;
    bool allocationFails = false;
    long liveBlocks = 0;                       // GlobalAlloc minus GlobalFree
    std::function<void()> whileMessageBoxOpen; // runs inside MessageBoxA, like a nested loop
};

// The stand-in's one world; ResetWorld() puts it back to a new screen.
World& TheWorld();
void ResetWorld();
HWND MainWindow();

}  // namespace standin

#endif
