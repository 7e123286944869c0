#include "target.h"

#include <windows.h>
#include <shlobj.h>
#include <string.h>

#include "file_io.h"
#include "macros.h"
#include "package_records.h"
#include "paths.h"
#include "state.h"

namespace {

// The shared-file folder: VerFindFile's destination (or the System folder), and whether it
// reports the file in use.
bool SharedFolder(const char* name, char* folder)
{
    char windows[MAX_PATH], application[MAX_PATH], current[MAX_PATH], destination[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    lstrcpynA(application, g_setup.installFolder, MAX_PATH);
    RemoveBackslash(application);
    UINT currentLength = MAX_PATH, destinationLength = MAX_PATH;
    destination[0] = 0;
    char file[MAX_PATH];
    lstrcpynA(file, name, MAX_PATH);
    DWORD r = VerFindFileA(VFFF_ISSHAREDFILE, file, windows, application, current,
                           &currentLength, destination, &destinationLength);
    if (destination[0])
        lstrcpynA(folder, destination, MAX_PATH);
    else
        GetSystemDirectoryA(folder, MAX_PATH);
    return (r & VFF_FILEINUSE) != 0;
}

} // namespace

bool ResolveTargetPath(const uint8_t* entry)
{
    char* target = g_setup.targetPath;
    const char* relative = GetFileEntryString(entry, kEntryRelativePath);
    uint32_t flags = LoadU32(entry + kEntryFlags);
    if (flags & kEntryNotInstalled) {
        // The file stays beside the installer.
        lstrcpynA(target, g_setup.packagePath, kPathSize);
        char* slash = strrchr(target, '\\');
        if (slash)
            slash[1] = 0;
        else
            target[0] = 0;
        strncat(target, relative, sizeof g_setup.targetPath - strlen(target) - 1);
        return false;
    }

    uint32_t type = LoadU32(entry + kEntryFolderType);
    bool appendRelative = type == kFolderInstall || type == kFolderMyDocuments ||
                          type == kFolderAppData;
    bool inUse = false, testInUse = type == kFolderFonts;
    const char* name = appendRelative ? relative : FileNamePart(relative);
    char folder[MAX_PATH];
    folder[0] = 0;
    switch (type) {
    case kFolderWindows: GetWindowsDirectoryA(folder, MAX_PATH); break;
    case kFolderShared:
        inUse = SharedFolder(name, folder);
        testInUse = !inUse;
        break;
    case kFolderFonts: GetSpecialFolderPath(folder, CSIDL_FONTS); break;
    case kFolderDesktop: GetSpecialFolderPath(folder, CSIDL_DESKTOPDIRECTORY); break;
    case kFolderCommonDesktop: GetSpecialFolderPath(folder, CSIDL_COMMON_DESKTOPDIRECTORY); break;
    case kFolderTemp: GetTempPathA(MAX_PATH, folder); break;
    case kFolderCustom:
        ExpandMacros(folder, GetFileEntryString(entry, kEntryCustomFolder), MAX_PATH);
        break;
    case kFolderMyDocuments: GetSpecialFolderPath(folder, CSIDL_PERSONAL); break;
    case kFolderAppData: GetSpecialFolderPath(folder, CSIDL_APPDATA); break;
    default: lstrcpynA(folder, g_setup.installFolder, MAX_PATH); break;
    }
    lstrcpynA(target, folder, kPathSize);
    AddBackslash(target);
    strncat(target, name, sizeof g_setup.targetPath - strlen(target) - 1);
    if (testInUse && IsFileInUse(target))
        inUse = true;
    return inUse;
}
