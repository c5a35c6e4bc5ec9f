/*
 * Types altitudes into the two input boxes, calls LaunchOrbit and checks the stored globals, the
 * timer, the message boxes and the order of the recorded system calls. A parameterised test covers
 * accepted and refused inputs, and single tests cover relaunching, failed allocation and long
 * texts. The simulation state is global and world().calls keeps growing, so a test that launches
 * twice either clears the calls in between or looks only at the last one.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <string>

#include "win/launch.h"
#include "win/tick.h"
#include "tests/native/standin_fixture.h"

namespace {

// The three refusal texts are compared as part of the whole recorded call, so a change of a single
// character in the program's messages fails here.
const char* const kSurface = "You can't orbit under the Earth's surface!";
const char* const kOrder = "Apogee can't be smaller than perigee.";
const char* const kTooLarge = "Altitudes are too large to simulate.";

struct LaunchCase {
    const char* apogeeText;
    const char* perigeeText;
    double apogee, perigee;  // stored whatever the outcome
    const char* message;     // nullptr: the animation starts
};

void PrintTo(const LaunchCase& c, std::ostream* os) {
    *os << "{apogee " << ::testing::PrintToString(std::string(c.apogeeText)) << ", perigee "
        << ::testing::PrintToString(std::string(c.perigeeText)) << ", message " << (c.message ? c.message : "none")
        << "}";
}

// Uses WithParamInterface because StandInTest already brings the GoogleTest base class;
// TestWithParam would add a second one.
class Launch : public StandInTest, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(Launch, StoresBothAltitudesThenStartsOrRefuses) {
    const LaunchCase& c = GetParam();
    TypeAltitudes(c.apogeeText, c.perigeeText);
    LaunchOrbit(hwnd);
    EXPECT_EQ(apogeeAltitude, c.apogee);
    EXPECT_EQ(perigeeAltitude, c.perigee);
    EXPECT_EQ(launched, c.message == nullptr);
    EXPECT_EQ(world().timerRunning, c.message == nullptr);
    int boxes = 0;
    for (const std::string& call : world().calls) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (call.rfind("MessageBoxA(", 0) != 0) continue;
        ++boxes;
        // Stops before the next line would build a string from a null message.
        ASSERT_NE(c.message, nullptr) << call;
        EXPECT_EQ(call, std::string("MessageBoxA(") + c.message + ",Error,0)");
    }
    EXPECT_EQ(boxes, c.message ? 1 : 0);
    EXPECT_EQ(world().liveBlocks, 0) << "both buffers released";
}

// The rows also fix which refusal wins. Apogee -100 with perigee 200 is reported as an order error
// although the apogee is below the surface, while -100 with -200 is in order and gets the surface
// message. Equal altitudes count as in order, and a perigee of exactly 0 is still refused.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, Launch,
    ::testing::Values(LaunchCase{"0", "0", 0, 0, kSurface}, LaunchCase{"500", "500", 500, 500, nullptr},
                      LaunchCase{"300", "500", 300, 500, kOrder}, LaunchCase{"-100", "200", -100, 200, kOrder},
                      LaunchCase{"-100", "-200", -100, -200, kSurface}, LaunchCase{"500", "0", 500, 0, kSurface},
                      LaunchCase{"1e400", "300", INFINITY, 300, kTooLarge},
                      LaunchCase{"1e21", "300", 1e21, 300, kTooLarge},
                      LaunchCase{" 2.5e3xyz", "1d3", 2500, 1000, nullptr},
                      LaunchCase{"", "", 0, 0, kSurface}));

TEST_F(StandInTest, LaunchCallsComeInTheirOrder) {
    TypeAltitudes("1000", "300");
    LaunchOrbit(hwnd);
    // Both lengths are asked for before either buffer is allocated. Each size is the text length
    // plus one for the terminator: "1000" needs 5 bytes and "300" needs 4.
    const std::vector<std::string> expected = {
        "GetDlgItem(1011)", "GetWindowTextLengthA(1011)", "GetDlgItem(1012)", "GetWindowTextLengthA(1012)",
        "GlobalAlloc(64,5)", "GlobalAlloc(64,4)", "GetDlgItemTextA(1011,5)", "GetDlgItemTextA(1012,4)",
        "GlobalFree", "GlobalFree", "SetTimer(1102,50)"};
    EXPECT_EQ(world().calls, expected);
}

// The box comes first; only once it is dismissed is the launch cleared and the
// timer stopped, so the running animation ticks on behind it.
TEST_F(StandInTest, InputErrorShowsTheBoxBeforeStoppingTheAnimation) {
    TypeAltitudes("1000", "300");
    LaunchOrbit(hwnd);
    TypeAltitudes("300", "500");
    bool launchedWhileOpen = false, timerWhileOpen = false;
    world().whileMessageBoxOpen = [&] {
        launchedWhileOpen = launched;
        timerWhileOpen = world().timerRunning;
        AdvanceOrbit(hwnd);  // a tick from the box's own loop, on the refused altitudes
    };
    // Drops the first launch's SetTimer, which would otherwise spoil the count of zero at the end.
    world().calls.clear();
    LaunchOrbit(hwnd);
    EXPECT_TRUE(launchedWhileOpen);
    EXPECT_TRUE(timerWhileOpen);
    EXPECT_FALSE(launched);
    EXPECT_FALSE(world().timerRunning);
    // The first launch ran no tick of its own, so one step of 0.05 can only come from the
    // callback.
    EXPECT_EQ(elapsedTime, 0.05) << "the tick behind the box ran";
    const std::vector<std::string>& calls = world().calls;
    const auto box = std::find(calls.begin(), calls.end(), std::string("MessageBoxA(") + kOrder + ",Error,0)");
    const auto kill = std::find(calls.begin(), calls.end(), "KillTimer(1102)");
    ASSERT_NE(box, calls.end());
    ASSERT_NE(kill, calls.end());
    // Both iterators point into the same vector, so the smaller one is the earlier call.
    EXPECT_LT(box, kill);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetTimer(1102,50)"), 0);
}

// A refusal stops the animation where it was: what the user was reading stays.
TEST_F(StandInTest, ARefusalLeavesTheReadoutsAsTheLastTickWroteThem) {
    TypeAltitudes("1000", "300");
    LaunchOrbit(hwnd);
    AdvanceOrbit(hwnd);
    // A copy, not a reference: the second launch could change the live map, and the comparison
    // would then check the map against itself.
    const std::map<int, std::string> shown = world().boxTexts;
    TypeAltitudes("300", "500");
    LaunchOrbit(hwnd);
    ASSERT_FALSE(world().timerRunning);
    for (int id : {1013, 1016, 1014, 1015}) EXPECT_EQ(world().boxTexts[id], shown.at(id)) << id;
}

TEST_F(StandInTest, RelaunchReplacesTheTimerAndKeepsClockAndDot) {
    TypeAltitudes("1000", "300");
    LaunchOrbit(hwnd);
    // Clock, dot and step get values unlike those of a fresh start, so a relaunch that reset one
    // of them would show.
    elapsedTime = 100;
    satelliteX = 123;
    satelliteY = 456;
    timeStep = 0.8;
    TypeAltitudes("2000", "2000");
    LaunchOrbit(hwnd);
    EXPECT_TRUE(world().timerRunning);
    // SetTimer with the same window and id replaces the running timer, so no KillTimer has to
    // follow it.
    EXPECT_EQ(world().calls.back(), "SetTimer(1102,50)");
    EXPECT_EQ(elapsedTime, 100);
    EXPECT_EQ(satelliteX, 123);
    EXPECT_EQ(satelliteY, 456);
    EXPECT_EQ(timeStep, 0.8);
    EXPECT_EQ(apogeeAltitude, 2000);
}

TEST_F(StandInTest, BuffersThatCannotBeObtainedReadAsEmpty) {
    TypeAltitudes("1000", "300");
    world().allocationFails = true;
    LaunchOrbit(hwnd);
    EXPECT_EQ(apogeeAltitude, 0);
    EXPECT_EQ(perigeeAltitude, 0);
    EXPECT_FALSE(launched);
    EXPECT_FALSE(world().timerRunning);
    // Without buffers the box texts must not be requested at all; both altitudes then count as 0
    // and the launch is refused.
    for (const std::string& call : world().calls) EXPECT_EQ(call.rfind("GetDlgItemTextA", 0), std::string::npos);
}

// Only the last of 100,000 characters makes the apogee a number: a buffer one
// byte short, or of any fixed size, would read it as 0.
TEST_F(StandInTest, BuffersHoldTheWholeTextOfALongBox) {
    // The perigee of 1 is above the surface and below 5, so a correct reading also launches.
    TypeAltitudes(std::string(99999, ' ') + "5", "1");
    LaunchOrbit(hwnd);
    EXPECT_EQ(apogeeAltitude, 5);
    EXPECT_TRUE(launched);
}

}  // namespace
