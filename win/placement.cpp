// The start-up placement: before WinMain runs and before any window exists, the
// Earth disc goes to the middle of the screen and the dot beside it. The program
// links this file's object directly, so its initialiser always runs.
#include <windows.h>

#include "sim/state.h"

namespace {

// One question to the screen per position: width, height, width, height.
bool PlaceOnScreen() {
    earthX = EarthStartX(GetSystemMetrics(SM_CXSCREEN));
    earthY = EarthStartY(GetSystemMetrics(SM_CYSCREEN));
    satelliteX = SatelliteStartX(GetSystemMetrics(SM_CXSCREEN));
    satelliteY = SatelliteStartY(GetSystemMetrics(SM_CYSCREEN));
    return true;
}

[[maybe_unused]] const bool placedOnScreen = PlaceOnScreen();

}  // namespace
