#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <ostream>
#include <string>
#include <vector>

#include "sim/commands.h"
#include "sim/orbit.h"
#include "tests/native/sim_fixture.h"

namespace {

struct Tick {
    std::string altitude, velocity, period, orbits;
    int x, y;
};

Tick RunTick() {
    Readouts readouts;
    StepOrbit(readouts);
    return {readouts.strAltitude, readouts.strVelocity, readouts.strPeriod, readouts.strCompleted,
            satelliteX, satelliteY};
}

// An empty expected text is one the case does not pin down.
void ExpectTick(const Tick& actual, const Tick& expected) {
    if (!expected.altitude.empty()) {
        EXPECT_EQ(actual.altitude, expected.altitude);
    }
    if (!expected.velocity.empty()) {
        EXPECT_EQ(actual.velocity, expected.velocity);
    }
    EXPECT_EQ(actual.period, expected.period);
    EXPECT_EQ(actual.orbits, expected.orbits);
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
}

struct TickCase {
    const char* name;
    double apogee, perigee, step;
    std::vector<Tick> ticks;  // the first ticks after launch, in order
};

void PrintTo(const TickCase& c, std::ostream* os) { *os << c.name << " {apogee " << std::setprecision(17) << c.apogee << ", perigee " << c.perigee << ", step " << c.step << ", " << c.ticks.size() << " ticks}"; }

class FirstTicks : public ::testing::TestWithParam<TickCase> {
protected:
    void SetUp() override { FreshSimulation(); }
};

TEST_P(FirstTicks, ReadoutsAndDotAreExact) {
    const TickCase& c = GetParam();
    apogeeAltitude = c.apogee;
    perigeeAltitude = c.perigee;
    timeStep = c.step;
    for (const Tick& expected : c.ticks) {
        SCOPED_TRACE(elapsedTime);
        ExpectTick(RunTick(), expected);
    }
}

std::string CaseName(const ::testing::TestParamInfo<TickCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, FirstTicks,
    ::testing::Values(
        TickCase{"Eccentric", 1000, 300, 0.05, {{"300.000", "7.91579", "5864", "0.00001", 1007, 535}}},
        TickCase{"Circular", 400, 400, 0.05, {{"400.000", "7.66856", "5554", "0.00001", 1008, 535}}},
        // Past half an orbit: the truncated 553 is reflected about 535.0 to 517.
        TickCase{"SixteenSpeedUps", 1000, 300, 3276.8, {{"978.487", "7.18680", "5864", "0.55883", 900, 517}}},
        TickCase{"QuarterOrbits",
                 1000,
                 300,
                 1638.4,
                 {{"", "", "5864", "0.27941", 939, 588},
                  {"978.487", "7.18680", "5864", "0.55883", 900, 517},
                  {"", "", "5864", "0.83824", 979, 488},
                  {"", "", "5864", "1.11766", 991, 573}}},
        // Behind the error box for apogee 300 and perigee 500 the eccentricity is
        // negative: the first tick is at the far point, 500 km up, on the right.
        TickCase{"PerigeeAboveApogee", 300, 500, 0.05, {{"500.000", "7.55624", "5554", "0.00001", 1008, 535}}},
        // 24 and 37 speed-ups: a hundred and a million orbits in one tick, where the
        // last digit of the turn factor (and at a million, of mu) shows in the readouts.
        // These three rows were worked out apart from this code, the formulas in
        // plain double arithmetic with the C library's maths.
        TickCase{"AHundredOrbitsOn", 1000, 300, 0.05 * 16777216.0,
                 {{"327.142", "7.88521", "5864", "143.06001", 1003, 556}}},
        TickCase{"AMillionOrbitsOn", 1000, 300, 0.05 * 137438953472.0,
                 {{"622.062", "7.56093", "5864", "1171947.64139", 956, 481}}},
        // Altitudes a refused launch leaves behind while its error box is open
        // still tick to defined texts; a position that is not a number stays.
        TickCase{"InfiniteApogee", INFINITY, 300, 0.05, {{"nan", "nan", "inf", "0.00000", 1110, 535}}},
        TickCase{"RadiiOfZero", -6378.14, -6378.14, 0.05, {{"nan", "nan", "0", "inf", 1110, 535}}},
        TickCase{"BelowTheCentre", -100000, -100000, 0.05, {{"nan", "nan", "nan", "nan", 1110, 535}}},
        TickCase{"ElementsOverflow", 1e300, 1, 0.05, {{"1.110223e+284", "0.00000", "inf", "0.00000", INT_MIN, INT_MAX}}}),
    CaseName);

TEST_F(FreshSimulationTest, TicksAdvanceTheClockAndKeepTheRadii) {
    apogeeAltitude = perigeeAltitude = 400;
    RunTick();
    EXPECT_EQ(elapsedTime, 0.05);
    EXPECT_EQ(apogeeRadius, 6778.14);
    EXPECT_EQ(perigeeRadius, 6778.14);
}

TEST_F(FreshSimulationTest, ASecondLaunchContinuesTheClockOnTheNewOrbit) {
    apogeeAltitude = perigeeAltitude = 400;
    elapsedTime = 100;
    const Tick tick = RunTick();
    EXPECT_EQ(elapsedTime, 100.05);
    EXPECT_EQ(tick.orbits, "0.01802");  // 100.05 s of a 5553.63 s period
}

// Holds the clock at exactly half an orbit, then one double later; at 2^20 zoom
// the dot lies far enough from the centre line to tell the halves apart.
TEST_F(FreshSimulationTest, OnlyMoreThanHalfAnOrbitMirrorsTheDot) {
    for (int zoom = 0; zoom < 20; ++zoom) ZoomIn();
    apogeeAltitude = 1000;
    perigeeAltitude = 300;
    const double period = ComputeElements(1000, 300).T;
    const double centreY = earthY + kEarthRadius * pixelsPerKm - kDotHalfSide;

    timeStep = period / 2;
    Readouts readouts;
    StepOrbit(readouts);
    EXPECT_STREQ(readouts.strCompleted, "0.50000");
    EXPECT_GT(satelliteY, centreY + 10) << "f exactly 0.5 stays in the lower half";

    elapsedTime = 0;
    timeStep = std::nextafter(period / 2, INFINITY);
    StepOrbit(readouts);
    EXPECT_LT(satelliteY, centreY - 10) << "f above 0.5 is drawn in the upper half";
}

// Behind the error box a refused orbit can leave the dot where it was (its
// position is not a number); past half an orbit that kept position must stay,
// not be mirrored across the Earth's centre line on every tick.
TEST_F(FreshSimulationTest, AKeptPositionIsNotMirroredAgain) {
    apogeeAltitude = 500;
    perigeeAltitude = -10000;
    elapsedTime = 0.6 * ComputeElements(500, -10000).T;
    satelliteY = 600;
    for (int tick = 0; tick < 4; ++tick) {
        const Tick shown = RunTick();
        EXPECT_EQ(shown.orbits.substr(0, 4), "0.60");
        EXPECT_EQ(shown.x, 1110) << tick;
        EXPECT_EQ(shown.y, 600) << tick;
    }
}

// Physics, not the formulas: the speed obeys vis-viva and the radius stays
// between perigee and apogee, read back from the printed readouts.
struct Orbit {
    double apogee, perigee;
};

void PrintTo(const Orbit& c, std::ostream* os) { *os << "{apogee " << std::setprecision(17) << c.apogee << ", perigee " << c.perigee << "}"; }

class VisViva : public ::testing::TestWithParam<Orbit> {
protected:
    void SetUp() override { FreshSimulation(); }
};

TEST_P(VisViva, SpeedAndRadiusFollowTheOrbit) {
    apogeeAltitude = GetParam().apogee;
    perigeeAltitude = GetParam().perigee;
    const double ra = apogeeAltitude + 6378.14, rp = perigeeAltitude + 6378.14, a = (ra + rp) / 2;
    const double mu = 398600.4415;
    timeStep = 7.3;
    for (int i = 0; i < 5000; ++i) {
        const Tick tick = RunTick();
        const double r = std::strtod(tick.altitude.c_str(), nullptr) + 6378.14;
        const double v = std::strtod(tick.velocity.c_str(), nullptr);
        ASSERT_GE(r, rp - 0.0006) << i;
        ASSERT_LE(r, ra + 0.0006) << i;
        ASSERT_NEAR(v * v, mu * (2 / r - 1 / a), 2e-5 * v * v) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Eccentricities, VisViva,
                         ::testing::Values(Orbit{400, 400}, Orbit{1000, 300}, Orbit{30000, 300}));

TEST_F(FreshSimulationTest, TheDotGoesClockwiseThroughTheLowerHalfFirst) {
    apogeeAltitude = 1000;
    perigeeAltitude = 300;
    timeStep = 300;
    int previousX = INT_MAX;
    for (int i = 0; i < 9; ++i) {  // 2700 s, less than half the 5864 s period
        RunTick();
        EXPECT_GT(satelliteY, 535);
        EXPECT_LT(satelliteX, previousX);
        previousX = satelliteX;
    }
}

struct FormatCase {
    const char* format;
    double value;
    const char* text;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << "{format \"" << c.format << "\", value " << std::setprecision(17) << c.value << ", text \"" << c.text << "\"}"; }

class ReadoutText : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ReadoutText, IsFixedPointOrTheSafeForm) {
    char buffer[kReadoutSize];
    FormatReadout(buffer, GetParam().format, GetParam().value);
    EXPECT_STREQ(buffer, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ReadoutText,
    ::testing::Values(FormatCase{"%0.0f", 5864.4, "5864"}, FormatCase{"%0.0f", 0.5, "0"},
                      FormatCase{"%0.0f", 2.5, "2"}, FormatCase{"%0.3f", -3.0005, "-3.001"},
                      FormatCase{"%0.5f", 1e-6, "0.00000"}, FormatCase{"%0.5f", -0.0, "-0.00000"},
                      FormatCase{"%0.3f", NAN, "nan"}, FormatCase{"%0.3f", -NAN, "nan"},
                      FormatCase{"%0.0f", INFINITY, "inf"}, FormatCase{"%0.5f", -INFINITY, "-inf"},
                      // 93 digits and five decimals fit 99 characters; one digit more does not.
                      FormatCase{"%0.5f", 1e92, "100000000000000004337729697461918607329029332495193931179177378933611681288968111094132375552.00000"},
                      FormatCase{"%0.5f", 1e93, "1.000000e+93"},
                      FormatCase{"%0.0f", -1e99, "-1.000000e+99"},
                      FormatCase{"%0.3f", DBL_MAX, "1.797693e+308"}));

struct PositionCase {
    double value;
    int current;
    int position;
};

void PrintTo(const PositionCase& c, std::ostream* os) { *os << "{value " << std::setprecision(17) << c.value << ", current " << c.current << ", position " << c.position << "}"; }

class CanvasPosition : public ::testing::TestWithParam<PositionCase> {};

TEST_P(CanvasPosition, TruncatesSaturatesAndKeepsOnNaN) {
    EXPECT_EQ(ToCanvasPosition(GetParam().value, GetParam().current), GetParam().position);
}

INSTANTIATE_TEST_SUITE_P(
    Values, CanvasPosition,
    ::testing::Values(PositionCase{-3.7, 0, -3}, PositionCase{3.7, 0, 3}, PositionCase{NAN, 77, 77},
                      PositionCase{2147483647.9, 0, INT_MAX}, PositionCase{2147483648.0, 0, INT_MAX},
                      PositionCase{-2147483648.9, 0, INT_MIN}, PositionCase{-2147483649.0, 0, INT_MIN},
                      PositionCase{INFINITY, 0, INT_MAX}, PositionCase{-1e300, 0, INT_MIN}));

}  // namespace
