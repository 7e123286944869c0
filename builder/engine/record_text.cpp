// What a build's record says of one file, and whether a file is the one that it says.
#include "record_text.h"

#include <ctype.h>
#include <stdlib.h>

namespace buildrecords {

const char* const kKindNames[] = {"new", "earlier", "data"};

// A file that a killed build made but whose identity it had not recorded yet is the empty file
// made right after its name was taken: last written no earlier than two seconds before (FAT
// keeps write times in even seconds) and no later than ten seconds after, which covers a busy
// machine's pause between two calls and no user's later file.
const ULONGLONG kSecond = 10000000;  // in FILETIME units
const ULONGLONG kMadeBefore = 2 * kSecond;
const ULONGLONG kMadeWithin = 10 * kSecond;

ULONGLONG TimeValue(const FILETIME& time)
{
    return ((ULONGLONG)time.dwHighDateTime << 32) | time.dwLowDateTime;
}

ULONGLONG Now()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return TimeValue(now);
}

std::string Key(CString text)
{
    text.MakeUpper();
    return (LPCSTR)text;
}

static CString Field(ULONGLONG value, int digits)
{
    if (value == kUnknown)
        return "-";
    CString text;
    text.Format("%0*llX", digits, (unsigned long long)value);
    return text;
}

CString FormatEntry(const Entry& entry)
{
    BOOL known = entry.index != kUnknown;
    return CString(kKindNames[entry.kind]) + " " + Field(entry.made, 16) + " " +
           Field(known ? entry.serial : kUnknown, 8) + " " + Field(entry.index, 16) + " " +
           Field(entry.length, 16) + " " + Field(entry.written, 16) + " " + entry.path;
}

// One hexadecimal field ("-": not known); FALSE for any other text.
static BOOL ParseField(const std::string& text, ULONGLONG& value)
{
    if (text == "-") {
        value = kUnknown;
        return TRUE;
    }
    if (text.empty() || text.size() > 16)
        return FALSE;
    for (char ch : text)
        if (!isxdigit((unsigned char)ch))
            return FALSE;
    value = strtoull(text.c_str(), nullptr, 16);
    return TRUE;
}

// The entry of a value's text. A text of an earlier form ("new C:\Out\P.exe") gives an entry
// without time or identity, which proves no file to be the build's. FALSE for any other text.
BOOL ParseEntry(const char* text, Entry& entry)
{
    std::string rest = text;
    size_t blank = rest.find(' ');
    if (blank == std::string::npos)
        return FALSE;
    std::string kind = rest.substr(0, blank);
    int k = 0;
    while (k < 3 && kind != kKindNames[k])
        k++;
    if (k == 3)
        return FALSE;
    entry = Entry();
    entry.kind = (Kind)k;
    rest = rest.substr(blank + 1);
    ULONGLONG fields[5];
    size_t at = 0;
    int n = 0;
    for (; n < 5; n++) {
        size_t end = rest.find(' ', at);
        if (end == std::string::npos || !ParseField(rest.substr(at, end - at), fields[n]))
            break;
        at = end + 1;
    }
    if (n < 5) {
        entry.path = rest.c_str();
        return !entry.path.IsEmpty();
    }
    entry.made = fields[0];
    entry.serial = fields[1] == kUnknown ? 0 : (DWORD)fields[1];
    entry.index = fields[1] == kUnknown ? kUnknown : fields[2];
    entry.length = fields[3];
    entry.written = fields[4];
    entry.path = rest.substr(at).c_str();
    return !entry.path.IsEmpty();
}

// The identity of an open file; its write time only when asked (withTime).
BOOL ReadIdentity(HANDLE file, Entry& entry, BOOL withTime)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        return FALSE;
    entry.serial = info.dwVolumeSerialNumber;
    entry.index = ((ULONGLONG)info.nFileIndexHigh << 32) | info.nFileIndexLow;
    entry.length = ((ULONGLONG)info.nFileSizeHigh << 32) | info.nFileSizeLow;
    entry.written = withTime ? TimeValue(info.ftLastWriteTime) : kUnknown;
    return TRUE;
}

// The identity of the file at path, whoever holds it open; FALSE when it cannot be read.
BOOL IdentityOf(const CString& path, Entry& entry)
{
    HANDLE file = CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    BOOL read = ReadIdentity(file, entry, TRUE);
    CloseHandle(file);
    return read;
}


// Whether the file at path is the one that the entry records: gone (nothing there), the build's
// own, or another (a folder, another file, or one that cannot be told).
Ownership Judge(const CString& path, const Entry& entry)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? kGone : kNotOurs;
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return kNotOurs;
    if (entry.index == kUnknown) {
        // Killed between making the file and recording it: only the empty file of that moment.
        ULONGLONG written = TimeValue(data.ftLastWriteTime);
        BOOL empty = data.nFileSizeHigh == 0 && data.nFileSizeLow == 0;
        BOOL inTime = entry.made != kUnknown && written + kMadeBefore >= entry.made &&
                      written <= entry.made + kMadeWithin;
        return entry.kind != kEarlier && empty && inTime ? kOurs : kNotOurs;
    }
    Entry found;
    if (!IdentityOf(path, found))
        return kNotOurs;
    BOOL same = found.serial == entry.serial && found.index == entry.index;
    if (entry.length != kUnknown)
        same = same && entry.length == found.length && (entry.written == kUnknown || entry.written == found.written);
    else if (entry.written != kUnknown)
        // Still being written: the build's file was last written no later than the time that
        // the build recorded after its last write; a file saved since is later.
        same = same && found.written <= entry.written;
    return same ? kOurs : kNotOurs;
}

BOOL Exists(const char* path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace buildrecords
