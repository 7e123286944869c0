// The records of the builds' temporary files, and the settling of what killed builds left.
#include "build_records.h"
#include "build_engine.h"
#include "build_log.h"
#include "engine_strings.h"
#include "placeid.h"
#include "relpath.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <memory>
#include <set>
#include <vector>

namespace {

const char kRecordsKey[] = "Software\\Vantorel\\Parcelon\\Build files";
const char kFolderValue[] = "Folder";
const char kPhaseValue[] = "Phase";
const char kWayValue[] = "Way";
const char kOutputValue[] = "Output";
const char kDataValue[] = "Data file";
// The earlier program's files: "Earlier 1", "Earlier 2", ...
const char kEarlierValue[] = "Earlier ";
const int kEarlierValueLength = sizeof kEarlierValue - 1;
const char* const kKindNames[] = {"new", "earlier", "data"};
const ULONGLONG kUnknown = CBuildRecord::kUnknown;

// A file that a killed build made but whose identity it had not recorded yet is the empty file
// made right after its name was taken: last written no earlier than two seconds before (FAT
// keeps write times in even seconds) and no later than ten seconds after, which covers a busy
// machine's pause between two calls and no user's later file.
const ULONGLONG kSecond = 10000000;  // in FILETIME units
const ULONGLONG kMadeBefore = 2 * kSecond;
const ULONGLONG kMadeWithin = 10 * kSecond;

typedef CBuildRecord::Entry Entry;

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

CString LastNameOf(const CString& path)
{
    return path.Mid(path.ReverseFind('\\') + 1);
}

std::string Key(CString text)
{
    text.MakeUpper();
    return (LPCSTR)text;
}

// The value of a recorded file: the data file's, or one named by the file's name.
CString ValueNameOf(const CString& path, CBuildRecord::Kind kind)
{
    return kind == CBuildRecord::kData ? CString(kDataValue) : LastNameOf(path);
}

CString Field(ULONGLONG value, int digits)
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
BOOL ParseField(const std::string& text, ULONGLONG& value)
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
    entry.kind = (CBuildRecord::Kind)k;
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

enum Ownership { kGone, kOurs, kNotOurs };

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
        return entry.kind != CBuildRecord::kEarlier && empty && inTime ? kOurs : kNotOurs;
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

// Whether the folder is gone while its root (its drive, its share) is there: a folder on a drive
// or share that cannot be reached now is not known to be gone.
BOOL IsFolderGone(const CString& folder)
{
    if (Exists(folder))
        return FALSE;
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
        return FALSE;
    int root = PathRootLength(folder);
    return root > 0 && Exists(folder.Left(root));
}

// Reads a string value of an open key; empty when there is none.
CString ReadString(HKEY key, const char* name)
{
    char buffer[4 * MAX_PATH] = "";
    DWORD size = sizeof buffer - 1, type = 0;
    if (RegQueryValueExA(key, name, NULL, &type, (BYTE*)buffer, &size) != ERROR_SUCCESS || type != REG_SZ)
        return CString();
    buffer[size < sizeof buffer ? size : sizeof buffer - 1] = 0;
    return buffer;
}

// One file of a build's record.
struct RecordedFile
{
    CString value;  // the value's name
    CString temp;   // the file's path; none for an earlier file that was not moved aside
    Entry entry;
};

// What a build's record holds: its folder, output, phase, way, files in the folder and data file.
struct BuildRecord
{
    CString folder;
    CString output;
    DWORD phase = CBuildRecord::kWriting;
    DWORD way = CBuildRecord::kUndecided;
    std::vector<RecordedFile> files;
    std::vector<RecordedFile> data;
    std::vector<CString> earlierValues; // the Earlier values, which go with the files
};

DWORD ReadDword(HKEY key, const char* name)
{
    DWORD value = 0, size = sizeof value, type = 0;
    if (RegQueryValueExA(key, name, NULL, &type, (BYTE*)&value, &size) != ERROR_SUCCESS || type != REG_DWORD)
        return 0;
    return value;
}

RecordReadObserver s_readObserver = nullptr;

// What identifies the state of an open key: its last write time and how many values it has.
// FALSE when it cannot be read (the key was deleted).
BOOL KeyState(HKEY key, ULONGLONG& written, DWORD& values)
{
    FILETIME time;
    if (RegQueryInfoKeyA(key, NULL, NULL, NULL, NULL, NULL, NULL, &values, NULL, NULL, NULL, &time) != ERROR_SUCCESS)
        return FALSE;
    written = TimeValue(time);
    return TRUE;
}

// Reads another build's record from its open key (name: the key's). FALSE when the read stopped
// halfway: the key was deleted, or changed, while it was read, or a value could not be read.
// Such a record belongs to the build that removed or changed it (it ended, or settled the
// record), and nothing is done from what was read of it: the next build reads it again.
BOOL ReadRecord(HKEY key, const char* recordName, BuildRecord& record)
{
    ULONGLONG writtenBefore = 0, writtenAfter = 0;
    DWORD valuesBefore = 0, valuesAfter = 0;
    if (!KeyState(key, writtenBefore, valuesBefore))
        return FALSE;
    if (s_readObserver)
        s_readObserver(recordName);
    record.folder = ReadString(key, kFolderValue);
    record.output = ReadString(key, kOutputValue);
    record.phase = ReadDword(key, kPhaseValue);
    record.way = ReadDword(key, kWayValue);
    std::vector<RecordedFile> earlierSet;
    for (DWORD i = 0;; i++) {
        char name[MAX_PATH] = "", text[4 * MAX_PATH] = "";
        DWORD nameSize = sizeof name, textSize = sizeof text - 1, type = 0;
        LONG result = RegEnumValueA(key, i, name, &nameSize, NULL, &type, (BYTE*)text, &textSize);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        // A value too long for a record's is none of its files; any other answer (the key
        // deleted under the read, above all) ends the read.
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            return FALSE;
        if (type != REG_SZ)
            continue;
        text[textSize < sizeof text ? textSize : sizeof text - 1] = 0;
        RecordedFile file;
        file.value = name;
        BOOL earlier = _strnicmp(name, kEarlierValue, kEarlierValueLength) == 0;
        if (earlier)
            record.earlierValues.push_back(name);
        if (!ParseEntry(text, file.entry))
            continue;
        if (earlier) {
            if (file.entry.kind == CBuildRecord::kEarlier)
                earlierSet.push_back(file);
        } else if (lstrcmpiA(name, kDataValue) == 0 && file.entry.kind == CBuildRecord::kData) {
            file.temp = file.entry.path;
            record.data.push_back(file);
        } else if (IsStageFileName(name) && file.entry.kind != CBuildRecord::kData && !record.folder.IsEmpty()) {
            file.temp = record.folder + name;
            record.files.push_back(file);
        }
    }
    // Values deleted or added meanwhile shift the indexes of the others: the read saw the key as
    // it was only when nothing was written to it since it began.
    if (!KeyState(key, writtenAfter, valuesAfter) || writtenAfter != writtenBefore || valuesAfter != valuesBefore)
        return FALSE;
    // An earlier file that was not moved aside is one of the files too, told in place by its
    // identity; one that was is known by its temporary name.
    if (record.files.empty())
        return TRUE;
    for (const RecordedFile& earlier : earlierSet) {
        BOOL moved = FALSE;
        for (const RecordedFile& file : record.files)
            moved = moved || (file.entry.kind == CBuildRecord::kEarlier &&
                              file.entry.path.CompareNoCase(earlier.entry.path) == 0);
        if (!moved)
            record.files.push_back(earlier);
    }
    return TRUE;
}

// The names of the records' keys, as far as they can be listed: builds that begin and end add
// and delete keys meanwhile, so a name listed may be gone when it is opened, and one added since
// may be missing (the next build sees it). Any answer but a name, or one too long for a record's
// (skipped), ends the list.
std::vector<CString> RecordNames(HKEY records)
{
    std::vector<CString> names;
    char name[256];
    for (DWORD i = 0;; i++) {
        DWORD size = sizeof name;
        LONG result = RegEnumKeyExA(records, i, name, &size, NULL, NULL, NULL, NULL);
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            break;
        names.push_back(name);
    }
    return names;
}

// Whether the record (recordName) names the file at path: as its data file, or by the value of
// the file's name as a file of its folder, where that is folder.
BOOL NamesFile(HKEY records, const CString& recordName, const CString& path, BOOL data, const CString& folder)
{
    HKEY key;
    if (RegOpenKeyExA(records, recordName, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return FALSE;
    BOOL names = FALSE;
    if (data) {
        Entry entry;
        names = ParseEntry(ReadString(key, kDataValue), entry) && entry.path.CompareNoCase(path) == 0;
    } else if (RegQueryValueExA(key, LastNameOf(path), NULL, NULL, NULL, NULL) == ERROR_SUCCESS) {
        CString recorded = ReadString(key, kFolderValue);
        names = !recorded.IsEmpty() && IsSamePlace(recorded, folder);
    }
    RegCloseKey(key);
    return names;
}

// Where a killed build's file is: under its temporary name, in place (a new file put in place,
// an earlier one put back) or neither (gone, or another file under both names). Always as the
// build's own: a file in place is told by its full identity, which it has once complete.
enum Where { kMissing, kAside, kInPlace };

// What a settling knows beside the records: the calling build (whose own files, and those of the
// builds that still run, are never taken for a killed build's), what it says, and the names of
// the folder's files that it leaves or has named.
struct Settling
{
    const CBuildRecord& self;
    CString folder;      // the folder settled ("" for none)
    CBuildLog* log;
    std::set<std::string> unsettled, named;

    // Whether the calling build or a running one holds the file: it is theirs, whatever a killed
    // build's record says of its name.
    BOOL Held(const RecordedFile& file) const
    {
        return self.Holds(file.temp, file.entry.kind == CBuildRecord::kData, folder);
    }
};

Where Locate(const RecordedFile& file, const Settling& settling)
{
    if (file.temp.IsEmpty())
        return Judge(file.entry.path, file.entry) == kOurs ? kInPlace : kMissing;
    // An empty file made at about the moment that the killed build took the name is its file
    // only when no build that runs made it there since.
    if (Judge(file.temp, file.entry) == kOurs && (file.entry.index != kUnknown || !settling.Held(file)))
        return kAside;
    const Entry& entry = file.entry;
    BOOL complete = entry.index != kUnknown && entry.length != kUnknown;
    return complete && Judge(entry.path, entry) == kOurs ? kInPlace : kMissing;
}

// A killed build's files in the folder, where each one is now.
struct Placing
{
    const BuildRecord& record;
    const Settling& settling;
    std::vector<Where> at;

    Placing(const BuildRecord& r, const Settling& s) : record(r), settling(s) { Look(); }
    void Look()
    {
        at.clear();
        for (const RecordedFile& file : record.files)
            at.push_back(Locate(file, settling));
    }
    BOOL IsNew(size_t i) const { return record.files[i].entry.kind == CBuildRecord::kNew; }
    // Whether nothing but the earlier files of the record in place stands where file i goes.
    BOOL IsFreeFor(size_t i) const
    {
        const CString& target = record.files[i].entry.path;
        if (GetFileAttributesA(target) == INVALID_FILE_ATTRIBUTES)
            return GetLastError() == ERROR_FILE_NOT_FOUND;
        for (size_t j = 0; j < record.files.size(); j++)
            if (IsNew(j) != IsNew(i) && at[j] == kInPlace && record.files[j].entry.path.CompareNoCase(target) == 0)
                return TRUE;
        return FALSE;
    }
    // Forward can be finished: the files were complete (the placing had begun), every new one is
    // there and has its place free. Back: every earlier one is there and has its place free.
    BOOL CanGo(BOOL forward) const
    {
        BOOL any = FALSE;
        for (size_t i = 0; i < at.size(); i++) {
            if (IsNew(i) != forward)
                continue;
            any = TRUE;
            if (at[i] == kMissing || (at[i] == kAside && !IsFreeFor(i)))
                return FALSE;
        }
        // A placing whose new files were all forgotten (a record of an earlier form) had put
        // every one in place.
        if (forward)
            return record.phase == CBuildRecord::kPlaced || (record.phase == CBuildRecord::kPlacing && any);
        return TRUE;
    }
    BOOL AnyNewInPlace() const
    {
        for (size_t i = 0; i < at.size(); i++)
            if (IsNew(i) && at[i] == kInPlace)
                return TRUE;
        return FALSE;
    }
    // Finished: forward, every new file in place and no earlier one left; back, no new file left
    // and every earlier one in place.
    BOOL IsDone(BOOL forward) const
    {
        for (size_t i = 0; i < at.size(); i++)
            if (IsNew(i) == forward ? at[i] != kInPlace : at[i] != kMissing)
                return FALSE;
        return TRUE;
    }
};

// Deletes a file that is provably a killed build's, and says so by the text of id.
BOOL DeleteOwn(const CString& path, CBuildLog* log, UINT id = IDS_BUILD_LEFTOVER_DELETED)
{
    if (!DeleteFileA(path))
        return FALSE;
    AddLogSettled(log, id, path);
    return TRUE;
}

// The words for a killed build's file i that is deleted: a file of its new program or of the
// earlier one that its placing replaced; while it was still writing, only a temporary file.
UINT DeletedWords(const BuildRecord& record, size_t i)
{
    if (record.files[i].entry.kind == CBuildRecord::kEarlier)
        return IDS_BUILD_LEFTOVER_EARLIER_DELETED;
    return record.phase == CBuildRecord::kWriting ? IDS_BUILD_LEFTOVER_DELETED : IDS_BUILD_LEFTOVER_NEW_DELETED;
}

// Takes the placing one way as far as it goes: the files of the other side deleted (forward, the
// earlier files, once the new ones are in place; back, the new files first, so that the earlier
// ones find their places free), then the files of this side put in place.
void Go(Placing& placing, BOOL forward)
{
    const BuildRecord& record = placing.record;
    CBuildLog* log = placing.settling.log;
    if (!forward)
        for (size_t i = 0; i < record.files.size(); i++)
            if (placing.IsNew(i) && placing.at[i] != kMissing)
                DeleteOwn(placing.at[i] == kAside ? record.files[i].temp : record.files[i].entry.path, log,
                          DeletedWords(record, i));
    placing.Look();
    for (size_t i = 0; i < record.files.size(); i++) {
        const RecordedFile& file = record.files[i];
        if (placing.IsNew(i) != forward || placing.at[i] != kAside || !placing.IsFreeFor(i))
            continue;
        // Forward, an earlier file that was not moved aside yet goes first.
        for (size_t j = 0; j < record.files.size(); j++)
            if (placing.IsNew(j) != forward && placing.at[j] == kInPlace &&
                record.files[j].entry.path.CompareNoCase(file.entry.path) == 0)
                DeleteOwn(file.entry.path, log, IDS_BUILD_LEFTOVER_EARLIER_DELETED);
        if (MoveFileA(file.temp, file.entry.path))
            AddLogSettled(log, forward ? IDS_BUILD_LEFTOVER_PLACED : IDS_BUILD_LEFTOVER_PUT_BACK, file.entry.path);
    }
    placing.Look();
    if (!forward)
        return;
    for (size_t i = 0; i < record.files.size(); i++)
        if (placing.IsNew(i) && placing.at[i] != kInPlace)
            return;  // not every new file is in place: the earlier files stay
    for (size_t i = 0; i < record.files.size(); i++)
        if (!placing.IsNew(i) && placing.at[i] != kMissing)
            DeleteOwn(placing.at[i] == kAside ? record.files[i].temp : record.files[i].entry.path, log,
                      IDS_BUILD_LEFTOVER_EARLIER_DELETED);
    placing.Look();
}

// The installation program that a killed build's files make up, as a line can name it.
CString OutputOf(const BuildRecord& record)
{
    if (!record.output.IsEmpty())
        return record.output;
    for (const RecordedFile& file : record.files)
        if (file.entry.kind == CBuildRecord::kNew)
            return file.entry.path;
    return record.files.empty() ? record.folder : record.files[0].entry.path;
}

// Whether the two paths name one installation program: one name in one folder, however each
// path spells the folder (a build may name it by another drive, a share, an 8.3 name).
BOOL IsSameOutput(const CString& a, const CString& b)
{
    return LastNameOf(a).CompareNoCase(LastNameOf(b)) == 0 && IsSamePlace(GetFolderOfPath(a), GetFolderOfPath(b));
}

// Whether the record's files are those of the output (its program or volumes), which the
// calling build writes anew.
BOOL IsOfOutput(const BuildRecord& record, const CString& output)
{
    if (output.IsEmpty())
        return FALSE;
    if (!record.output.IsEmpty())
        return IsSameOutput(record.output, output);
    for (const RecordedFile& file : record.files)
        if (file.entry.kind == CBuildRecord::kNew && IsSameOutput(file.entry.path, output))
            return TRUE;
    return FALSE;
}

// The record no longer names the build's files in the folder, nor the earlier program's set.
void DropFiles(HKEY key, const BuildRecord& record)
{
    for (const RecordedFile& file : record.files)
        RegDeleteValueA(key, file.value);
    for (const CString& value : record.earlierValues)
        RegDeleteValueA(key, value);
}

// Settles the data files that a killed build's record names and drops what it names of them
// that is gone or not its own; whether it still names one.
BOOL SettleDataFiles(HKEY key, const BuildRecord& record, Settling& settling)
{
    CBuildLog* log = settling.log;
    BOOL keeps = FALSE;
    for (const RecordedFile& file : record.data) {
        Ownership owner = Judge(file.temp, file.entry);
        // A running build's data file under the name is its own, and says nothing of the killed
        // build's: that one is gone.
        if (owner != kGone && settling.Held(file))
            owner = kGone;
        if (owner == kOurs && DeleteOwn(file.temp, log))
            owner = kGone;
        // Another build that settles the record beside this one may have deleted it first.
        else if (owner == kOurs && Judge(file.temp, file.entry) == kGone)
            owner = kGone;
        if (owner == kOurs) {
            AddLogNotice(log, IDS_BUILD_LEFTOVER_UNSETTLED, file.temp);
            keeps = TRUE;
            continue;
        }
        if (owner == kNotOurs)
            AddLogNotice(log, IDS_BUILD_LEFTOVER_NOT_OURS, file.temp);
        RegDeleteValueA(key, file.value);
    }
    return keeps;
}

// Which program a settled placing left in place, whole.
enum Whole { kWholeNone, kWholeNew, kWholeEarlier };

// How SettleRecord left a killed build's record.
enum Left
{
    kLeftNothing,    // it names no file any more: the record goes
    kLeftFiles,      // it still names files (some could not be settled, or were not to be)
    kLeftIncomplete  // its placing can be finished neither way: the program there is incomplete
};

// The words for a deleted leftover of a program made whole since: a file of the killed build's new
// program or of the earlier one.
UINT LeftoverWords(const RecordedFile& file)
{
    return file.entry.kind == CBuildRecord::kEarlier ? IDS_BUILD_LEFTOVER_EARLIER_DELETED
                                                     : IDS_BUILD_LEFTOVER_NEW_DELETED;
}

// Keeps in the record of a program made whole since only the files left (which could not be
// deleted), each said once as such, and marks it so: a later build deletes them and never takes
// the program for incomplete.
void KeepLeftovers(HKEY key, const BuildRecord& record, const std::vector<const RecordedFile*>& left,
                   Settling& settling)
{
    CString output = OutputOf(record);
    for (const RecordedFile& file : record.files) {
        BOOL kept = FALSE;
        for (const RecordedFile* leftover : left)
            kept = kept || leftover == &file;
        if (!kept)
            RegDeleteValueA(key, file.value);
    }
    for (const CString& value : record.earlierValues)
        RegDeleteValueA(key, value);
    RegSetValueExA(key, kOutputValue, 0, REG_SZ, (const BYTE*)(LPCSTR)output, output.GetLength() + 1);
    DWORD phase = CBuildRecord::kReplaced;
    RegSetValueExA(key, kPhaseValue, 0, REG_DWORD, (const BYTE*)&phase, sizeof phase);
    for (const RecordedFile* leftover : left) {
        AddLogNotice(settling.log, IDS_BUILD_LEFTOVER_REPLACED_KEPT, leftover->temp, output);
        settling.named.insert(Key(leftover->value));
    }
}

// Deletes what the record of a program made whole since still names (KeepLeftovers); a file that
// still cannot be deleted stays, said once. Whether the record still names one.
BOOL DeleteLeftovers(HKEY key, const BuildRecord& record, Settling& settling)
{
    std::vector<const RecordedFile*> left;
    for (const RecordedFile& file : record.files) {
        if (file.temp.IsEmpty())
            continue;
        Ownership owner = Judge(file.temp, file.entry);
        if (owner != kGone && file.entry.index == kUnknown && settling.Held(file))
            owner = kGone;
        if (owner == kOurs && !DeleteOwn(file.temp, settling.log, LeftoverWords(file)) &&
            Judge(file.temp, file.entry) != kGone) {
            left.push_back(&file);
            continue;
        }
        if (owner == kNotOurs && !settling.Held(file)) {
            AddLogNotice(settling.log, IDS_BUILD_LEFTOVER_NOT_OURS, file.temp);
            settling.named.insert(Key(file.value));
        }
        RegDeleteValueA(key, file.value);
    }
    for (const RecordedFile* leftover : left) {
        AddLogNotice(settling.log, IDS_BUILD_LEFTOVER_REPLACED_KEPT, leftover->temp, OutputOf(record));
        settling.named.insert(Key(leftover->value));
    }
    return !left.empty();
}

// Settles the files that a killed build's record names (files in the folder only when settle is
// set); the names of the folder's files that are the build's and stay, and those named as not
// the build's, are gathered in the settling. replacing: the calling build of output has put its
// files in place. whole: which program the finished placing left in place, whole (the new one is
// said here; the earlier one by the caller, which alone knows whether it is still whole or the
// incomplete program that another killed build left); keeps: set when a data file that it names
// stays. A record of an incomplete program is left as it is, and nothing is said of it:
// SettleIncomplete does. A file that the calling build or a running one holds is neither touched
// nor named.
Left SettleRecord(HKEY key, const BuildRecord& record, BOOL settle, const CString& output, BOOL replacing,
                  Settling& settling, Whole& whole, BOOL& keeps)
{
    CBuildLog* log = settling.log;
    whole = kWholeNone;
    keeps = SettleDataFiles(key, record, settling);
    if (record.files.empty())
        return keeps ? kLeftFiles : kLeftNothing;
    // The output's folder is gone, and the files with it: so goes what the record says of them.
    if (IsFolderGone(record.folder)) {
        for (const RecordedFile& file : record.files)
            RegDeleteValueA(key, file.value);
        return keeps ? kLeftFiles : kLeftNothing;
    }
    if (!settle)
        return kLeftFiles;
    if (record.phase == CBuildRecord::kReplaced)
        return DeleteLeftovers(key, record, settling) || keeps ? kLeftFiles : kLeftNothing;

    // Decided once: a way taken is kept while it can be finished (a user may remove files that
    // it no longer needs). Otherwise forward when the placing had put a new file in place or
    // cannot go back, and back when it can; a build killed while writing goes back. Neither way
    // whole: nothing is moved, and the program there is incomplete.
    Placing placing(record, settling);
    DWORD way = record.way;
    if (way == CBuildRecord::kUndecided || !placing.CanGo(way == CBuildRecord::kForward)) {
        BOOL forward = placing.CanGo(TRUE), back = placing.CanGo(FALSE);
        if (forward && (placing.AnyNewInPlace() || record.phase == CBuildRecord::kPlaced || !back))
            way = CBuildRecord::kForward;
        else if (back)
            way = CBuildRecord::kBack;
        else
            way = CBuildRecord::kUndecided;
    }
    BOOL can = way != CBuildRecord::kUndecided;
    if (can) {
        if (way != record.way)
            RegSetValueExA(key, kWayValue, 0, REG_DWORD, (const BYTE*)&way, sizeof way);
        Go(placing, way == CBuildRecord::kForward);
    }
    BOOL done = can && placing.IsDone(way == CBuildRecord::kForward);
    if (done && record.phase != CBuildRecord::kWriting) {
        // Which program the folder holds now. Back from a placing without earlier files leaves
        // none.
        BOOL earlier = FALSE;
        for (size_t i = 0; i < record.files.size(); i++)
            earlier = earlier || !placing.IsNew(i);
        if (way == CBuildRecord::kForward) {
            AddLogSettled(log, IDS_BUILD_LEFTOVER_FORWARD_WHOLE, OutputOf(record));
            whole = kWholeNew;
        } else if (earlier) {
            whole = kWholeEarlier;
        }
    }
    if (can && !done && replacing && IsOfOutput(record, output)) {
        // The calling build has put this program in place anew: what lies under temporary names
        // goes now, and so does the record.
        for (size_t i = 0; i < record.files.size(); i++)
            if (placing.at[i] == kAside)
                DeleteOwn(record.files[i].temp, log, DeletedWords(record, i));
        placing.Look();
        done = TRUE;
        for (Where where : placing.at)
            done = done && where != kAside;
    }
    for (size_t i = 0; i < record.files.size(); i++) {
        const RecordedFile& file = record.files[i];
        if (placing.at[i] == kAside) {
            // An incomplete program's are named by SettleIncomplete.
            if (can)
                settling.unsettled.insert(Key(file.value));
            continue;
        }
        if (!file.temp.IsEmpty() && Judge(file.temp, file.entry) == kNotOurs && !settling.Held(file)) {
            AddLogNotice(log, IDS_BUILD_LEFTOVER_NOT_OURS, file.temp);
            settling.named.insert(Key(file.value));
        }
    }
    if (!can)
        return kLeftIncomplete;
    if (!done)
        return kLeftFiles;
    DropFiles(key, record);
    return keeps ? kLeftFiles : kLeftNothing;
}

// Whether a killed build left nothing of its own of an incomplete program: none of its files is
// there, under its temporary name or in place.
BOOL IsNothingLeft(const Placing& placing)
{
    for (Where where : placing.at)
        if (where != kMissing)
            return FALSE;
    return TRUE;
}

// Whether the earlier program of an incomplete one is back in place, whole, as the killed build
// recorded it: each file of its whole set at its own path with the recorded length and last write
// time (a copy of it keeps both), and nothing else of the build's is left. Only a record that
// holds the whole set can tell.
BOOL IsEarlierBack(const BuildRecord& record, const Placing& placing)
{
    if (record.earlierValues.empty())
        return FALSE;
    BOOL any = FALSE;
    for (size_t i = 0; i < record.files.size(); i++) {
        const Entry& entry = record.files[i].entry;
        if (placing.IsNew(i)) {
            if (placing.at[i] != kMissing)
                return FALSE;
            continue;
        }
        if (placing.at[i] == kAside || entry.length == kUnknown || entry.written == kUnknown)
            return FALSE;
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExA(entry.path, GetFileExInfoStandard, &data) ||
            (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return FALSE;
        ULONGLONG length = ((ULONGLONG)data.nFileSizeHigh << 32) | data.nFileSizeLow;
        if (length != entry.length || TimeValue(data.ftLastWriteTime) != entry.written)
            return FALSE;
        any = TRUE;
    }
    return any;
}

// What SettleIncomplete says of an incomplete program that it leaves: that it is incomplete and
// must be built again, with each file that stays (kSayIncomplete); that the calling build found it
// so and makes it anew (kSayFound, where the calling build writes that program); nothing, where
// the calling build has said so already (kSayNothing).
enum Say { kSayIncomplete, kSayFound, kSayNothing };

// How SettleIncomplete left the record of an incomplete program.
enum Stays
{
    kStaysNone,        // the record goes
    kStaysIncomplete,  // the program is still incomplete, and the record names its files
    kStaysLeftovers    // the program is whole again, but files that it left could not be deleted
};

// Settles the record of an incomplete program (SettleRecord left it kLeftIncomplete). replaced:
// that program is whole again since (the calling build put its own in place, or the placing of a
// later build of it was finished forward): what the killed build left under temporary names is
// deleted, and the record goes; a file that cannot be deleted now (held open) stays, named as a
// leftover of the program that is whole, and the record keeps it alone, for a later build to
// delete. Otherwise, where none of its files is there any more, or the earlier program is back
// whole as recorded (a user's clean-up), the record goes and nothing is touched; else it stays,
// and the program is said to be incomplete as say says.
Stays SettleIncomplete(HKEY key, const BuildRecord& record, BOOL replaced, Say say, Settling& settling)
{
    CBuildLog* log = settling.log;
    Placing placing(record, settling);
    if (replaced) {
        std::vector<const RecordedFile*> left;
        for (size_t i = 0; i < record.files.size(); i++)
            if (placing.at[i] == kAside && !DeleteOwn(record.files[i].temp, log, DeletedWords(record, i)))
                left.push_back(&record.files[i]);
        if (left.empty()) {
            DropFiles(key, record);
            return kStaysNone;
        }
        KeepLeftovers(key, record, left, settling);
        return kStaysLeftovers;
    }
    // A copy of an earlier file is not the file that the build recorded: the earlier program back
    // is told first.
    BOOL back = IsEarlierBack(record, placing);
    if (back || IsNothingLeft(placing)) {
        AddLogSettled(log, back ? IDS_BUILD_LEFTOVER_INCOMPLETE_BACK : IDS_BUILD_LEFTOVER_INCOMPLETE_GONE,
                      OutputOf(record));
        DropFiles(key, record);
        return kStaysNone;
    }
    if (say == kSayIncomplete)
        AddLogNotice(log, IDS_BUILD_LEFTOVER_INCOMPLETE, OutputOf(record));
    else if (say == kSayFound)
        AddLogNotice(log, IDS_BUILD_LEFTOVER_INCOMPLETE_FOUND, OutputOf(record));
    for (size_t i = 0; i < record.files.size(); i++) {
        const RecordedFile& file = record.files[i];
        if (placing.at[i] != kAside)
            continue;
        if (say == kSayIncomplete)
            AddLogNotice(log,
                         file.entry.kind == CBuildRecord::kEarlier ? IDS_BUILD_LEFTOVER_INCOMPLETE_KEPT
                                                                   : IDS_BUILD_LEFTOVER_INCOMPLETE_NEW,
                         file.temp);
        settling.named.insert(Key(file.value));
    }
    return kStaysIncomplete;
}

}  // namespace

// The string id with path in place of its %s.
static CString FormatPathLine(UINT id, const char* path)
{
    CString format, line;
    format.LoadString(id);
    line.Format(format, path);
    return line;
}

void SetRecordReadObserver(RecordReadObserver observer)
{
    s_readObserver = observer;
}

void AddLogLine(CBuildLog* log, UINT id, const char* path)
{
    if (log)
        log->AddLine(FormatPathLine(id, path));
}

void AddLogSettled(CBuildLog* log, UINT id, const char* path)
{
    if (log)
        log->AddSettled(FormatPathLine(id, path));
}

void AddLogNotice(CBuildLog* log, UINT id, const char* first, const char* second)
{
    if (!log)
        return;
    CString format, line;
    format.LoadString(id);
    line.Format(format, first, second);
    log->AddNotice(line);
}

CBuildRecord::CBuildRecord() : m_running(NULL)
{
    ULONGLONG now = Now();
    m_name.Format("%lu-%08lX%08lX", (unsigned long)GetCurrentProcessId(), (unsigned long)(now >> 32),
                  (unsigned long)(now & 0xFFFFFFFFu));
    m_running = CreateRunningMark(m_name);
}

CBuildRecord::~CBuildRecord()
{
    if (m_running)
        CloseHandle(m_running);
}

void CBuildRecord::Write(const CString& path, const Entry& entry)
{
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, CString(kRecordsKey) + "\\" + m_name, 0, NULL, 0, KEY_WRITE, NULL,
                        &key, NULL) != ERROR_SUCCESS)
        return;  // without a record the file is named by the next build, never deleted
    if (entry.kind != kData) {
        CString folder = GetFolderOfPath(path);
        RegSetValueExA(key, kFolderValue, 0, REG_SZ, (const BYTE*)(LPCSTR)folder, folder.GetLength() + 1);
    }
    CString text = FormatEntry(entry);
    RegSetValueExA(key, ValueNameOf(path, entry.kind), 0, REG_SZ, (const BYTE*)(LPCSTR)text, text.GetLength() + 1);
    RegCloseKey(key);
    m_noted[Key(path)] = entry;
}

DWORD CBuildRecord::MakeFile(const CString& path, Kind kind, const CString& finalPath)
{
    Entry entry;
    entry.kind = kind;
    entry.made = Now();
    entry.path = kind == kData ? path : finalPath;
    Write(path, entry);
    // The first new file is the installation program, which the next build names.
    if (kind == kNew && !m_outputNoted) {
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, CString(kRecordsKey) + "\\" + m_name, 0, KEY_WRITE, &key) ==
            ERROR_SUCCESS) {
            RegSetValueExA(key, kOutputValue, 0, REG_SZ, (const BYTE*)(LPCSTR)finalPath, finalPath.GetLength() + 1);
            RegCloseKey(key);
            m_outputNoted = TRUE;
        }
    }
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        Forget(path);
        // A folder of that name, or a file being deleted, may refuse access instead.
        if (error == ERROR_ALREADY_EXISTS || (error == ERROR_ACCESS_DENIED && Exists(path)))
            error = ERROR_FILE_EXISTS;
        return error;
    }
    if (ReadIdentity(file, entry, FALSE)) {
        entry.length = kUnknown;
        Write(path, entry);
    }
    CloseHandle(file);
    return ERROR_SUCCESS;
}

