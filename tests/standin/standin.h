// What the native tests see and steer of the stand-in window system: each
// operation does what Brennik relies on (boxes hold texts, timers can be set and
// killed, a message box returns when "dismissed") and records the call, so a
// test can check the order of calls.
#ifndef BRENNIK_TESTS_STANDIN_STANDIN_H
#define BRENNIK_TESTS_STANDIN_STANDIN_H

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace standin {

struct CreatedWindow {
    DWORD exStyle;
    std::string className;
    std::string text;
    DWORD style;
    int x, y, width, height;
    HWND parent;
    int id;
    HINSTANCE instance;
};

struct World {
    int screenWidth = 1920;
    int screenHeight = 1080;
    RECT clientRect{0, 0, 1920, 1080};
    std::map<int, std::string> boxTexts;       // child id -> text
    std::vector<std::string> calls;            // one line per operation, in order
    std::vector<CreatedWindow> created;
    bool timerRunning = false;
    UINT timerPeriod = 0;
    bool allocationFails = false;
    long liveBlocks = 0;                       // GlobalAlloc minus GlobalFree
    std::function<void()> whileMessageBoxOpen; // runs inside MessageBoxA, like a nested loop
};

// The stand-in's one world; ResetWorld() puts it back to a new screen.
World& TheWorld();
void ResetWorld();
HWND MainWindow();

}  // namespace standin

#endif
