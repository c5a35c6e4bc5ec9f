// The canvas's paint with GDI and GDI+, off screen and then onto the window.
#ifndef BRENNIK_RENDER_PAINT_H
#define BRENNIK_RENDER_PAINT_H

#include <windows.h>

// Composes the whole frame off-screen and copies the paint's clip box to hdc.
void PaintScene(HWND hwnd, HDC hdc);

#endif