DWORD CBuildRecord::MoveAside(const CString& original, const CString& path)
{
    Entry entry;
    entry.kind = kEarlier;
    entry.made = Now();
    entry.path = original;
    if (!IdentityOf(original, entry))
        return GetLastError() ? GetLastError() : ERROR_ACCESS_DENIED;
    Write(path, entry);
    if (!MoveFileA(original, path)) {
        DWORD error = GetLastError();
        Forget(path);
        return error == ERROR_ALREADY_EXISTS ? ERROR_FILE_EXISTS : error;
    }
    return ERROR_SUCCESS;
}

void CBuildRecord::NoteUnchanged(const CString& path, HANDLE open)
{
    auto noted = m_noted.find(Key(path));
    if (noted == m_noted.end() || noted->second.index == kUnknown)
        return;
    Entry entry = noted->second;
    BOOL read = open ? ReadIdentity(open, entry, FALSE) : IdentityOf(path, entry);
    // Another file under the name now would not be the recorded one: the record stays as it is.
    if (read && entry.serial == noted->second.serial && entry.index == noted->second.index)
        Write(path, entry);
}

void CBuildRecord::NoteWriting(const CString& path)
{
    auto noted = m_noted.find(Key(path));
    if (noted == m_noted.end() || noted->second.index == kUnknown)
        return;
    Entry entry = noted->second;
    entry.length = kUnknown;
    entry.written = Now();
    Write(path, entry);
}

