// Reads Brennik's window from outside, the way an accessibility tool would:
// finds it by class and asks for its boxes' texts with WM_GETTEXT.
//
//   probe state            the main window and its six boxes, one "key value" a line
//   probe box CAPTION      the text of the message box with that caption, and its OK button
//   probe window CLASS     whether a top-level window of that class exists
//   probe close CLASS      asks every window of that class to close
//   probe clip FILE        puts the bytes of FILE on the clipboard as text, for pasting
//   probe windows          how many windows the session has, children included
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

void PrintText(const char* key, HWND window) {
    char text[512] = {};
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, NULL);
    std::printf("%s %s\n", key, text);
}

int State() {
    HWND main = FindWindowA("myWindowClass", NULL);
    if (!main) return 1;
    PrintText("title", main);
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
    std::printf("caption %d\nframe %d %d\ncaptionbutton %d\n", GetSystemMetrics(SM_CYCAPTION),
                GetSystemMetrics(SM_CXDLGFRAME), GetSystemMetrics(SM_CYDLGFRAME), GetSystemMetrics(SM_CXSIZE));
    std::printf("menubar %d\n", GetSystemMetrics(SM_CYMENU));
    const int boxes[] = {1011, 1012, 1013, 1016, 1014, 1015};
    for (int id : boxes) {
        char key[16];
        std::snprintf(key, sizeof key, "box%d", id);
        PrintText(key, GetDlgItem(main, id));
        DWORD_PTR length = 0;
        SendMessageTimeoutA(GetDlgItem(main, id), WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length);
        std::printf("length%d %lu\n", id, static_cast<unsigned long>(length));
    }
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(main, NULL), &info);
    std::printf("focus %d\n", info.hwndFocus == main ? 0 : (info.hwndFocus ? GetDlgCtrlID(info.hwndFocus) : -1));
    return 0;
}

int Box(const char* caption) {
    HWND box = FindWindowA("#32770", caption);
    if (!box) return 1;
    PrintText("text", GetDlgItem(box, 0xFFFF));
    RECT ok;
    GetWindowRect(GetDlgItem(box, IDOK), &ok);
    std::printf("ok %ld %ld\n", (ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
    std::printf("owner %d\n", GetWindow(box, GW_OWNER) == FindWindowA("myWindowClass", NULL) ? 1 : 0);
    return 0;
}

int Clip(const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return 1;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::rewind(file);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size + 1);
    const size_t read = std::fread(GlobalLock(block), 1, size, file);
    GlobalUnlock(block);
    std::fclose(file);
    if (read != static_cast<size_t>(size) || !OpenClipboard(NULL)) return 1;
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

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "state") == 0) return State();
    if (argc >= 3 && std::strcmp(argv[1], "box") == 0) return Box(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "window") == 0) return FindWindowA(argv[2], NULL) ? 0 : 1;
    if (argc >= 3 && std::strcmp(argv[1], "close") == 0) {
        while (HWND window = FindWindowA(argv[2], NULL)) {
            SendMessageTimeoutA(window, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 2000, NULL);
            if (IsWindow(window)) return 1;
        }
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "clip") == 0) return Clip(argv[2]);
    if (argc >= 2 && std::strcmp(argv[1], "windows") == 0) return Windows();
    std::fprintf(stderr, "usage: probe state | box CAPTION | window CLASS | close CLASS | clip FILE | windows\n");
    return 2;
}
