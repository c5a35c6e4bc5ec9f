// Reads Brennik's window from outside, the way an accessibility tool would:
// asks for its boxes' texts with WM_GETTEXT. Every command but "find" names the
// window by its handle, so a test reads only the window it found for itself.
//
//   probe main                  every Brennik main window: "HWND PID" a line
//   probe find CLASS            every top-level window of that class: "HWND PID" a line
//   probe state HWND            that window and its six boxes, one "key value" a line
//   probe controls HWND         where Windows placed each named control: "NAME LEFT TOP RIGHT BOTTOM"
//   probe alive HWND            whether that window exists and answers
//   probe box CAPTION HWND      the text, OK button, owner, icon and buttons of HWND's process's box
//                               with that caption
//   probe others HWND           every other visible top-level window of HWND's process
//   probe text HWND             the window's title, whether it is minimised, and the text of its
//                               first edit box
//   probe close HWND            asks the window to close, and whether it is gone
//   probe clip FILE             puts the bytes of FILE on the clipboard as text, for pasting
//   probe windows               how many windows the session has, children included
//   probe ticks HWND            does to the window what 60 of Brennik's ticks need, one every
//                               50 ms: new texts in its four readouts, then its client area
//                               repainted; prints how many it made
//
// Exit codes: 0 done; 1 nothing found (a box or window that is not there is an
// answer); 2 wrong arguments; 3 the window is gone or hung. A window is hung as
// Windows judges it: its thread has read no message for 5 s. One that is only
// slow to answer (taking in a long paste, say) is waited for.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "res/resource.h"
#include "tests/win32/message_box_parts.h"
#include "win/window.h"

namespace {

const int kNotFound = 1;
const int kUsage = 2;
const int kNoAnswer = 3;
const UINT kPollMilliseconds = 500;

// Sends a message and waits for the answer for as long as the window lives and
// is not hung; false when it is gone or hung.
bool SendAndWait(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* result) {
    for (;;) {
        if (!IsWindow(window)) return false;
        if (SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kPollMilliseconds, result))
            return true;
        if (IsHungAppWindow(window)) return false;
    }
}

HWND ParseHandle(const char* text) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 16);
    return *text && *end == '\0' ? reinterpret_cast<HWND>(static_cast<UINT_PTR>(value)) : NULL;
}

bool Answers(HWND window) {
    DWORD_PTR result = 0;
    return SendAndWait(window, WM_NULL, 0, 0, &result);
}

bool PrintText(const char* key, HWND window) {
    char text[512] = {};
    DWORD_PTR copied = 0;
    if (!SendAndWait(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), &copied)) return false;
    std::printf("%s %s\n", key, text);
    return true;
}

struct Search {
    const char* className;
    int found;
};

BOOL CALLBACK PrintIfOfClass(HWND window, LPARAM lParam) {
    Search* search = reinterpret_cast<Search*>(lParam);
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::strcmp(name, search->className) == 0) {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        std::printf("%lx %lu\n", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(window)),
                    static_cast<unsigned long>(pid));
        ++search->found;
    }
    return TRUE;
}

// Every top-level window of Brennik's main window class, as the program names it.
int Find(const char* className = kMainWindowClass) {
    Search search = {className, 0};
    EnumWindows(PrintIfOfClass, reinterpret_cast<LPARAM>(&search));
    return search.found ? 0 : kNotFound;
}

