// The files of one build, written under temporary names in the output's folder and put in place
// together once the build has succeeded.
#include "build_engine.h"
#include "build_log.h"
#include "build_records.h"
#include "custom_exception.h"
#include "engine_strings.h"
#include "pack_writer.h"
#include "record_text.h"
#include "relpath.h"

#include <ctype.h>
#include <stdio.h>

namespace {

// The temporary names: "~bv", one to four hexadecimal digits and, where the final name leaves
// room, ".tmp"; for a final name of three characters "~b" and one digit, of two "~" and one.
const char kStagePrefix[] = "~bv";
const char kStageSuffix[] = ".tmp";
const int kPrefixLength = 3;
const int kMostDigits = 4;
// The longest temporary name: the prefix, four digits and the suffix.
const int kLongestName = kPrefixLength + kMostDigits + 4;

// What NewName gives when every name is taken, some by the files of builds that were killed and
// none by builds that run now (an error code of the application's own, bit 29 set).
const DWORD kNamesLeftByKilledBuilds = 0x20000001;
// What CheckNotInUse gives for a file that the system keeps for a program that runs from it, or
// that another program writes without letting others write it.
const DWORD kRunsOrIsWritten = 0x20000002;

BOOL IsFolder(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The file that the path names as the folder lists it (its own letter case), or the path as it
// is when it names no file; FALSE for a folder and for nothing there.
BOOL FindFileNamed(const CString& path, CString& found)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(path, &data);
    if (find == INVALID_HANDLE_VALUE)
        return FALSE;
    FindClose(find);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return FALSE;
    found = GetFolderOfPath(path) + data.cFileName;
    return TRUE;
}

// Ends the build with the text of id for the file name; the words that the earlier installation
// program was kept (those of earlierId) follow where there is one.
[[noreturn]] void ThrowKept(UINT id, const CString& name, BOOL earlier, UINT earlierId = IDS_BUILD_EARLIER_LEFT)
{
    CString format, text, words;
    format.LoadString(id);
    text.Format(format, (LPCSTR)name);
    if (earlier && words.LoadString(earlierId))
        text += words;
    cCustomException* e = new cCustomException(0);
    e->m_strText = text;
    throw e;
}

// Whether the error says that no file is under the name: it, or its folder, is not there.
BOOL IsMissingError(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Ends the build for an earlier file that cannot be replaced, saying why in the author's terms.
// earlier: whether an earlier installation program lies at the output's path now, of which the
// words that it was left as it was are said.
[[noreturn]] void ThrowNotReplaced(const CString& name, DWORD error, BOOL earlier)
{
    // Gone from under the build (another program deleted or renamed it, or its folder): named as
    // the earlier file that went missing, never with the system's words for a missing file.
    if (IsMissingError(error))
        ThrowKept(IDS_BUILD_EARLIER_MISSING, name, earlier);
    if (error == ERROR_FILE_EXISTS)
        ThrowKept(IDS_BUILD_NO_TEMP_NAME, name, TRUE);
    if (error == ERROR_BUSY)
        ThrowKept(IDS_BUILD_NO_TEMP_NAME_BUSY, name, TRUE);
    if (error == kNamesLeftByKilledBuilds)
        ThrowKept(IDS_BUILD_NO_TEMP_NAME_LEFT, name, TRUE);
    // A program has it open and does not let it be moved (a reader that shares neither writing
    // nor deleting, say): the words say so, and that closing that program is the way on.
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
        ThrowBuildError(IDS_BUILD_HELD_OPEN, (LPCSTR)name);
    if (error == kRunsOrIsWritten || error == ERROR_USER_MAPPED_FILE)
        ThrowBuildError(IDS_BUILD_IN_USE, (LPCSTR)name);
    if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT)
        ThrowBuildError(IDS_BUILD_NOT_WRITABLE, (LPCSTR)name, (LPCSTR)SystemErrorText(error));
    CString format, text, words;
    format.LoadString(IDS_BUILD_NOT_REPLACED);
    text.Format(format, (LPCSTR)name, (LPCSTR)SystemErrorText(error));
    if (earlier && words.LoadString(IDS_BUILD_EARLIER_LEFT))
        text += words;
    cCustomException* e = new cCustomException(0);
    e->m_strText = text;
    throw e;
}

// Whether the file can be moved aside, deleted and put back, and this build may write it. It is
// opened as the placing uses it, sharing everything: a build that only reads it (sources are
// opened sharing reading, writing and deleting) holds nothing back. First for deleting alone: a
// program that has it open without sharing its deletion keeps it from being moved
// (ERROR_SHARING_VIOLATION). Then for writing as well: the system refuses that for the file of a
// program that runs (its image stays mapped; such a file can be moved, but not deleted), and a
// writer that does not share writing (kRunsOrIsWritten). A read-only file is checked without its
// mark, which it gets back. The system's error, or 0.
DWORD CheckNotInUse(const CString& path, DWORD attributes)
{
    BOOL readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    if (readOnly) {
        DWORD writable = attributes & ~FILE_ATTRIBUTE_READONLY;
        SetFileAttributesA(path, writable ? writable : FILE_ATTRIBUTE_NORMAL);
    }
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    DWORD error = ERROR_SUCCESS;
    for (DWORD access : {(DWORD)DELETE, (DWORD)(DELETE | GENERIC_WRITE)}) {
        HANDLE file = CreateFileA(path, access, share, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
        if (file == INVALID_HANDLE_VALUE) {
            error = GetLastError();
            if (error == ERROR_SHARING_VIOLATION && access != DELETE)
                error = kRunsOrIsWritten;
            break;
        }
        CloseHandle(file);
    }
    if (readOnly)
        SetFileAttributesA(path, attributes);
    return error;
}

BOOL IsHexDigit(char ch)
{
    return isxdigit((unsigned char)ch) != 0;
}

PlacingObserver s_observer = nullptr;

void Told(PlacingStep step, const CString& path)
{
    if (s_observer)
        s_observer(step, path);
}

}  // namespace

void SetPlacingObserver(PlacingObserver observer)
{
    s_observer = observer;
}

BOOL IsStageFileName(const char* name)
{
    if (name[0] != '~')
        return FALSE;
    const char* p = name + 1;
    if (_strnicmp(p, kStagePrefix + 1, kPrefixLength - 1) != 0) {
        // The short forms: "~3" and "~b3".
        if (tolower((unsigned char)p[0]) == 'b' && IsHexDigit(p[1]) && p[2] == 0)
            return TRUE;
        return IsHexDigit(p[0]) && p[1] == 0;
    }
    p += kPrefixLength - 1;
    int digits = 0;
    while (IsHexDigit(p[digits]) && digits <= kMostDigits)
        digits++;
    if (digits < 1 || digits > kMostDigits)
        return FALSE;
    p += digits;
    return *p == 0 || lstrcmpiA(p, kStageSuffix) == 0;
}

int PathRootLength(const char* path)
{
    int length = lstrlenA(path);
    if (length >= 3 && path[1] == ':' && path[2] == '\\')
        return 3;
    if (path[0] != '\\' || path[1] != '\\')
        return 0;
    int end = 0, slashes = 0;
    while (end < length && slashes < 4)
        if (path[end++] == '\\')
            slashes++;
    return slashes == 4 ? end : 0;
}

CString ListedPath(const char* path)
{
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path, sizeof full, full, NULL);
    if (n == 0 || n >= sizeof full)
        return path;
    CString given = full;
    // The root stays as it is: "X:\" (its letter upper case) or "\\server\share\".
    int start = PathRootLength(given);
    if (start == 0)
        return given;
    if (given[1] == ':')
        given.SetAt(0, (char)toupper((unsigned char)given[0]));
    CString listed = given.Left(start);
    while (start < given.GetLength()) {
        int end = given.Find('\\', start);
        if (end < 0)
            end = given.GetLength();
        CString name = given.Mid(start, end - start);
        // A name with a wildcard would find other files; one that is not there stays as given,
        // and so does the rest of the path.
        WIN32_FIND_DATAA data;
        HANDLE find = name.IsEmpty() || name.FindOneOf("*?") >= 0
                          ? INVALID_HANDLE_VALUE
                          : FindFirstFileA(listed + name, &data);
        if (find == INVALID_HANDLE_VALUE) {
            listed += given.Mid(start);
            break;
        }
        FindClose(find);
        listed += data.cFileName;
        if (end < given.GetLength())
            listed += "\\";
        start = end + 1;
    }
    return listed.GetLength() < MAX_PATH ? listed : given;
}

