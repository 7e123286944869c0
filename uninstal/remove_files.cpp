// Removal of the recorded files and their folders.
#include "remove_files.h"

#include <string.h>

#include "file_io.h"
#include "fonts.h"
#include "load.h"
#include "paths.h"
#include "progress.h"
#include "protected_folders.h"
#include "state.h"

namespace {

// Removes the recorded files and then the folders they leave empty. RemoveFiles deletes file by
// file, handling shared counts, fonts and component registration on the way; RemoveFileFolders
// makes a second pass and climbs from each entry's folder towards the root. Both get their paths
// from GetFileEntryPath and skip an entry whose path does not fit. The entries, the install folder
// and the answer about write-protected files are shared through g_state, and the folder pass
// relies on the files being gone.
const char kSharedDllsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

// Adds text at the end and advances used; when text and its zero do not fit, both path and used
// stay unchanged.
bool Append(char* path, size_t* used, const char* text)
{
    size_t n = strlen(text);
    if (*used + n >= kPathSize)
        return false;
    memcpy(path + *used, text, n + 1);
    *used += n;
    return true;
}

// Runs the component's own unregistration, when it has one.
void UnregisterComponent(const char* path)
{
    HMODULE library = LoadLibraryA(path);
    if (!library)
        return;
    typedef HRESULT(STDAPICALLTYPE * UnregisterServer)();
    UnregisterServer unregister =
        reinterpret_cast<UnregisterServer>(GetProcAddress(library, "DllUnregisterServer"));
    if (unregister)
        unregister();
    // The library must be unloaded before DeleteEntryFile runs, since Windows does not delete a
    // DLL that is still mapped.
    FreeLibrary(library);
}

void MakeWritableAndDelete(const char* path, DWORD attributes)
{
    // DeleteFileA refuses a file with the read-only attribute; the other attributes are kept.
    SetFileAttributesA(path, attributes & ~FILE_ATTRIBUTE_READONLY);
    DeleteFileA(path);
}

// Deletes the file; a write-protected one follows the entry kind and the read-only answer.
void DeleteEntryFile(const char* path, uint8_t flags)
{
    // Only a denied access can come from write protection; success and other errors, such as a
    // missing file, end here.
    if (DeleteFileA(path) || GetLastError() != ERROR_ACCESS_DENIED)
        return;
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY))
        return;  // held by someone: kept
    // RemoveFileEntry has already taken the font or component out of the system, so its file goes
    // without a question.
    if (flags & (kFileListFont | kFileListUnregister)) {
        MakeWritableAndDelete(path, attributes);
        return;
    }
    // An answer for all files is stored in g_state and spares later files the question; plain Yes
    // or No holds for this file alone.
    if (g_state.readOnlyAnswer == kReadOnlyAsk) {
        switch (AskReadOnly(path)) {
        case IDYES:
            MakeWritableAndDelete(path, attributes);
            return;
        case kControlYesToAll:
            g_state.readOnlyAnswer = kReadOnlyYesToAll;
            break;
        case kControlNoToAll:
            g_state.readOnlyAnswer = kReadOnlyNoToAll;
            return;
        default:
            return;
        }
    }
    if (g_state.readOnlyAnswer == kReadOnlyYesToAll)
        MakeWritableAndDelete(path, attributes);
}