void CBuildRecord::Forget(const CString& path)
{
    auto noted = m_noted.find(Key(path));
    if (noted == m_noted.end())
        return;
    Kind kind = noted->second.kind;
    m_noted.erase(noted);
    CString name = CString(kRecordsKey) + "\\" + m_name;
    // The record goes with its last file.
    if (m_noted.empty()) {
        RegDeleteKeyA(HKEY_CURRENT_USER, name);
        return;
    }
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, name, 0, KEY_WRITE, &key) != ERROR_SUCCESS)
        return;
    RegDeleteValueA(key, ValueNameOf(path, kind));
    RegCloseKey(key);
}

void CBuildRecord::NoteEarlier(const std::vector<CString>& paths)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, CString(kRecordsKey) + "\\" + m_name, 0, KEY_WRITE, &key) != ERROR_SUCCESS)
        return;
    for (const CString& path : paths) {
        Entry entry;
        entry.kind = kEarlier;
        entry.made = Now();
        entry.path = path;
        if (!IdentityOf(path, entry))
            continue;
        CString name, text = FormatEntry(entry);
        name.Format("%s%d", kEarlierValue, ++m_earlierNoted);
        RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)(LPCSTR)text, text.GetLength() + 1);
    }
    RegCloseKey(key);
}

void CBuildRecord::ForgetEarlier()
{
    HKEY key;
    if (m_earlierNoted == 0 ||
        RegOpenKeyExA(HKEY_CURRENT_USER, CString(kRecordsKey) + "\\" + m_name, 0, KEY_WRITE, &key) != ERROR_SUCCESS)
        return;
    for (int i = 1; i <= m_earlierNoted; i++) {
        CString name;
        name.Format("%s%d", kEarlierValue, i);
        RegDeleteValueA(key, name);
    }
    RegCloseKey(key);
    m_earlierNoted = 0;
}