COutputStage::COutputStage(const char* outputPath, CBuildRecord& record)
    : m_outputPath(outputPath), m_folder(GetFolderOfPath(outputPath)), m_record(record)
{
}

COutputStage::~COutputStage()
{
    Discard();
}

// A number to start the names from that differs between builds, also between builds that begin
// within one tick of each other (splitmix64 of the process, the tick and the counter).
static DWORD FirstNameNumber()
{
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    uint64_t mixed = ((uint64_t)GetCurrentProcessId() << 32) ^ GetTickCount() ^ (uint64_t)counter.QuadPart;
    mixed += 0x9E3779B97F4A7C15ull;
    mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ull;
    mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBull;
    return (DWORD)(mixed ^ (mixed >> 31));
}

namespace {

// Whether the name (upper case, without its folder) is of the form: the prefix, that many
// hexadecimal digits and the suffix.
BOOL IsOfForm(const std::string& name, const CString& prefix, int digits, const char* suffix)
{
    size_t length = prefix.GetLength() + digits + lstrlenA(suffix);
    if (name.size() != length || _strnicmp(name.c_str(), prefix, prefix.GetLength()) != 0 ||
        lstrcmpiA(name.c_str() + prefix.GetLength() + digits, suffix) != 0)
        return FALSE;
    for (int i = 0; i < digits; i++)
        if (!IsHexDigit(name[prefix.GetLength() + i]))
            return FALSE;
    return TRUE;
}

}  // namespace

