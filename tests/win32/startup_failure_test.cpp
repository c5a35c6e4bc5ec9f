// WinMain's start-up failures, made to happen in this process: a class of the
// same name registered first makes the registration fail, a CBT hook that
// vetoes the main window makes its creation fail, a GetMessageA that fails at
// once ends the message loop before it has seen a message, and a GdiplusStartup
// that fails writes no token.
#include <windows.h>

#include <atomic>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/win32/message_box_parts.h"
#include "win/dll_search.h"

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int nCmdShow);

// The import entries through which WinMain calls GetMessageA and GDI+, and the
// start-up code SetDllDirectoryA.
extern "C" {
typedef BOOL(WINAPI* SetDllDirectoryFunction)(LPCSTR);
extern SetDllDirectoryFunction importedSetDllDirectoryA __asm__("__imp__SetDllDirectoryA@4");
typedef BOOL(WINAPI* GetMessageFunction)(LPMSG, HWND, UINT, UINT);
extern GetMessageFunction importedGetMessageA __asm__("__imp__GetMessageA@16");
typedef int(WINAPI* GdiplusStartupFunction)(ULONG_PTR*, const void*, void*);
extern GdiplusStartupFunction importedGdiplusStartup __asm__("__imp__GdiplusStartup@12");
typedef void(WINAPI* GdiplusShutdownFunction)(ULONG_PTR);
extern GdiplusShutdownFunction importedGdiplusShutdown __asm__("__imp__GdiplusShutdown@4");
}

namespace {

struct SeenBox {
    std::string text;
    bool hadOwner = true;
    MessageBoxParts parts;
    int count = 0;
};

// Watches for "Error!" boxes while WinMain runs, notes each one and presses OK.
class ErrorBoxWatcher {
public:
    ErrorBoxWatcher() : thread_([this] { Watch(); }) {}
    ~ErrorBoxWatcher() { Stop(); }
    // Ends the watch; what it saw is safe to read from then on.
    SeenBox Stop() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
        return seen;
    }

private:
    SeenBox seen;
    void Watch() {
        while (!done_) {
            if (HWND box = FindWindowA("#32770", "Error!")) {
                char text[256] = {};
                GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
                seen.text = text;
                seen.hadOwner = GetWindow(box, GW_OWNER) != NULL;
                seen.parts = ReadMessageBoxParts(box);
                ++seen.count;
                SendMessageA(box, WM_COMMAND, IDOK, 0);
                while (IsWindow(box)) Sleep(10);
            }
            Sleep(10);
        }
    }
    std::atomic<bool> done_{false};
    std::thread thread_;
};

LRESULT CALLBACK AnyWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK VetoMainWindow(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const CBT_CREATEWNDA* create = reinterpret_cast<CBT_CREATEWNDA*>(lParam);
        const char* className = create->lpcs->lpszClass;
        if (!IS_INTRESOURCE(className) && std::string(className) == "myWindowClass") return 1;
    }
    return CallNextHookEx(NULL, code, wParam, lParam);
}

struct Outcome {
    int exitCode;
    SeenBox seen;
};

// Runs WinMain to its end while the watcher answers its boxes.
Outcome RunWinMain() {
    Outcome outcome;
    ErrorBoxWatcher watcher;
    outcome.exitCode = WinMain(GetModuleHandleA(NULL), NULL, GetCommandLineA(), SW_SHOWNORMAL);
    outcome.seen = watcher.Stop();
    return outcome;
}

void ExpectOneUnownedErrorBox(const Outcome& outcome, const char* text) {
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.seen.count, 1);
    EXPECT_EQ(outcome.seen.text, text);
    EXPECT_FALSE(outcome.seen.hadOwner);
    // The window system hands out one shared handle per standard icon.
    EXPECT_EQ(outcome.seen.parts.icon, LoadIconA(NULL, IDI_EXCLAMATION)) << "the exclamation icon";
    EXPECT_EQ(outcome.seen.parts.buttons, std::vector<int>{IDOK}) << "one OK button";
}

// A class of the main window's name registered first, so that WinMain's own registration fails.
ATOM RegisterClassAhead() {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = AnyWindow;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "myWindowClass";
    return RegisterClassExA(&wc);
}

TEST(StartupFailure, ClassRegistrationFails) {
    ASSERT_NE(RegisterClassAhead(), 0);
    const Outcome outcome = RunWinMain();
    UnregisterClassA("myWindowClass", GetModuleHandleA(NULL));
    ExpectOneUnownedErrorBox(outcome, "Window creation Failed!");
    EXPECT_EQ(FindWindowA("myWindowClass", NULL), (HWND)NULL) << "no window is shown";
}

TEST(StartupFailure, WindowCreationFails) {
    HHOOK hook = SetWindowsHookExA(WH_CBT, VetoMainWindow, NULL, GetCurrentThreadId());
    ASSERT_NE(hook, (HHOOK)NULL);
    const Outcome outcome = RunWinMain();
    UnhookWindowsHookEx(hook);
    UnregisterClassA("myWindowClass", GetModuleHandleA(NULL));
    ExpectOneUnownedErrorBox(outcome, "Window Creation Failed!");
}

BOOL WINAPI FailingGetMessage(LPMSG, HWND, UINT, UINT) { return -1; }