// Counts down a shared component's count; true when the file is still to be removed.
bool ReleaseSharedFile(const char* path, bool removable)
{
    HKEY key;
    bool keyOpen = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSharedDllsKey, 0, KEY_ALL_ACCESS, &key) ==
                   ERROR_SUCCESS;
    // The decision that holds when no usable count is found: remove the file if it is free.
    SharedCountStep step = DecideSharedCount(false, 0, removable);
    DWORD type = 0, count = 0, size = sizeof(count);
    if (keyOpen && RegQueryValueExA(key, path, 0, &type, reinterpret_cast<BYTE*>(&count), &size) ==
                       ERROR_SUCCESS &&
        size == sizeof(count)) {
        step = DecideSharedCount(true, count, removable);
        if (step.writeCount)
            RegSetValueExA(key, path, 0, type, reinterpret_cast<const BYTE*>(&step.newCount),
                           sizeof(step.newCount));
    }
    bool remove = step.remove;
    // Even an unused shared file needs the user's consent, unless the question text is empty. Any
    // answer but Yes keeps the file and its registry value.
    if (remove) {
        char question[kMessageSize];
        FormatUninstallText(question, kTextSharedUnused, path);
        if (question[0] && ShowUninstallMessage(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
            remove = false;
    }
    if (remove && keyOpen)
        RegDeleteValueA(key, path);
    if (keyOpen)
        RegCloseKey(key);
    return remove;
}

void RemoveFileEntry(const UninstallFileItem& entry, const char* path)
{
    // An entry without a name stands for a folder. RemoveDirectoryA fails on one that still has
    // contents, so nothing in it is lost.
    if (!entry.name[0]) {
        if (!IsProtectedFolder(path))
            RemoveDirectoryA(path);
        return;
    }
    bool removable = !IsFileInUse(path);
    bool remove = (entry.flags & kFileListSharedCount) ? ReleaseSharedFile(path, removable)
                                                       : removable;
    if (!remove)
        return;
    // The font and the component are withdrawn while the file still exists: unregistering has to
    // load it, and deletion must come last.
    if (entry.flags & kFileListFont)
        RemoveFont(path);
    if (entry.flags & kFileListUnregister)
        UnregisterComponent(path);
    DeleteEntryFile(path, entry.flags);
}

// The folder that the removal of an entry may have emptied, without a trailing backslash: a
// file's folder, or a folder entry itself (its parent when RemoveFiles has removed it already,
// since that parent may be empty now). False when there is none.
bool GetEntryFolder(const UninstallFileItem& entry, char* folder)
{
    if (!GetFileEntryPath(entry, g_state.installDir, folder))
        return false;
    if (entry.name[0])
        return CutLastComponent(folder);
    size_t n = strlen(folder);
    if (n > 0 && folder[n - 1] == '\\')
        folder[n - 1] = 0;
    // Without this step a folder already removed by RemoveFiles would stop the climb at once, and
    // its empty parent would stay.
    if (GetFileAttributesA(folder) == INVALID_FILE_ATTRIBUTES)
        return CutLastComponent(folder);
    return true;
}

// Removes folder and the folders above it while they are empty and not protected; the first
// one removed goes to removed (left unchanged when none is).
void RemoveFoldersUpward(char* folder, char* removed)
{
    bool first = true;
    // The loop ends at the first folder that is protected or cannot be removed, for instance
    // because it is not empty. With "C:\Apps\Tool\bin" and "C:\Apps\Tool" empty and another
    // program in "C:\Apps", the first two go and removed receives "C:\Apps\Tool\bin".
    while (!IsProtectedFolder(folder) && RemoveDirectoryA(folder)) {
        if (first)
            strcpy(removed, folder);
        first = false;
        if (!CutLastComponent(folder))
            break;
    }
}

}  // namespace

// Expands a leading "." to installDir, which must end with a backslash: "C:\App\" with folder
// ".\bin" and name "a.dll" gives "C:\App\bin\a.dll". Other folders are taken as they stand. The
// buffer must hold kPathSize bytes.
bool GetFileEntryPath(const UninstallFileItem& entry, const char* installDir, char* path)
{
    size_t used = 0;
    path[0] = 0;
    const char* folder = entry.folder;
    bool ok;
    if (folder[0] == '.' && folder[1] == 0)
        ok = Append(path, &used, installDir);
    else if (folder[0] == '.' && folder[1] == '\\')
        ok = Append(path, &used, installDir) && Append(path, &used, folder + 2);
    else
        ok = Append(path, &used, folder);
    if (ok && entry.name[0]) {
        if (used == 0 || path[used - 1] != '\\')
            ok = Append(path, &used, "\\");
        ok = ok && Append(path, &used, entry.name);
    }
    // Emptied on failure, so that a half-built path, which could name a different file or folder,
    // is not left behind.
    if (!ok)
        path[0] = 0;
    return ok;
}