void CBuildRecord::SetPhase(Phase phase)
{
    WriteDword(kPhaseValue, phase);
}

void CBuildRecord::SetWay(Way way)
{
    WriteDword(kWayValue, way);
}

void CBuildRecord::WriteDword(const char* name, DWORD value)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, CString(kRecordsKey) + "\\" + m_name, 0, KEY_WRITE, &key) != ERROR_SUCCESS)
        return;
    RegSetValueExA(key, name, 0, REG_DWORD, (const BYTE*)&value, sizeof value);
    RegCloseKey(key);
}

BOOL CBuildRecord::Holds(const CString& path, BOOL data, const CString& folder) const
{
    for (const auto& noted : m_noted)
        if ((noted.second.kind == kData) == (data != FALSE) &&
            (data ? noted.first == Key(path) : LastNameOf(noted.first.c_str()).CompareNoCase(LastNameOf(path)) == 0))
            return TRUE;
    HKEY records;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kRecordsKey, 0, KEY_READ, &records) != ERROR_SUCCESS)
        return FALSE;
    BOOL held = FALSE;
    for (const CString& recordName : RecordNames(records))
        if (recordName != m_name && NamesFile(records, recordName, path, data, folder) &&
            IsBuildRunning(recordName)) {
            held = TRUE;
            break;
        }
    RegCloseKey(records);
    return held;
}

