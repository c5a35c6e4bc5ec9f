// Real windows for the Win32 tests: GDI+ running for the whole test program,
// and hidden pop-up windows of a known client size.
#ifndef BRENNIK_TESTS_WIN32_FIXTURE_H
#define BRENNIK_TESTS_WIN32_FIXTURE_H

#include <windows.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

class GdiplusEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token_, &input, NULL);
    }
    void TearDown() override { Gdiplus::GdiplusShutdown(token_); }

private:
    ULONG_PTR token_ = 0;
};

// A pop-up has no frame, so its client area is exactly width x height.
inline HWND CreateTestWindow(const char* className, WNDPROC procedure, int width, int height, bool visible) {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = className;
    RegisterClassExA(&wc);  // a second registration of the same class fails harmlessly
    return CreateWindowExA(0, className, "Brennik test", WS_POPUP | WS_CLIPCHILDREN | (visible ? WS_VISIBLE : 0), 0,
                           0, width, height, NULL, NULL, GetModuleHandleA(NULL), NULL);
}

#endif
