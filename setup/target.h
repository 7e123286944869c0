// Where a file entry goes and how an existing file there gives way to the new one. The target
// path is a buffer of the global state (g_setup.targetPath), written by ResolveTargetPath and
// read by its callers. Rules that need no file system are in target_rules.h.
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
// the Fonts folder types only). A plug-in answering hook 5 decides the path alone (no in-use
// test). The path is left empty, with g_install.targetRefusal set, when the appended name would
// leave its folder (kStateInvalidData) or the path does not fit 260 bytes (kStateCannotCreate);
// an empty path without refusal means a folder that could not be found.
bool ResolveTargetPath(const uint8_t* entry);

// For an entry with a version block and flag 0x2 or 0x4: true = install, false = keep the
// installed file (asked with messages 29 and 30 unless silent).
bool CheckFileVersion(const uint8_t* entry);
// Whether a folder stands at the target path, where a file is to go. That folder and what it
// holds are the user's: no file takes its place, and it is never moved aside or deleted.
bool IsFolderAtTarget();
// Puts tempPath in place of the target path: status 23 (replaced), 25 (new), 500 (in use,
// scheduled for the restart) or 27 (neither: the old target is kept or put back, and tempPath
// is left for the caller to delete; also when a folder stands at the target). A write-protected
// target is write-protected again.
void ReplaceTargetFile(uint8_t* entry, const char* tempPath);
// For a target in use: when it equals tempPath byte for byte, tempPath is deleted and the status
// is 23; otherwise the replacement is scheduled for the restart (status 500, reboot needed). A
// failed scheduling leaves the status unchanged. Always reports that the file was dealt with.
bool ReplaceInUseFile(uint8_t* entry, const char* tempPath);
// Schedules source to replace target at the next restart (target null: source is deleted then).
bool MoveFileOnReboot(const char* target, const char* source);
// Adds 1 to the shared-component count of the target path (a missing count becomes 1); the
// registry's result code. Nothing is created when the SharedDLLs key is missing.
long IncrementSharedDllCount();

// Whether the file at path holds the same size bytes as the file at other: both are read in
// chunks of up to 8192 bytes; a file that cannot be opened, or a short or failed read, counts as
// different.
bool FilesAreIdentical(const char* path, const char* other, uint32_t size);
