// The cost of one frame under Wine against its physical floor: a fresh 32-bit
// buffer of the client's size, filled, copied once and released, as the paint
// must make its bitmap anew each time.
#include <windows.h>
#include <gdiplus.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "render/paint.h"
#include "sim/orbit.h"
#include "sim/state.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs work frames + 1 times and returns the mean wall time of the last frames runs. The total is
// divided by frames, so it must be at least 1.
template <typename Work>
double MillisecondsPerFrame(int frames, Work work) {
    work();  // the first frame pays for whatever the system sets up once
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < frames; ++i) work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / frames;
}

// WS_POPUP gives the window no border or caption, so its client area, which PaintScene measures,
// is the full width x height. On the second size the class is already registered and that call
// fails harmlessly; the window uses the first registration.
HWND CanvasWindow(int width, int height) {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "BrennikPaintBench";
    RegisterClassExA(&wc);
    return CreateWindowExA(0, "BrennikPaintBench", "paint bench", WS_POPUP | WS_VISIBLE, 0, 0, width, height, NULL,
                           NULL, GetModuleHandleA(NULL), NULL);
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 2000;
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token;
    Gdiplus::GdiplusStartup(&token, &input, NULL);
    std::printf("%-10s %12s %12s %8s %18s\n", "client", "frame ms", "floor ms", "ratio", "tick+paint of 50ms");
    const int sizes[][2] = {{1366, 768}, {1920, 1080}};
    for (const auto& size : sizes) {
        const int width = size[0], height = size[1];
        HWND hwnd = CanvasWindow(width, height);
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        // Centres the Earth for an earthScale of 1, where its square has a side of 100: a width of
        // 1366 puts its left edge at 633.
        earthX = width / 2 - 50;
        earthY = height / 2 - 50;
        // A DC from GetDC is not limited to an update region, so each timed paint copies the whole
        // visible client area.
        HDC hdc = GetDC(hwnd);
        const double frame = MillisecondsPerFrame(frames, [&] { PaintScene(hwnd, hdc); });
        ReleaseDC(hwnd, hdc);

        const SIZE_T bytes = static_cast<SIZE_T>(width) * height * 4;
        void* window = VirtualAlloc(NULL, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        // Touches the target's pages before timing, so the floor counts page faults only for the
        // fresh buffer, which meets them anew each frame.
        std::memset(window, 0, bytes);
        const double floor = MillisecondsPerFrame(frames, [&] {
            void* fresh = VirtualAlloc(NULL, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
            std::memset(fresh, 0, bytes);
            std::memcpy(window, fresh, bytes);
            VirtualFree(fresh, 0, MEM_RELEASE);
        });
        VirtualFree(window, 0, MEM_RELEASE);

        // A mild orbit for the tick, with eccentricity about 700 / 14056 = 0.05.
        apogeeAltitude = 1000;
        perigeeAltitude = 300;
        Readouts readouts;
        const double tick = MillisecondsPerFrame(frames, [&] { StepOrbit(readouts); });
        char client[16];
        std::snprintf(client, sizeof client, "%dx%d", width, height);
        // The last column is the share of a 50 ms timer period used: a 2 ms frame and a 0.5 ms
        // tick print 5.0%.
        std::printf("%-10s %12.3f %12.3f %8.2f %17.1f%%\n", client, frame, floor, frame / floor,
                    (frame + tick) / 50 * 100);
        DestroyWindow(hwnd);
    }
    Gdiplus::GdiplusShutdown(token);
    return 0;
}
