/*
 * Builds the control panel on a real window and compares what the window system reports with the
 * kControls table and PlaceControl. PanelHost creates the controls while its window is being
 * created, so the children exist once CreateTestWindow returns. One test checks class, text, style
 * and place at two client widths; the other measures every text in its control's font.
 */
#include <cctype>
#include <string>
#include <vector>

#include "tests/win32/win32_fixture.h"
#include "win/controls.h"

namespace {

LRESULT CALLBACK PanelHost(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) {
        CreateControls(hwnd);
        // Zero lets the creation go on; -1 would destroy the window.
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

std::string Lower(std::string text) {
    // The cast matters: tolower is undefined for negative values other than EOF, which a plain
    // char may hold.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class ControlsOnAWindow : public ::testing::TestWithParam<int> {};

TEST_P(ControlsOnAWindow, EighteenChildrenWithTheirClassTextStyleAndPlace) {
    const int clientWidth = GetParam();
    HWND host = CreateTestWindow("BrennikPanelHost", PanelHost, clientWidth, 700, false);
    ASSERT_NE(host, (HWND)NULL);
    std::vector<HWND> children;
    // Children are matched to table rows by position, so sibling order must equal the table's
    // order.
    for (HWND child = GetWindow(host, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) children.push_back(child);
    // Stops the test on a wrong count, before the loop indexes children by row.
    ASSERT_EQ(children.size(), static_cast<size_t>(kControlCount));
    for (int i = 0; i < kControlCount; ++i) {
        SCOPED_TRACE(i + 1);
        const ControlRow& row = kControls[i];
        HWND child = children[i];
        char text[128], className[64];
        GetWindowTextA(child, text, sizeof text);
        GetClassNameA(child, className, sizeof className);
        // Window class names ignore case, so both sides are lowered first.
        EXPECT_EQ(Lower(className), Lower(row.className));
        EXPECT_STREQ(text, row.text);
        EXPECT_EQ(static_cast<unsigned long>(GetWindowLongA(child, GWL_STYLE)), row.style);
        EXPECT_EQ(static_cast<unsigned long>(GetWindowLongA(child, GWL_EXSTYLE)), row.exStyle);
        EXPECT_EQ(GetDlgCtrlID(child), row.id);
        RECT rect;
        GetWindowRect(child, &rect);
        // GetWindowRect answers in screen coordinates; the rectangle is converted as two points to
        // the host's client coordinates, which PlaceControl uses.
        MapWindowPoints(HWND_DESKTOP, host, reinterpret_cast<POINT*>(&rect), 2);
        const ControlPlace place = PlaceControl(row, ClientArea{0, 0, clientWidth});
        EXPECT_EQ(rect.left, place.x);
        EXPECT_EQ(rect.top, place.y);
        EXPECT_EQ(rect.right - rect.left, place.width);
        EXPECT_EQ(rect.bottom - rect.top, place.height);
    }
    // A fixed expectation beside the loop's comparison with PlaceControl: this control keeps 150
    // pixels from the right edge, so x is 1050 at width 1200 and 1766 at 1916.
    EXPECT_EQ(PlaceControl(kControls[10], ClientArea{0, 0, clientWidth}).x, clientWidth - 150);
    DestroyWindow(host);
}

INSTANTIATE_TEST_SUITE_P(ClientWidths, ControlsOnAWindow, ::testing::Values(1200, 1916));

// Every label, button and box shows its whole text: drawn in the control's own
// font as the control draws it (a label wraps its words, a button and a box keep
// one line), it fits inside the control's client area.
TEST(ControlTexts, EveryTextFitsItsControl) {
    HWND host = CreateTestWindow("BrennikPanelHost", PanelHost, 1916, 700, false);
    ASSERT_NE(host, (HWND)NULL);
    for (HWND child = GetWindow(host, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char text[128], className[64];
        GetWindowTextA(child, text, sizeof text);
        GetClassNameA(child, className, sizeof className);
        const bool label = Lower(className) == "static";
        RECT client;
        GetClientRect(child, &client);
        HDC dc = GetDC(child);
        const HFONT font = reinterpret_cast<HFONT>(SendMessageA(child, WM_GETFONT, 0, 0));
        // WM_GETFONT returns NULL when a control uses the system font, so that font is measured
        // instead.
        const HGDIOBJ previous = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
        RECT needed = {0, 0, client.right, 0};
        // DT_CALCRECT draws nothing and only resizes the rectangle. Wrapped text keeps the client
        // width and grows downward, unless one word is wider; a single line sets the right edge to
        // its own width.
        DrawTextA(dc, text, -1, &needed, DT_CALCRECT | (label ? DT_WORDBREAK : DT_SINGLELINE));
        // The DC gets its earlier font back before it is released.
        SelectObject(dc, previous);
        ReleaseDC(child, dc);
        EXPECT_LE(needed.right, client.right) << '"' << text << "\" is wider than its " << className;
        EXPECT_LE(needed.bottom, client.bottom) << '"' << text << "\" is taller than its " << className;
    }
    DestroyWindow(host);
}

}  // namespace
