// What a build's record says of one file, as the text of its value, and whether a file is the one
// that it says. A value's text is seven fields parted by one blank ("-" for a field not known yet;
// build_records.h shows one): what the file is, when its name was taken, its identity (volume
// serial number, index, length, last write time) and the path that it stands for. No registry
// here: the records' store (record_store.h) keeps the texts.
#pragma once
#include <windows.h>
#include <string>
#include "classlib.h"

namespace buildrecords {

// What a recorded file is: a new file of the build, an earlier file moved aside, the data file.
enum Kind { kNew, kEarlier, kData };

// A field of an entry that is not known (yet).
const ULONGLONG kUnknown = ~0ull;

// What a record says of one file (the text of its value).
struct Entry
{
    Kind kind = kNew;
    ULONGLONG made = kUnknown;    // when its name was taken (FILETIME)
    DWORD serial = 0;             // its volume's serial number
    ULONGLONG index = kUnknown;   // its index on the volume; kUnknown: identity not known
    ULONGLONG length = kUnknown;  // its length, once the build no longer writes it
    ULONGLONG written = kUnknown; // its last write time (FILETIME), once closed for good; with
                                  // length kUnknown, the latest time that the build wrote it
    CString path;                 // what it stands for; the data file's own path
};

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
