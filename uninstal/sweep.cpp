// The sweep of the install folder by the extension list.
#include "sweep.h"

#include <windows.h>
#include <string.h>

#include "paths.h"
#include "protected_folders.h"
#include "remove_files.h"
#include "state.h"

namespace {

const uint8_t kNoExtensionItem = 0x01;

// Following "." or ".." would send the sweep round in the same folder or up out of it.
bool IsDotEntry(const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

}  // namespace

bool MatchesExtensionList(const char* name, const uint8_t* list)
{
    const char* item = reinterpret_cast<const char*>(list);
    if (item[0] == '*' && item[1] == 0)
        return true;
    // Only the part behind the last dot counts: "a.tar.gz" is matched by "gz", not by "tar.gz".
    const char* dot = strrchr(name, '.');
    for (; *item; item += strlen(item) + 1) {
        if (dot ? lstrcmpiA(item, dot + 1) == 0
                : static_cast<uint8_t>(item[0]) == kNoExtensionItem)
            return true;
    }
    return false;
}

// All levels of the recursion share the one buffer: each writes only behind its own length and
// cuts the path back there before it returns, so the caller's part stays intact.
void SweepDirectory(char* path)
{
    size_t length = strlen(path);
    // Room for "\*.*" and its NUL.
    if (length + 5 > kPathSize)
        return;
    strcpy(path + length, "\\*.*");
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE) {
        path[length] = 0;
        return;
    }
    do {
        if (IsDotEntry(found.cFileName))
            continue;
        size_t n = strlen(found.cFileName);
        // A name that would overflow the buffer is passed over; continue still goes on to
        // FindNextFileA.
        if (length + 1 + n >= kPathSize)
            continue;
        memcpy(path + length + 1, found.cFileName, n + 1);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A junction or link may lead out of the install folder: never followed.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                SweepDirectory(path);
        } else if (MatchesExtensionList(found.cFileName, g_state.data.extensions)) {
            DeleteFileA(path);
        }
    } while (FindNextFileA(search, &found));
    // The search must be closed first, as its open handle would keep the folder from being
    // removed.
    FindClose(search);
    path[length] = 0;
    // Removed only when nothing is left in it.
    if (!IsProtectedFolder(path))
        RemoveDirectoryA(path);
}

void SweepInstallDir()
{
    const UninstallTables& t = g_state.data;
    if (!t.extensions || t.extensionLength < 2 || t.extensions[0] == 0 ||
        IsProtectedFolder(g_state.installDir))
        return;
    char path[kPathSize];
    strcpy(path, g_state.installDir);
    // SweepDirectory puts its own backslash behind the path.
    RemoveBackslash(path);
    LeaveInstallDir();
    // The running program's own file lies in this folder and cannot be deleted yet, so the folder
    // itself outlasts the sweep.
    SweepDirectory(path);
}
