/*
 * Replaces tokens between two "#" with folders, the date or nothing. ExpandMacros scans the text
 * and hands each token to GetMacroValue, which finds its index in kTokens and lets MacroValue
 * compute the text from the system, the registry or g_setup. Folder macros ask the shell first
 * where it knows the folder, and several then derive a substitute that depends on g_setup.isNT.
 * ResolveEntryPath prefers a matching file entry of the current version and expands macros only
 * when there is none.
 */
#include "macros.h"

#include <windows.h>
#include <shlobj.h>
#include <string.h>

#include "alloc.h"
#include "package_records.h"
#include "paths.h"
#include "registry.h"
#include "state.h"
#include "target.h"

namespace {

const char kCurrentVersionKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";

// value = the shell folder; false when the shell has none.
bool ShellFolder(char* value, int csidl)
{
    // An empty path counts as missing too, so that the callers go on to their fallbacks.
    return GetSpecialFolderPath(value, csidl) && value[0];
}

// The tail brings its own backslash. It is added behind a path of up to MAX_PATH bytes, so value
// must be larger than that; GetMacroValue supplies kMacroValueSize bytes.
void WindowsFolderWith(char* value, const char* tail)
{
    GetWindowsDirectoryA(value, MAX_PATH);
    RemoveBackslash(value);
    strcat(value, tail);
}

// Cuts the path before its last `parts` components and appends tail; "c:\" when the path has
// too few backslashes.
void ReplaceLastComponents(char* value, int parts, const char* tail)
{
    // With parts 2 and tail "\All Users", "C:\Profiles\User\Application Data" becomes
    // "C:\Profiles\All Users". Running out of backslashes drops the tail as well.
    for (int i = 0; i < parts; i++) {
        char* slash = strrchr(value, '\\');
        if (!slash) {
            strcpy(value, "c:\\");
            return;
        }
        *slash = 0;
    }
    strcat(value, tail);
}

// The application-data folder (shell folder 26), or on the 9x family without one the Windows
// folder's "Application Data"; false when neither can be had.
bool AppDataFolder(char* value)
{
    if (ShellFolder(value, CSIDL_APPDATA))
        return true;
    if (g_setup.isNT)
        return false;
    WindowsFolderWith(value, "\\Application Data");
    return true;
}

// Folders that stand in for a missing shell folder, from the application-data folder.
bool LocalAppDataFolder(char* value)
{
    if (ShellFolder(value, CSIDL_LOCAL_APPDATA))
        return true;
    if (!AppDataFolder(value))
        return false;
    // On NT the local folder is placed beside the roaming one, under the same profile; the 9x
    // family uses the application-data folder itself.
    if (g_setup.isNT)
        ReplaceLastComponents(value, 1, "\\Local Settings\\Application Data");
    return true;
}

bool AllUsersAppDataFolder(char* value)
{
    if (ShellFolder(value, CSIDL_COMMON_APPDATA))
        return true;
    // The 9x fallback has no separate folder for all users, so it shares the local one.
    if (!g_setup.isNT)
        return LocalAppDataFolder(value);
    if (!ShellFolder(value, CSIDL_APPDATA))
        return false;
    ReplaceLastComponents(value, 2, "\\All Users\\Application Data");
    return true;
}

// A user folder without the shell's own: on the 9x family the Windows folder; on NT the
// application-data folder with its last `parts` components replaced by tail.
bool UserFolderFallback(char* value, int parts, const char* tail)
{
    if (!g_setup.isNT) {
        WindowsFolderWith(value, "");
        return true;
    }
    if (!ShellFolder(value, CSIDL_APPDATA))
        return false;
    ReplaceLastComponents(value, parts, tail);
    return true;
}

bool UserFolder(char* value)
{
    // Cutting one component from the application-data folder leaves the profile folder that
    // contains it.
    return ShellFolder(value, CSIDL_PROFILE) || UserFolderFallback(value, 1, "");
}

bool AllUsersFolder(char* value)
{
    // The folder for all users is taken as the parent of the common application-data folder.
    if (ShellFolder(value, CSIDL_COMMON_APPDATA)) {
        ReplaceLastComponents(value, 1, "");
        return true;
    }
    return UserFolderFallback(value, 2, "\\All Users");
}

bool CommonFilesFolder(char* value)
{
    if (ReadRegString(HKEY_LOCAL_MACHINE, kCurrentVersionKey, "CommonFilesDir", value, MAX_PATH) ==
        ERROR_SUCCESS)
        return true;
    // Without its own registry value the folder is built below the program files folder; when that
    // is missing too, the token stays in the text.
    if (ReadRegString(HKEY_LOCAL_MACHINE, kCurrentVersionKey, "ProgramFilesDir", value, MAX_PATH) !=
        ERROR_SUCCESS)
        return false;
    RemoveBackslash(value);
    strcat(value, "\\Common Files");
    return true;
}

// The order must match kTokens, because GetMacroValue uses the index of a token as its kind.
// kMacroUnknown has to stay last: its value, 14, is also the number of tokens and ends the search.
enum MacroKind {
    kMacroWindows, kMacroSystem, kMacroTemp, kMacroCommonFiles, kMacroProgramFiles,
    kMacroMyDocuments, kMacroAppData, kMacroLocalAppData, kMacroAllUsersAppData, kMacroUserDir,
    kMacroAllUsersDir, kMacroInstallDir, kMacroSourceDir, kMacroDate, kMacroUnknown,
};

const char* const kTokens[] = {
    "#Windows#",   "#System#",         "#TempDir#",         "#CommonFiles#", "#Program Files#",
    "#MyDocuments#", "#AppData#",      "#LocalAppData#",    "#AllUsersAppData#", "#UserDir#",
    "#AllUsersDir#", "#InstallDir#",   "#SourceDir#",       "#Date#",
};

// value = the macro's value; false when it cannot be had (the token then stays).
bool MacroValue(int kind, char* value)
{
    // Leaves an empty string for the unknown kind, which sets nothing itself but still returns
    // true.
    value[0] = 0;
    switch (kind) {
    case kMacroWindows: return GetWindowsDirectoryA(value, MAX_PATH) != 0;
    case kMacroSystem: return GetSystemDirectoryA(value, MAX_PATH) != 0;
    case kMacroTemp: return GetTempPathA(MAX_PATH, value) != 0;
    case kMacroCommonFiles: return CommonFilesFolder(value);
    case kMacroProgramFiles:
        return ReadRegString(HKEY_LOCAL_MACHINE, kCurrentVersionKey, "ProgramFilesDir", value,
                             MAX_PATH) == ERROR_SUCCESS;
    case kMacroMyDocuments: return ShellFolder(value, CSIDL_PERSONAL);
    case kMacroAppData: return AppDataFolder(value);
    case kMacroLocalAppData: return LocalAppDataFolder(value);
    case kMacroAllUsersAppData: return AllUsersAppDataFolder(value);
    case kMacroUserDir: return UserFolder(value);
    case kMacroAllUsersDir: return AllUsersFolder(value);
    case kMacroInstallDir: lstrcpynA(value, g_setup.installFolder, MAX_PATH); return true;
    // Keeps the folder of the package file; a path without a backslash yields an empty value.
    case kMacroSourceDir: {
        lstrcpynA(value, g_setup.packagePath, MAX_PATH);
        char* slash = strrchr(value, '\\');
        if (slash)
            *slash = 0;
        else
            value[0] = 0;
        return true;
    }
    case kMacroDate: {
        SYSTEMTIME now;
        GetLocalTime(&now);
        // Year, month and day become one number with leading zeros kept: 2005, 3 and 7 give
        // 20050000 + 300 + 7 = 20050307.
        wsprintfA(value, "%lu", (unsigned long)now.wYear * 10000 + now.wMonth * 100 + now.wDay);
        return true;
    }
    default: return true;   // unknown: nothing
    }
}

} // namespace

