#include "shortcuts.h"

#include <shlobj.h>
#include <string.h>

#include "alloc.h"
#include "file_io.h"
#include "macros.h"
#include "package_records.h"
#include "paths.h"
#include "state.h"
#include "target.h"
#include "uninstall_data.h"

namespace {

const char kQuickLaunch[] = "\\Microsoft\\Internet Explorer\\Quick Launch";

bool HasPrefix(const char* text, const char* prefix)
{
    return _strnicmp(text, prefix, strlen(prefix)) == 0;
}

const char* BehindPrefix(const char* text, const char* prefix)
{
    text += strlen(prefix);
    return *text == '\\' ? text + 1 : text;
}

// The base folder of a location into folder (kPathSize); false when it cannot be had.
bool LocationFolder(const ShortcutLocation& where, bool allUsers, char* folder)
{
    if (allUsers && GetSpecialFolderPath(folder, where.allUsersFolder) && folder[0])
        return true;
    if (!allUsers && GetSpecialFolderPath(folder, where.userFolder) && folder[0])
        return true;
    if (!where.quickLaunch)
        return false;
    // Quick Launch without the application-data folder the shell should give.
    if (!GetSpecialFolderPath(folder, CSIDL_APPDATA) || !folder[0]) {
        GetWindowsDirectoryA(folder, MAX_PATH);
        RemoveBackslash(folder);
        strcat(folder, "\\Application Data");
        return true;
    }
    if (allUsers) {
        for (int i = 0; i < 2; i++) {
            char* slash = strrchr(folder, '\\');
            if (slash)
                *slash = 0;
        }
        strcat(folder, "\\All Users\\Application Data");
    }
    return true;
}

// Appends text to a kPathSize buffer; false when it does not fit.
bool AppendPath(char* path, const char* text)
{
    if (strlen(path) + strlen(text) >= kPathSize)
        return false;
    strcat(path, text);
    return true;
}

// A ShortcutList entry: levels, the folder, the second folder, the file name.
void RecordShortcut(HANDLE file, uint8_t levels, const char* folder, const char* second,
                    const char* name)
{
    WriteFileBytes(file, &levels, 1);
    WriteCountedString(file, folder);
    WriteCountedString(file, second);
    WriteCountedString(file, name);
}

// The length of the outermost folder of the path that does not exist yet: the folders from there
// down are the ones that creating the path makes.
size_t MissingFolderLength(const char* folder)
{
    char part[kPathSize];
    lstrcpynA(part, folder, kPathSize);
    size_t top = strlen(part);
    for (char* slash; (slash = strrchr(part, '\\')) != nullptr && slash - part > 2;) {
        *slash = 0;
        if (GetFileAttributesA(part) != INVALID_FILE_ATTRIBUTES)
            break;
        top = strlen(part);
    }
    return top;
}

// Removes the folders that placing a shortcut made: the folder and those above it down to the
// outermost one made (whose path has top characters), each only when empty. Cuts folder.
void RemoveMadeFolders(char* folder, size_t top)
{
    // The current folder cannot be removed: go above the outermost one first.
    char above[kPathSize];
    lstrcpynA(above, folder, (int)(top + 1));
    char* slash = strrchr(above, '\\');
    if (slash) {
        slash[slash - above == 2 ? 1 : 0] = 0; // a drive's root keeps its backslash
        SetCurrentDirectoryA(above);
    }
    while (strlen(folder) >= top) {
        RemoveDirectoryA(folder);
        slash = strrchr(folder, '\\');
        if (!slash)
            break;
        *slash = 0;
    }
}

} // namespace

ShortcutLocation ChooseShortcutLocation(const char* text)
{
    ShortcutLocation where = {CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS, text, false};
    if (HasPrefix(text, "#Start Menu#")) {
        where = {CSIDL_STARTMENU, CSIDL_COMMON_STARTMENU, BehindPrefix(text, "#Start Menu#"),
                 false};
    } else if (_stricmp(text, "#Startup#") == 0) {
        where = {CSIDL_STARTUP, CSIDL_COMMON_STARTUP, "", false};
    } else if (_stricmp(text, "#QuickLaunch#") == 0) {
        where = {CSIDL_APPDATA, CSIDL_COMMON_APPDATA, "", true};
    } else if (HasPrefix(text, "#Desktop#")) {
        where = {CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY,
                 BehindPrefix(text, "#Desktop#"), false};
    }
    return where;
}

