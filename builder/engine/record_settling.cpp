// The settling of what a killed build left: where its files are, which way its placing is
// finished, and what is said of it.
#include "record_settling.h"
#include "build_engine.h"
#include "build_log.h"
#include "engine_strings.h"
#include "placeid.h"
#include "relpath.h"

namespace buildrecords {

// Whether the folder is gone while its root (its drive, its share) is there: a folder on a drive
// or share that cannot be reached now is not known to be gone.
static BOOL IsFolderGone(const CString& folder)
{
    if (Exists(folder))
        return FALSE;
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
        return FALSE;
    int root = PathRootLength(folder);
    return root > 0 && Exists(folder.Left(root));
}

// Where a killed build's file is: under its temporary name, in place (a new file put in place,
// an earlier one put back) or neither (gone, or another file under both names). Always as the
// build's own: a file in place is told by its full identity, which it has once complete.
namespace {
enum Where { kMissing, kAside, kInPlace };
}  // namespace


static Where Locate(const RecordedFile& file, const Settling& settling)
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
namespace {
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
}  // namespace

// Deletes a file that is provably a killed build's, and says so by the text of id.
static BOOL DeleteOwn(const CString& path, CBuildLog* log, UINT id = IDS_BUILD_LEFTOVER_DELETED)
{
    if (!DeleteFileA(path))
        return FALSE;
    AddLogSettled(log, id, path);
    return TRUE;
}

// The words for a killed build's file i that is deleted: a file of its new program or of the
// earlier one that its placing replaced; while it was still writing, only a temporary file.
static UINT DeletedWords(const BuildRecord& record, size_t i)
{
    if (record.files[i].entry.kind == CBuildRecord::kEarlier)
        return IDS_BUILD_LEFTOVER_EARLIER_DELETED;
    return record.phase == CBuildRecord::kWriting ? IDS_BUILD_LEFTOVER_DELETED : IDS_BUILD_LEFTOVER_NEW_DELETED;
}

// Takes the placing one way as far as it goes: the files of the other side deleted (forward, the
// earlier files, once the new ones are in place; back, the new files first, so that the earlier
// ones find their places free), then the files of this side put in place.
static void Go(Placing& placing, BOOL forward)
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

CString OutputOf(const BuildRecord& record)
{
    if (!record.output.IsEmpty())
        return record.output;
    for (const RecordedFile& file : record.files)
        if (file.entry.kind == CBuildRecord::kNew)
            return file.entry.path;
    return record.files.empty() ? record.folder : record.files[0].entry.path;
}

// Whether the two paths reach one file: while the first is open without sharing, the second
// cannot be opened for reading. Two volumes of one serial number (a disk cloned and attached
// twice) can give two files one identity, serial number, index, length and times alike; the
// system refuses the second open only for the same file, by whatever name. FALSE also when the
// first cannot be opened so (a program holds it open).
static BOOL ReachOneFile(const CString& first, const CString& second)
{
    HANDLE held = CreateFileA(first, GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (held == INVALID_HANDLE_VALUE)
        return FALSE;
    HANDLE other = CreateFileA(second, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    BOOL same = other == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION;
    if (other != INVALID_HANDLE_VALUE)
        CloseHandle(other);
    CloseHandle(held);
    return same;
}

BOOL IsRecordOfFolder(const BuildRecord& record, const CString& folder)
{
    if (folder.IsEmpty() || record.folder.IsEmpty())
        return FALSE;
    if (record.folder.CompareNoCase(folder) == 0)
        return TRUE;
    if (!IsSamePlace(record.folder, folder))
        return FALSE;
    // Another name of the folder (a drive mapped to it, its 8.3 name) has the folder's serial
    // number and index, but so may another folder, on another volume of the same serial number:
    // the record's folder is this one only when a file of the record, found under its recorded
    // path as the build recorded it, is the file that this folder's name reaches.
    BOOL found = FALSE;
    for (const RecordedFile& file : record.files) {
        CString path = !file.temp.IsEmpty() && Judge(file.temp, file.entry) == kOurs ? file.temp : CString();
        if (path.IsEmpty() && file.entry.index != kUnknown && Judge(file.entry.path, file.entry) == kOurs)
            path = file.entry.path;
        if (path.IsEmpty())
            continue;
        found = TRUE;
        if (ReachOneFile(path, folder + GetFileNameOfPath(path)))
            return TRUE;
    }
    // Where none of its files is there, settling it touches no file: it goes with its record.
    return !found;
}

BOOL IsOfOutput(const BuildRecord& record, const CString& output)
{
    if (output.IsEmpty())
        return FALSE;
    CString name = GetFileNameOfPath(output);
    BOOL named = FALSE;
    if (!record.output.IsEmpty())
        named = GetFileNameOfPath(record.output).CompareNoCase(name) == 0;
    else
        for (const RecordedFile& file : record.files)
            named = named || (file.entry.kind == CBuildRecord::kNew && GetFileNameOfPath(file.entry.path).CompareNoCase(name) == 0);
    return named && IsRecordOfFolder(record, GetFolderOfPath(output));
}

// Settles the data files that a killed build's record names and drops what it names of them
// that is gone or not its own; whether it still names one.
static BOOL SettleDataFiles(CRecordKey& key, const BuildRecord& record, Settling& settling)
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
        key.DeleteValue(file.value);
    }
    return keeps;
}



// The words for a deleted leftover of a program made whole since: a file of the killed build's new
// program or of the earlier one.
// Says once of each file left of a program made whole since that it stays, for a later build.
static void NameLeftovers(const BuildRecord& record, const std::vector<const RecordedFile*>& left,
                          Settling& settling)
{
    for (const RecordedFile* leftover : left) {
        AddLogNotice(settling.log, IDS_BUILD_LEFTOVER_REPLACED_KEPT, leftover->temp, OutputOf(record));
        settling.named.insert(Key(leftover->value));
    }
}

// Marks the record of a program made whole since (kReplaced, its program named, the earlier
// program's set dropped): what it names under temporary names are leftovers from then on, which
// DeleteLeftovers deletes. Marked before any of them is deleted, so that a build killed meanwhile
// leaves a record that the next build finishes the same way, never one of an incomplete program.
static void MarkReplaced(CRecordKey& key, const BuildRecord& record)
{
    key.SetString(kOutputValue, OutputOf(record));
    key.SetDword(kPhaseValue, CBuildRecord::kReplaced);
    for (const CString& value : record.earlierValues)
        key.DeleteValue(value);
}

// Deletes what the record of a program made whole since still names (MarkReplaced); a file that
// cannot be deleted now stays, said once. Whether the record still names one.
static BOOL DeleteLeftovers(CRecordKey& key, const BuildRecord& record, Settling& settling)
{
    std::vector<const RecordedFile*> left;
    for (size_t i = 0; i < record.files.size(); i++) {
        const RecordedFile& file = record.files[i];
        if (file.temp.IsEmpty())
            continue;
        Ownership owner = Judge(file.temp, file.entry);
        if (owner != kGone && file.entry.index == kUnknown && settling.Held(file))
            owner = kGone;
        if (owner == kOurs && !DeleteOwn(file.temp, settling.log, DeletedWords(record, i)) &&
            Judge(file.temp, file.entry) != kGone) {
            left.push_back(&file);
            continue;
        }
        if (owner == kNotOurs && !settling.Held(file)) {
            AddLogNotice(settling.log, IDS_BUILD_LEFTOVER_NOT_OURS, file.temp);
            settling.named.insert(Key(file.value));
        }
        key.DeleteValue(file.value);
    }
    NameLeftovers(record, left, settling);
    return !left.empty();
}

Left SettleRecord(CRecordKey& key, const BuildRecord& record, BOOL settle, const CString& output, BOOL replacing,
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
            key.DeleteValue(file.value);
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
            key.SetDword(kWayValue, way);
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
static BOOL IsNothingLeft(const Placing& placing)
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
static BOOL IsEarlierBack(const BuildRecord& record, const Placing& placing)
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



Stays SettleIncomplete(CRecordKey& key, const BuildRecord& record, BOOL replaced, Say say, Settling& settling)
{
    CBuildLog* log = settling.log;
    Placing placing(record, settling);
    if (replaced) {
        MarkReplaced(key, record);
        return DeleteLeftovers(key, record, settling) ? kStaysLeftovers : kStaysNone;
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

}  // namespace buildrecords
