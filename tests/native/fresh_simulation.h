// Puts the thirteen simulation variables back to a fresh start on a screen.
#ifndef BRENNIK_TESTS_FRESH_SIMULATION_H
#define BRENNIK_TESTS_FRESH_SIMULATION_H

#include "sim/state.h"

inline void FreshSimulation(int screenWidth = 1920, int screenHeight = 1080) {
    timeStep = kInitialTimeStep;
    pixelsPerKm = kInitialPixelsPerKm;
    earthScale = 1.0;
    apogeeAltitude = perigeeAltitude = 0.0;
    apogeeRadius = perigeeRadius = 0.0;
    launched = false;
    elapsedTime = 0.0;
    earthX = EarthStartX(screenWidth);
    earthY = EarthStartY(screenHeight);
    satelliteX = SatelliteStartX(screenWidth);
    satelliteY = SatelliteStartY(screenHeight);
}

#endif
