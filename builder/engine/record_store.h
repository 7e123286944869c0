// The builds' records in the registry, under HKEY_CURRENT_USER\Software\Vantorel\Parcelon\Build
// files: a key for each build, its values as build_records.h describes them. What a record says
// is read here whole, or not at all; the settling (record_settling.h) decides what to do with it.
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "build_records.h"
#include "record_text.h"

namespace buildrecords {

const char kRecordsKey[] = "Software\\Vantorel\\Parcelon\\Build files";
const char kFolderValue[] = "Folder";
const char kPhaseValue[] = "Phase";
const char kWayValue[] = "Way";
const char kOutputValue[] = "Output";
const char kDataValue[] = "Data file";
// The earlier program's files: "Earlier 1", "Earlier 2", ...
const char kEarlierValue[] = "Earlier ";
const int kEarlierValueLength = sizeof kEarlierValue - 1;

// A key of the records, open while the object lives.
class CRecordKey
{
public:
    CRecordKey() = default;
    ~CRecordKey() { Close(); }
    CRecordKey(const CRecordKey&) = delete;
    CRecordKey& operator=(const CRecordKey&) = delete;

    // Opens the key at path under parent with access (Create: makes it where it is not there);
    // FALSE, with nothing open, when the system refuses.
    BOOL Open(HKEY parent, const char* path, REGSAM access);
    BOOL Create(HKEY parent, const char* path);
    void Close();
    operator HKEY() const { return m_key; }

    void SetString(const char* name, const CString& text);
    void SetDword(const char* name, DWORD value);
    void DeleteValue(const char* name);

private:
    HKEY m_key = NULL;
};

// The value of a recorded file: the data file's, or one named by the file's name.
CString ValueNameOf(const CString& path, CBuildRecord::Kind kind);

// A string value of an open key; empty when there is none.
CString ReadString(HKEY key, const char* name);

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


// Reads another build's record from its open key (recordName: the key's). FALSE when the read
// stopped halfway: the key was deleted, or changed, while it was read, or a value could not be
// read. Such a record belongs to the build that removed or changed it (it ended, or settled the
// record), and nothing is done from what was read of it: the next build reads it again. An
// earlier file that was not moved aside is one of the files too, told in place by its identity.
BOOL ReadRecord(HKEY key, const char* recordName, BuildRecord& record);

// The names of the records' keys: every record there throughout the listing, although builds that
// begin and end add and delete keys meanwhile; a name listed may be gone when it is opened, and
// one added since may be missing (the next build sees it).
std::vector<CString> RecordNames(HKEY records);
// What tells that a key's names changed: its last write time, its subkeys and values counted.
// Adding or deleting a subkey or a value writes the key. FALSE when it cannot be read.
BOOL NamesState(HKEY key, ULONGLONG state[3]);
// The names of an open key's values (values) or subkeys, listed as RecordNames lists: a name too
// long for a record's is skipped, and any other answer but a name ends a walk of the key.
std::vector<CString> ListNames(HKEY key, BOOL values);

// Whether the record (recordName) names the file at path: as its data file, or by the value of
// the file's name as a file of its folder, where that is folder.
BOOL NamesFile(HKEY records, const CString& recordName, const CString& path, BOOL data, const CString& folder);

// The record no longer names the build's files in the folder, nor the earlier program's set.
void DropFiles(CRecordKey& key, const BuildRecord& record);

}  // namespace buildrecords
