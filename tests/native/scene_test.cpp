/*
 * Checks the rectangles and colours that ComposeScene derives from the simulation's globals. Both
 * tests start from FreshSimulation, change the zoom or the dot's position, then compose a frame
 * and compare plain numbers, not pixels.
 */
#include <climits>
#include <ostream>

#include "render/scene.h"
#include "sim/commands.h"
#include "tests/native/sim_fixture.h"

namespace {

struct SideCase {
    int zooms;  // positive: zoom in, negative: zoom out
    int side;
};

void PrintTo(const SideCase& c, std::ostream* os) { *os << "{zooms " << c.zooms << ", side " << c.side << "}"; }

class EarthDisc : public ::testing::TestWithParam<SideCase> {
protected:
    void SetUp() override { FreshSimulation(); }
};

TEST_P(EarthDisc, SideIsTruncatedAndAnchoredTopLeft) {
    for (int k = 0; k < GetParam().zooms; ++k) ZoomIn();
    // Runs for a negative count alone; for zero or more the condition fails at once.
    for (int k = 0; k > GetParam().zooms; --k) ZoomOut();
    const Scene scene = ComposeScene(0, 0, 1920, 1080);
    EXPECT_EQ(scene.earth.width, GetParam().side);
    EXPECT_EQ(scene.earth.height, GetParam().side);
    EXPECT_EQ(scene.earth.x, 910);
    EXPECT_EQ(scene.earth.y, 490);
}

// The side is 100 doubled or halved per zoom, then truncated: three zooms out give 12.5, so 12,
// and seven give 0.78, so 0. Twenty-five zooms in would need 3355443200, beyond an int, so INT_MAX
// is expected.
INSTANTIATE_TEST_SUITE_P(Zooms, EarthDisc,
                         ::testing::Values(SideCase{0, 100}, SideCase{1, 200}, SideCase{-3, 12}, SideCase{-6, 1},
                                           SideCase{-7, 0}, SideCase{24, 1677721600},
                                           SideCase{25, INT_MAX}, SideCase{60, INT_MAX}));

TEST_F(FreshSimulationTest, FrameIsBackgroundThenEarthThenDot) {
    // Off the 1366x768 frame on both axes, yet expected back unchanged: composing does not clip.
    satelliteX = -7;
    satelliteY = 2000;
    const Scene scene = ComposeScene(0, 0, 1366, 768);
    EXPECT_EQ(scene.background.argb, 0xFF000000u);
    EXPECT_EQ(scene.background.x, 0);
    EXPECT_EQ(scene.background.y, 0);
    EXPECT_EQ(scene.background.width, 1366);
    EXPECT_EQ(scene.background.height, 768);
    EXPECT_EQ(scene.earth.argb, 0xFF0000FFu);
    EXPECT_EQ(scene.satellite.argb, 0xFF00FF00u);
    EXPECT_EQ(scene.satellite.x, -7);
    EXPECT_EQ(scene.satellite.y, 2000);
    EXPECT_EQ(scene.satellite.width, 10);
    EXPECT_EQ(scene.satellite.height, 10);
}

}  // namespace
