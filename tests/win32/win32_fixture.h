// Real windows for the Win32 tests: GDI+ running for the whole test program,
// and hidden pop-up windows of a known client size.
#ifndef BRENNIK_TESTS_WIN32_FIXTURE_H
#define BRENNIK_TESTS_WIN32_FIXTURE_H

#include <windows.h>
#include <gdiplus.h>

#include <cstdint>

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

// A 32-bit top-down DIB selected into a memory DC and filled with one colour,
// so that every pixel drawn into the DC can be read back.
class PixelCanvas {
public:
    PixelCanvas(int width, int height, std::uint32_t fill) : width_(width) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
        pixels = static_cast<std::uint32_t*>(bits);
        dc = CreateCompatibleDC(NULL);
        previous_ = SelectObject(dc, bitmap_);
        for (int i = 0; i < width * height; ++i) pixels[i] = fill;
    }
    ~PixelCanvas() {
        SelectObject(dc, previous_);
        DeleteDC(dc);
        DeleteObject(bitmap_);
    }
    PixelCanvas(const PixelCanvas&) = delete;
    PixelCanvas& operator=(const PixelCanvas&) = delete;
    std::uint32_t At(int x, int y) const { return pixels[y * width_ + x] & 0xFFFFFF; }

    HDC dc = NULL;
    std::uint32_t* pixels = nullptr;

private:
    int width_;
    HBITMAP bitmap_ = NULL;
    HGDIOBJ previous_ = NULL;
};

// Points this program's import of a function at a replacement, for a test that
// watches what the program asks of the system; returns the function it pointed at.
template <typename Function>
Function Redirect(void*& import, Function replacement) {
    DWORD protection;
    VirtualProtect(&import, sizeof import, PAGE_READWRITE, &protection);
    const Function previous = reinterpret_cast<Function>(import);
    import = reinterpret_cast<void*>(replacement);
    VirtualProtect(&import, sizeof import, protection, &protection);
    return previous;
}

#endif