void GetMacroValue(char* buffer)
{
    int kind = 0;
    while (kind < kMacroUnknown && _stricmp(buffer, kTokens[kind]) != 0)
        kind++;
    // The value is built apart from buffer, so a failure leaves the token there untouched.
    char value[kMacroValueSize];
    if (!MacroValue(kind, value))
        return;
    // "C:\" keeps its backslash; longer folders lose theirs.
    RemoveBackslash(value);
    strcpy(buffer, value);
}

uint32_t ExpandMacros(char* destination, const char* source, uint32_t size)
{
    char* work;
    // Without the work buffer the source is copied unexpanded and its plain length returned.
    if (!AllocRetry(kMacroWorkSize, &work)) {
        uint32_t n = (uint32_t)strlen(source);
        if (destination && size)
            lstrcpynA(destination, source, (int)size);
        return n;
    }
    uint32_t length = 0;
    // Counts each character even when it is not stored, so the result is the full length. With
    // size 4, "abcdef" stores "abc", the NUL goes to index 3 and 6 is returned.
    auto put = [&](const char* text, size_t n) {
        for (size_t i = 0; i < n; i++, length++)
            if (destination && length + 1 < size)
                destination[length] = text[i];
    };
    const char* s = source;
    while (*s) {
        const char* hash = strchr(s, '#');
        const char* close = hash ? strchr(hash + 1, '#') : nullptr;
        if (!close) {
            put(s, strlen(s));
            break;
        }
        put(s, (size_t)(hash - s));
        size_t n = (size_t)(close - hash) + 1;
        // Leaves room for a whole value, since GetMacroValue writes its result over the token in
        // work.
        if (n + kMacroValueSize <= kMacroWorkSize) {
            memcpy(work, hash, n);
            work[n] = 0;
            GetMacroValue(work);
            // The value goes straight to the output and is not scanned again, so a "#" inside a
            // folder name starts no new macro.
            put(work, strlen(work));
        } else {
            put(hash, n);   // longer than any token: left as text
        }
        // The closing "#" is used up and cannot open another token: in "#1 #Date#" the token is
        // "#1 #", which expands to nothing, and "Date#" remains as text.
        s = close + 1;
    }
    if (destination && size)
        destination[length < size ? length : size - 1] = 0;
    FreeBlock(&work);
    return length;
}

void ResolveEntryPath(char* destination, const char* name)
{
    const uint8_t* entry = g_setup.firstEntry;
    for (uint32_t i = 0; i < g_setup.entryCount; i++, entry = NextFileEntry(entry)) {
        if (_stricmp(GetFileEntryString(entry, kEntryRelativePath), name) == 0) {
            // The result passes through g_setup.targetPath, so a match replaces the target path
            // that was set before. The first entry with the name wins.
            ResolveTargetPath(entry);
            lstrcpynA(destination, g_setup.targetPath, kPathSize);
            return;
        }
    }
    ExpandMacros(destination, name, kPathSize);
}
