// Where a file entry goes: its target path from its folder type and relative name.
#pragma once

#include <stdint.h>

// Folder types of a file entry.
enum FolderType : uint32_t {
    kFolderInstall = 0,          // relative name appended
    kFolderWindows = 1,
    kFolderShared = 2,           // VerFindFile's folder for a shared file, else System
    kFolderFonts = 3,
    kFolderInstallFlat = 4,
    kFolderDesktop = 5,
    kFolderCommonDesktop = 6,
    kFolderTemp = 7,
    kFolderCustom = 8,           // string 9 with path macros expanded
    kFolderMyDocuments = 9,      // relative name appended
    kFolderAppData = 10,         // relative name appended
};

// Writes the entry's target path into g_setup.targetPath: the folder of its folder type (or, for
// an entry that stays beside the installer, the package's folder), a backslash and its relative
// name or only its file name. Returns true when the target is in use (tested for the shared and
// the Fonts folder types only).
bool ResolveTargetPath(const uint8_t* entry);