namespace {

// The log of one build's settlings: a line that the build has said already in its run (as it
// began, say, and again as it fails) is not said again.
class COnceLog : public CBuildLog
{
public:
    COnceLog(CBuildLog* log, std::set<std::string>& said) : m_log(log), m_said(said) {}
    void AddLine(const char* text) override
    {
        if (Once(text))
            m_log->AddLine(text);
    }
    void SetResult(UINT status, uint32_t size, uint32_t packed) override { m_log->SetResult(status, size, packed); }
    void AddNotice(const char* text) override
    {
        if (Once(text))
            m_log->AddNotice(text);
    }
    void AddSettled(const char* text) override
    {
        if (Once(text))
            m_log->AddSettled(text);
    }

private:
    BOOL Once(const char* text) { return m_said.insert(text).second; }
    CBuildLog* m_log;
    std::set<std::string>& m_said;
};

// The identity of a file of the folder as a listing saw it, to tell whether the file under its
// name is still that one.
BOOL SameFileStill(const CString& path, const Entry& seen)
{
    Entry now;
    return IdentityOf(path, now) && now.serial == seen.serial && now.index == seen.index &&
           now.length == seen.length && now.written == seen.written;
}

}  // namespace

void CBuildRecord::SettleKilled(const CString& folder, CBuildLog* sink, const CString& output, Moment moment)
{
    std::unique_ptr<CPlacingLock> lock(folder.IsEmpty() ? nullptr : new CPlacingLock(folder));
    COnceLog once(sink, m_said);
    CBuildLog* log = sink ? &once : nullptr;
    Settling settling{*this, folder, log};
    // The temporary files of builds that still run (into this folder, beside this one): neither
    // touched nor named.
    std::set<std::string> running;
    // A record that could not be read whole (its build ended, or another build changed it, while
    // it was read): the files that it names are not known, so no file is named as no build's.
    BOOL halfRead = FALSE;
    // The records of incomplete programs, settled once every other record is: the settling of a
    // later build of the same program may make it whole meanwhile.
    struct Incomplete
    {
        CString name;
        BuildRecord record;
        BOOL keeps;
    };
    std::vector<Incomplete> incomplete;
    // The programs whole in place now, which the records of incomplete ones no longer describe:
    // the calling build's own once placed, and those whose placing was finished forward.
    std::vector<CString> whole;
    if (moment == kBuildPlaced)
        whole.push_back(output);
    // The programs whose earlier files a finished placing put back: whole again, unless they were
    // the incomplete program that another killed build left, which stays so.
    std::vector<CString> earlierBack;
    std::vector<BuildRecord> stillIncomplete;
    HKEY records;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kRecordsKey, 0, KEY_READ | KEY_WRITE, &records) != ERROR_SUCCESS)
        records = NULL;
    for (const CString& recordName : records ? RecordNames(records) : std::vector<CString>()) {
        if (recordName == m_name)
            continue;
        HKEY key;
        if (RegOpenKeyExA(records, recordName, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
            continue;  // gone since it was listed: its build ended, or another settled it
        BuildRecord record;
        if (!ReadRecord(key, recordName, record)) {
            RegCloseKey(key);
            halfRead = TRUE;
            continue;
        }
        BOOL here = !folder.IsEmpty() && !record.folder.IsEmpty() && IsSamePlace(record.folder, folder);
        // Later: the others were settled as the build began, or are settled by the next build.
        if (moment != kBuildBegins && !(here && IsOfOutput(record, output))) {
            RegCloseKey(key);
            continue;
        }
        if (IsBuildRunning(recordName)) {
            if (here)
                for (const RecordedFile& file : record.files)
                    running.insert(Key(file.value));
            RegCloseKey(key);
            continue;
        }
        Whole made = kWholeNone;
        BOOL keeps = FALSE;
        Left left = SettleRecord(key, record, here, output, moment == kBuildPlaced, settling, made, keeps);
        RegCloseKey(key);
        if (made == kWholeNew)
            whole.push_back(OutputOf(record));
        else if (made == kWholeEarlier)
            earlierBack.push_back(OutputOf(record));
        if (left == kLeftIncomplete)
            incomplete.push_back(Incomplete{recordName, record, keeps});
        else if (left == kLeftNothing)
            RegDeleteKeyA(records, recordName);
    }
    for (const Incomplete& left : incomplete) {
        HKEY key;
        if (RegOpenKeyExA(records, left.name, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
            continue;
        BOOL replaced = FALSE;
        for (const CString& program : whole)
            replaced = replaced || IsOfOutput(left.record, program);
        // Said once by a build that leaves the program incomplete; a build that writes that
        // program anew says that it found it so, once, and that it is incomplete only when it
        // fails to replace it.
        BOOL own = IsOfOutput(left.record, output);
        Say say = kSayIncomplete;
        if (own && moment != kBuildFails)
            say = m_toldIncomplete.count((LPCSTR)left.name) ? kSayNothing : kSayFound;
        Stays stays = SettleIncomplete(key, left.record, replaced, say, settling);
        RegCloseKey(key);
        if (stays == kStaysIncomplete) {
            m_toldIncomplete.insert((LPCSTR)left.name);
            stillIncomplete.push_back(left.record);
        } else if (stays == kStaysNone && !left.keeps) {
            RegDeleteKeyA(records, left.name);
        }
    }
    if (records)
        RegCloseKey(records);
    for (const CString& program : earlierBack) {
        BOOL incomplete = FALSE;
        for (const BuildRecord& record : stillIncomplete)
            incomplete = incomplete || IsOfOutput(record, program);
        if (!incomplete)
            AddLogSettled(log, IDS_BUILD_LEFTOVER_BACK_WHOLE, program);
    }
    if (folder.IsEmpty() || moment != kBuildBegins)
        return;

    // Every other file of the temporary form stays as it is (no build recorded it as its own, or
    // a killed build's file could not be settled) and is named; no build packs it.
    struct Seen
    {
        CString path;
        Entry entry;
        BOOL unsettled;
    };
    std::vector<Seen> seen;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(folder + "~*", &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string key = Key(data.cFileName);
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !IsStageFileName(data.cFileName) ||
            running.count(key) || settling.named.count(key) || (halfRead && !settling.unsettled.count(key)))
            continue;
        Seen file{folder + data.cFileName, Entry(), settling.unsettled.count(key) != 0};
        if (IdentityOf(file.path, file.entry))
            seen.push_back(file);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    // A build that began after the records were read may have made a file since: each is asked of
    // the builds that run now, and named only when it is still the file that the listing saw (a
    // running build names its file in its record before it makes it, until it is gone).
    for (const Seen& file : seen) {
        RecordedFile asked;
        asked.temp = file.path;
        if (!file.unsettled && settling.Held(asked))
            continue;
        if (SameFileStill(file.path, file.entry))
            AddLogNotice(log, file.unsettled ? IDS_BUILD_LEFTOVER_UNSETTLED : IDS_BUILD_LEFTOVER_KEPT, file.path);
    }
}

std::set<std::string> CBuildRecord::NamesRecordedIn(const CString& folder, BOOL* running) const
{
    std::set<std::string> names;
    if (running)
        *running = FALSE;
    HKEY records;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kRecordsKey, 0, KEY_READ, &records) != ERROR_SUCCESS)
        return names;
    for (const CString& recordName : RecordNames(records)) {
        HKEY key;
        if (recordName == m_name || RegOpenKeyExA(records, recordName, 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        CString recorded = ReadString(key, kFolderValue);
        BOOL any = FALSE;
        if (!recorded.IsEmpty() && IsSamePlace(recorded, folder)) {
            char name[MAX_PATH];
            for (DWORD i = 0;; i++) {
                DWORD size = sizeof name;
                LONG result = RegEnumValueA(key, i, name, &size, NULL, NULL, NULL, NULL);
                if (result == ERROR_MORE_DATA)
                    continue;
                if (result != ERROR_SUCCESS)
                    break;
                if (IsStageFileName(name)) {
                    names.insert(Key(name));
                    any = TRUE;
                }
            }
        }
        RegCloseKey(key);
        if (any && running && !*running)
            *running = IsBuildRunning(recordName);
    }
    RegCloseKey(records);
    return names;
}

BOOL IsBuildTemporaryFile(const char* path)
{
    CString name = LastNameOf(path);
    if (!IsStageFileName(name))
        return FALSE;
    CString folder = GetFolderOfPath(path);
    HKEY records;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kRecordsKey, 0, KEY_READ, &records) != ERROR_SUCCESS)
        return FALSE;
    BOOL own = FALSE;
    for (const CString& recordName : RecordNames(records)) {
        HKEY key;
        if (own)
            break;
        if (RegOpenKeyExA(records, recordName, 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        CString text = ReadString(key, name);
        CString recordFolder = ReadString(key, kFolderValue);
        RegCloseKey(key);
        Entry entry;
        own = !text.IsEmpty() && ParseEntry(text, entry) && entry.kind != CBuildRecord::kData &&
              !recordFolder.IsEmpty() && IsSamePlace(recordFolder, folder) && Judge(path, entry) == kOurs;
    }
    RegCloseKey(records);
    return own;
}
