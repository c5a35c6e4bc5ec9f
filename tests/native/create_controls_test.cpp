/*
 * Runs CreateControls against the fixture's recorded window calls and checks both their order and
 * the resulting child windows. The client rectangle is read once, before anything is created.
 */
#include "win/controls.h"
#include "tests/native/standin_fixture.h"

namespace {

TEST_F(StandInTest, ControlsAskTheModuleBeforeEachCreation) {
    world().clientRect = RECT{0, 0, 1362, 700};
    CreateControls(hwnd);
    const std::vector<std::string>& calls = world().calls;
    // An assertion, not an expectation: the indexing below needs exactly this many entries.
    ASSERT_EQ(calls.size(), 1u + 2u * kControlCount);
    EXPECT_EQ(calls[0], "GetClientRect");
    for (int i = 0; i < kControlCount; ++i) {
        EXPECT_EQ(calls[1 + 2 * i], "GetModuleHandleA");
        EXPECT_EQ(calls[2 + 2 * i], std::string("CreateWindowExA(") + kControls[i].className + "," +
                                        kControls[i].text + ")");
    }
    // Guards the fixed index 11 used further down.
    ASSERT_EQ(world().created.size(), static_cast<size_t>(kControlCount));
    for (const standin::CreatedWindow& child : world().created) EXPECT_EQ(child.parent, hwnd);
    EXPECT_EQ(world().created[11].x, 1362 - 150) << "the right column hangs from the client width";
    EXPECT_EQ(world().boxTexts[1015], "0");
}

}  // namespace
