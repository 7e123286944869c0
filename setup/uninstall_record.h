// What the installation program records for its uninstaller, in the byte layouts of the
// uninstall data (formats/uninstall_data.h): which entries go into the FileList and with which
// flags, how a target path is split into the folder and name fields, and the root of the
// system's list of installed programs inside the version's prepared RegistryList.
// Pure: no platform calls.
#pragma once

#include <stdint.h>

// Whether an entry goes into the FileList, and with which FileListFlags: a folder-only entry
// always, with flags 0; another entry when its status is 23, 25, 500 or 501 and it is not
// excluded from recording. flags and flags2 are the entry's FileEntryFlags and second flags.
bool GetFileListFlags(uint32_t status, uint32_t flags, uint32_t flags2, uint32_t folderType,
                      uint8_t* listFlags);

// Splits a target path into the FileList's folder and name fields. A target inside
// uninstallerFolder (which ends with a backslash; compared without letter case) gets the folder
// "." directly in it, or ".\" and the sub-path below it; any other target gets its own folder
// without the last backslash. The name is what follows the last backslash (empty for a folder
// entry that ends with one). false, with both fields empty, when a field would not fit into its
// capacity (the uninstaller refuses strings of 260 bytes or more).
bool SplitUninstallPath(const char* target, const char* uninstallerFolder, char* folder,
                        uint32_t folderCapacity, char* name, uint32_t nameCapacity);

// The key of the system's list of installed programs for a product title, into a buffer of
// capacity bytes; false when the title is empty or the key would not fit (the whole key path
// stays below 260 bytes).
const char kUninstallKeyPrefix[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
bool MakeUninstallKeyPath(const char* title, char* key, uint32_t capacity);

// In a stream of uninstall records (a VersionUninstallData body: records without an end
// record), sets the root of every RegistryList entry whose root is fromRoot and whose path equals
// keyPath (without letter case) to toRoot. Returns the number of entries changed; records that
// run past the data are left alone.
uint32_t ChangeRegistryListRoot(uint8_t* data, uint32_t length, const char* keyPath,
                                uint32_t fromRoot, uint32_t toRoot);

// The program path of an UninstallString (surrounding quotes removed) into path (size bytes),
// when it lies inside folder (compared without letter case; a missing trailing backslash of the
// folder is assumed) and names no ".." component. false otherwise.
bool ParseUninstallString(const char* command, const char* folder, char* path, uint32_t size);