uint8_t CountShortcutLevels(const char* base, const char* folder)
{
    size_t n = strlen(base);
    if (n && base[n - 1] == '\\')
        n--;   // a drive's root keeps its backslash
    if (_strnicmp(folder, base, n) != 0 || folder[n] != '\\' || !folder[n + 1])
        return 0;
    // One level for each folder between the base and the shortcut's folder.
    uint8_t levels = 0;
    for (const char* p = folder + n + 1; *p; p++)
        if (*p == '\\' && p[1])
            levels++;
    return levels;
}

void ResolveIconPath(char* destination, const char* relativePath, uint32_t entryFlags)
{
    destination[0] = 0;
    if (!relativePath[0])
        return;
    if (entryFlags & kEntryNotInstalled) {
        lstrcpynA(destination, g_setup.packagePath, kPathSize);
        char* slash = strrchr(destination, '\\');
        if (slash)
            *slash = 0;
        else
            destination[0] = 0;
    } else {
        lstrcpynA(destination, g_setup.installFolder, kPathSize);
    }
    RemoveBackslash(destination);
    if (!AppendPath(destination, "\\") || !AppendPath(destination, relativePath))
        destination[0] = 0;
}

HRESULT CreateShortcut(char* saved, char* shortcutPath, const char* target, const char* arguments,
                       const char* iconFile, int iconIndex, int showState)
{
    saved[0] = 0;
    IShellLinkA* link = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                  (void**)&link);
    if (FAILED(hr))
        return hr;
    char folder[MAX_PATH];
    lstrcpynA(folder, target, MAX_PATH);
    char* slash = strrchr(folder, '\\');
    if (slash)
        *slash = 0;
    link->SetPath(target);
    link->SetWorkingDirectory(folder);
    if (arguments && arguments[0])
        link->SetArguments(arguments);
    if ((iconFile && iconFile[0]) || iconIndex != 0)
        link->SetIconLocation(iconFile && iconFile[0] ? iconFile : target, iconIndex);
    link->SetShowCmd(showState == 1 ? SW_SHOWMINNOACTIVE
                                    : showState == 2 ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    IPersistFile* persist = nullptr;
    hr = link->QueryInterface(IID_IPersistFile, (void**)&persist);
    if (SUCCEEDED(hr)) {
        WCHAR wide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, shortcutPath, -1, wide, MAX_PATH);
        hr = persist->Save(wide, TRUE);
        LPOLESTR current = nullptr;
        if (SUCCEEDED(hr) && persist->GetCurFile(&current) == S_OK && current) {
            WideCharToMultiByte(CP_ACP, 0, current, -1, saved, MAX_PATH, nullptr, nullptr);
            CoTaskMemFree(current);
            // The shell may have saved under another extension (".pif"): record that one.
            char* savedDot = strrchr(saved, '.');
            char* pathDot = strrchr(shortcutPath, '.');
            if (savedDot && pathDot && strrchr(saved, '\\') < savedDot &&
                strrchr(shortcutPath, '\\') < pathDot && strlen(pathDot) >= strlen(savedDot))
                strcpy(pathDot, savedDot);
        }
        persist->Release();
    }
    link->Release();
    if (!saved[0]) {
        size_t n = strlen(shortcutPath);
        if (GetFileAttributesA(shortcutPath) == INVALID_FILE_ATTRIBUTES && n > 4 &&
            _stricmp(shortcutPath + n - 4, ".lnk") == 0) {
            char pif[MAX_PATH];
            strcpy(pif, shortcutPath);
            strcpy(pif + n - 4, ".pif");
            if (GetFileAttributesA(pif) != INVALID_FILE_ATTRIBUTES)
                strcpy(shortcutPath, pif);
        }
    }
    return hr;
}