DWORD COutputStage::Search(const CString& prefix, int digits, const char* suffix, CString& name,
                           const std::function<DWORD(const CString&)>& take, Held& held) const
{
    // The numbers are tried from one that differs between builds, so that builds side by side
    // seldom try the same names.
    static DWORD s_next = FirstNameNumber();
    const DWORD count = 1u << (4 * digits);
    // Each round reads once which names the builds' records hold, and tries every other name of
    // the form that no file or folder has. A name that another build's record names is not
    // taken, though no file has it now: that build's file went (put in place, or deleted), and
    // what the record says of the name must never be taken for this build's file. A name held
    // when a round read the records is looked at again by the next round, as one taken by a file
    // that comes meanwhile; a search that finds nothing to try has looked at every name as it
    // is then. A folder whose names other builds keep taking and freeing could keep the rounds
    // going: eight of them are the most that a search takes.
    const int kMostRounds = 8;
    for (int round = 0; round < kMostRounds; round++) {
        std::map<std::string, CBuildRecord::Holder> recorded = m_record.NamesRecordedIn(m_folder);
        BOOL tried = FALSE;
        for (DWORD n = 0; n < count; n++) {
            char candidate[MAX_PATH];
            snprintf(candidate, sizeof candidate, "%s%0*lx%s", (LPCSTR)prefix, digits,
                     (unsigned long)(s_next++ & (count - 1)), suffix);
            // A name that a file has is passed over at the cost of a look, not of a record
            // written and removed again.
            if (recorded.count(buildrecords::Key(candidate)) ||
                GetFileAttributesA(m_folder + candidate) != INVALID_FILE_ATTRIBUTES)
                continue;
            tried = TRUE;
            DWORD error = take(m_folder + candidate);
            if (error == ERROR_SUCCESS) {
                name = m_folder + candidate;
                return ERROR_SUCCESS;
            }
            if (error != ERROR_FILE_EXISTS)
                return error;
        }
        // Who holds the names of the form, as this round found them.
        held = Held();
        for (const auto& entry : recorded)
            if (IsOfForm(entry.first, prefix, digits, suffix)) {
                held.builds = TRUE;
                held.running = held.running || entry.second == CBuildRecord::kHeldByRunning;
                held.killed = held.killed || entry.second == CBuildRecord::kHeldByKilled;
            }
        if (!tried)
            break;
    }
    return ERROR_FILE_EXISTS;
}

