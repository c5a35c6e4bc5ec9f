/* Stands in for a DLL that someone left beside Brennik.exe: if it is ever
   loaded, it leaves a mark beside itself (its own name with ".ran") and ends
   the process with 42. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        char mark[MAX_PATH + 8];
        const DWORD length = GetModuleFileNameA(instance, mark, MAX_PATH);
        lstrcpyA(mark + length, ".ran");
        CloseHandle(CreateFileA(mark, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL));
        ExitProcess(42);
    }
    return TRUE;
}
