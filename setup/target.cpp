#include "target.h"

#include <windows.h>
#include <shlobj.h>
#include <string.h>

#include "file_io.h"
#include "macros.h"
#include "package_records.h"
#include "paths.h"
#include "plugin.h"
#include "state.h"
#include "target_rules.h"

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

namespace {

// target = folder, a backslash (unless the folder is empty or ends with one) and name, when the
// name stays inside the folder and the whole fits a path buffer; otherwise target is emptied and
// the refusal recorded.
bool JoinTarget(char* target, const char* folder, const char* name)
{
    target[0] = 0;
    // A folder that could not be found: the file would land in whatever folder is current.
    if (!folder[0]) {
        g_setup.targetRefusal = kStateCannotCreate;
        return false;
    }
    if (!IsSafeEntryName(name)) {
        g_setup.targetRefusal = kStateInvalidData;
        return false;
    }
    size_t folderLength = strlen(folder), nameLength = strlen(name);
    bool separator = folderLength != 0 && folder[folderLength - 1] != '\\';
    if (folderLength + separator + nameLength >= kPathSize) {
        g_setup.targetRefusal = kStateCannotCreate;
        return false;
    }
    memcpy(target, folder, folderLength);
    if (separator)
        target[folderLength++] = '\\';
    memcpy(target + folderLength, name, nameLength + 1);
    return true;
}

} // namespace

bool ResolveTargetPath(const uint8_t* entry)
{
    char* target = g_setup.targetPath;
    target[0] = 0;
    g_setup.targetRefusal = 0;
    const char* relative = GetFileEntryString(entry, kEntryRelativePath);
    if (!relative)
        relative = "";

    // A plug-in may place the file itself.
    TargetPathArgs args = {target, kPathSize, relative};
    if (CallPluginHook(kHookTargetPath, &args, 0) != 0)
        return false;

    uint32_t flags = LoadU32(entry + kEntryFlags);
    if (flags & kEntryNotInstalled) {
        // The file stays beside the installer.
        char folder[MAX_PATH];
        lstrcpynA(folder, g_setup.packagePath, MAX_PATH);
        char* slash = FindLastBackslash(folder);
        if (slash)
            slash[1] = 0;
        else
            folder[0] = 0;
        JoinTarget(target, folder, relative);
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
    case kFolderCustom: {
        const char* custom = GetFileEntryString(entry, kEntryCustomFolder);
        ExpandMacros(folder, custom ? custom : "", MAX_PATH);
        // Taken as the install folder is: forward and doubled separators and "." components
        // become the file system's own spelling, so that the folders are made one by one and
        // the target recorded is the one written. A folder that is not a full path would
        // depend on the folder that Setup happens to be in: it is refused.
        if (!IsFullPath(folder) || !MakeFullPath(folder))
            folder[0] = 0;
        break;
    }
    case kFolderMyDocuments: GetSpecialFolderPath(folder, CSIDL_PERSONAL); break;
    case kFolderAppData: GetSpecialFolderPath(folder, CSIDL_APPDATA); break;
    default: lstrcpynA(folder, g_setup.installFolder, MAX_PATH); break;
    }
    if (!JoinTarget(target, folder, name))
        return false;
    if (testInUse && IsFileInUse(target))
        inUse = true;
    return inUse;
}
