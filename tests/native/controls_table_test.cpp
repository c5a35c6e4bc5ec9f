/*
 * Checks every row of kControls against a separate list of expected values, and checks where
 * PlaceControl puts that row for several client widths. The parameterised test walks both arrays
 * with the same index, so the order of the rows matters as much as their content. The widths come
 * from the instantiation at the end, and each of them repeats the whole walk.
 */
#include <string>

#include <gtest/gtest.h>

#include "res/resource.h"
#include "win/controls.h"

namespace {

struct ExpectedControl {
    const char* className;
    const char* text;
    unsigned long style, exStyle;
    int left, top, width, height;  // left < 0 counts from the right edge
    int id;
};

// Sized by kControlCount, so surplus rows fail to compile, while missing ones would silently be
// filled with zeros and null pointers.
const ExpectedControl kExpected[kControlCount] = {
    {"STATIC", "Orbit apogee (km):", 0x50000001, 0, 50, 50, 100, 35, -1},
    {"EDIT", "0", 0x50000080, 0x200, 50, 85, 100, 25, 1011},
    {"STATIC", "Orbit perigee (km):", 0x50000001, 0, 50, 130, 100, 35, -1},
    {"EDIT", "0", 0x50000080, 0x200, 50, 165, 100, 25, 1012},
    {"BUTTON", "Launch!", 0x50000000, 0, 40, 220, 120, 50, 1001},
    {"BUTTON", "Speed (+)", 0x50000000, 0, 50, 320, 100, 50, 1002},
    {"BUTTON", "Speed (-)", 0x50000000, 0, 50, 370, 100, 50, 1003},
    {"BUTTON", "Zoom in", 0x50000000, 0, 50, 450, 100, 50, 1004},
    {"BUTTON", "Zoom out", 0x50000000, 0, 50, 500, 100, 50, 1005},
    {"STATIC", "Use the arrow keys to move the viewpoint", 0x50000001, 0, 50, 580, 100, 50, -1},
    {"STATIC", "Current altitude (km):", 0x50000001, 0, -150, 50, 100, 35, -1},
    {"EDIT", "0", 0x50000080, 0x200, -150, 85, 100, 25, 1013},
    {"STATIC", "Current velocity (km/s):", 0x50000001, 0, -150, 110, 100, 35, -1},
    {"EDIT", "0", 0x50000080, 0x200, -150, 145, 100, 25, 1016},
    {"STATIC", "Orbital period (s):", 0x50000001, 0, -150, 170, 100, 35, -1},
    {"EDIT", "0", 0x50000080, 0x200, -150, 205, 100, 25, 1014},
    {"STATIC", "Completed orbits:", 0x50000001, 0, -150, 230, 100, 35, -1},
    {"EDIT", "0", 0x50000080, 0x200, -150, 265, 100, 25, 1015},
};

class ControlTable : public ::testing::TestWithParam<long> {};

TEST_P(ControlTable, EveryRowHasItsClassTextStyleAndPlace) {
    const long clientWidth = GetParam();
    for (int i = 0; i < kControlCount; ++i) {
        // Failures are numbered from one: a mismatch in kExpected[0] is reported with trace 1.
        SCOPED_TRACE(i + 1);
        const ExpectedControl& expected = kExpected[i];
        const ControlRow& row = kControls[i];
        // Wrapping one side in std::string compares characters; two bare char pointers would
        // compare addresses.
        EXPECT_EQ(std::string(row.className), expected.className);
        EXPECT_EQ(std::string(row.text), expected.text);
        EXPECT_EQ(row.style, expected.style);
        EXPECT_EQ(row.exStyle, expected.exStyle);
        EXPECT_EQ(row.id, expected.id);
        const ControlPlace place = PlaceControl(row, ClientArea{0, 0, clientWidth});
        // With a client width of 1362, left -150 gives x 1212, while left 50 stays 50 at every
        // width.
        EXPECT_EQ(place.x, expected.left < 0 ? clientWidth + expected.left : expected.left);
        EXPECT_EQ(place.y, expected.top);
        EXPECT_EQ(place.width, expected.width);
        EXPECT_EQ(place.height, expected.height);
    }
}

INSTANTIATE_TEST_SUITE_P(ClientWidths, ControlTable, ::testing::Values(1000L, 1916L, 1362L));

}  // namespace
