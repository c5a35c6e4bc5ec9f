#ifndef BRENNIK_SIM_TICK_H
#define BRENNIK_SIM_TICK_H

#include "win/services.h"

// One tick of the animation timer, for the main window.
void AdvanceOrbit(HWND hwnd);

#endif
