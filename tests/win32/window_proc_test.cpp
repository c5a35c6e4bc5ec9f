#include <string>

#include "res/resource.h"
#include "sim/state.h"
#include "tests/native/sim_fixture.h"
#include "tests/win32/win32_fixture.h"
#include "win/window.h"

namespace {

class WindowProcTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreshSimulation();
        hwnd = CreateTestWindow("BrennikMainForTest", WndProc, 1280, 720, true);
        ASSERT_NE(hwnd, (HWND)NULL);
        SetFocus(hwnd);
    }
    void TearDown() override {
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {}
    }
    std::string Box(int id) {
        char text[128];
        GetDlgItemTextA(hwnd, id, text, sizeof text);
        return text;
    }
    LRESULT Send(UINT msg, WPARAM wParam, LPARAM lParam = 0) { return SendMessageA(hwnd, msg, wParam, lParam); }
    HWND hwnd = NULL;
};

TEST_F(WindowProcTest, ArrowKeysPanAndOtherKeysDoNothing) {
    EXPECT_EQ(Send(WM_KEYDOWN, VK_LEFT), 0);
    EXPECT_EQ(Send(WM_KEYDOWN, VK_DOWN), 0);
    EXPECT_EQ(earthX, 930);
    EXPECT_EQ(earthY, 470);
    EXPECT_EQ(Send(WM_KEYDOWN, VK_F10), 0);
    EXPECT_EQ(Send(WM_KEYDOWN, 'A'), 0);
    EXPECT_EQ(earthX, 930);
    EXPECT_EQ(earthY, 470);
}

TEST_F(WindowProcTest, ButtonsActAndGiveTheFocusBack) {
    SetFocus(GetDlgItem(hwnd, IDC_APOGEE));
    EXPECT_EQ(Send(WM_COMMAND, MAKEWPARAM(IDC_SPEED_UP, BN_CLICKED)), 0);
    EXPECT_EQ(timeStep, 0.1);
    EXPECT_EQ(GetFocus(), hwnd);
    SetFocus(GetDlgItem(hwnd, IDC_APOGEE));
    Send(WM_COMMAND, MAKEWPARAM(IDC_ZOOM_IN, BN_CLICKED));
    EXPECT_EQ(earthScale, 2.0);
    EXPECT_EQ(GetFocus(), hwnd);
    Send(WM_COMMAND, IDC_ZOOM_OUT);
    Send(WM_COMMAND, IDC_SPEED_DOWN);
    EXPECT_EQ(earthScale, 1.0);
    EXPECT_EQ(timeStep, 0.05);
}

TEST_F(WindowProcTest, OtherCommandsChangeNothingAndKeepTheFocus) {
    HWND apogee = GetDlgItem(hwnd, IDC_APOGEE);
    SetFocus(apogee);
    for (WPARAM command : {MAKEWPARAM(IDC_APOGEE, EN_CHANGE), WPARAM(1006), WPARAM(2000), WPARAM(0), WPARAM(1034)}) {
        EXPECT_EQ(Send(WM_COMMAND, command, reinterpret_cast<LPARAM>(apogee)), 0);
    }
    EXPECT_EQ(GetFocus(), apogee);
    EXPECT_EQ(timeStep, 0.05);
    EXPECT_EQ(earthScale, 1.0);
    EXPECT_TRUE(IsWindow(hwnd));
}

TEST_F(WindowProcTest, OnlyTheOrbitTimerTicks) {
    apogeeAltitude = 1000;
    perigeeAltitude = 300;
    EXPECT_EQ(Send(WM_TIMER, 77), 0);
    EXPECT_EQ(elapsedTime, 0.0);
    EXPECT_EQ(Box(IDC_ALTITUDE), "0");
    EXPECT_EQ(Send(WM_TIMER, IDT_ORBIT), 0);
    EXPECT_EQ(elapsedTime, 0.05);
    EXPECT_EQ(Box(IDC_ALTITUDE), "300.000");
    EXPECT_EQ(Box(IDC_VELOCITY), "7.91579");
    EXPECT_EQ(Box(IDC_PERIOD), "5864");
    EXPECT_EQ(Box(IDC_ORBITS), "0.00001");
}

TEST_F(WindowProcTest, LaunchFromTheBoxesStartsTheTimer) {
    SetDlgItemTextA(hwnd, IDC_APOGEE, "1000");
    SetDlgItemTextA(hwnd, IDC_PERIGEE, "300");
    EXPECT_EQ(Send(WM_COMMAND, IDC_LAUNCH), 0);
    EXPECT_TRUE(launched);
    EXPECT_EQ(apogeeAltitude, 1000);
    EXPECT_EQ(GetFocus(), hwnd);
    MSG msg;
    const DWORD start = GetTickCount();
    bool ticked = false;
    while (!ticked && GetTickCount() - start < 3000) {
        if (PeekMessageA(&msg, hwnd, WM_TIMER, WM_TIMER, PM_REMOVE)) {
            ticked = msg.wParam == IDT_ORBIT;
            DispatchMessageA(&msg);
        }
        Sleep(5);
    }
    EXPECT_TRUE(ticked);
    EXPECT_GT(elapsedTime, 0.0);
}

TEST_F(WindowProcTest, EraseDrawsNothingAndUnhandledMessagesGetDefaults) {
    EXPECT_EQ(Send(WM_ERASEBKGND, 0), 0);
    char title[64] = {};
    EXPECT_EQ(Send(WM_GETTEXT, sizeof title, reinterpret_cast<LPARAM>(title)), 12);
    EXPECT_STREQ(title, "Brennik test");
}

TEST_F(WindowProcTest, CloseDestroysTheWindowAndQuitsWithZero) {
    SetTimer(hwnd, IDT_ORBIT, 50, NULL);
    EXPECT_EQ(Send(WM_CLOSE, 0), 0);
    EXPECT_FALSE(IsWindow(hwnd));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
}

TEST_F(WindowProcTest, FileExitDoesTheSame) {
    EXPECT_EQ(Send(WM_COMMAND, IDM_EXIT), 0);
    EXPECT_FALSE(IsWindow(hwnd));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
}

}  // namespace