DWORD COutputStage::NewName(const CString& finalPath, CString& name,
                            const std::function<DWORD(const CString&)>& take)
{
    // As long as the final name, but at most the longest form: "~e" for "Qe", "~b3" for "Q.e",
    // "~bv3f" for "P.exe", "~bv03fa" for "Setup.exe", "~bv03fa.tmp" for "HelloSetup.exe". A
    // final name of one character gets the four of "~bv3".
    int length = GetFileNameOfPath(finalPath).GetLength();
    CString prefix = kStagePrefix;
    int digits = length - kPrefixLength;
    if (length == 2 || length == 3) {
        prefix = CString(kStagePrefix).Left(length - 1);
        digits = 1;
    }
    if (digits < 1)
        digits = 1;
    if (digits > kMostDigits)
        digits = kMostDigits;
    const char* suffix = length >= kLongestName ? kStageSuffix : "";
    if (m_folder.GetLength() + prefix.GetLength() + digits + lstrlenA(suffix) >= MAX_PATH)
        return ERROR_FILENAME_EXCED_RANGE;
    // Where builds' files (this build's own, builds that run now, builds that were killed) hold
    // some of them, every name of that length taken is no reason to fail: the file takes a name
    // of the longest form without the suffix (65,536 of them) where that path fits. A form
    // found full so once is not searched again in this build: its names are not freed name by
    // name, and each search of it costs as much as it has names.
    BOOL longer = digits < kMostDigits && m_folder.GetLength() + kPrefixLength + kMostDigits < MAX_PATH;
    CString form;
    form.Format("%s%d%s", (LPCSTR)prefix, digits, suffix);
    Held held, heldLonger;
    DWORD error;
    if (!longer || !m_full.count((LPCSTR)form)) {
        error = Search(prefix, digits, suffix, name, take, held);
        if (error != ERROR_FILE_EXISTS)
            return error;
        // Taken by other files alone: the user's to move or delete.
        if (!held.builds)
            return ERROR_FILE_EXISTS;
        m_full.insert((LPCSTR)form);
    }
    if (longer) {
        error = Search(kStagePrefix, kMostDigits, "", name, take, heldLonger);
        if (error != ERROR_FILE_EXISTS)
            return error;
        // Given up: the names of its own length as they are now.
        error = Search(prefix, digits, suffix, name, take, held);
        if (error != ERROR_FILE_EXISTS)
            return error;
    }
    if (held.running || heldLonger.running)
        return ERROR_BUSY;
    if (held.killed || heldLonger.killed)
        return kNamesLeftByKilledBuilds;
    return ERROR_FILE_EXISTS;
}

