// Shortcuts to installed files: made at the end of a successful installation in the folders that
// the entries name (a ShortcutLocations prefix, or a sub-folder of the Start menu's Programs),
// and recorded for the uninstaller in a ShortcutList record.
#pragma once

#include <windows.h>
#include <stdint.h>

// Makes the menu and desktop shortcuts of every entry of the current version that is meant for
// this system. With an uninstaller file (not INVALID_HANDLE_VALUE), a ShortcutList record of the
// shortcuts made (those of entries not excluded from the uninstall record) is appended at its
// position; no record when no entry has a shortcut name.
void CreateAllShortcuts(HANDLE uninstallerFile);

// Places one shortcut in the folder that folderText names (created when missing) and, with an
// uninstaller file, writes its ShortcutList entry there. allUsers asks for the all-users folder
// (used on the NT family only). false when the folder cannot be made or the shell refuses, and
// when the folder (as the file system reads it) or the name would not be taken by the
// uninstaller's reader (IsUninstallShortcutPath: a full folder, a name of one component).
bool PlaceShortcut(const char* target, const char* folderText, const char* name,
                   const char* arguments, const char* iconFile, int iconIndex, int showState,
                   bool allUsers, HANDLE uninstallerFile);

// The icon file of a shortcut: empty for an empty relative path; otherwise the install folder
// (or, for an entry that stays beside the installer, the package's folder), a backslash and the
// relative path. destination holds kPathSize bytes.
void ResolveIconPath(char* destination, const char* relativePath, uint32_t entryFlags);

// Creates a shell link at shortcutPath (kPathSize bytes; its extension follows the file that the
// shell really saved, ".pif" for an old program) to target, working in the target's folder.
// Show state 1 minimised, 2 maximised, else normal. saved receives the file that the shell
// saved (empty when it cannot be asked). The shell's result code.
HRESULT CreateShortcut(char* saved, char* shortcutPath, const char* target, const char* arguments,
                       const char* iconFile, int iconIndex, int showState);

// The ShortcutLocations choice for a folder text: the shell folders (current user, all users),
// the sub-folder text behind the prefix (may be empty) and whether the Quick Launch part follows.
struct ShortcutLocation {
    int userFolder;
    int allUsersFolder;
    const char* subFolder;
    bool quickLaunch;
};
ShortcutLocation ChooseShortcutLocation(const char* folderText);

// The levels that the uninstaller may remove above a shortcut's folder: the folders between the
// location's base folder and the shortcut's folder, both as the file system reads them (full
// paths without a trailing backslash). Counted on the folder that is recorded, not on the text
// the author typed, whose "/", doubled separators and "." components the file system drops. 0
// when the folder does not lie below the base (a ".." took it out): no folder above it is the
// product's.
uint8_t CountShortcutLevels(const char* baseFolder, const char* folder);
