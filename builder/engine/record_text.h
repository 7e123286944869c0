// What a build's record says of one file, as the text of its value, and whether a file is the one
// that it says. A value's text is seven fields parted by one blank ("-" for a field not known yet;
// build_records.h shows one): what the file is, when its name was taken, its identity (volume
// serial number, index, length, last write time) and the path that it stands for. No registry
// here: the records' store (record_store.h) keeps the texts.
#pragma once
#include <windows.h>
#include <string>
#include "build_records.h"

namespace buildrecords {

typedef CBuildRecord::Entry Entry;
const ULONGLONG kUnknown = CBuildRecord::kUnknown;

// A FILETIME as one number, and the time now in that form (UTC).
ULONGLONG TimeValue(const FILETIME& time);
ULONGLONG Now();
// The text in upper case, as a key for names that ignore letter case.
std::string Key(CString text);

// The text of an entry, and the entry of a text. A text of an earlier form ("new C:\Out\P.exe")
// gives an entry without time or identity, which proves no file to be the build's. FALSE for any
// other text.
CString FormatEntry(const Entry& entry);
BOOL ParseEntry(const char* text, Entry& entry);

// The identity of an open file (its write time only when withTime), and of the file at path,
// whoever holds it open; FALSE when it cannot be read.
BOOL ReadIdentity(HANDLE file, Entry& entry, BOOL withTime);
BOOL IdentityOf(const CString& path, Entry& entry);

// Whether the file at path is the one that the entry records: gone (nothing there), the build's
// own, or another (a folder, another file, or one that cannot be told). A file whose identity the
// build had not recorded yet is its own only when it is empty and was last written within
// moments of the name being taken.
enum Ownership { kGone, kOurs, kNotOurs };
Ownership Judge(const CString& path, const Entry& entry);

BOOL Exists(const char* path);

}  // namespace buildrecords
