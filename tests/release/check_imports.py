#!/usr/bin/env python3
"""Checks which Windows Brennik.exe needs, from what it imports.

Every function the program imports, at start or delay-loaded, must be in the
table below with the first Windows that exports it, as each function's
documentation gives it (for the oldest systems the documentation names only
Windows 2000 or XP). None may be newer than the oldest Windows docs/windows.md
names. That is set by the Debian 12 build, whose thread library imports
GetTickCount64 (Vista); Debian 13's imports nothing newer than XP, but the
KnownDLLs below are Vista's, so Vista stays the floor for both. Every DLL the
loader maps at start is one of that Windows' KnownDLLs, which it always takes
from its own folder, never from the program's; anything else is delay-loaded
after the program has restricted the search to the system folder.

    check_imports.py Brennik.exe
"""
import sys

import pefile

WINDOWS = {(5, 0): "Windows 2000", (5, 1): "Windows XP", (6, 0): "Windows Vista", (6, 1): "Windows 7",
           (6, 2): "Windows 8", (6, 3): "Windows 8.1", (10, 0): "Windows 10"}
OLDEST = (6, 0)  # what docs/windows.md names

W2000, XP, VISTA = (5, 0), (5, 1), (6, 0)


def table(version, names):
    return {name: version for name in names.split()}


FIRST_WINDOWS = {
    "kernel32.dll": {
        **table(W2000, """CloseHandle DeleteCriticalSection DuplicateHandle EnterCriticalSection FreeLibrary
            GetCurrentProcess GetCurrentProcessId GetCurrentThread GetCurrentThreadId GetHandleInformation
            GetLastError GetProcAddress GetProcessAffinityMask GetStartupInfoA GetSystemTimeAsFileTime
            GetThreadContext GetThreadPriority GlobalAlloc GlobalFree InitializeCriticalSection LocalAlloc LocalFree
            IsDBCSLeadByteEx IsDebuggerPresent LeaveCriticalSection MultiByteToWideChar OpenProcess
            OutputDebugStringA RaiseException ReleaseSemaphore ResetEvent ResumeThread SetEvent SetLastError
            SetProcessAffinityMask SetThreadContext SetThreadPriority SetUnhandledExceptionFilter Sleep
            SuspendThread TlsAlloc TlsGetValue TlsSetValue TryEnterCriticalSection VirtualProtect VirtualQuery
            WaitForMultipleObjects WaitForSingleObject WideCharToMultiByte CreateEventA CreateSemaphoreA
            GetModuleHandleA GetModuleHandleW LoadLibraryA LoadLibraryW FormatMessageA GetTickCount
            QueryPerformanceCounter QueryPerformanceFrequency"""),
        **table(XP, "AddVectoredExceptionHandler RemoveVectoredExceptionHandler SetDllDirectoryA"),
        # The thread library's clock, which the posix thread model brings in.
        **table(VISTA, "GetTickCount64"),
    },
    "user32.dll": table(W2000, """BeginPaint CreateWindowExA DefWindowProcA DestroyWindow DispatchMessageA
        EndPaint GetClientRect GetDlgItem GetDlgItemTextA GetMessageA GetSystemMetrics GetWindowTextLengthA
        InvalidateRect KillTimer LoadCursorA LoadIconA MessageBoxA PostQuitMessage RegisterClassExA
        SetDlgItemTextA SetFocus SetTimer ShowWindow TranslateMessage UpdateWindow"""),
    "gdi32.dll": table(W2000, """BitBlt CreateCompatibleBitmap CreateCompatibleDC DeleteDC DeleteObject
        GetClipBox GetStockObject RestoreDC SaveDC SelectObject"""),
    "shell32.dll": table(W2000, "ShellExecuteA"),
    # The stack guard's random start value.
    "advapi32.dll": table(XP, "CryptAcquireContextA CryptGenRandom CryptReleaseContext"),
    # GDI+ came with Windows XP (before it, only as a redistributable).
    "gdiplus.dll": table(XP, """GdipAlloc GdipCloneBrush GdipCreateFromHDC GdipCreateSolidFill GdipDeleteBrush
        GdipDeleteGraphics GdipFillEllipseI GdipFillRectangleI GdipFree GdiplusShutdown GdiplusStartup"""),
    # The system's C runtime, part of Windows since Windows 2000. (GCC 12 and GCC 14's
    # runtimes import a few different functions: the table holds both. The stack
    # guard reports a smashed stack with _open, _write and _exit.)
    "msvcrt.dll": table(W2000, """__getmainargs __initenv __mb_cur_max __p__acmdln __p__commode __p__fmode
        __set_app_type __setusermatherr _amsg_exit _beginthreadex _cexit _endthreadex _errno _initterm _iob
        _onexit _setjmp3 _ultoa abort acos atan atoi calloc cos exit fprintf fputc fputs free fwrite localeconv
        malloc memchr memcmp memcpy memmove memset printf realloc setlocale signal sin strchr strcmp strcpy
        strerror strlen strncmp vfprintf wcslen longjmp _strdup _read _close _ismbblead _vsnprintf getenv
        strtoul _exit _open _write"""),
}

# The KnownDLLs of Windows Vista (HKLM\System\CurrentControlSet\Control\Session Manager\KnownDLLs).
KNOWN_DLLS = set("""advapi32.dll clbcatq.dll comdlg32.dll gdi32.dll iertutil.dll imagehlp.dll imm32.dll
    kernel32.dll lpk.dll msctf.dll msvcrt.dll normaliz.dll nsi.dll ole32.dll oleaut32.dll psapi.dll rpcrt4.dll
    setupapi.dll shell32.dll shlwapi.dll urlmon.dll user32.dll usp10.dll wininet.dll wldap32.dll
    ws2_32.dll""".split())


def imports(entries):
    for entry in entries:
        dll = entry.dll.decode().lower()
        for function in entry.imports:
            yield dll, function.name.decode() if function.name else f"ordinal {function.ordinal}"


def main():
    pe = pefile.PE(sys.argv[1])
    plain = list(imports(getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])))
    delayed = list(imports(getattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT", [])))
    problems, newest = [], (0, 0)
    for dll, function in plain + delayed:
        first = FIRST_WINDOWS.get(dll, {}).get(function)
        if first is None:
            problems.append(f"{dll} {function} is not in the table: add it with the first Windows its documentation names")
            continue
        newest = max(newest, first)
        if first > OLDEST:
            problems.append(f"{dll} {function} needs {WINDOWS[first]}, newer than {WINDOWS[OLDEST]}")
    # The delay-load helper writes the DLL's handle and each address it resolves.
    for entry in getattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT", []):
        for slot, rva in (("address table", entry.struct.pIAT), ("module handle", entry.struct.phmod)):
            section = pe.get_section_by_rva(rva)
            if not section or not section.IMAGE_SCN_MEM_WRITE:
                problems.append(f"{entry.dll.decode()}'s delay-load {slot} lies in a read-only section: "
                                f"its first call would crash")
    for dll in sorted({dll for dll, _ in plain} - KNOWN_DLLS):
        problems.append(f"{dll} is loaded at start but is not a KnownDLL: a copy beside the program would load")
    if problems:
        sys.exit("\n".join(problems))
    print(f"{len(plain)} imports at start from {', '.join(sorted({d for d, _ in plain}))}; "
          f"{len(delayed)} delay-loaded from {', '.join(sorted({d for d, _ in delayed})) or 'none'}; "
          f"the newest needs {WINDOWS[newest]}; Brennik is for {WINDOWS[OLDEST]} and later")


if __name__ == "__main__":
    main()