BOOL COutputStage::HasEarlier() const
{
    DWORD attributes = GetFileAttributesA(m_outputPath);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

CString COutputStage::Explain(UINT id, const char* name, UINT earlierId) const
{
    CString format, text, words;
    format.LoadString(id);
    text.Format(format, name);
    if (HasEarlier() && words.LoadString(earlierId ? earlierId : IDS_BUILD_EARLIER_LEFT))
        text += words;
    return text;
}

CString COutputStage::Add(const char* finalPath)
{
    // A volume whose own path is too long to be written is named as such; the output's path is
    // refused by the system's own words.
    BOOL output = CString(finalPath).CompareNoCase(m_outputPath) == 0;
    if (lstrlenA(finalPath) >= MAX_PATH && !output)
        ThrowKept(IDS_BUILD_VOLUME_PATH_TOO_LONG, finalPath, HasEarlier());
    CString path;
    // Made only when no file or folder has the name: the file that the system makes is this
    // build's own.
    DWORD error = NewName(finalPath, path, [&](const CString& candidate) {
        return m_record.MakeFile(candidate, CBuildRecord::kNew, finalPath);
    });
    // Its temporary name does not fit where the final name does (a name of one character), or
    // every temporary name of its form is taken: said so, not by the system's words for them.
    if (error == ERROR_FILENAME_EXCED_RANGE)
        ThrowKept(output ? IDS_BUILD_OUTPUT_PATH_TOO_LONG : IDS_BUILD_VOLUME_PATH_TOO_LONG, finalPath, HasEarlier());
    if (error == ERROR_FILE_EXISTS)
        ThrowKept(IDS_BUILD_NO_TEMP_NAME, finalPath, HasEarlier());
    if (error == ERROR_BUSY)
        ThrowKept(IDS_BUILD_NO_TEMP_NAME_BUSY, finalPath, HasEarlier());
    if (error == kNamesLeftByKilledBuilds)
        ThrowKept(IDS_BUILD_NO_TEMP_NAME_LEFT, finalPath, HasEarlier());
    if (error)
        CFileException::ThrowOsError((LONG)error, finalPath);
    m_files.push_back(Staged{path, finalPath, FALSE});
    return path;
}

CString COutputStage::FinalNameOf(const char* path) const
{
    for (const Staged& file : m_files)
        if (file.temp.CompareNoCase(path) == 0)
            return file.final;
    return path;
}

void COutputStage::Finished(const char* path)
{
    // The close may have given the file a later write time (a file system that stamps it then),
    // later than the time recorded after its last write: the time now is recorded first, so that
    // the file is the build's at every moment until its length and time are.
    m_record.NoteWriting(path);
    m_record.NoteUnchanged(path);
}

void COutputStage::Wrote(const char* path)
{
    m_record.NoteWriting(path);
}

void COutputStage::Discard()
{
    for (const Staged& file : m_files)
        if (!file.placed && (DeleteFileA(file.temp) || GetLastError() == ERROR_FILE_NOT_FOUND))
            m_record.Forget(file.temp);
    m_files.clear();
}

void COutputStage::PutBack(std::vector<Moved>& aside, CBuildLog* log)
{
    for (size_t i = aside.size(); i-- > 0;) {
        const Moved& moved = aside[i];
        if (MoveFileA(moved.backup, moved.original)) {
            if (moved.readOnly)
                SetFileAttributesA(moved.original, moved.attributes);
            m_record.Forget(moved.backup);
        } else {
            AddLogNotice(log, IDS_BUILD_EARLIER_NOT_RESTORED, moved.original, moved.backup);
        }
    }
    aside.clear();
    m_record.ForgetEarlier();
    m_record.SetPhase(CBuildRecord::kWriting);
}

void COutputStage::PlaceAll(CBuildLog* log)
{
    // No file of the earlier build moves before every new one is known to have a place: a
    // folder that has the name of one of them ends the build with the folder as it was.
    for (const Staged& file : m_files)
        if (IsFolder(file.final)) {
            if (file.final.CompareNoCase(m_outputPath) == 0)
                ThrowBuildError(IDS_BUILD_OUTPUT_IS_FOLDER, (LPCSTR)file.final);
            ThrowKept(IDS_BUILD_VOLUME_IS_FOLDER, file.final, HasEarlier());
        }

    // Another build of this computer into this folder puts its files in place before or after
    // this one, never between its steps.
    Told(kPlacingBegins, m_outputPath);
    CPlacingLock placing(m_folder, log);
    // A build of this output killed since this one settled the folder left its files here:
    // settled now, one way whole where it can be, so that its record does not outlive the
    // program that this build puts in place.
    m_record.SettleKilled(m_folder, log, m_outputPath, CBuildRecord::kBuildPlaces);

    // The new files are complete and closed: from now on a file under their names is theirs
    // only with the length and write time that they have now.
    for (const Staged& file : m_files)
        m_record.NoteUnchanged(file.temp);

    // What goes: the files that the new ones replace, then the volumes of an earlier, larger
    // build, which nothing reads beside the new output (a copy of the folder onto media would
    // carry them). A new file takes the name of the earlier file that it replaces, in its own
    // letter case.
    std::vector<Moved> going;
    CString found;
    for (Staged& file : m_files)
        if (FindFileNamed(file.final, found)) {
            going.push_back(Moved{found, CString(), GetFileAttributesA(found), FALSE});
            file.final = found;
        }
    int volumes = (int)m_files.size() - 1;
    for (int k = volumes + 1; k <= 99; k++)
        if (FindFileNamed(GetVolumeName(m_outputPath, k), found))
            going.push_back(Moved{found, CString(), GetFileAttributesA(found), FALSE});

    // None of them may be in use: the earlier installation program that runs still reads its
    // own file, and a file held open could be neither deleted nor put back. Checked before
    // anything moves, so that such a build ends with every file as it was.
    for (const Moved& earlier : going)
        if (DWORD error = CheckNotInUse(earlier.original, earlier.attributes))
            ThrowNotReplaced(earlier.original, error, HasEarlier());

    // The earlier program's whole set of files, recorded before any moves: a build that finds
    // this one killed puts it back only when every one of them is there.
    std::vector<CString> earlier;
    for (const Moved& moved : going)
        earlier.push_back(moved.original);
    m_record.NoteEarlier(earlier);
    // Each is moved aside under a temporary name, so that it can be put back until the last new
    // file is in place. The move is recorded with the file's identity before it is made.
    m_record.SetPhase(CBuildRecord::kPlacing);
    std::vector<Moved> aside;
    for (Moved& moved : going) {
        // A read-only file goes as any other: it loses the mark while it is aside, and gets it
        // back when it is put back.
        moved.readOnly = moved.attributes != INVALID_FILE_ATTRIBUTES &&
                         (moved.attributes & FILE_ATTRIBUTE_READONLY);
        if (moved.readOnly) {
            DWORD writable = moved.attributes & ~FILE_ATTRIBUTE_READONLY;
            SetFileAttributesA(moved.original, writable ? writable : FILE_ATTRIBUTE_NORMAL);
        }
        DWORD error = NewName(moved.original, moved.backup, [&](const CString& candidate) {
            return m_record.MoveAside(moved.original, candidate);
        });
        if (error) {
            if (moved.readOnly)
                SetFileAttributesA(moved.original, moved.attributes);
            m_record.SetWay(CBuildRecord::kBack);
            PutBack(aside, log);
            ThrowNotReplaced(moved.original, error, HasEarlier());
        }
        aside.push_back(moved);
        Told(kPlacingMovedAside, moved.original);
    }
    for (size_t i = 0; i < m_files.size(); i++) {
        Staged& file = m_files[i];
        if (MoveFileA(file.temp, file.final)) {
            file.placed = TRUE;
            Told(kPlacingPutInPlace, file.final);
            continue;
        }
        DWORD error = GetLastError();
        // The build's own new file that is not there any more (its folder renamed away, or
        // deleted and made anew) is named as such, by its final name, not as an earlier file.
        BOOL missing = IsMissingError(error) && GetFileAttributesA(file.temp) == INVALID_FILE_ATTRIBUTES;
        // Back, whole: a build that finds this one killed on the way does not go forward.
        m_record.SetWay(CBuildRecord::kBack);
        for (size_t j = i; j-- > 0;) {
            if (MoveFileA(m_files[j].final, m_files[j].temp))
                m_files[j].placed = FALSE;
        }
        PutBack(aside, log);
        if (missing)
            ThrowKept(IDS_BUILD_NEW_FILE_MISSING, file.final, HasEarlier());
        ThrowNotReplaced(file.final, error, HasEarlier());
    }
    m_record.SetWay(CBuildRecord::kForward);
    m_record.SetPhase(CBuildRecord::kPlaced);
    for (const Moved& moved : aside) {
        if (DeleteFileA(moved.backup) || GetLastError() == ERROR_FILE_NOT_FOUND)
            m_record.Forget(moved.backup);
        else
            AddLogNotice(log, IDS_BUILD_EARLIER_NOT_DELETED, moved.original, moved.backup);
    }
    m_record.ForgetEarlier();
    // What such a build left that could not be settled whole (its program was incomplete) goes
    // only now: a build that failed before would have left the program incomplete without it.
    m_record.SettleKilled(m_folder, log, m_outputPath, CBuildRecord::kBuildPlaced);
    // The new files in place stay recorded until the placing is finished, so that a build that
    // finds this one killed meanwhile tells them from any other file.
    for (const Staged& file : m_files)
        m_record.Forget(file.temp);
    m_files.clear();
}