// Points an import entry elsewhere; gives back where it pointed.
template <typename Function>
Function ReplaceImport(Function& entry, Function replacement) {
    const Function previous = entry;
    DWORD protection;
    VirtualProtect(&entry, sizeof entry, PAGE_READWRITE, &protection);
    entry = replacement;
    VirtualProtect(&entry, sizeof entry, protection, &protection);
    return previous;
}

// Fills the stack where WinMain's frame will lie, so that a result it never
// set would show as this pattern rather than as a lucky zero.
void DirtyTheStack() {
    volatile unsigned char junk[32768];
    for (volatile unsigned char& byte : junk) byte = 0xA5;
}

TEST(StartupFailure, MessageLoopThatCannotStartEndsWithZero) {
    const GetMessageFunction realGetMessage = ReplaceImport(importedGetMessageA, &FailingGetMessage);
    HINSTANCE instance = GetModuleHandleA(NULL);
    LPSTR commandLine = GetCommandLineA();
    DirtyTheStack();  // the last call before WinMain, so nothing else lies there
    const int exitCode = WinMain(instance, NULL, commandLine, SW_SHOWNORMAL);
    ReplaceImport(importedGetMessageA, realGetMessage);
    if (HWND main = FindWindowA("myWindowClass", NULL)) DestroyWindow(main);
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {}
    UnregisterClassA("myWindowClass", GetModuleHandleA(NULL));
    EXPECT_EQ(exitCode, 0);
}

// A GdiplusStartup that fails (status 1, GenericError) and writes no token.
int WINAPI FailingGdiplusStartup(ULONG_PTR*, const void*, void*) { return 1; }

ULONG_PTR tokenShutDown = 1;
void WINAPI RecordingGdiplusShutdown(ULONG_PTR token) { tokenShutDown = token; }

// The start-up status is not examined, so WinMain shuts GDI+ down with its token
// even when starting failed; the token must then be a value it set, not whatever
// lay on the stack.
TEST(StartupFailure, GdiplusThatFailedToStartIsShutDownWithAZeroToken) {
    ASSERT_NE(RegisterClassAhead(), 0);  // so WinMain ends soon after starting GDI+
    const GdiplusStartupFunction realStartup = ReplaceImport(importedGdiplusStartup, &FailingGdiplusStartup);
    const GdiplusShutdownFunction realShutdown = ReplaceImport(importedGdiplusShutdown, &RecordingGdiplusShutdown);
    ErrorBoxWatcher watcher;
    HINSTANCE instance = GetModuleHandleA(NULL);
    LPSTR commandLine = GetCommandLineA();
    DirtyTheStack();
    const int exitCode = WinMain(instance, NULL, commandLine, SW_SHOWNORMAL);
    watcher.Stop();
    ReplaceImport(importedGdiplusStartup, realStartup);
    ReplaceImport(importedGdiplusShutdown, realShutdown);
    UnregisterClassA("myWindowClass", GetModuleHandleA(NULL));
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(tokenShutDown, 0u);
}

// What the start-up code asked of SetDllDirectoryA, with the real one left alone.
struct DllDirectoryCalls {
    int count = 0;
    bool gotNull = false;
    std::string name;
};
DllDirectoryCalls dllDirectoryCalls;

BOOL WINAPI RecordingSetDllDirectory(LPCSTR name) {
    ++dllDirectoryCalls.count;
    dllDirectoryCalls.gotNull = name == NULL;
    dllDirectoryCalls.name = name ? name : "";
    return TRUE;
}

BOOL WINAPI SucceedingSetDefaultDllDirectories(DWORD flags) { return flags == LOAD_LIBRARY_SEARCH_SYSTEM32; }
BOOL WINAPI FailingSetDefaultDllDirectories(DWORD) { return FALSE; }

struct DllSearchCase {
    const char* name;
    SetDefaultDllDirectoriesCall setDefaultDllDirectories;
    int fallbackCalls;  // SetDllDirectoryA("") expected this often
};

void PrintTo(const DllSearchCase& c, std::ostream* os) { *os << c.name; }

class DllSearch : public ::testing::TestWithParam<DllSearchCase> {};

// Vista and 7 without their 2011 update have no SetDefaultDllDirectories, and
// Wine always has it: only here does the fallback run at all.
TEST_P(DllSearch, FallsBackToTakingTheCurrentFolderOutOnly) {
    dllDirectoryCalls = DllDirectoryCalls();
    const SetDllDirectoryFunction real = ReplaceImport(importedSetDllDirectoryA, &RecordingSetDllDirectory);
    RestrictDllSearch(GetParam().setDefaultDllDirectories);
    ReplaceImport(importedSetDllDirectoryA, real);
    EXPECT_EQ(dllDirectoryCalls.count, GetParam().fallbackCalls);
    if (GetParam().fallbackCalls) {
        EXPECT_FALSE(dllDirectoryCalls.gotNull) << "NULL would search the current folder again";
        EXPECT_EQ(dllDirectoryCalls.name, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, DllSearch,
    ::testing::Values(DllSearchCase{"WithTheCall", SucceedingSetDefaultDllDirectories, 0},
                      DllSearchCase{"WithoutTheCall", NULL, 1},
                      DllSearchCase{"WithAFailingCall", FailingSetDefaultDllDirectories, 1}),
    [](const ::testing::TestParamInfo<DllSearchCase>& info) { return std::string(info.param.name); });

}  // namespace
