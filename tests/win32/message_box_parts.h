// What a message box shows besides its text, read through the window system:
// its icon and the ids of its buttons. Used in-process by the start-up tests and
// from outside by the end-to-end probe.
#ifndef BRENNIK_TESTS_WIN32_MESSAGE_BOX_PARTS_H
#define BRENNIK_TESTS_WIN32_MESSAGE_BOX_PARTS_H

#include <windows.h>

#include <vector>

struct MessageBoxParts {
    HICON icon = NULL;  // NULL when the box shows none
    std::vector<int> buttons;
};

inline BOOL CALLBACK NoteMessageBoxPart(HWND child, LPARAM lParam) {
    MessageBoxParts* parts = reinterpret_cast<MessageBoxParts*>(lParam);
    char name[32] = {};
    GetClassNameA(child, name, sizeof name);
    if (!IsWindowVisible(child)) return TRUE;
    DWORD_PTR icon = 0;
    if (lstrcmpiA(name, "Static") == 0 && (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
        SendMessageTimeoutA(child, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 5000, &icon))
        parts->icon = reinterpret_cast<HICON>(icon);
    if (lstrcmpiA(name, "Button") == 0) parts->buttons.push_back(GetDlgCtrlID(child));
    return TRUE;
}

inline MessageBoxParts ReadMessageBoxParts(HWND box) {
    MessageBoxParts parts;
    EnumChildWindows(box, NoteMessageBoxPart, reinterpret_cast<LPARAM>(&parts));
    return parts;
}

#endif
