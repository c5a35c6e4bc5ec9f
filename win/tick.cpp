// The tick's only contact with the window system: the four readouts and an
// immediate repaint of the canvas.
#include "win/tick.h"

#include "res/resource.h"
#include "sim/orbit.h"

void AdvanceOrbit(HWND hwnd) {
    Readouts readouts;
    StepOrbit(readouts);
    SetDlgItemTextA(hwnd, IDC_ALTITUDE, readouts.strAltitude);
    SetDlgItemTextA(hwnd, IDC_VELOCITY, readouts.strVelocity);
    SetDlgItemTextA(hwnd, IDC_PERIOD, readouts.strPeriod);
    SetDlgItemTextA(hwnd, IDC_ORBITS, readouts.strCompleted);
    InvalidateRect(hwnd, NULL, TRUE);
    UpdateWindow(hwnd);
}