bool PlaceShortcut(const char* target, const char* folderText, const char* name,
                   const char* arguments, const char* iconFile, int iconIndex, int showState,
                   bool allUsers, HANDLE uninstallerFile)
{
    // The name comes from the package: it is checked below with the folder, by the rule that the
    // uninstaller reads both with, before anything is made.
    if (!name || !name[0])
        return false;
    ShortcutLocation where = ChooseShortcutLocation(folderText);
    char folder[kPathSize];
    if (!LocationFolder(where, allUsers && g_setup.isNT, folder))
        return false;
    RemoveBackslash(folder);
    if (where.quickLaunch && !AppendPath(folder, kQuickLaunch))
        return false;
    char base[kPathSize];
    strcpy(base, folder);
    if (where.subFolder[0] && (!AppendPath(folder, "\\") || !AppendPath(folder, where.subFolder)))
        return false;
    // The folder as the file system reads it, which the uninstaller takes: no "." components,
    // no doubled or forward separators. The name must be a plain file name: one with a folder in
    // it would put the shortcut where the record does not say.
    if (!MakeFullPath(folder) || !MakeFullPath(base))
        return false;
    RemoveBackslash(folder);
    RemoveBackslash(base);
    if (!IsUninstallShortcutPath(reinterpret_cast<const uint8_t*>(folder), strlen(folder),
                                 nullptr, 0, reinterpret_cast<const uint8_t*>(name), strlen(name)))
        return false;
    size_t made = 0; // the length of the outermost folder made here; 0: none was made
    if (!SetCurrentDirectoryA(folder)) {
        made = MissingFolderLength(folder);
        char withSlash[kPathSize + 1];
        strcpy(withSlash, folder);
        AddBackslash(withSlash);
        CreateFolderPath(withSlash);
        if (!SetCurrentDirectoryA(folder)) {
            RemoveMadeFolders(folder, made);
            return false;
        }
    }
    char path[kPathSize], saved[kPathSize];
    strcpy(path, folder);
    if (!AppendPath(path, "\\") || !AppendPath(path, name) ||
        FAILED(CreateShortcut(saved, path, target, arguments, iconFile, iconIndex, showState))) {
        // A shortcut that cannot be placed (its path too long, say) is not recorded: a folder
        // made for it would stay empty in the Start menu after the uninstallation.
        if (made)
            RemoveMadeFolders(folder, made);
        return false;
    }
    if (uninstallerFile == INVALID_HANDLE_VALUE)
        return true;

    // Where a later system keeps the link it saved somewhere else (a virtualised folder).
    char second[kPathSize] = "";
    const char* fileName = FileNamePart(path);
    if (g_setup.isVista && saved[0] && _stricmp(saved, path) != 0) {
        size_t n = strlen(saved), m = strlen(fileName);
        if (n >= m && _stricmp(saved + n - m, fileName) == 0) {
            lstrcpynA(second, saved, kPathSize);
            char* slash = strrchr(second, '\\');
            if (slash)
                *slash = 0;
            else
                second[0] = 0;
        }
    }
    if (!IsUninstallShortcutPath(reinterpret_cast<const uint8_t*>(second), strlen(second),
                                 nullptr, 0, nullptr, 0))
        second[0] = 0;
    RecordShortcut(uninstallerFile, CountShortcutLevels(base, folder), folder, second, fileName);
    return true;
}