// Where Windows placed a control, in its window's client area.
RECT PlaceInClientArea(HWND main, HWND control) {
    RECT place;
    GetWindowRect(control, &place);
    MapWindowPoints(NULL, main, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// Each control a test finds, by the name res/resource.h gives it: the one home of its identifier.
struct NamedControl {
    int id;
    const char* name;
    bool box;
};
#define NAMED(id, box) {id, #id, box}
const NamedControl kControls[] = {
    NAMED(IDC_APOGEE, true),    NAMED(IDC_PERIGEE, true),   NAMED(IDC_ALTITUDE, true),    NAMED(IDC_VELOCITY, true),
    NAMED(IDC_PERIOD, true),    NAMED(IDC_ORBITS, true),    NAMED(IDC_LAUNCH, false),     NAMED(IDC_SPEED_UP, false),
    NAMED(IDC_SPEED_DOWN, false), NAMED(IDC_ZOOM_IN, false), NAMED(IDC_ZOOM_OUT, false)};
#undef NAMED

// Every named control's place, where Windows put it: "NAME LEFT TOP RIGHT BOTTOM" a line.
int Controls(HWND main) {
    if (!Answers(main)) return kNoAnswer;
    for (const NamedControl& named : kControls) {
        HWND control = GetDlgItem(main, named.id);
        if (!control) return kNotFound;
        RECT place = PlaceInClientArea(main, control);
        std::printf("%s %ld %ld %ld %ld\n", named.name, place.left, place.top, place.right, place.bottom);
    }
    return 0;
}

int State(HWND main) {
    if (!Answers(main) || !PrintText("title", main)) return kNoAnswer;
    RECT window, client;
    GetWindowRect(main, &window);
    GetClientRect(main, &client);
    POINT origin = {0, 0};
    ClientToScreen(main, &origin);
    std::printf("style %lx\nexstyle %lx\nzoomed %d\nvisible %d\nmenu %d\n",
                static_cast<unsigned long>(GetWindowLongA(main, GWL_STYLE)),
                static_cast<unsigned long>(GetWindowLongA(main, GWL_EXSTYLE)), IsZoomed(main) ? 1 : 0,
                IsWindowVisible(main) ? 1 : 0, GetMenu(main) ? 1 : 0);
    std::printf("window %ld %ld %ld %ld\n", window.left, window.top, window.right, window.bottom);
    std::printf("client %ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
    std::printf("screen %d %d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    std::printf("caption %d\nframe %d %d\ncaptionbutton %d\n", GetSystemMetrics(SM_CYCAPTION),
                GetSystemMetrics(SM_CXDLGFRAME), GetSystemMetrics(SM_CYDLGFRAME), GetSystemMetrics(SM_CXSIZE));
    std::printf("menubar %d\n", GetSystemMetrics(SM_CYMENU));
    for (const NamedControl& named : kControls) {
        if (!named.box) continue;
        HWND box = GetDlgItem(main, named.id);
        char key[32];
        std::snprintf(key, sizeof key, "box%s", named.name);
        DWORD_PTR length = 0;
        if (!box || !PrintText(key, box) || !SendAndWait(box, WM_GETTEXTLENGTH, 0, 0, &length))
            return kNoAnswer;
        std::printf("length%s %lu\n", named.name, static_cast<unsigned long>(length));
        RECT place = PlaceInClientArea(main, box);
        std::printf("place%s %ld %ld\n", named.name, place.left, place.top);
    }
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(main, NULL), &info);
    // The focus by the control's name: 0 for the window itself, -1 for none.
    const char* focus = info.hwndFocus == main ? "0" : "-1";
    for (const NamedControl& named : kControls)
        if (info.hwndFocus && GetDlgCtrlID(info.hwndFocus) == named.id) focus = named.name;
    std::printf("focus %s\n", focus);
    return 0;
}

struct BoxSearch {
    const char* caption;
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindBoxOfProcess(HWND window, LPARAM lParam) {
    BoxSearch* search = reinterpret_cast<BoxSearch*>(lParam);
    char name[64] = {}, title[256] = {};
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    GetClassNameA(window, name, sizeof name);
    GetWindowTextA(window, title, sizeof title);
    if (pid == search->pid && std::strcmp(name, "#32770") == 0 && std::strcmp(title, search->caption) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

int Box(const char* caption, HWND main) {
    if (!Answers(main)) return kNoAnswer;
    BoxSearch search = {caption, 0, NULL};
    GetWindowThreadProcessId(main, &search.pid);
    EnumWindows(FindBoxOfProcess, reinterpret_cast<LPARAM>(&search));
    if (!search.found) return kNotFound;
    if (!PrintText("text", GetDlgItem(search.found, 0xFFFF))) return kNoAnswer;
    RECT ok;
    GetWindowRect(GetDlgItem(search.found, IDOK), &ok);
    std::printf("ok %ld %ld\n", (ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
    std::printf("owner %lx\n",
                static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(GetWindow(search.found, GW_OWNER))));
    std::printf("style %lx\nexstyle %lx\n", static_cast<unsigned long>(GetWindowLongA(search.found, GWL_STYLE)),
                static_cast<unsigned long>(GetWindowLongA(search.found, GWL_EXSTYLE)));
    const MessageBoxParts parts = ReadMessageBoxParts(search.found);
    std::printf("icon %d\nbuttons", parts.icon ? 1 : 0);
    for (int button : parts.buttons) std::printf(" %d", button);
    std::printf("\n");
    return 0;
}

struct OthersSearch {
    HWND main;
    DWORD pid;
    int found;
};

BOOL CALLBACK PrintOtherOfProcess(HWND window, LPARAM lParam) {
    OthersSearch* search = reinterpret_cast<OthersSearch*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (window == search->main || pid != search->pid || !IsWindowVisible(window)) return TRUE;
    char name[64] = {}, title[256] = {};
    GetClassNameA(window, name, sizeof name);
    GetWindowTextA(window, title, sizeof title);
    std::printf("%lx %s %s\n", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(window)), name, title);
    ++search->found;
    return TRUE;
}

int Others(HWND main) {
    if (!Answers(main)) return kNoAnswer;
    OthersSearch search = {main, 0, 0};
    GetWindowThreadProcessId(main, &search.pid);
    EnumWindows(PrintOtherOfProcess, reinterpret_cast<LPARAM>(&search));
    return search.found ? 0 : kNotFound;
}

int Text(HWND window) {
    if (!Answers(window) || !PrintText("title", window)) return kNoAnswer;
    std::printf("iconic %d\nzoomed %d\nvisible %d\nforeground %d\n", IsIconic(window) ? 1 : 0,
                IsZoomed(window) ? 1 : 0, IsWindowVisible(window) ? 1 : 0, GetForegroundWindow() == window ? 1 : 0);
    HWND edit = FindWindowExA(window, NULL, "Edit", NULL);
    if (!edit) return kNotFound;
    char text[4096] = {};
    DWORD_PTR copied = 0;
    if (!SendAndWait(edit, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), &copied)) return kNoAnswer;
    std::printf("edit %s\n", text);
    return 0;
}

// Whether top lies above bottom in the z-order of the desktop's windows.
int Above(const char* top, HWND bottom) {
    const HWND upper = ParseHandle(top);
    if (!IsWindow(upper) || !IsWindow(bottom)) return kNotFound;
    int above = 0;
    for (HWND window = GetWindow(bottom, GW_HWNDPREV); window; window = GetWindow(window, GW_HWNDPREV))
        above |= window == upper;
    std::printf("above %d\n", above);
    return 0;
}

int Close(HWND window) {
    if (!Answers(window)) return kNoAnswer;
    DWORD_PTR result = 0;
    if (!SendAndWait(window, WM_CLOSE, 0, 0, &result) && IsWindow(window)) return kNoAnswer;
    for (int tries = 0; tries < 50 && IsWindow(window); ++tries) Sleep(100);
    return IsWindow(window) ? kNoAnswer : 0;
}

int Clip(const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return kNotFound;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::rewind(file);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size + 1);
    const size_t read = std::fread(GlobalLock(block), 1, size, file);
    GlobalUnlock(block);
    std::fclose(file);
    if (read != static_cast<size_t>(size) || !OpenClipboard(NULL)) return kNoAnswer;
    EmptyClipboard();
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
    return 0;
}

BOOL CALLBACK CountChild(HWND, LPARAM count) {
    ++*reinterpret_cast<long*>(count);
    return TRUE;
}

// EnumChildWindows already walks every descendant.
BOOL CALLBACK CountTopLevel(HWND window, LPARAM count) {
    ++*reinterpret_cast<long*>(count);
    EnumChildWindows(window, CountChild, count);
    return TRUE;
}

int Windows() {
    long count = 0;
    EnumWindows(CountTopLevel, reinterpret_cast<LPARAM>(&count));
    std::printf("windows %ld\n", count);
    return 0;
}

// The soak weighs the program's own ticks against these: what a tick must cost,
// measured on the same machine in the same run.
int Ticks(HWND main) {
    const int readouts[] = {IDC_ALTITUDE, IDC_VELOCITY, IDC_PERIOD, IDC_ORBITS};
    int made = 0;
    for (; made < 60; ++made) {
        for (int id : readouts) {
            char text[32];
            std::snprintf(text, sizeof text, "%d.%03d", 6000 + made, made * 7 % 1000);
            DWORD_PTR result = 0;
            if (!SendAndWait(GetDlgItem(main, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), &result))
                return kNoAnswer;
        }
        DWORD_PTR result = 0;
        // The paint comes once the window has nothing else to do, as after a tick.
        if (!InvalidateRect(main, NULL, TRUE) || !SendAndWait(main, WM_NULL, 0, 0, &result)) return kNoAnswer;
        Sleep(50);
    }
    std::printf("ticks %d\n", made);
    return 0;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: probe main | find CLASS | state HWND | controls HWND | alive HWND | box CAPTION HWND | others HWND | text HWND"
                 " | above TOP HWND | close HWND | ticks HWND | clip FILE | windows\n");
    return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
    const char* command = argc >= 2 ? argv[1] : "";
    if (argc == 2 && std::strcmp(command, "windows") == 0) return Windows();
    if (argc == 2 && std::strcmp(command, "main") == 0) return Find();
    const bool twoArguments = std::strcmp(command, "box") == 0 || std::strcmp(command, "above") == 0;
    if (argc != 3 && !(argc == 4 && twoArguments)) return Usage();
    if (std::strcmp(command, "find") == 0) return Find(argv[2]);
    if (std::strcmp(command, "clip") == 0) return Clip(argv[2]);
    HWND window = ParseHandle(argv[argc - 1]);
    if (!window) return Usage();
    if (std::strcmp(command, "state") == 0) return State(window);
    if (std::strcmp(command, "controls") == 0) return Controls(window);
    if (std::strcmp(command, "alive") == 0) return Answers(window) ? 0 : kNoAnswer;
    if (std::strcmp(command, "box") == 0) return Box(argv[2], window);
    if (std::strcmp(command, "above") == 0) return Above(argv[2], window);
    if (std::strcmp(command, "others") == 0) return Others(window);
    if (std::strcmp(command, "text") == 0) return Text(window);
    if (std::strcmp(command, "close") == 0) return Close(window);
    if (std::strcmp(command, "ticks") == 0) return Ticks(window);
    return Usage();
}
