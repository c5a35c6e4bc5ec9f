// The canvas's paint: the frame drawn into an off-screen bitmap with GDI+,
// then the paint's clip box copied to the window.
#include "render/paint.h"

#include <gdiplus.h>

#include "render/scene.h"

namespace {

void FillEllipse(Gdiplus::Graphics& graphics, Gdiplus::SolidBrush& brush, const Fill& fill) {
    graphics.FillEllipse(&brush, fill.x, fill.y, fill.width, fill.height);
}

}  // namespace

void PaintScene(HWND hwnd, HDC hdc) {
    RECT rcClient;
    GetClientRect(hwnd, &rcClient);
    const int width = rcClient.right - rcClient.left;
    const int height = rcClient.bottom - rcClient.top;
    HDC memoryDc = CreateCompatibleDC(hdc);
    const int savedState = SaveDC(memoryDc);
    HBITMAP frame = CreateCompatibleBitmap(hdc, width, height);
    SelectObject(memoryDc, frame);

    Gdiplus::Graphics graphics(memoryDc);
    const Scene scene = ComposeScene(rcClient.left, rcClient.top, width, height);
    Gdiplus::SolidBrush back(Gdiplus::Color(scene.background.argb));
    graphics.FillRectangle(&back, scene.background.x, scene.background.y, scene.background.width,
                           scene.background.height);
    Gdiplus::SolidBrush green(Gdiplus::Color(scene.satellite.argb));
    Gdiplus::SolidBrush blue(Gdiplus::Color(scene.earth.argb));
    FillEllipse(graphics, blue, scene.earth);
    FillEllipse(graphics, green, scene.satellite);

    RECT rcClip;
    GetClipBox(hdc, &rcClip);
    BitBlt(hdc, rcClip.left, rcClip.top, rcClip.right - rcClip.left, rcClip.bottom - rcClip.top, memoryDc,
           rcClip.left, rcClip.top, SRCCOPY);

    RestoreDC(memoryDc, savedState);
    DeleteObject(frame);
    DeleteDC(memoryDc);
}  // blue, green, back and graphics are released here, newest first
