// The uninstall data appended to the uninstaller: its record layouts and the reader that turns
// its records into the uninstaller's tables. Pure byte-level code: no platform calls, no class
// library, no exceptions; memory comes from the caller's allocator.
//
// Records (never packed; strings are u16 length + bytes without NUL unless said):
//   TextList (0x1234)        u16 list count, u16 text count n, n texts
//   FileList (0x1235)        u32 count; per entry: folder, file name, byte FileListFlags
//   ShortcutList (0x1236)    u32 count; per entry: byte levels, folder, second folder, name
//   RegistryList (0x1237)    u32 count; per entry: u32 root (predefined key value or 0), path
//   ExtensionList (0x1239)   NUL-terminated items ended by an empty item
//   UninstallSettings (0x123A) u32 flags, u32 offset of the before-removal program, u32 offset
//                            of the after-removal document (from the body's start, 0 = none),
//                            then the NUL-terminated strings
// The stream ends with an end record of size 0: flags 2 when the installation finished it,
// flags 0 while it is not finished.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "package_format.h"

// FileListFlags.
enum FileListFlag : uint8_t {
    kFileListSharedCount = 0x1,
    kFileListFont = 0x2,
    kFileListUnregister = 0x4,
    kFileListCheckInUse = 0x8,
};

// UninstallSettings.
enum UninstallSettingsField : uint32_t {
    kUninstallSettingsFlags = 0,
    kUninstallSettingsRunBefore = 4,
    kUninstallSettingsOpenAfter = 8,
};
const uint32_t kUninstallSettingsHeadSize = 12;
const uint32_t kUninstallWaitForProgram = 0x1;
const uint32_t kUninstallKeepVisualStyles = 0x2;

// Strings of file, shortcut and registry entries are shorter than this.
const uint32_t kUninstallMaxString = 260;

// Registry roots as the RegistryList stores them.
const uint32_t kRegistryRootClasses = 0x80000000;
const uint32_t kRegistryRootCurrentUser = 0x80000001;
const uint32_t kRegistryRootLocalMachine = 0x80000002;
const uint32_t kRegistryRootUsers = 0x80000003;

// Results of the reader (the uninstaller shows its text of the same number).
enum UninstallLoadResult {
    kUninstallLoadOk = 0,
    kUninstallLoadNoMemory = 7,
    kUninstallLoadBadData = 8,
};

// Table entries: one block each, the strings stored behind the entry.
struct UninstallFileItem {
    const char* folder;
    const char* name;     // empty for an entry that only created a folder
    uint8_t flags;        // FileListFlags
};
struct UninstallShortcutItem {
    uint32_t levels;
    const char* folder;
    const char* secondFolder;
    const char* name;
};
struct UninstallRegistryItem {
    uint32_t root;        // predefined key value, or 0
    const char* path;
};

// The uninstaller's memory routines (allocate and reallocate return null on failure).
struct UninstallAllocator {
    void* (*allocate)(size_t size);
    void* (*reallocate)(void* block, size_t size);
    void (*release)(void* block);
};

// Everything read from the uninstall data. Start from all zeros.
struct UninstallTables {
    char** texts;            // null-terminated table of texts (one block), or null: no list
    uint32_t textCount;
    UninstallFileItem** files;
    uint32_t fileCount;
    UninstallShortcutItem** shortcuts;
    uint32_t shortcutCount;
    UninstallRegistryItem** registry;
    uint32_t registryCount;
    uint8_t* extensions;     // the ExtensionList with its final empty item, or null
    uint32_t extensionLength;
    uint8_t* settings;       // the UninstallSettings body, or null
    uint32_t settingsLength;
};

// Takes one record into the tables (the reader's rules for each id): texts replace earlier
// texts, list entries are appended, a second extension list is joined to the first, settings
// replace earlier settings; other ids and bodies of size 0 change nothing. Every count, string
// and offset is checked against the body: bad data gives 8 and leaves the tables as they were;
// 7 when memory runs out.
int AddUninstallRecord(UninstallTables* tables, const UninstallAllocator* memory,
                       const PackageRecordHeader& header, const uint8_t* body);

// Reads a whole stream held in memory (the bytes from the first record on): records until the
// end record. A header or body that runs past the data is bad data.
int LoadUninstallStream(UninstallTables* tables, const UninstallAllocator* memory,
                        const uint8_t* data, uint32_t length);

// Whether the strings of a FileList entry name a place that the uninstaller may remove: the
// folder is "." (the install folder), "." with a backslash and a sub-path below it, or an
// absolute path ("X:" alone, "X:\" or "\\server\share" followed by components); the name is
// empty (an entry for the folder itself) or one component. No component may be empty, hold a
// colon, or be made of dots and blanks only (the current or a parent folder). The reader refuses
// an entry that breaks this as bad data; the installation program records only entries that
// keep it.
bool IsUninstallFilePath(const uint8_t* folder, uint32_t folderLength, const uint8_t* name,
                         uint32_t nameLength);
// The same for a ShortcutList entry: its folder and second folder are empty or absolute, its
// name is empty or one component.
bool IsUninstallShortcutPath(const uint8_t* folder, uint32_t folderLength, const uint8_t* second,
                             uint32_t secondLength, const uint8_t* name, uint32_t nameLength);

// Whether a version's prepared uninstall records (the body of its VersionUninstallData) are what
// the builder writes and the uninstaller reads whole: unpacked records back to back up to the
// data's end, without an end record, an UninstallSettings record among them, and nothing but it
// and RegistryList records, each valid by the reader's rules. The installation program appends
// them unchanged to the uninstall data, so damage that it lets through would only show when the
// product is removed.
bool IsVersionUninstallData(const uint8_t* data, uint32_t length);

// Frees everything and zeroes the tables.
void FreeUninstallTables(UninstallTables* tables, const UninstallAllocator* memory);

// Text index of the list, or "" when there is no list or no such text.
const char* GetUninstallTableText(const UninstallTables* tables, uint32_t index);
// The settings' flags (0 without settings) and their program or document (offset field
// kUninstallSettingsRunBefore or kUninstallSettingsOpenAfter; null when none).
uint32_t GetUninstallSettingsFlags(const UninstallTables* tables);
const char* GetUninstallSettingsString(const UninstallTables* tables, uint32_t field);
