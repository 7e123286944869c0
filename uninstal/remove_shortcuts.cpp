// Removal of the shortcuts and their folders.
#include "remove_shortcuts.h"

#include <windows.h>
#include <string.h>

#include "progress.h"
#include "remove_files.h"
#include "protected_folders.h"
#include "state.h"

namespace {

// An empty folder, or a path that would not fit with its NUL, is skipped. The result of the
// deletion is ignored, so a shortcut already gone does not stop the run.
void DeleteInFolder(const char* folder, const char* name)
{
    char path[kPathSize];
    if (!folder[0] || strlen(folder) + 1 + strlen(name) >= kPathSize)
        return;
    strcpy(path, folder);
    strcat(path, "\\");
    strcat(path, name);
    DeleteFileA(path);
}

// Removes the folder when it is empty, first leaving it when it is the current folder.
void RemoveEmptyFolder(const char* folder)
{
    char current[kPathSize];
    DWORD n = GetCurrentDirectoryA(kPathSize, current);
    if (n && n < kPathSize && lstrcmpiA(current, folder) == 0)
        SetCurrentDirectoryA("..");
    // The call fails on a folder that still holds something, and that is the whole test for
    // emptiness.
    RemoveDirectoryA(folder);
}

// Climbs both paths in step, in copies because each cut shortens them in place. One folder more
// than levels is tried: with levels 1, "C:\Menu\Group\Sub" loses Sub, then Group, and Menu is left
// alone.
void RemoveFoldersOfShortcut(const UninstallShortcutItem& entry)
{
    char folder[kPathSize], second[kPathSize];
    if (strlen(entry.folder) >= kPathSize || strlen(entry.secondFolder) >= kPathSize)
        return;
    strcpy(folder, entry.folder);
    strcpy(second, entry.secondFolder);
    uint32_t levels = entry.levels;
    while (!IsProtectedFolder(folder)) {
        // A protected second folder ends the climb for both paths.
        if (second[0] && IsProtectedFolder(second))
            return;
        RemoveEmptyFolder(folder);
        if (second[0])
            RemoveEmptyFolder(second);
        if (levels == 0)
            return;
        --levels;
        if (!CutLastComponent(folder))
            return;
        // A second path that runs out is dropped while the first goes on.
        if (second[0] && !CutLastComponent(second))
            second[0] = 0;
    }
}

}  // namespace

void RemoveShortcuts()
{
    const UninstallTables& t = g_state.data;
    for (uint32_t i = 0; i < t.shortcutCount; ++i) {
        const UninstallShortcutItem& entry = *t.shortcuts[i];
        if (entry.name[0]) {
            DeleteInFolder(entry.folder, entry.name);
            // Where the system saved the shortcut in another folder, it stands there.
            DeleteInFolder(entry.secondFolder, entry.name);
        }
        SetStepProgress(t.fileCount, i);
    }
}

// Must run after RemoveShortcuts, since a folder that still holds its shortcut would not go.
void RemoveShortcutFolders()
{
    const UninstallTables& t = g_state.data;
    for (uint32_t i = 0; i < t.shortcutCount; ++i) {
        if (t.shortcuts[i]->folder[0])
            RemoveFoldersOfShortcut(*t.shortcuts[i]);
        SetStepProgress(t.fileCount, i);
    }
}
