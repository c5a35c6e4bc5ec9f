/*
 * Checks the start-up placement functions against fixed screen sizes, and the initial zoom against
 * the Earth's radius. The functions take the screen size as an argument, so no window system is
 * asked.
 */
#include <gtest/gtest.h>

#include "sim/state.h"

namespace {

struct PlacementCase {
    int width, height;
    int earthX, earthY, satelliteX, satelliteY;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PlacementCase.
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << "{screen " << c.width << "x" << c.height << ", earth " << c.earthX << "," << c.earthY << ", satellite " << c.satelliteX << "," << c.satelliteY << "}"; }

class StartupPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(StartupPlacement, PutsEarthCentredAndDotBesideIt) {
    const PlacementCase& c = GetParam();
    EXPECT_EQ(EarthStartX(c.width), c.earthX);
    EXPECT_EQ(EarthStartY(c.height), c.earthY);
    EXPECT_EQ(SatelliteStartX(c.width), c.satelliteX);
    EXPECT_EQ(SatelliteStartY(c.height), c.satelliteY);
}

// On a 1365 wide screen half is 682, so the Earth starts at 632 and the dot at 832. For -3 half is
// -1, not -2, which gives -51 and 149.
INSTANTIATE_TEST_SUITE_P(Screens, StartupPlacement,
                         ::testing::Values(PlacementCase{1920, 1080, 910, 490, 1110, 535},
                                           PlacementCase{1366, 768, 633, 334, 833, 379},
                                           PlacementCase{1365, 767, 632, 333, 832, 378},
                                           // Halving rounds toward zero, also for sizes no screen has.
                                           PlacementCase{-3, -3, -51, -51, 149, -6},
                                           PlacementCase{0, 0, -50, -50, 150, -5}));

TEST(InitialZoom, PutsTheOrbitCentreOnTheDiscCentre) {
    EXPECT_EQ(kInitialPixelsPerKm, 0.007839276027180337);
    EXPECT_EQ(kInitialPixelsPerKm, 100.0 / (2.0 * 6378.14));
    // Exact equality on doubles: the radius must span 50 pixels, the same 50 that EarthStartX
    // takes off the screen's half.
    EXPECT_EQ(kEarthRadius * kInitialPixelsPerKm, 50.0);
}

}  // namespace
