// Brennik's resources, compiled into this test program from the same script,
// and the window class that the program registers with them.
#include <windows.h>

#include <initializer_list>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "res/resource.h"
#include "win/window.h"

namespace {

HINSTANCE Module() { return GetModuleHandleA(NULL); }

TEST(Resources, MenuHasFileExitAndHelpAboutDocumentation) {
    HMENU menu = LoadMenuA(Module(), MAKEINTRESOURCEA(IDR_MAINMENU));
    ASSERT_NE(menu, (HMENU)NULL);
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    const struct {
        int bar;
        const char* title;
        std::initializer_list<std::pair<const char*, UINT>> items;
    } expected[] = {{0, "File", {{"Exit", IDM_EXIT}}},
                    {1, "Help", {{"About", IDM_ABOUT}, {"Documentation", IDM_DOCUMENTATION}}}};
    for (const auto& pop : expected) {
        char text[64];
        GetMenuStringA(menu, pop.bar, text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, pop.title);
        HMENU popup = GetSubMenu(menu, pop.bar);
        ASSERT_NE(popup, (HMENU)NULL);
        ASSERT_EQ(GetMenuItemCount(popup), static_cast<int>(pop.items.size()));
        int position = 0;
        for (const auto& item : pop.items) {
            GetMenuStringA(popup, position, text, sizeof text, MF_BYPOSITION);
            EXPECT_STREQ(text, item.first);
            EXPECT_EQ(GetMenuItemID(popup, position), item.second);
            EXPECT_EQ(GetMenuState(popup, position, MF_BYPOSITION) & (MF_SEPARATOR | MF_GRAYED | MF_CHECKED), 0u);
            ++position;
        }
    }
    DestroyMenu(menu);
}

struct Picture {
    int width, height, bitsPerPixel;
    DWORD hotX, hotY;
};

Picture Describe(HICON icon) {
    ICONINFO info = {};
    GetIconInfo(icon, &info);
    BITMAP colour = {};
    GetObjectA(info.hbmColor, sizeof colour, &colour);
    Picture picture{colour.bmWidth, colour.bmHeight, colour.bmBitsPixel, info.xHotspot, info.yHotspot};
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return picture;
}

TEST(Resources, CursorIsA32BitCrosshairWithItsHotSpotInTheMiddle) {
    HRSRC group = FindResourceA(Module(), MAKEINTRESOURCEA(IDC_APPCURSOR), RT_GROUP_CURSOR);
    ASSERT_NE(group, (HRSRC)NULL);
    HCURSOR cursor = LoadCursorA(Module(), MAKEINTRESOURCEA(IDC_APPCURSOR));
    ASSERT_NE(cursor, (HCURSOR)NULL);
    const Picture picture = Describe(cursor);
    EXPECT_EQ(picture.width, 32);
    EXPECT_EQ(picture.height, 32);
    EXPECT_EQ(picture.hotX, 16u);
    EXPECT_EQ(picture.hotY, 16u);
    // The cursor's own image: 32 bits per pixel in its BITMAPINFOHEADER, after the hot spot.
    HRSRC image = FindResourceA(Module(), MAKEINTRESOURCEA(1), RT_CURSOR);
    ASSERT_NE(image, (HRSRC)NULL);
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(Module(), image)));
    const BITMAPINFOHEADER* header = reinterpret_cast<const BITMAPINFOHEADER*>(data + 4);
    EXPECT_EQ(header->biWidth, 32);
    EXPECT_EQ(header->biBitCount, 32);
}

TEST(Resources, IconIsOne16By16ImageOf16Colours) {
    HICON icon = LoadIconA(Module(), MAKEINTRESOURCEA(IDI_APPICON));
    ASSERT_NE(icon, (HICON)NULL);
    HRSRC group = FindResourceA(Module(), MAKEINTRESOURCEA(IDI_APPICON), RT_GROUP_ICON);
    ASSERT_NE(group, (HRSRC)NULL);
    const WORD* directory = static_cast<const WORD*>(LockResource(LoadResource(Module(), group)));
    EXPECT_EQ(directory[2], 1) << "one image";
    const BYTE* entry = reinterpret_cast<const BYTE*>(directory + 3);
    EXPECT_EQ(entry[0], 16);
    EXPECT_EQ(entry[1], 16);
    EXPECT_EQ(entry[2], 16) << "16 colours";
    EXPECT_EQ(*reinterpret_cast<const WORD*>(entry + 6), 4) << "4 bits per pixel";
}

// The class that WinMain registers shows the program's own icon, large and
// small, and its crosshair over the canvas. LoadIconA and LoadCursorA hand out
// one shared handle per resource, so the class's handles must be those.
TEST(Resources, MainWindowClassCarriesTheProgramsIconAndCursor) {
    ASSERT_NE(RegisterMainWindowClass(Module()), 0);
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    ASSERT_TRUE(GetClassInfoExA(Module(), kMainWindowClass, &wc));
    const HICON icon = LoadIconA(Module(), MAKEINTRESOURCEA(IDI_APPICON));
    ASSERT_NE(icon, (HICON)NULL);
    EXPECT_EQ(wc.hIcon, icon);
    EXPECT_EQ(wc.hIconSm, icon);
    const HCURSOR cursor = LoadCursorA(Module(), MAKEINTRESOURCEA(IDC_APPCURSOR));
    ASSERT_NE(cursor, (HCURSOR)NULL);
    EXPECT_EQ(wc.hCursor, cursor);
    EXPECT_NE(wc.hCursor, LoadCursorA(NULL, IDC_ARROW));
    UnregisterClassA(kMainWindowClass, Module());
}

TEST(Resources, ManifestAsksOnlyToRunAsTheInvoker) {
    HRSRC found = FindResourceExA(Module(), MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    ASSERT_NE(found, (HRSRC)NULL);
    const std::string manifest(static_cast<const char*>(LockResource(LoadResource(Module(), found))),
                               SizeofResource(Module(), found));
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    EXPECT_NE(manifest.find("uiAccess=\"false\""), std::string::npos);
    EXPECT_EQ(manifest.find("dependency"), std::string::npos);
}

}  // namespace
