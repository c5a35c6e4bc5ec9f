// The native stand-in for the platform's <windows.h>: the handful of types and
// window-system operations Brennik's window edges call, so that they build and
// run natively against the recording stand-in of standin.cpp.
#ifndef BRENNIK_TESTS_STANDIN_WINDOWS_H
#define BRENNIK_TESTS_STANDIN_WINDOWS_H

#include <cstddef>
#include <cstdint>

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
// The styles the control panel asks for, with the values Windows' headers give them.
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_EX_CLIENTEDGE 0x00000200L
#define SS_CENTER 0x00000001L
#define ES_AUTOHSCROLL 0x0080L
#define BS_PUSHBUTTON 0x00000000L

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

#endif
