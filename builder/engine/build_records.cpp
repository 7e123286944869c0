// A build's own record of its temporary files, and the settling of what killed builds left, read
// from the records of the others (the store in record_store.h, the decisions in
// record_settling.h).
#include "build_records.h"
#include "build_engine.h"
#include "build_log.h"
#include "engine_strings.h"
#include "placeid.h"
#include "record_settling.h"
#include "relpath.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <memory>
#include <set>
#include <vector>

using namespace buildrecords;

// The path of a build's record under HKEY_CURRENT_USER.
static CString RecordPath(const CString& recordName)
{
    return CString(kRecordsKey) + "\\" + recordName;
}

// The name of a new record: of this process and moment ("PID-TIME").
static CString NewRecordName()
{
    ULONGLONG now = Now();
    CString name;
    name.Format("%lu-%08lX%08lX", (unsigned long)GetCurrentProcessId(), (unsigned long)(now >> 32),
                (unsigned long)(now & 0xFFFFFFFFu));
    return name;
}

CBuildRecord::CBuildRecord() : m_name(NewRecordName()), m_running(m_name)
{
}

void CBuildRecord::Write(const CString& path, const Entry& entry)
{
    CRecordKey key;
    if (!key.Create(HKEY_CURRENT_USER, RecordPath(m_name)))
        return;  // without a record the file is named by the next build, never deleted
    if (entry.kind != kData)
        key.SetString(kFolderValue, GetFolderOfPath(path));
    key.SetString(ValueNameOf(path, entry.kind), FormatEntry(entry));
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
        CRecordKey key;
        if (key.Open(HKEY_CURRENT_USER, RecordPath(m_name), KEY_WRITE)) {
            key.SetString(kOutputValue, finalPath);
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
    if (!read && !open) {
        // Nothing under the name now (its folder renamed away, deleted or made anew meanwhile):
        // the build has written the file for the last time, no later than now. Recorded so, a
        // file that comes back under the name (the folder renamed back) is still the build's,
        // whatever the build wrote after the time that it recorded last (a volume's head).
        entry.length = kUnknown;
        entry.written = Now();
        Write(path, entry);
        return;
    }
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
    // The record goes with its last file.
    if (m_noted.empty()) {
        RegDeleteKeyA(HKEY_CURRENT_USER, RecordPath(m_name));
        return;
    }
    CRecordKey key;
    if (key.Open(HKEY_CURRENT_USER, RecordPath(m_name), KEY_WRITE))
        key.DeleteValue(ValueNameOf(path, kind));
}

void CBuildRecord::NoteEarlier(const std::vector<CString>& paths)
{
    CRecordKey key;
    if (!key.Open(HKEY_CURRENT_USER, RecordPath(m_name), KEY_WRITE))
        return;
    for (const CString& path : paths) {
        Entry entry;
        entry.kind = kEarlier;
        entry.made = Now();
        entry.path = path;
        if (!IdentityOf(path, entry))
            continue;
        CString name;
        name.Format("%s%d", kEarlierValue, ++m_earlierNoted);
        key.SetString(name, FormatEntry(entry));
    }
}

void CBuildRecord::ForgetEarlier()
{
    CRecordKey key;
    if (m_earlierNoted == 0 || !key.Open(HKEY_CURRENT_USER, RecordPath(m_name), KEY_WRITE))
        return;
    for (int i = 1; i <= m_earlierNoted; i++) {
        CString name;
        name.Format("%s%d", kEarlierValue, i);
        key.DeleteValue(name);
    }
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
    CRecordKey key;
    if (key.Open(HKEY_CURRENT_USER, RecordPath(m_name), KEY_WRITE))
        key.SetDword(name, value);
}

BOOL CBuildRecord::Holds(const CString& path, BOOL data, const CString& folder) const
{
    for (const auto& noted : m_noted)
        if ((noted.second.kind == kData) == (data != FALSE) &&
            (data ? noted.first == Key(path)
                  : GetFileNameOfPath(noted.first.c_str()).CompareNoCase(GetFileNameOfPath(path)) == 0))
            return TRUE;
    CRecordKey records;
    if (!records.Open(HKEY_CURRENT_USER, kRecordsKey, KEY_READ))
        return FALSE;
    for (const CString& recordName : RecordNames(records))
        if (recordName != m_name && NamesFile(records, recordName, path, data, folder) &&
            IsBuildRunning(recordName))
            return TRUE;
    return FALSE;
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

// The record of an incomplete program, settled once every other record is: the settling of a
// later build of the same program may make it whole meanwhile.
struct Incomplete
{
    CString name;
    BuildRecord record;
    BOOL keeps;
};

// What the settling of the killed builds' records found, for the passes that follow it.
struct RecordsSettled
{
    // The temporary files of builds that still run (into this folder, beside this one): neither
    // touched nor named.
    std::set<std::string> running;
    // A record that could not be read whole (its build ended, or another build changed it, while
    // it was read): the files that it names are not known, so no file is named as no build's.
    BOOL halfRead = FALSE;
    std::vector<Incomplete> incomplete;
    // The programs whole in place now, which the records of incomplete ones no longer describe:
    // the calling build's own once placed, and those whose placing was finished forward.
    std::vector<CString> whole;
    // The programs whose earlier files a finished placing put back: whole again, unless they were
    // the incomplete program that another killed build left, which stays so.
    std::vector<CString> earlierBack;
};

// The first pass: settles the record of each build that no longer runs (but the calling build's,
// self), and leaves those of incomplete programs for the second.
void SettleRecords(HKEY records, const CString& self, const CString& output, CBuildRecord::Moment moment,
                   Settling& settling, RecordsSettled& found)
{
    if (moment == CBuildRecord::kBuildPlaced)
        found.whole.push_back(output);
    for (const CString& recordName : records ? RecordNames(records) : std::vector<CString>()) {
        CRecordKey key;
        if (recordName == self || !key.Open(records, recordName, KEY_READ | KEY_WRITE))
            continue;  // gone since it was listed: its build ended, or another settled it
        BuildRecord record;
        if (!ReadRecord(key, recordName, record)) {
            found.halfRead = TRUE;
            continue;
        }
        BOOL here = IsRecordOfFolder(record, settling.folder);
        // Later: the others were settled as the build began, or are settled by the next build.
        if (moment != CBuildRecord::kBuildBegins && !(here && IsOfOutput(record, output)))
            continue;
        if (IsBuildRunning(recordName)) {
            if (here)
                for (const RecordedFile& file : record.files)
                    found.running.insert(Key(file.value));
            continue;
        }
        Whole made = kWholeNone;
        BOOL keeps = FALSE;
        Left left = SettleRecord(key, record, here, output, moment == CBuildRecord::kBuildPlaced, settling,
                                 made, keeps);
        key.Close();
        if (made == kWholeNew)
            found.whole.push_back(OutputOf(record));
        else if (made == kWholeEarlier)
            found.earlierBack.push_back(OutputOf(record));
        if (left == kLeftIncomplete)
            found.incomplete.push_back(Incomplete{recordName, record, keeps});
        else if (left == kLeftNothing)
            RegDeleteKeyA(records, recordName);
    }
}

// The second pass: settles the records of incomplete programs (toldIncomplete: those that the
// calling build has said so of), lets the records' key go, then says which earlier programs are
// back whole.
void SettleIncompletePrograms(CRecordKey& records, const CString& output, CBuildRecord::Moment moment,
                              std::set<std::string>& toldIncomplete, Settling& settling,
                              const RecordsSettled& found)
{
    std::vector<BuildRecord> stillIncomplete;
    for (const Incomplete& left : found.incomplete) {
        CRecordKey key;
        if (!key.Open(records, left.name, KEY_READ | KEY_WRITE))
            continue;
        BOOL replaced = FALSE;
        for (const CString& program : found.whole)
            replaced = replaced || IsOfOutput(left.record, program);
        // Said once by a build that leaves the program incomplete; a build that writes that
        // program anew says that it found it so, once, and that it is incomplete only when it
        // fails to replace it.
        BOOL own = IsOfOutput(left.record, output);
        Say say = kSayIncomplete;
        if (own && moment != CBuildRecord::kBuildFails)
            say = toldIncomplete.count((LPCSTR)left.name) ? kSayNothing : kSayFound;
        Stays stays = SettleIncomplete(key, left.record, replaced, say, settling);
        key.Close();
        if (stays == kStaysIncomplete) {
            toldIncomplete.insert((LPCSTR)left.name);
            stillIncomplete.push_back(left.record);
        } else if (stays == kStaysNone && !left.keeps) {
            RegDeleteKeyA(records, left.name);
        }
    }
    records.Close();
    for (const CString& program : found.earlierBack) {
        BOOL incomplete = FALSE;
        for (const BuildRecord& record : stillIncomplete)
            incomplete = incomplete || IsOfOutput(record, program);
        if (!incomplete)
            AddLogSettled(settling.log, IDS_BUILD_LEFTOVER_BACK_WHOLE, program);
    }
}

// The third pass: names every other file of the temporary form in the folder, which stays as it
// is (no build recorded it as its own, or a killed build's file could not be settled); no build
// packs it.
void NameOtherTemporaryFiles(const Settling& settling, const RecordsSettled& found)
{
    struct Seen
    {
        CString path;
        Entry entry;
        BOOL unsettled;
    };
    std::vector<Seen> seen;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(settling.folder + "~*", &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string key = Key(data.cFileName);
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !IsStageFileName(data.cFileName) ||
            found.running.count(key) || settling.named.count(key) ||
            (found.halfRead && !settling.unsettled.count(key)))
            continue;
        Seen file{settling.folder + data.cFileName, Entry(), settling.unsettled.count(key) != 0};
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
            AddLogNotice(settling.log, file.unsettled ? IDS_BUILD_LEFTOVER_UNSETTLED : IDS_BUILD_LEFTOVER_KEPT,
                         file.path);
    }
}

}  // namespace

