// Where Windows may look for the DLLs Brennik loads once it runs.
#ifndef BRENNIK_WIN_DLL_SEARCH_H
#define BRENNIK_WIN_DLL_SEARCH_H

#include <windows.h>

typedef BOOL(WINAPI* SetDefaultDllDirectoriesCall)(DWORD);

// Limits the DLL search to the system folder through setDefaultDllDirectories,
// kernel32's entry as looked up (NULL where this Windows lacks it); where there
// is none, or it fails, at least takes the current folder out of the search.
void RestrictDllSearch(SetDefaultDllDirectoriesCall setDefaultDllDirectories);

#endif
