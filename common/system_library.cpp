/*
 * Joins system folder and name into one full path, so that LoadLibraryA does not search for the
 * file.
 */
#include "system_library.h"

#include <string.h>

HMODULE LoadSystemLibrary(const char* name)
{
    char path[MAX_PATH];
    UINT n = GetSystemDirectoryA(path, MAX_PATH);
    if (n == 0 || n + 1 + strlen(name) >= MAX_PATH)
        return nullptr;
    if (path[n - 1] != '\\')
        path[n++] = '\\';
    strcpy(path + n, name);
    return LoadLibraryA(path);
}
