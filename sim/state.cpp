#include "sim/state.h"

#include "win/services.h"

double timeStep = 0.05;
double pixelsPerKm = kInitialPixelsPerKm;
double earthScale = 1.0;
double apogeeAltitude = 0.0;
double perigeeAltitude = 0.0;
double apogeeRadius = 0.0;
double perigeeRadius = 0.0;
bool launched = false;
double elapsedTime = 0.0;

// Dynamic initialisers run in the order of definition, before WinMain, each
// asking the screen once: width, height, width, height.
int earthX = EarthStartX(GetSystemMetrics(SM_CXSCREEN));
int earthY = EarthStartY(GetSystemMetrics(SM_CYSCREEN));
int satelliteX = SatelliteStartX(GetSystemMetrics(SM_CXSCREEN));
int satelliteY = SatelliteStartY(GetSystemMetrics(SM_CYSCREEN));
