#include "win/tick.h"
#include "tests/native/standin_fixture.h"

namespace {

TEST_F(StandInTest, TickWritesFourReadoutsThenRepaintsAtOnce) {
    apogeeAltitude = 1000;
    perigeeAltitude = 300;
    AdvanceOrbit(hwnd);
    const std::vector<std::string> expected = {
        "SetDlgItemTextA(1013,300.000)", "SetDlgItemTextA(1016,7.91579)", "SetDlgItemTextA(1014,5864)",
        "SetDlgItemTextA(1015,0.00001)", "InvalidateRect(main,NULL,TRUE)", "UpdateWindow(main)"};
    // Compares the whole record, so an extra, missing or reordered call fails.
    EXPECT_EQ(world().calls, expected);
    // The perigee radius of 6678.14 km is 52.35 pixels; from the centre at 960, less the dot's
    // half width of 5, that truncates to 1007.
    EXPECT_EQ(satelliteX, 1007);
    EXPECT_EQ(satelliteY, 535);
}

TEST_F(StandInTest, TickNeverStartsOrStopsTheTimer) {
    apogeeAltitude = 300;
    perigeeAltitude = 500;  // refused altitudes still tick while the error box is open
    AdvanceOrbit(hwnd);
    for (const std::string& call : world().calls) EXPECT_EQ(call.find("Timer"), std::string::npos) << call;
}

}  // namespace
