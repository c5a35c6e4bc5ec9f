#include <ostream>
#include <string>
#include <vector>

#include "res/resource.h"
#include "sim/state.h"
#include "tests/native/sim_fixture.h"
#include "tests/win32/win32_fixture.h"
#include "win/window.h"

namespace {

// A window of the program's own class (black background, WndProc), as a frameless
// pop-up of a known client size.
HWND CreateMainWindowForTest() {
    RegisterMainWindowClass(GetModuleHandleA(NULL));  // a second registration fails harmlessly
    return CreateWindowExA(0, kMainWindowClass, "Brennik test", WS_POPUP | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 1280,
                           720, NULL, NULL, GetModuleHandleA(NULL), NULL);
}

class WindowProcTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreshSimulation();
        hwnd = CreateMainWindowForTest();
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
    // A real key press through the keyboard input, then the messages it brings:
    // the window system hands it to whichever window has the focus.
    void PressKey(WORD key) {
        SetForegroundWindow(hwnd);
        INPUT presses[2] = {};
        presses[0].type = presses[1].type = INPUT_KEYBOARD;
        presses[0].ki.wVk = presses[1].ki.wVk = key;
        presses[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, presses, sizeof presses[0]);
        for (DWORD start = GetTickCount(); GetTickCount() - start < 300; Sleep(5)) {
            MSG msg;
            while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
    }
    HWND hwnd = NULL;
};

// The box the program asks for, read from its call: Wine draws some styles (MB_RIGHT
// among them) as it draws a plain box, so a picture of the box would not show them.
extern "C" void* importedMessageBoxA __asm__("__imp__MessageBoxA@16");
struct AskedBox {
    HWND owner;
    std::string text, caption;
    UINT type;
};
std::vector<AskedBox> askedBoxes;

int WINAPI RecordedMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    askedBoxes.push_back({owner, text, caption, type});
    return IDOK;
}

TEST_F(WindowProcTest, AboutAsksForAPlainBoxOwnedByTheWindow) {
    askedBoxes.clear();
    const auto realMessageBoxA = Redirect(importedMessageBoxA, &RecordedMessageBoxA);
    EXPECT_EQ(Send(WM_COMMAND, IDM_ABOUT), 0);
    Redirect(importedMessageBoxA, realMessageBoxA);
    ASSERT_EQ(askedBoxes.size(), 1u);
    EXPECT_EQ(askedBoxes[0].owner, hwnd);
    EXPECT_EQ(askedBoxes[0].text, kAboutText);
    EXPECT_EQ(askedBoxes[0].caption, "About");
    EXPECT_EQ(askedBoxes[0].type, static_cast<UINT>(MB_OK)) << "an OK button alone: no icon, no other style";
}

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

// A held key sends WM_KEYDOWN again with every auto-repeat, bit 30 of lParam
// saying the key was already down; each message pans once, whatever repeat
// count it carries.
TEST_F(WindowProcTest, AHeldArrowKeyPansWithEveryRepeat) {
    const LPARAM firstPress = 1, autoRepeat = 0x40000001, threeRepeatsAtOnce = 0x40000003;
    EXPECT_EQ(Send(WM_KEYDOWN, VK_RIGHT, firstPress), 0);
    for (int repeat = 0; repeat < 4; ++repeat) EXPECT_EQ(Send(WM_KEYDOWN, VK_RIGHT, autoRepeat), 0);
    EXPECT_EQ(earthX, 910 - 5 * 20);
    EXPECT_EQ(Send(WM_KEYDOWN, VK_UP, threeRepeatsAtOnce), 0);
    EXPECT_EQ(earthY, 490 + 20);
}

struct ButtonCase {
    const char* name;
    int id;
    double timeStep, earthScale;  // after the click
};

void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class Button : public WindowProcTest, public ::testing::WithParamInterface<ButtonCase> {};

