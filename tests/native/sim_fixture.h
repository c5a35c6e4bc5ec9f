// Puts the thirteen simulation variables back to a fresh start on a screen.
#ifndef BRENNIK_TESTS_SIM_FIXTURE_H
#define BRENNIK_TESTS_SIM_FIXTURE_H

#include <gtest/gtest.h>

#include "sim/state.h"

inline void FreshSimulation(int screenWidth = 1920, int screenHeight = 1080) {
    timeStep = 0.05;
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

class FreshSimulationTest : public ::testing::Test {
protected:
    void SetUp() override { FreshSimulation(); }
};

#endif
