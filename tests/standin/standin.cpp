/*
 * Implements the declared window-system calls over one shared World. Each call first appends a
 * line to the record, then reads or changes the World's fields, which a test sets beforehand and
 * inspects afterwards. Window handles are made-up numbers that are never dereferenced. Box texts
 * are keyed by child id alone, so the parent window passed in plays no part.
 */
#include "tests/standin/standin.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace standin {

// Built on first use, so calls made by static initialisers before main already find a complete
// world.
World& TheWorld() {
    static World world;
    return world;
}

// Assigns over the same object, so references to the world stay valid, but the live block count
// returns to zero even if blocks are still held.
void ResetWorld() { TheWorld() = World(); }

// Lies below the child handles, which start at 0x10000, so the two cannot be confused: child 1011
// is 0x103F3.
HWND MainWindow() { return reinterpret_cast<HWND>(0x1000); }

static void Record(const std::string& line) { TheWorld().calls.push_back(line); }

// A child's handle encodes its id so GetWindowTextLengthA can find the box again.
static HWND ChildHandle(int id) { return reinterpret_cast<HWND>(static_cast<std::intptr_t>(0x10000 + id)); }
static int ChildId(HWND child) { return static_cast<int>(reinterpret_cast<std::intptr_t>(child) - 0x10000); }

// Which window a call names, so that a call aimed at the desktop (NULL) or at a
// child instead of the main window shows in the record.
static std::string WindowName(HWND window) {
    if (window == MainWindow()) return "main";
    if (window == nullptr) return "NULL";
    return "child " + std::to_string(ChildId(window));
}

}  // namespace standin

using standin::Record;
using standin::TheWorld;

int GetSystemMetrics(int index) {
    Record(index == SM_CXSCREEN ? "GetSystemMetrics(SM_CXSCREEN)" : "GetSystemMetrics(SM_CYSCREEN)");
    return index == SM_CXSCREEN ? TheWorld().screenWidth : TheWorld().screenHeight;
}

BOOL SetDlgItemTextA(HWND, int id, LPCSTR text) {
    Record("SetDlgItemTextA(" + std::to_string(id) + "," + text + ")");
    TheWorld().boxTexts[id] = text;
    return TRUE;
}

UINT GetDlgItemTextA(HWND, int id, LPSTR buffer, int capacity) {
    Record("GetDlgItemTextA(" + std::to_string(id) + "," + std::to_string(capacity) + ")");
    // Must come before the subtraction below: a capacity of 0 would turn into a huge size_t and
    // copy the whole text.
    if (capacity <= 0) return 0;
    const std::string& text = TheWorld().boxTexts[id];
    // One byte is kept for the terminator: with capacity 4 the text "1000" is cut to "100" and 3
    // is returned.
    const std::size_t copied = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
    std::memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
    return static_cast<UINT>(copied);
}

HWND GetDlgItem(HWND, int id) {
    Record("GetDlgItem(" + std::to_string(id) + ")");
    // Gives a handle for any id, whether or not such a child was created.
    return standin::ChildHandle(id);
}

int GetWindowTextLengthA(HWND window) {
    const int id = standin::ChildId(window);
    Record("GetWindowTextLengthA(" + std::to_string(id) + ")");
    return static_cast<int>(TheWorld().boxTexts[id].size());
}

BOOL InvalidateRect(HWND window, const RECT* area, BOOL erase) {
    Record("InvalidateRect(" + standin::WindowName(window) + "," + (area ? "rect" : "NULL") + "," +
           (erase ? "TRUE" : "FALSE") + ")");
    return TRUE;
}

BOOL UpdateWindow(HWND window) {
    Record("UpdateWindow(" + standin::WindowName(window) + ")");
    return TRUE;
}

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    Record("GlobalAlloc(" + std::to_string(flags) + "," + std::to_string(bytes) + ")");
    // A simulated failure is still recorded but does not raise the live count.
    if (TheWorld().allocationFails) return nullptr;
    ++TheWorld().liveBlocks;
    // Poison the block unless zero-filling was asked for, so a missing flag shows.
    void* block = std::malloc(bytes ? bytes : 1);
    std::memset(block, (flags & GMEM_ZEROINIT) ? 0 : 0x5A, bytes ? bytes : 1);
    return block;
}

HGLOBAL GlobalFree(HGLOBAL block) {
    // Freeing NULL gets its own line in the record and leaves the live count alone.
    Record(block ? "GlobalFree" : "GlobalFree(NULL)");
    if (block) {
        --TheWorld().liveBlocks;
        std::free(block);
    }
    return nullptr;
}

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    Record(std::string("MessageBoxA(") + text + "," + caption + "," + std::to_string(type) + ")");
    // Runs after the box is recorded, so calls made by the hook follow it in the record. The hook
    // must not reset the world, which would destroy the function while it runs.
    if (TheWorld().whileMessageBoxOpen) TheWorld().whileMessageBoxOpen();
    return 1;
}

UINT_PTR SetTimer(HWND, UINT_PTR id, UINT period, TIMERPROC) {
    Record("SetTimer(" + std::to_string(id) + "," + std::to_string(period) + ")");
    // One timer is modelled whatever the id: setting it again replaces the period, and the
    // callback is never called.
    TheWorld().timerRunning = true;
    TheWorld().timerPeriod = period;
    return id;
}

BOOL KillTimer(HWND, UINT_PTR id) {
    Record("KillTimer(" + std::to_string(id) + ")");
    // Read before it is cleared, so killing a timer twice returns TRUE, then FALSE.
    const bool wasRunning = TheWorld().timerRunning;
    TheWorld().timerRunning = false;
    return wasRunning ? TRUE : FALSE;
}

BOOL GetClientRect(HWND, RECT* rect) {
    Record("GetClientRect");
    *rect = TheWorld().clientRect;
    return TRUE;
}

HMODULE GetModuleHandleA(LPCSTR) {
    Record("GetModuleHandleA");
    return reinterpret_cast<HMODULE>(0x400000);
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR text, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID) {
    Record(std::string("CreateWindowExA(") + className + "," + text + ")");
    // For a child window the menu argument carries the control id.
    const int id = static_cast<int>(reinterpret_cast<std::intptr_t>(menu));
    // The values must follow the field order of CreatedWindow.
    TheWorld().created.push_back({exStyle, className, text, style, x, y, width, height, parent, id, instance});
    // Windows created with id -1 share that id, so their texts would overwrite one another in the
    // map; they are kept in the created list alone.
    if (id != -1) TheWorld().boxTexts[id] = text;
    return standin::ChildHandle(id);
}
