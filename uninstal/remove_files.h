// Removal of the recorded files and of the folders they were installed into.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "uninstall_data.h"

// The full path of a file entry into path (260 bytes): a folder "." is the install folder, a
// folder ".\sub" the install folder plus sub, any other folder stands as it is; a non-empty file
// name follows behind a backslash. False (path empty) when the result does not fit.
bool GetFileEntryPath(const UninstallFileItem& entry, const char* installDir, char* path);

// What becomes of a shared component's count value.
struct SharedCountStep {
    bool remove;      // the file is to be removed (the question may still keep it)
    bool writeCount;  // newCount is written back
    DWORD newCount;
};
// The step for a file that is removable (not in use) or not, with or without a readable count.
SharedCountStep DecideSharedCount(bool hasCount, DWORD count, bool removable);

// Cuts the last component of the path at its last backslash; false when it has none.
bool CutLastComponent(char* path);

// Makes the install folder's parent the current folder: a folder that is some process's current
// folder cannot be removed.
void LeaveInstallDir();

// True when an entry that asks for it (FileListFlags 0x8) names a file that is in use.
bool AnyFileInUse();
// Removes the file entries, last first: shared counts, fonts, unregistering, write-protected
// files through dialog 109, emptied folder entries. Moves the progress after each entry.
void RemoveFiles();
// Removes, for every entry but fonts, its folder and the folders above it as long as they are
// empty and not protected.
void RemoveFileFolders();
