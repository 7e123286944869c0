// The folders that are never removed.
#include "protected_folders.h"

#include <shlobj.h>
#include <string.h>

#include "paths.h"
#include "registry.h"
#include "state.h"

namespace {

// Decides whether a folder is one of the system's or the user's shared folders, which must survive
// an uninstall. IsProtectedFolder normalizes a copy of the path and compares it with one candidate
// after another, each looked up at run time because its place differs between machines. A
// candidate that cannot be found counts as no match, while a path too long to check counts as
// protected. Only the folder itself matches, not the folders inside it.
const char kQuickLaunch[] = "Microsoft\\Internet Explorer\\Quick Launch";
const char kWindowsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";

// Shell folders that no uninstaller may remove; the NT ones only exist on Windows NT.
const int kShellFolders[] = {
    CSIDL_DESKTOP, CSIDL_DESKTOPDIRECTORY, CSIDL_FONTS, CSIDL_PROGRAMS, CSIDL_STARTMENU,
    CSIDL_STARTUP,
    // Folders the installation program can install into.
    CSIDL_PERSONAL, CSIDL_LOCAL_APPDATA, CSIDL_PROFILE,
};
const int kCommonShellFolders[] = {
    CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_PROGRAMS, CSIDL_COMMON_STARTMENU,
    CSIDL_COMMON_STARTUP,
};
// The application-data folders, each protected with its Quick Launch folder.
const int kDataFolders[] = {CSIDL_APPDATA, CSIDL_COMMON_APPDATA};

// Strips the backslash from folder in place, so callers that append to it must add one again. The
// path must already come without one.
bool SameFolder(const char* path, char* folder)
{
    if (!folder[0])
        return false;
    RemoveBackslash(folder);
    return lstrcmpiA(path, folder) == 0;
}

bool IsShellFolder(const char* path, int csidl)
{
    char folder[kPathSize];
    return GetSpecialFolderPath(folder, csidl) && SameFolder(path, folder);
}

bool IsDataFolder(const char* path, int csidl)
{
    char folder[kPathSize];
    if (!GetSpecialFolderPath(folder, csidl))
        return false;
    if (SameFolder(path, folder))
        return true;
    AddBackslash(folder);
    // The sizeof counts the terminating zero, so a sum equal to kPathSize still fits exactly.
    if (strlen(folder) + sizeof(kQuickLaunch) > kPathSize)
        return false;
    strcat(folder, kQuickLaunch);
    return SameFolder(path, folder);
}

bool IsSystemFolder(const char* path)
{
    char folder[kPathSize];
    UINT n = GetWindowsDirectoryA(folder, kPathSize);
    // The call returns 0 on failure and the needed size when the buffer is too small, so only a
    // value in between means a complete path.
    if (n && n < kPathSize && SameFolder(path, folder))
        return true;
    n = GetSystemDirectoryA(folder, kPathSize);
    if (n && n < kPathSize && SameFolder(path, folder))
        return true;
    n = GetTempPathA(kPathSize, folder);
    return n && n < kPathSize && SameFolder(path, folder);
}

bool IsProgramFilesFolder(const char* path)
{
    static const char* const kValues[] = {"ProgramFilesDir", "CommonFilesDir"};
    for (const char* name : kValues) {
        char folder[kPathSize] = "";
        if (ReadRegString(HKEY_LOCAL_MACHINE, kWindowsKey, name, folder, kPathSize) == ERROR_SUCCESS &&
            SameFolder(path, folder))
            return true;
    }
    return false;
}

}  // namespace

bool IsProtectedFolder(const char* given)
{
    // Works on a copy because RemoveFoldersUpward goes on using the string it passes in.
    char path[kPathSize];
    // A path that cannot be checked is never removed.
    if (strlen(given) >= kPathSize)
        return true;
    strcpy(path, given);
    RemoveBackslash(path);
    // Covers the empty path and drive roots: "C:\" is too short with or without its backslash,
    // while "C:\a" has four characters and goes on to the lists.
    if (strlen(path) < 4)
        return true;
    if (IsSystemFolder(path))
        return true;
    for (int csidl : kShellFolders) {
        if (IsShellFolder(path, csidl))
            return true;
    }
    if (g_state.isNT) {
        for (int csidl : kCommonShellFolders) {
            if (IsShellFolder(path, csidl))
                return true;
        }
    }
    for (int csidl : kDataFolders) {
        if (IsDataFolder(path, csidl))
            return true;
    }
    return IsProgramFilesFolder(path);
}
