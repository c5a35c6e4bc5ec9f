/*
 * Checks the commands for speed, zoom, pan and launch validation through the global simulation
 * variables they change, or through the refusal text they return. Each test starts from a fresh
 * simulation of a 1920 by 1080 screen, which puts the Earth's square at 910, 490. Doubles are
 * compared with plain equality on purpose: speed and zoom move by powers of two, which change only
 * the exponent, so a press must be undone to the last bit.
 */
#include <climits>
#include <cmath>
#include <iomanip>
#include <ostream>
#include <string>

#include "sim/commands.h"
#include "sim/orbit.h"
#include "tests/native/sim_fixture.h"

namespace {

TEST_F(FreshSimulationTest, SpeedDoublesAndHalvesExactly) {
    SpeedUp();
    SpeedUp();
    SpeedUp();
    // Three doublings multiply by 8, and 0.05 * 8 is the very double that 0.4 reads as, so no
    // tolerance is needed.
    EXPECT_EQ(timeStep, 0.4);
    FreshSimulation();
    SpeedDown();
    EXPECT_EQ(timeStep, 0.025);
    for (int k = 0; k < 60; ++k) SpeedDown();
    for (int k = 0; k < 60; ++k) SpeedUp();
    EXPECT_EQ(timeStep, 0.025);
}

TEST_F(FreshSimulationTest, ZoomKeepsTheOrbitCentreOnTheDiscCentre) {
    for (int k = 1; k <= 40; ++k) {
        ZoomIn();
        ASSERT_EQ(kEarthRadius * pixelsPerKm, std::ldexp(50.0, k)) << k;
        // Both sides are the disc's width in pixels, one from the disc's scale and one from the
        // orbit's; if they drifted apart, the orbit would no longer fit the Earth drawn.
        ASSERT_EQ(100.0 * earthScale, 2.0 * kEarthRadius * pixelsPerKm) << k;
    }
    // The first loop ended at 2^40, so the first press here must give 2^39; the loop runs through
    // the start value down to 2^-40, and the 40 presses after it lead back.
    for (int k = 39; k >= -40; --k) {
        ZoomOut();
        ASSERT_EQ(kEarthRadius * pixelsPerKm, std::ldexp(50.0, k)) << k;
    }
    for (int k = 0; k < 40; ++k) ZoomIn();
    EXPECT_EQ(earthScale, 1.0);
    EXPECT_EQ(pixelsPerKm, kInitialPixelsPerKm);
    EXPECT_EQ(earthX, 910) << "zoom keeps the disc's top-left corner";
    EXPECT_EQ(earthY, 490);
}

// Pressed far more often than anyone would, speed and zoom stop at the edge of
// the range where a press is exactly undone, and come back from there.
TEST_F(FreshSimulationTest, SpeedStopsWhereItCanStillComeBackExactly) {
    for (int k = 0; k < 2000; ++k) SpeedUp();
    EXPECT_EQ(timeStep, std::ldexp(0.05, 960));
    // Exactly 960 presses lead back, so the 1040 presses beyond the limit must have left no trace,
    // neither in the value nor in a hidden count.
    for (int k = 0; k < 960; ++k) SpeedDown();
    EXPECT_EQ(timeStep, 0.05);
    for (int k = 0; k < 2000; ++k) SpeedDown();
    EXPECT_EQ(timeStep, std::ldexp(0.05, -960));
    for (int k = 0; k < 960; ++k) SpeedUp();
    EXPECT_EQ(timeStep, 0.05);
}

TEST_F(FreshSimulationTest, ZoomStopsWhereItCanStillComeBackExactly) {
    for (int k = 0; k < 2000; ++k) ZoomIn();
    EXPECT_EQ(earthScale, std::ldexp(1.0, 960));
    EXPECT_EQ(kEarthRadius * pixelsPerKm, 50.0 * earthScale);
    // From 2^960 it takes 1920 presses to reach 2^-960, which leaves 80 to push against the lower
    // limit.
    for (int k = 0; k < 2000; ++k) ZoomOut();
    EXPECT_EQ(earthScale, std::ldexp(1.0, -960));
    EXPECT_EQ(kEarthRadius * pixelsPerKm, 50.0 * earthScale);
    for (int k = 0; k < 960; ++k) ZoomIn();
    EXPECT_EQ(earthScale, 1.0);
    EXPECT_EQ(pixelsPerKm, kInitialPixelsPerKm);
}

// At the fastest speed the clock still reads as a number tick after tick.
TEST_F(FreshSimulationTest, TheClockStaysFiniteAtTheFastestSpeed) {
    for (int k = 0; k < 2000; ++k) SpeedUp();
    apogeeAltitude = 1000;
    perigeeAltitude = 300;
    Readouts readouts;
    // The step is 0.05 * 2^960, about 4.9e287 s, so a thousand ticks add up to about 4.9e290,
    // still below the largest double of about 1.8e308.
    for (int tick = 0; tick < 1000; ++tick) StepOrbit(readouts);
    EXPECT_TRUE(std::isfinite(elapsedTime));
    // Either letter betrays "nan", "inf" or "-inf", while the exponent form used for long numbers
    // contains only an e.
    EXPECT_EQ(std::string(readouts.strCompleted).find_first_of("ni"), std::string::npos) << readouts.strCompleted;
}

TEST_F(FreshSimulationTest, PansFarOutStopAtTheEdgeOfTheIntRange) {
    earthX = INT_MAX - 5;
    earthY = INT_MIN + 5;
    // A plain addition of 20 would overflow the int here. The part of the step that is cut off is
    // not remembered, so the opposite pan starts from the limit and ends at INT_MAX - 20, not back
    // at INT_MAX - 5.
    MoveViewpoint(kKeyLeft);
    MoveViewpoint(kKeyDown);
    EXPECT_EQ(earthX, INT_MAX);
    EXPECT_EQ(earthY, INT_MIN);
    MoveViewpoint(kKeyRight);
    MoveViewpoint(kKeyUp);
    EXPECT_EQ(earthX, INT_MAX - 20);
    EXPECT_EQ(earthY, INT_MIN + 20);
}

// Expected shift of the Earth's square, in pixels for a single press.
struct PanCase {
    unsigned key;
    int dx, dy;
};

// GoogleTest finds this by argument type, so it must stay in the namespace of PanCase; without it
// a failing case would be shown as raw bytes.
void PrintTo(const PanCase& c, std::ostream* os) { *os << "{key " << c.key << ", dx " << c.dx << ", dy " << c.dy << "}"; }

class Pan : public ::testing::TestWithParam<PanCase> {
protected:
    void SetUp() override { FreshSimulation(); }
};

// Two presses show that steps add up: for the left key, 910 + 2 * 20 = 950.
TEST_P(Pan, MovesTheEarthAgainstTheArrow) {
    MoveViewpoint(GetParam().key);
    MoveViewpoint(GetParam().key);
    EXPECT_EQ(earthX, 910 + 2 * GetParam().dx);
    EXPECT_EQ(earthY, 490 + 2 * GetParam().dy);
    EXPECT_EQ(satelliteX, 1110) << "only a tick moves the dot";
    EXPECT_EQ(satelliteY, 535);
}

// The last four cases are not arrows and must move nothing: 0x24 lies just below the left arrow's
// code, and 0x125 would pass for that arrow if the code were cut to its low byte.
INSTANTIATE_TEST_SUITE_P(Keys, Pan,
                         ::testing::Values(PanCase{kKeyLeft, 20, 0}, PanCase{kKeyUp, 0, 20}, PanCase{kKeyRight, -20, 0},
                                           PanCase{kKeyDown, 0, -20}, PanCase{0x24, 0, 0}, PanCase{0x41, 0, 0},
                                           PanCase{0x125, 0, 0}, PanCase{0, 0, 0}));

struct AltitudeCheck {
    double apogee, perigee;
    const char* refusal;  // nullptr: the orbit can be flown
};

// Seventeen digits tell any two doubles apart, and a null refusal must be replaced because
// streaming a null char pointer is undefined.
void PrintTo(const AltitudeCheck& c, std::ostream* os) { *os << "{apogee " << std::setprecision(17) << c.apogee << ", perigee " << c.perigee << ", refusal " << (c.refusal ? c.refusal : "none") << "}"; }

class Validation : public ::testing::TestWithParam<AltitudeCheck> {};

TEST_P(Validation, FirstFailingTestDecides) {
    const char* refusal = CheckAltitudes(GetParam().apogee, GetParam().perigee);
    if (GetParam().refusal) {
        // The fatal assertion ends the test on null before the texts are compared; EXPECT_STREQ
        // compares characters, not pointers.
        ASSERT_NE(refusal, nullptr);
        EXPECT_STREQ(refusal, GetParam().refusal);
    } else {
        EXPECT_EQ(refusal, nullptr) << refusal;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, Validation,
    ::testing::Values(AltitudeCheck{0, 0, "You can't orbit under the Earth's surface!"},
                      AltitudeCheck{500, 500, nullptr}, AltitudeCheck{1000, 300, nullptr},
                      AltitudeCheck{300, 500, "Apogee can't be smaller than perigee."},
                      AltitudeCheck{-100, 200, "Apogee can't be smaller than perigee."},
                      AltitudeCheck{-100, -200, "You can't orbit under the Earth's surface!"},
                      AltitudeCheck{500, 0, "You can't orbit under the Earth's surface!"},
                      AltitudeCheck{500, -0.0, "You can't orbit under the Earth's surface!"},
                      AltitudeCheck{INFINITY, 300, "Altitudes are too large to simulate."},
                      AltitudeCheck{INFINITY, INFINITY, "Altitudes are too large to simulate."},
                      AltitudeCheck{300, -INFINITY, "You can't orbit under the Earth's surface!"},
                      AltitudeCheck{1e21, 300, "Altitudes are too large to simulate."},  // e rounds to 1
                      AltitudeCheck{1e120, 1e119, "Altitudes are too large to simulate."},  // a^3 overflows
                      AltitudeCheck{1e15, 300, nullptr},
                      // The user's guide's figures: distances from the Earth's centre
                      // more than about 1e16 apart, and a mean distance above about 5.6e102 km.
                      AltitudeCheck{7.3e19, 300, nullptr},
                      AltitudeCheck{7.5e19, 300, "Altitudes are too large to simulate."},
                      AltitudeCheck{7.5e19, 1e4, nullptr},
                      AltitudeCheck{1e102, 1e101, nullptr},
                      AltitudeCheck{5.6e102, 5.6e102, nullptr},
                      AltitudeCheck{5.7e102, 5.7e102, "Altitudes are too large to simulate."},
                      AltitudeCheck{6e102, 5e102, nullptr},
                      AltitudeCheck{6e102, 6e102, "Altitudes are too large to simulate."},
                      AltitudeCheck{2e103, 1e103, "Altitudes are too large to simulate."},
                      AltitudeCheck{4.9e-324, 4.9e-324, nullptr}));

}  // namespace
