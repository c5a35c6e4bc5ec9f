// The thirteen simulation and view variables with their start-up values.
#include "sim/state.h"

double timeStep = kInitialTimeStep;
double pixelsPerKm = kInitialPixelsPerKm;
double earthScale = 1.0;
double apogeeAltitude = 0.0;
double perigeeAltitude = 0.0;
double apogeeRadius = 0.0;
double perigeeRadius = 0.0;
bool launched = false;
double elapsedTime = 0.0;

// Placed from the screen's size before WinMain runs (win/placement.cpp).
int earthX = 0;
int earthY = 0;
int satelliteX = 0;
int satelliteY = 0;
