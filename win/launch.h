// The "Launch!" button: the altitudes read from their boxes, checked, and the
// animation started or the refusal shown.
#ifndef BRENNIK_WIN_LAUNCH_H
#define BRENNIK_WIN_LAUNCH_H

#include <windows.h>

// "Launch!": reads both altitude boxes, stores and checks the altitudes, and
// starts (or restarts) the animation timer when they can be flown.
void LaunchOrbit(HWND hwnd);

// Reports refused input, then stops the animation.
void ShowInputError(HWND hwnd, const char* message);

#endif
