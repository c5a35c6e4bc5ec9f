// The main window's class and procedure.
#ifndef BRENNIK_WIN_WINDOW_H
#define BRENNIK_WIN_WINDOW_H

#include <windows.h>

// The main window's class, by which Brennik's windows are found from outside too.
constexpr const char* kMainWindowClass = "myWindowClass";

// Registers the main window's class: WndProc, the program's icon and cursor,
// the black background, the menu bar. Zero when the registration fails.
ATOM RegisterMainWindowClass(HINSTANCE instance);

// The main window's procedure: the only way into Brennik once the window exists.
LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

extern const char* const kAboutText;
extern const char* const kDocumentationFile;

#endif
