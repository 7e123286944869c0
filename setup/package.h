// The package reader: finds the package behind the program file's stub, reads every header
// record into memory (g_setup, state.h), checks that the data area is complete and makes one
// version current. The blocks stay allocated until FreePackageRecords.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "package_format.h"

// Searches the program file from offset 1012 (at most 198,988 bytes, never past its end) for the
// package marker; a marker may begin between file offsets 1020 and 199,994. Stores the package
// start (the offset behind the marker); false when there is none. The search buffer is kept.
bool FindPackageStart(HANDLE file);

// Reads the package named by the package path: true when it has a usable package whose data area
// is complete. False without a message when the file, the marker or a record cannot be read;
// with message 31 (none when the package is silent) when the package is invalid: the program
// file does not hold exactly the data that its end record announces, a version's record stands
// before any VersionRecord or beyond the 16th, an offset inside a record points outside it, a
// list's entries do not fill their record, the preview names a version the package does not have,
// or the package lacks what the builder always writes (a file-entry list per version, an
// uninstaller image that is a program with its data slot for the uninstaller entry) or holds what
// it never writes (a preview selector beside files and data, an uninstaller entry not at the head
// of its list, an entry whose data lies outside the data area, data in volume files beyond the
// last entry's).
bool ReadPackageHeader();

// Reads the body of the record whose header was just read into a new block (*length, when
// given, receives the unpacked length). A body stated larger than kMaxRecordBodySize is a data
// error before anything is allocated. A RecordResult; on failure the block is freed and null.
int ReadPackageRecord(HANDLE file, const PackageRecordHeader& header, uint8_t** block,
                      uint32_t* length);

// Makes version index current (its record, first file entry and count, installation folder),
// keeping the current folder of the previous version in that version's buffer. false (and
// nothing changed) when the package has no such version.
bool SelectVersion(int index);

// Computes the installation folder of the version whose record is given into the current
// installation folder: the default folder, replaced by a folder found in the registry or an INI
// file when that folder still exists; path macros are expanded.
void ResolveDefaultFolder(const uint8_t* record, uint32_t length);

// The registry record of a version's install folder: its key, root index (RegistryRoots) and
// value names. With root 4 a field "machine\user" names the value under HKEY_LOCAL_MACHINE
// (first) and the one under the HKEY_CURRENT_USER fallback (second); otherwise, and without a
// backslash, both are the whole field. false when the record names no key.
struct FolderRecord {
    const char* key;
    uint32_t rootIndex;
    char first[MAX_PATH];
    const char* second;
};
bool GetFolderRecord(const uint8_t* record, uint32_t length, FolderRecord* folder);

// Rewrites path (kPathSize bytes) with the letter case of the folders and file on disk; the path
// stays as it was when any part of it cannot be found.
void NormalizePathCase(char* path);

// Frees every record block and folder buffer and the search buffer.
void FreePackageRecords();

// Called with every record header in stream order (with its file position), for tools that
// report the package's layout; null in the installation program.
typedef void (*RecordObserver)(const PackageRecordHeader& header, uint32_t position);
extern RecordObserver g_recordObserver;
