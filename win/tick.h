// One animation tick on the window: the orbit stepped, the readouts written,
// the canvas repainted at once.
#ifndef BRENNIK_WIN_TICK_H
#define BRENNIK_WIN_TICK_H

#include <windows.h>

// One tick of the animation timer, for the main window.
void AdvanceOrbit(HWND hwnd);

#endif
