// Writing the file entries of a version's FileEntryList.
#pragma once
#include "classlib.h"
#include "data.h"
#include "fileitem.h"
#include "pack_writer.h"

// The values of one entry that the build computes (the rest comes from the file item).
struct FileEntryValues {
    DWORD checksum;
    DWORD size;
    DWORD offset;          // data-area offset (or web part number)
    DWORD packedLength;
    DWORD flags;           // FileEntryFlags; 0x2/0x4 add the version block, 0x8 the times
    DWORD secondFlags;
    WORD kind;             // 0, or 2 for the uninstaller
    WORD baseVersion;      // the entry's own version index
    DWORD baseEntry;       // the entry's own position in the list
    BYTE versionBlock[20]; // used with flags 0x2 or 0x4
    FILETIME times[3];     // creation, last access, last write; used with flags 0x8
};

// The fixed version information of a file: 0 without it; else the block holds the file and
// product versions, 0x2 is returned, and 0x4 is added when the first translation filled the
// fifth word.
// With file given (an open handle to the file at path), the file is read through it.
DWORD GetFileVersionBlock(const char* path, BYTE block[20], HANDLE file = INVALID_HANDLE_VALUE);

// FileEntryFlags of an item's entry: the item's option bits, with 0x2 and 0x4 taken from the
// file's version information (versionBits, as GetFileVersionBlock returns them) when the item
// compares versions, and 0x8 when the file's times were read. The bits that the builder never
// sets (0x4 and 0x8 of the item, 0x10, 0x20, 0x200000, 0x400000, 0x800000) stay clear.
DWORD GetFileEntryFlags(DWORD itemFlags, DWORD versionBits, bool haveTimes);
// Second flags: the item's reserved word without the shortcut show states (bits 0 to 3), plus
// 0x1000 when the source file is read-only, and for a registered entry (entry flag 0x1000)
// 0x2000 when the source ends in ".reg", 0x4000 when it ends in ".tlb" (letter case ignored).
DWORD GetFileEntrySecondFlags(const CFileItem& item, const char* sourcePath, DWORD entryFlags);

// Writes one entry at the end of the version's list file. The menu and desktop shortcut strings
// are written only with their names (plus ".lnk"), the title macro is expanded in the menu
// name and folder, the desktop name and the custom folder (folder type 8, which alone stores
// string 9). An entry longer than 65,535 bytes stops the build.
void WriteFileEntry(CFile& list, const CData& version, const CFileItem& item,
                    const FileEntryValues& values);

// The FileEntryList record: the count, then the entries written to the list file.
void WriteFileEntryList(CPackWriter& writer, DWORD count, CMemFile& entries);
