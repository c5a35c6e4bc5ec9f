#ifndef BRENNIK_WIN_WINDOW_H
#define BRENNIK_WIN_WINDOW_H

#include <windows.h>

// The main window's procedure: the only way into Brennik once the window exists.
LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

extern const char* const kAboutText;
extern const char* const kDocumentationFile;

#endif