void CBuildRecord::SettleKilled(const CString& folder, CBuildLog* sink, const CString& output, Moment moment)
{
    std::unique_ptr<CPlacingLock> lock(folder.IsEmpty() ? nullptr : new CPlacingLock(folder, sink));
    COnceLog once(sink, m_said);
    CBuildLog* log = sink ? &once : nullptr;
    Settling settling{*this, folder, log};
    RecordsSettled found;
    CRecordKey records;
    records.Open(HKEY_CURRENT_USER, kRecordsKey, KEY_READ | KEY_WRITE);
    SettleRecords(records, m_name, output, moment, settling, found);
    SettleIncompletePrograms(records, output, moment, m_toldIncomplete, settling, found);
    if (!folder.IsEmpty() && moment == kBuildBegins)
        NameOtherTemporaryFiles(settling, found);
}

std::map<std::string, CBuildRecord::Holder> CBuildRecord::NamesRecordedIn(const CString& folder) const
{
    std::map<std::string, Holder> names;
    // This build's own as it keeps them: its record holds as many values as it has files, and a
    // walk of them for every name that it gives would cost as much as it has files.
    std::string folderKey = Key(folder);
    for (const auto& noted : m_noted)
        if (noted.second.kind != kData && noted.first.size() > folderKey.size() &&
            noted.first.compare(0, folderKey.size(), folderKey) == 0 &&
            noted.first.find('\\', folderKey.size()) == std::string::npos)
            names[noted.first.substr(folderKey.size())] = kHeldByThisBuild;
    CRecordKey records;
    if (!records.Open(HKEY_CURRENT_USER, kRecordsKey, KEY_READ))
        return names;
    std::map<std::string, NamesRead> kept;
    for (const CString& recordName : RecordNames(records)) {
        CRecordKey key;
        ULONGLONG state[3];
        if (recordName == m_name || !key.Open(records, recordName, KEY_READ) || !NamesState(key, state))
            continue;
        NamesRead read = m_namesRead[(LPCSTR)recordName];
        if (memcmp(read.state, state, sizeof state) != 0 || read.folder.CompareNoCase(folder) != 0) {
            read = NamesRead();
            read.folder = folder;
            // A folder recorded as the stage spells it is the stage's without asking the file
            // system, which takes milliseconds for each folder under Wine.
            CString recorded = ReadString(key, kFolderValue);
            read.here = !recorded.IsEmpty() && (recorded.CompareNoCase(folder) == 0 || IsSamePlace(recorded, folder));
            if (read.here)
                for (const CString& name : ListNames(key, TRUE))
                    if (IsStageFileName(name))
                        read.names.push_back(Key(name));
            // Kept for the next look only when the record did not change while it was read.
            ULONGLONG after[3];
            if (NamesState(key, after) && memcmp(after, state, sizeof state) == 0)
                memcpy(read.state, state, sizeof state);
        }
        kept[(LPCSTR)recordName] = read;
        if (read.names.empty())
            continue;
        Holder holder = IsBuildRunning(recordName) ? kHeldByRunning : kHeldByKilled;
        for (const std::string& name : read.names) {
            // A name that two records hold counts as the one that runs (or this build) holds it.
            auto at = names.find(name);
            if (at == names.end() || holder < at->second)
                names[name] = holder;
        }
    }
    m_namesRead.swap(kept);
    return names;
}

BOOL IsBuildTemporaryFile(const char* path)
{
    // The lock of a build that places its files there at this moment.
    if (IsPlacingLockFile(path))
        return TRUE;
    CString name = GetFileNameOfPath(path);
    if (!IsStageFileName(name))
        return FALSE;
    CString folder = GetFolderOfPath(path);
    CRecordKey records;
    if (!records.Open(HKEY_CURRENT_USER, kRecordsKey, KEY_READ))
        return FALSE;
    for (const CString& recordName : RecordNames(records)) {
        CRecordKey key;
        if (!key.Open(records, recordName, KEY_READ))
            continue;
        CString text = ReadString(key, name);
        CString recordFolder = ReadString(key, kFolderValue);
        key.Close();
        Entry entry;
        if (!text.IsEmpty() && ParseEntry(text, entry) && entry.kind != CBuildRecord::kData &&
            !recordFolder.IsEmpty() && IsSamePlace(recordFolder, folder) && Judge(path, entry) == kOurs)
            return TRUE;
    }
    return FALSE;
}

