// The records of the builds in the registry: reading a build's record whole, listing them.
#include "record_store.h"
#include "build_engine.h"
#include "placeid.h"
#include "relpath.h"

#include <string.h>

namespace buildrecords {

BOOL CRecordKey::Open(HKEY parent, const char* path, REGSAM access)
{
    Close();
    if (RegOpenKeyExA(parent, path, 0, access, &m_key) == ERROR_SUCCESS)
        return TRUE;
    m_key = NULL;
    return FALSE;
}

BOOL CRecordKey::Create(HKEY parent, const char* path)
{
    Close();
    if (RegCreateKeyExA(parent, path, 0, NULL, 0, KEY_WRITE, NULL, &m_key, NULL) == ERROR_SUCCESS)
        return TRUE;
    m_key = NULL;
    return FALSE;
}

void CRecordKey::Close()
{
    if (m_key)
        RegCloseKey(m_key);
    m_key = NULL;
}

void CRecordKey::SetString(const char* name, const CString& text)
{
    RegSetValueExA(m_key, name, 0, REG_SZ, (const BYTE*)(LPCSTR)text, text.GetLength() + 1);
}

void CRecordKey::SetDword(const char* name, DWORD value)
{
    RegSetValueExA(m_key, name, 0, REG_DWORD, (const BYTE*)&value, sizeof value);
}

void CRecordKey::DeleteValue(const char* name)
{
    RegDeleteValueA(m_key, name);
}

CString ValueNameOf(const CString& path, CBuildRecord::Kind kind)
{
    return kind == CBuildRecord::kData ? CString(kDataValue) : GetFileNameOfPath(path);
}

CString ReadString(HKEY key, const char* name)
{
    char buffer[4 * MAX_PATH] = "";
    DWORD size = sizeof buffer - 1, type = 0;
    if (RegQueryValueExA(key, name, NULL, &type, (BYTE*)buffer, &size) != ERROR_SUCCESS || type != REG_SZ)
        return CString();
    buffer[size < sizeof buffer ? size : sizeof buffer - 1] = 0;
    return buffer;
}

static DWORD ReadDword(HKEY key, const char* name)
{
    DWORD value = 0, size = sizeof value, type = 0;
    if (RegQueryValueExA(key, name, NULL, &type, (BYTE*)&value, &size) != ERROR_SUCCESS || type != REG_DWORD)
        return 0;
    return value;
}

static RecordReadObserver s_readObserver = nullptr;
static RecordListObserver s_listObserver = nullptr;

BOOL ReadRecord(HKEY key, const char* recordName, BuildRecord& record)
{
    ULONGLONG before[3], after[3];
    if (!NamesState(key, before))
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
    if (!NamesState(key, after) || memcmp(before, after, sizeof before) != 0)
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

BOOL NamesState(HKEY key, ULONGLONG state[3])
{
    FILETIME time;
    DWORD keys = 0, values = 0;
    if (RegQueryInfoKeyA(key, NULL, NULL, NULL, &keys, NULL, NULL, &values, NULL, NULL, NULL, &time) != ERROR_SUCCESS)
        return FALSE;
    state[0] = TimeValue(time);
    state[1] = keys;
    state[2] = values;
    return TRUE;
}

// One walk of the key's value names (values) or subkey names by index, added to names where
// they are not there yet.
static void WalkNames(HKEY key, BOOL values, std::vector<CString>& names)
{
    char name[MAX_PATH];
    for (DWORD i = 0;; i++) {
        DWORD size = sizeof name;
        LONG result = values ? RegEnumValueA(key, i, name, &size, NULL, NULL, NULL, NULL)
                             : RegEnumKeyExA(key, i, name, &size, NULL, NULL, NULL, NULL);
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            break;
        BOOL known = FALSE;
        for (const CString& listed : names)
            known = known || listed == name;
        if (!known)
            names.push_back(name);
        if (!values && s_listObserver)
            s_listObserver(name);
    }
}

std::vector<CString> ListNames(HKEY key, BOOL values)
{
    // A walk by index skips the name after one deleted behind it (the later names move down one
    // index). So the key is walked again while it changed during the walk: a walk that began and
    // ended on one state of the key saw every name that it held throughout, as no name was added
    // or deleted meanwhile. The walks' names are gathered, so that a key that never holds still
    // within the limit gives every name that some walk saw.
    const int kWalks = 8;
    std::vector<CString> names;
    for (int walk = 0; walk < kWalks; walk++) {
        ULONGLONG before[3], after[3];
        if (!NamesState(key, before))
            break;
        WalkNames(key, values, names);
        if (!NamesState(key, after) || memcmp(before, after, sizeof before) == 0)
            break;
    }
    return names;
}

std::vector<CString> RecordNames(HKEY records)
{
    return ListNames(records, FALSE);
}

BOOL NamesFile(HKEY records, const CString& recordName, const CString& path, BOOL data, const CString& folder)
{
    CRecordKey key;
    if (!key.Open(records, recordName, KEY_READ))
        return FALSE;
    if (data) {
        Entry entry;
        return ParseEntry(ReadString(key, kDataValue), entry) && entry.path.CompareNoCase(path) == 0;
    }
    if (RegQueryValueExA(key, GetFileNameOfPath(path), NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
        return FALSE;
    CString recorded = ReadString(key, kFolderValue);
    return !recorded.IsEmpty() && IsSamePlace(recorded, folder);
}

void DropFiles(CRecordKey& key, const BuildRecord& record)
{
    for (const RecordedFile& file : record.files)
        key.DeleteValue(file.value);
    for (const CString& value : record.earlierValues)
        key.DeleteValue(value);
}

}  // namespace buildrecords

void SetRecordReadObserver(RecordReadObserver observer)
{
    buildrecords::s_readObserver = observer;
}

void SetRecordListObserver(RecordListObserver observer)
{
    buildrecords::s_listObserver = observer;
}