// The user types in a box, clicks a button, then presses an arrow key: the key
// must pan the view, not move the caret in the box.
TEST_P(Button, ActsThenHandsTheArrowKeysBackToTheView) {
    SetDlgItemTextA(hwnd, IDC_APOGEE, "1000");
    SetDlgItemTextA(hwnd, IDC_PERIGEE, "300");
    SetFocus(GetDlgItem(hwnd, IDC_PERIGEE));
    EXPECT_EQ(Send(WM_COMMAND, MAKEWPARAM(GetParam().id, BN_CLICKED)), 0);
    EXPECT_EQ(timeStep, GetParam().timeStep);
    EXPECT_EQ(earthScale, GetParam().earthScale);
    PressKey(VK_LEFT);
    EXPECT_EQ(earthX, 930);
}

INSTANTIATE_TEST_SUITE_P(FiveButtons, Button,
                         ::testing::Values(ButtonCase{"Launch", IDC_LAUNCH, 0.05, 1.0},
                                           ButtonCase{"SpeedUp", IDC_SPEED_UP, 0.1, 1.0},
                                           ButtonCase{"SpeedDown", IDC_SPEED_DOWN, 0.025, 1.0},
                                           ButtonCase{"ZoomIn", IDC_ZOOM_IN, 0.05, 2.0},
                                           ButtonCase{"ZoomOut", IDC_ZOOM_OUT, 0.05, 0.5}),
                         [](const ::testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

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

// The class brush is black: were the erase left to the default processing, it
// would paint the white canvas black.
TEST_F(WindowProcTest, EraseDrawsNothingAndUnhandledMessagesGetDefaults) {
    PixelCanvas canvas(64, 64, 0xFFFFFF);
    EXPECT_EQ(Send(WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.dc)), 0);
    GdiFlush();
    EXPECT_EQ(canvas.At(0, 0), 0xFFFFFFu);
    EXPECT_EQ(canvas.At(63, 63), 0xFFFFFFu);

    char title[64] = {};
    EXPECT_EQ(Send(WM_GETTEXT, sizeof title, reinterpret_cast<LPARAM>(title)), 12);
    EXPECT_STREQ(title, "Brennik test");
}

// Whether the animation timer was still running when the window began to be
// destroyed: a hook sees WM_DESTROY before the window procedure does.
bool timerAliveAtDestroy = false;
HWND watchedWindow = NULL;

LRESULT CALLBACK WatchDestroy(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT* sent = reinterpret_cast<CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->message == WM_DESTROY && sent->hwnd == watchedWindow)
        timerAliveAtDestroy = KillTimer(watchedWindow, IDT_ORBIT) != FALSE;
    return CallNextHookEx(NULL, code, wParam, lParam);
}

struct CloseCase {
    const char* name;
    UINT msg;
    WPARAM wParam;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class Closing : public WindowProcTest, public ::testing::WithParamInterface<CloseCase> {};

// File > Exit and the close button stop the animation first, then destroy the
// window; WM_DESTROY posts the quit message with 0.
TEST_P(Closing, StopsTheTimerThenDestroysTheWindowAndQuitsWithZero) {
    SetTimer(hwnd, IDT_ORBIT, 50, NULL);
    watchedWindow = hwnd;
    timerAliveAtDestroy = true;
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, WatchDestroy, NULL, GetCurrentThreadId());
    ASSERT_NE(hook, (HHOOK)NULL);
    EXPECT_EQ(Send(GetParam().msg, GetParam().wParam), 0);
    UnhookWindowsHookEx(hook);
    EXPECT_FALSE(timerAliveAtDestroy) << "the timer was still running when the window was destroyed";
    EXPECT_FALSE(IsWindow(hwnd));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
}

INSTANTIATE_TEST_SUITE_P(TwoWays, Closing,
                         ::testing::Values(CloseCase{"CloseButton", WM_CLOSE, 0},
                                           CloseCase{"FileExit", WM_COMMAND, IDM_EXIT}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

}  // namespace
