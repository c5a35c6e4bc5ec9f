// Brennik's resources, compiled into this test program from the same script,
// and the window class that the program registers with them.
#include <windows.h>

#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "res/resource.h"
#include "tests/win32/win32_fixture.h"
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
    // Every item a plain, enabled string: no column or bar break, not grey, checked,
    // disabled, right-justified or the default.
    const auto expectPlain = [](HMENU holder, int position) {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE;
        ASSERT_TRUE(GetMenuItemInfoA(holder, position, TRUE, &info));
        EXPECT_EQ(info.fType, static_cast<UINT>(MFT_STRING)) << "item " << position;
        EXPECT_EQ(info.fState, static_cast<UINT>(MFS_ENABLED)) << "item " << position;
    };
    for (const auto& pop : expected) {
        char text[64];
        expectPlain(menu, pop.bar);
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
            expectPlain(popup, position);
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
    ASSERT_EQ(header->biWidth, 32);
    ASSERT_EQ(header->biBitCount, 32);
    // Its pixels, bottom row first: a white cross through the whole image,
    // broken by a hollow square round the hot spot.
    const BYTE* pixels = reinterpret_cast<const BYTE*>(header) + header->biSize;
    const auto pixel = [pixels](int x, int y) {
        const BYTE* bgra = pixels + ((31 - y) * 32 + x) * 4;
        return std::uint32_t(bgra[0]) | bgra[1] << 8 | bgra[2] << 16 | std::uint32_t(bgra[3]) << 24;
    };
    const std::uint32_t white = 0xFFFFFFFFu, clear = 0;
    const struct {
        int x, y;
        std::uint32_t bgra;
        const char* where;
    } expected[] = {{16, 0, white, "top of the cross"},       {16, 31, white, "bottom of the cross"},
                    {0, 16, white, "left of the cross"},      {31, 16, white, "right of the cross"},
                    {16, 12, white, "the cross by the square"}, {13, 13, white, "the square's corner"},
                    {19, 17, white, "the square's side"},     {16, 16, clear, "the hot spot"},
                    {15, 17, clear, "inside the square"},     {0, 0, clear, "a corner"},
                    {15, 5, clear, "beside the cross"}};
    for (const auto& point : expected)
        EXPECT_EQ(pixel(point.x, point.y), point.bgra) << point.where << " (" << point.x << ", " << point.y << ")";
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

// The class that WinMain registers, read back field by field: no class styles
// or extra bytes, the black background, the menu bar, the program's own icon
// (large and small) and its crosshair over the canvas. LoadIconA and
// LoadCursorA hand out one shared handle per resource, so the class's handles
// must be those.
TEST(Resources, MainWindowClassIsRegisteredAsTheProgramNeedsIt) {
    ASSERT_NE(RegisterMainWindowClass(Module()), 0);
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    ASSERT_TRUE(GetClassInfoExA(Module(), kMainWindowClass, &wc));
    EXPECT_EQ(wc.style, 0u) << "no redraw on resize, no double clicks";
    EXPECT_EQ(wc.lpfnWndProc, WndProc);
    EXPECT_EQ(wc.cbClsExtra, 0);
    EXPECT_EQ(wc.cbWndExtra, 0);
    EXPECT_EQ(wc.hbrBackground, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(wc.lpszMenuName, MAKEINTRESOURCEA(IDR_MAINMENU));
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

// The icon drawn at its own size on white: a blue sea, green land, and the
// corners outside the disc left as they were.
TEST(Resources, IconShowsABlueEarthWithGreenLand) {
    HICON icon = static_cast<HICON>(LoadImageA(Module(), MAKEINTRESOURCEA(IDI_APPICON), IMAGE_ICON, 16, 16, 0));
    ASSERT_NE(icon, (HICON)NULL);
    PixelCanvas canvas(16, 16, 0xFFFFFF);
    ASSERT_TRUE(DrawIconEx(canvas.dc, 0, 0, icon, 16, 16, 0, NULL, DI_NORMAL));
    GdiFlush();
    const struct {
        int x, y;
        std::uint32_t rgb;
        const char* what;
    } expected[] = {{2, 9, 0x0000FF, "sea"},         {7, 13, 0x0000FF, "sea"},   {5, 5, 0x00AA00, "land"},
                    {10, 10, 0x00AA00, "land"},      {0, 0, 0xFFFFFF, "corner"}, {15, 15, 0xFFFFFF, "corner"}};
    for (const auto& pixel : expected) {
        EXPECT_EQ(canvas.At(pixel.x, pixel.y), pixel.rgb) << pixel.what << " at " << pixel.x << "," << pixel.y;
    }
    DestroyIcon(icon);
}

// The manifest's markup as the loader reads it: no XML declaration, no comments,
// no blanks between elements, one blank where a tag has several.
std::string Markup(const std::string& xml) {
    std::string markup;
    for (size_t at = 0; at < xml.size();) {
        if (xml.compare(at, 4, "<!--") == 0) {
            at = xml.find("-->", at);
            at = at == std::string::npos ? xml.size() : at + 3;
        } else if (xml.compare(at, 2, "<?") == 0) {
            at = xml.find("?>", at);
            at = at == std::string::npos ? xml.size() : at + 2;
        } else if (xml[at] == '<') {
            const size_t end = xml.find('>', at);
            const std::string tag = xml.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
            for (char c : tag) {
                const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
                if (!blank) markup += c;
                else if (markup.empty() || markup.back() != ' ') markup += ' ';
            }
            at += tag.size();
        } else {
            markup += std::isspace(static_cast<unsigned char>(xml[at])) ? "" : std::string(1, xml[at]);
            ++at;
        }
    }
    return markup;
}

TEST(Resources, ManifestAsksOnlyToRunAsTheInvoker) {
    HRSRC found = FindResourceExA(Module(), MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    ASSERT_NE(found, (HRSRC)NULL);
    const std::string manifest(static_cast<const char*>(LockResource(LoadResource(Module(), found))),
                               SizeofResource(Module(), found));
    // Trust information alone, once, to run as the invoker: a second trustInfo or
    // execution level, or a dependency, and Windows refuses to start the program.
    EXPECT_EQ(Markup(manifest),
              "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">"
              "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\"><security><requestedPrivileges>"
              "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"
              "</requestedPrivileges></security></trustInfo></assembly>");
}

}  // namespace