// Works out the new count without touching the registry. A free file with count 3 gets 2 and
// stays; with count 1 it gets 0 and is removed. A file in use with count 1 is neither removed nor
// rewritten, so its count remains 1.
SharedCountStep DecideSharedCount(bool hasCount, DWORD count, bool removable)
{
    SharedCountStep step = {removable, false, count};
    if (!hasCount)
        return step;
    // A count that is already 0 stays 0 instead of wrapping to the largest DWORD.
    step.newCount = count > 0 ? count - 1 : 0;
    step.remove = removable && step.newCount == 0;
    step.writeCount = removable || step.newCount > 0;
    return step;
}

bool CutLastComponent(char* path)
{
    char* last = FindLastBackslash(path);
    if (!last)
        return false;
    *last = 0;
    return true;
}

// Windows does not remove a folder that is a process's current directory, so the process moves to
// the parent first. This overwrites g_state.workPath.
void LeaveInstallDir()
{
    char* parent = g_state.workPath;
    strcpy(parent, g_state.installDir);
    RemoveBackslash(parent);
    // "C:\Apps\Tool" is cut to "C:\Apps". In "C:\Tool" the first backslash is also the last, so
    // the cut comes one character later and leaves "C:\"; a bare "C:" would mean the current
    // folder on that drive.
    char* slash = strrchr(parent, '\\');
    if (!slash)
        return;
    // The parent of a folder right below a drive root is the root with its backslash.
    slash[slash == strchr(parent, '\\') ? 1 : 0] = 0;
    SetCurrentDirectoryA(parent);
}

bool AnyFileInUse()
{
    char path[kPathSize];
    for (uint32_t i = 0; i < g_state.data.fileCount; ++i) {
        const UninstallFileItem& entry = *g_state.data.files[i];
        // Looks only at named entries that carry the check flag; files without it may be in use
        // and do not count here.
        if (!(entry.flags & kFileListCheckInUse) || !entry.name[0])
            continue;
        if (GetFileEntryPath(entry, g_state.installDir, path) && IsFileInUse(path))
            return true;
    }
    return false;
}

void RemoveFiles()
{
    char path[kPathSize];
    uint32_t count = g_state.data.fileCount;
    for (uint32_t done = 0; done < count; ++done) {
        // Runs from the last entry to the first, so a folder recorded before its contents is tried
        // after them, when it may be empty.
        const UninstallFileItem& entry = *g_state.data.files[count - 1 - done];
        if (GetFileEntryPath(entry, g_state.installDir, path))
            RemoveFileEntry(entry, path);
        SetStepProgress(0, done);
    }
}

void RemoveFileFolders()
{
    LeaveInstallDir();
    const UninstallTables& t = g_state.data;
    // This pass follows the file, shortcut and registry steps on the progress scale: with 10, 4
    // and 6 of them, its first entry stands at 20.
    uint32_t base = t.fileCount + t.shortcutCount + t.registryCount;
    char folder[kPathSize];
    // Remembers the first folder removed by the latest successful climb, so further files from
    // that folder do not start another one.
    char removed[kPathSize] = "";
    for (uint32_t i = 0; i < t.fileCount; ++i) {
        const UninstallFileItem& entry = *t.files[i];
        if (!(entry.flags & kFileListFont) && GetEntryFolder(entry, folder) &&
            lstrcmpiA(folder, removed) != 0)
            RemoveFoldersUpward(folder, removed);
        SetStepProgress(base, i);
    }
}
