// The start-up placement runs before main, asking the screen four times.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/state.h"
#include "tests/standin/standin.h"

namespace {

// Filled in main rather than by an initialiser, since the order of initialisers across source
// files is not fixed.
std::vector<std::string> callsBeforeMain;
int placedAtStart[4];

TEST(Startup, PlacementAsksTheScreenWidthHeightWidthHeight) {
    const std::vector<std::string> expected = {"GetSystemMetrics(SM_CXSCREEN)", "GetSystemMetrics(SM_CYSCREEN)",
                                               "GetSystemMetrics(SM_CXSCREEN)", "GetSystemMetrics(SM_CYSCREEN)"};
    EXPECT_EQ(callsBeforeMain, expected);
}

// Half of 1920x1080 is 960, 540. The Earth's corner lies 50 left of and above that point, the
// dot's 150 right and 5 above.
TEST(Startup, EarthAndDotArePlacedFromTheStandInScreen) {
    EXPECT_EQ(placedAtStart[0], 910);
    EXPECT_EQ(placedAtStart[1], 490);
    EXPECT_EQ(placedAtStart[2], 1110);
    EXPECT_EQ(placedAtStart[3], 535);
}

// Reads the live globals, not a snapshot, so no test that runs earlier in this program may change
// them.
TEST(Startup, SimulationStartsStill) {
    EXPECT_EQ(timeStep, 0.05);
    EXPECT_EQ(pixelsPerKm, 0.007839276027180337);
    EXPECT_EQ(earthScale, 1.0);
    EXPECT_EQ(apogeeAltitude, 0.0);
    EXPECT_EQ(perigeeAltitude, 0.0);
    EXPECT_EQ(apogeeRadius, 0.0);
    EXPECT_EQ(perigeeRadius, 0.0);
    EXPECT_FALSE(launched);
    EXPECT_EQ(elapsedTime, 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    // Copies the record before any test runs; later calls cannot alter it.
    callsBeforeMain = standin::TheWorld().calls;
    placedAtStart[0] = earthX;
    placedAtStart[1] = earthY;
    placedAtStart[2] = satelliteX;
    placedAtStart[3] = satelliteY;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