namespace {

// The string with its macros expanded, in a new block (null without memory).
char* ExpandToBlock(const char* text)
{
    uint32_t n = ExpandMacros(nullptr, text, kMacroWorkSize);
    char* block;
    if (!AllocRetry(n + 1, &block))
        return nullptr;
    ExpandMacros(block, text, n + 1);
    return block;
}

struct ShortcutRecord {
    HANDLE file;
    uint32_t headerPosition;
    uint32_t count;
    bool started;
};

// Places one kind of shortcut (menu or desktop) of an entry in each folder of the list.
void PlaceEntryShortcuts(ShortcutRecord& record, const uint8_t* entry, const char* target,
                         const char* folders, uint32_t nameString, uint32_t argsString,
                         uint32_t iconString, int iconIndex, int showState, uint32_t allUsersBit)
{
    uint32_t flags = LoadU32(entry + kEntryFlags);
    char icon[kPathSize];
    ResolveIconPath(icon, GetFileEntryString(entry, iconString), flags);
    char* arguments = ExpandToBlock(GetFileEntryString(entry, argsString));
    HANDLE file = (flags & kEntryNotRecorded) ? INVALID_HANDLE_VALUE : record.file;
    const char* name = GetFileEntryString(entry, nameString);
    char folder[kPathSize];
    const char* p = folders;
    do {
        const char* end = strchr(p, ';');
        size_t n = end ? (size_t)(end - p) : strlen(p);
        if (!end && n == 0 && p != folders)
            break;   // an empty last part ends the list
        lstrcpynA(folder, p, (int)(n + 1 < kPathSize ? n + 1 : kPathSize));
        if (PlaceShortcut(target, folder, name, arguments ? arguments : "", icon, iconIndex,
                          showState, (flags & allUsersBit) != 0, file) &&
            file != INVALID_HANDLE_VALUE)
            record.count++;
        p = end ? end + 1 : nullptr;
    } while (p);
    FreeBlock(&arguments);
}

} // namespace

void CreateAllShortcuts(HANDLE uninstallerFile)
{
    ShortcutRecord record = {uninstallerFile, 0, 0, false};
    char target[kPathSize];
    const uint8_t* entry = g_setup.firstEntry;
    for (uint32_t i = 0; i < g_setup.entryCount; i++, entry = NextFileEntry(entry)) {
        uint32_t flags = LoadU32(entry + kEntryFlags);
        if (!(flags & g_setup.osMask))
            continue;
        const char* menuName = GetFileEntryString(entry, kEntryMenuName);
        const char* desktopName = GetFileEntryString(entry, kEntryDesktopName);
        if (!menuName[0] && !desktopName[0])
            continue;
        ResolveTargetPath(entry);
        // No target (refused, or left empty by a plug-in): nothing for a shortcut to start.
        if (!g_setup.targetPath[0])
            continue;
        lstrcpynA(target, g_setup.targetPath, kPathSize);
        if (uninstallerFile != INVALID_HANDLE_VALUE && !record.started) {
            record.headerPosition = GetFilePosition(uninstallerFile);
            uint8_t head[kRecordHeaderSize + 4] = {};
            EncodeRecordHeader({kRecordShortcutList, 0, 0}, head);
            WriteFileBytes(uninstallerFile, head, sizeof head);
            record.started = true;
        }
        uint32_t show = LoadU32(entry + kEntrySecondFlags);
        if (menuName[0])
            PlaceEntryShortcuts(record, entry, target, GetFileEntryString(entry, kEntryMenuFolders),
                                kEntryMenuName, kEntryMenuArgs, kEntryMenuIcon,
                                LoadU16(entry + kEntryIconIndex), (int)(show & 3),
                                kEntryMenuAllUsers);
        if (desktopName[0])
            PlaceEntryShortcuts(record, entry, target, "#Desktop#", kEntryDesktopName,
                                kEntryDesktopArgs, kEntryDesktopIcon, 0, (int)((show >> 2) & 3),
                                kEntryDesktopAllUsers);
    }
    if (!record.started)
        return;
    uint32_t end = GetFilePosition(uninstallerFile);
    uint8_t head[kRecordHeaderSize + 4];
    EncodeRecordHeader({kRecordShortcutList, 0, end - record.headerPosition - kRecordHeaderSize},
                       head);
    StoreU32(head + kRecordHeaderSize, record.count);
    SeekFileFromStart(uninstallerFile, (int32_t)record.headerPosition);
    WriteFileBytes(uninstallerFile, head, sizeof head);
    SeekFileFromStart(uninstallerFile, (int32_t)end);
}
