// The files of one build, written under temporary names in the output's folder and put in place
// together once the build has succeeded.
#include "build_engine.h"
#include "build_log.h"
#include "custom_exception.h"
#include "engine_strings.h"
#include "pack_writer.h"
#include "relpath.h"

#include <ctype.h>
#include <stdio.h>
#include <set>
#include <string>

namespace {

// The start of the temporary names; then one to four hexadecimal digits and, where the final
// name leaves room, ".tmp".
const char kStagePrefix[] = "~bv";
const char kStageSuffix[] = ".tmp";
const int kPrefixLength = 3;
const int kMostDigits = 4;
// The longest temporary name: the prefix, four digits and the suffix.
const int kLongestName = kPrefixLength + kMostDigits + 4;

// The builder's records of the temporary files of its builds, a key for each build.
const char kRecordsKey[] = "Software\\Vantorel\\Parcelon\\Build files";
// The values of a build's key beside those of its files.
const char kFolderValue[] = "Folder";
const char kPhaseValue[] = "Phase";
// How far a build's placing went: writing its files (nothing of the earlier build moved),
// placing them (the new files are complete; earlier files are being moved aside and the new
// ones put in place), placed (every new file is in place; the earlier ones are to be deleted).
const DWORD kWriting = 0, kPlacing = 1, kPlaced = 2;
// The data of a file's value: what the temporary file is, then the final path.
const char kNewFile[] = "new ";
const char kEarlierFile[] = "earlier ";

// The name of the mutex that a running build holds, and of the one that builds into one folder
// take while they put their files in place (a mutex name cannot hold a backslash).
CString RunningMutexName(const CString& recordName)
{
    return "Vantorel Parcelon build " + recordName;
}

CString PlacingMutexName(const CString& folder)
{
    // FNV-1a of the folder's path without letter case: the path itself may be too long for a name.
    uint32_t hash = 2166136261u;
    for (int i = 0; i < folder.GetLength(); i++) {
        hash ^= (uint8_t)toupper((unsigned char)folder[i]);
        hash *= 16777619u;
    }
    CString name;
    name.Format("Vantorel Parcelon placing %08X", hash);
    return name;
}

BOOL Exists(const char* path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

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

CString LastNameOf(const CString& path)
{
    return path.Mid(path.ReverseFind('\\') + 1);
}

void AddNotice(CBuildLog* log, UINT id, const char* first, const char* second = "")
{
    if (!log)
        return;
    CString format, line;
    format.LoadString(id);
    line.Format(format, first, second);
    log->AddNotice(line);
}

void AddLine(CBuildLog* log, UINT id, const char* path)
{
    if (!log)
        return;
    CString format, line;
    format.LoadString(id);
    line.Format(format, path);
    log->AddLine(line);
}

// Ends the build for an earlier file that cannot be replaced, saying why in the author's terms.
[[noreturn]] void ThrowNotReplaced(const CString& name, DWORD error)
{
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
        error == ERROR_USER_MAPPED_FILE)
        ThrowBuildError(IDS_BUILD_IN_USE, (LPCSTR)name);
    if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT)
        ThrowBuildError(IDS_BUILD_NOT_WRITABLE, (LPCSTR)name, (LPCSTR)SystemErrorText(error));
    ThrowBuildError(IDS_BUILD_NOT_REPLACED, (LPCSTR)name, (LPCSTR)SystemErrorText(error));
}

// Whether nothing else holds the file and this build may write it: it is opened for writing
// without sharing and closed again. A running program's file cannot be opened so (the system
// keeps its image), nor can a file that another program holds open, however it shares it. A
// read-only file is checked without its mark, which it gets back. The system's error, or 0.
DWORD CheckNotInUse(const CString& path, DWORD attributes)
{
    BOOL readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    if (readOnly) {
        DWORD writable = attributes & ~FILE_ATTRIBUTE_READONLY;
        SetFileAttributesA(path, writable ? writable : FILE_ATTRIBUTE_NORMAL);
    }
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (readOnly)
        SetFileAttributesA(path, attributes);
    return error;
}

// One temporary file of a build's record.
struct RecordedFile
{
    CString temp;   // its path
    CString final;  // the path that it stands for
    BOOL earlier;   // an earlier file moved aside, else a new file of the build
};

// Reads a string value of an open key; empty when there is none.
CString ReadString(HKEY key, const char* name)
{
    char buffer[2 * MAX_PATH] = "";
    DWORD size = sizeof buffer - 1, type = 0;
    if (RegQueryValueExA(key, name, NULL, &type, (BYTE*)buffer, &size) != ERROR_SUCCESS || type != REG_SZ)
        return CString();
    buffer[size < sizeof buffer ? size : sizeof buffer - 1] = 0;
    return buffer;
}

// The files of a build's record, each with its path in the folder.
std::vector<RecordedFile> ReadRecordedFiles(HKEY key, const CString& folder)
{
    std::vector<RecordedFile> files;
    for (DWORD i = 0;; i++) {
        char name[MAX_PATH] = "", data[2 * MAX_PATH] = "";
        DWORD nameSize = sizeof name, dataSize = sizeof data - 1, type = 0;
        LONG result = RegEnumValueA(key, i, name, &nameSize, NULL, &type, (BYTE*)data, &dataSize);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result != ERROR_SUCCESS || type != REG_SZ || !IsStageFileName(name))
            continue;
        data[dataSize < sizeof data ? dataSize : sizeof data - 1] = 0;
        CString text = data;
        RecordedFile file{folder + name, CString(), FALSE};
        if (text.Left(lstrlenA(kEarlierFile)) == kEarlierFile) {
            file.earlier = TRUE;
            file.final = text.Mid(lstrlenA(kEarlierFile));
        } else if (text.Left(lstrlenA(kNewFile)) == kNewFile) {
            file.final = text.Mid(lstrlenA(kNewFile));
        } else {
            continue;
        }
        files.push_back(file);
    }
    return files;
}

// Finishes what a killed build left in the folder (its record's files and phase): its new files
// are deleted and the earlier files put back, or, once its new files were being put in place,
// the rest of them are put in place and the earlier files deleted. A file is moved only onto a
// free name, and an earlier file deleted only once the new file of its name is in place (or when
// it is the empty file that held its temporary name).
void FinishKilledBuild(const std::vector<RecordedFile>& files, DWORD phase, CBuildLog* log)
{
    BOOL forward = phase >= kPlaced;
    for (const RecordedFile& file : files)
        if (phase == kPlacing && !file.earlier && !Exists(file.temp))
            forward = TRUE;  // a new file was put in place already
    if (!forward) {
        for (const RecordedFile& file : files) {
            if (!Exists(file.temp))
                continue;
            if (!file.earlier) {
                if (DeleteFileA(file.temp))
                    AddLine(log, IDS_BUILD_LEFTOVER_DELETED, file.temp);
            } else if (!Exists(file.final)) {
                if (MoveFileA(file.temp, file.final))
                    AddLine(log, IDS_BUILD_LEFTOVER_PUT_BACK, file.final);
            } else if (GetFileLength(file.temp) == 0 && DeleteFileA(file.temp)) {
                AddLine(log, IDS_BUILD_LEFTOVER_DELETED, file.temp);
            }
        }
        return;
    }
    BOOL allPlaced = TRUE;
    for (const RecordedFile& file : files) {
        if (file.earlier || !Exists(file.temp))
            continue;
        if (!Exists(file.final) && MoveFileA(file.temp, file.final))
            AddLine(log, IDS_BUILD_LEFTOVER_PLACED, file.final);
        else
            allPlaced = FALSE;
    }
    if (!allPlaced)
        return;
    for (const RecordedFile& file : files)
        if (file.earlier && Exists(file.temp) && DeleteFileA(file.temp))
            AddLine(log, IDS_BUILD_LEFTOVER_DELETED, file.temp);
}

}  // namespace

BOOL IsStageFileName(const char* name)
{
    if (_strnicmp(name, kStagePrefix, kPrefixLength) != 0)
        return FALSE;
    const char* p = name + kPrefixLength;
    int digits = 0;
    while (isxdigit((unsigned char)p[digits]) && digits <= kMostDigits)
        digits++;
    if (digits < 1 || digits > kMostDigits)
        return FALSE;
    p += digits;
    return *p == 0 || lstrcmpiA(p, kStageSuffix) == 0;
}

CString ListedPath(const char* path)
{
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path, sizeof full, full, NULL);
    if (n == 0 || n >= sizeof full)
        return path;
    CString given = full;
    // The root stays as it is: "X:\" (its letter upper case) or "\\server\share\".
    int start = 0;
    if (given.GetLength() >= 3 && given[1] == ':' && given[2] == '\\') {
        start = 3;
        given.SetAt(0, (char)toupper((unsigned char)given[0]));
    } else if (given.Left(2) == "\\\\") {
        int slashes = 0;
        while (start < given.GetLength() && slashes < 4)
            if (given[start++] == '\\')
                slashes++;
        if (slashes < 4)
            return given;
    } else {
        return given;
    }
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

COutputStage::COutputStage(const char* outputPath, CBuildLog* log)
    : m_outputPath(outputPath), m_folder(GetFolderOfPath(outputPath)), m_running(NULL)
{
    // A name of this process and this moment: no other build, running or killed, has it.
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    m_recordName.Format("%lu-%08lX%08lX", (unsigned long)GetCurrentProcessId(),
                        (unsigned long)now.dwHighDateTime, (unsigned long)now.dwLowDateTime);
    m_running = CreateMutexA(NULL, FALSE, RunningMutexName(m_recordName));
    TakeUpLeftovers(log);
}

COutputStage::~COutputStage()
{
    Discard();
    if (m_running)
        CloseHandle(m_running);
}

void COutputStage::TakeUpLeftovers(CBuildLog* log)
{
    // The temporary files of builds that still run (into this folder, beside this one): neither
    // touched nor named.
    std::set<std::string> running;
    // Those of killed builds that could not be settled (held open, or their names taken).
    std::set<std::string> unsettled;
    HKEY records;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kRecordsKey, 0, KEY_READ | KEY_WRITE, &records) == ERROR_SUCCESS) {
        std::vector<CString> names;
        char name[256];
        for (DWORD i = 0;; i++) {
            DWORD size = sizeof name;
            if (RegEnumKeyExA(records, i, name, &size, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
                break;
            names.push_back(name);
        }
        for (const CString& recordName : names) {
            HKEY key;
            if (RegOpenKeyExA(records, recordName, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
                continue;
            CString folder = ReadString(key, kFolderValue);
            if (folder.IsEmpty() || !IsSamePlace(folder, m_folder)) {
                RegCloseKey(key);
                continue;
            }
            std::vector<RecordedFile> files = ReadRecordedFiles(key, m_folder);
            HANDLE other = OpenMutexA(SYNCHRONIZE, FALSE, RunningMutexName(recordName));
            if (other) {
                CloseHandle(other);
                for (const RecordedFile& file : files)
                    running.insert((LPCSTR)LastNameOf(file.temp).MakeUpper());
                RegCloseKey(key);
                continue;
            }
            DWORD phase = kWriting, size = sizeof phase;
            RegQueryValueExA(key, kPhaseValue, NULL, NULL, (BYTE*)&phase, &size);
            FinishKilledBuild(files, phase, log);
            // What is gone is forgotten; a record whose files are all gone goes with them, and
            // one that keeps files keeps them known as a build's own.
            BOOL kept = FALSE;
            for (const RecordedFile& file : files) {
                if (Exists(file.temp)) {
                    kept = TRUE;
                    unsettled.insert((LPCSTR)LastNameOf(file.temp).MakeUpper());
                } else {
                    RegDeleteValueA(key, LastNameOf(file.temp));
                }
            }
            RegCloseKey(key);
            if (!kept)
                RegDeleteKeyA(records, recordName);
        }
        RegCloseKey(records);
    }

    // Every other file of the temporary form stays as it is (no build recorded it as its own, or
    // a killed build's file could not be settled) and is named; no build packs it.
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(m_folder + kStagePrefix + "*", &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        CString name = data.cFileName;
        std::string key = (LPCSTR)CString(name).MakeUpper();
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !IsStageFileName(name) || running.count(key))
            continue;
        AddNotice(log, unsettled.count(key) ? IDS_BUILD_LEFTOVER_UNSETTLED : IDS_BUILD_LEFTOVER_KEPT, m_folder + name);
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

void COutputStage::Record(const CString& temp, const CString& finalPath, BOOL earlier)
{
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, CString(kRecordsKey) + "\\" + m_recordName, 0, NULL, 0,
                        KEY_WRITE, NULL, &key, NULL) != ERROR_SUCCESS)
        return;  // without a record the file is named by the next build, never deleted
    RegSetValueExA(key, kFolderValue, 0, REG_SZ, (const BYTE*)(LPCSTR)m_folder, m_folder.GetLength() + 1);
    CString data = CString(earlier ? kEarlierFile : kNewFile) + finalPath;
    RegSetValueExA(key, LastNameOf(temp), 0, REG_SZ, (const BYTE*)(LPCSTR)data, data.GetLength() + 1);
    RegCloseKey(key);
}

void COutputStage::Forget(const CString& temp)
{
    CString path = CString(kRecordsKey) + "\\" + m_recordName;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
        return;
    RegDeleteValueA(key, LastNameOf(temp));
    // The record goes with its last file.
    BOOL empty = ReadRecordedFiles(key, m_folder).empty();
    RegCloseKey(key);
    if (empty)
        RegDeleteKeyA(HKEY_CURRENT_USER, path);
}

void COutputStage::SetPhase(DWORD phase)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, CString(kRecordsKey) + "\\" + m_recordName, 0, KEY_WRITE,
                      &key) != ERROR_SUCCESS)
        return;
    RegSetValueExA(key, kPhaseValue, 0, REG_DWORD, (const BYTE*)&phase, sizeof phase);
    RegCloseKey(key);
}

DWORD COutputStage::NewName(const CString& finalPath, CString& name) const
{
    // As long as the final name, but at least the prefix and a digit and at most the longest
    // form: "~bv3f" for "P.exe", "~bv03fa" for "Setup.exe", "~bv03fa.tmp" for "HelloSetup.exe".
    int length = LastNameOf(finalPath).GetLength();
    int digits = length - kPrefixLength;
    if (digits < 1)
        digits = 1;
    if (digits > kMostDigits)
        digits = kMostDigits;
    const char* suffix = length >= kLongestName ? kStageSuffix : "";
    if (m_folder.GetLength() + kPrefixLength + digits + lstrlenA(suffix) >= MAX_PATH)
        return ERROR_FILENAME_EXCED_RANGE;
    // The numbers are tried from one that differs between builds, so that builds side by side
    // seldom try the same names.
    static DWORD s_next = GetTickCount() ^ (GetCurrentProcessId() << 12);
    const DWORD count = 1u << (4 * digits);
    for (DWORD tried = 0; tried < count; tried++) {
        char candidate[MAX_PATH];
        snprintf(candidate, sizeof candidate, "%s%s%0*lx%s", (LPCSTR)m_folder, kStagePrefix, digits,
                 (unsigned long)(s_next++ & (count - 1)), suffix);
        // Made only when no file or folder has the name: the file that the system makes is
        // this build's own.
        HANDLE file = CreateFileA(candidate, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            name = candidate;
            return ERROR_SUCCESS;
        }
        DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS &&
            !(error == ERROR_ACCESS_DENIED && Exists(candidate)))
            return error;
    }
    return ERROR_FILE_EXISTS;
}

CString COutputStage::Add(const char* finalPath)
{
    CString path;
    if (DWORD error = NewName(finalPath, path))
        CFileException::ThrowOsError((LONG)error, finalPath);
    m_files.push_back(Staged{path, finalPath, FALSE});
    Record(path, finalPath, FALSE);
    return path;
}

CString COutputStage::FinalNameOf(const char* path) const
{
    for (const Staged& file : m_files)
        if (file.temp.CompareNoCase(path) == 0)
            return file.final;
    return path;
}

void COutputStage::Discard()
{
    for (const Staged& file : m_files)
        if (!file.placed && (DeleteFileA(file.temp) || GetLastError() == ERROR_FILE_NOT_FOUND))
            Forget(file.temp);
    m_files.clear();
}

void COutputStage::PutBack(std::vector<Moved>& aside, CBuildLog* log)
{
    for (size_t i = aside.size(); i-- > 0;) {
        const Moved& moved = aside[i];
        if (MoveFileA(moved.backup, moved.original)) {
            if (moved.readOnly)
                SetFileAttributesA(moved.original, moved.attributes);
            Forget(moved.backup);
        } else {
            AddNotice(log, IDS_BUILD_EARLIER_NOT_RESTORED, moved.original, moved.backup);
        }
    }
    aside.clear();
    SetPhase(kWriting);
}

void COutputStage::PlaceAll(CBuildLog* log)
{
    // No file of the earlier build moves before every new one is known to have a place: a
    // folder that has the name of one of them ends the build with the folder as it was.
    for (const Staged& file : m_files)
        if (IsFolder(file.final))
            ThrowBuildError(file.final.CompareNoCase(m_outputPath) == 0 ? IDS_BUILD_OUTPUT_IS_FOLDER
                                                                       : IDS_BUILD_VOLUME_IS_FOLDER,
                            (LPCSTR)file.final);

    // Another build of this computer into this folder puts its files in place before or after
    // this one, never between its steps.
    HANDLE placing = CreateMutexA(NULL, FALSE, PlacingMutexName(m_folder));
    if (placing)
        WaitForSingleObject(placing, INFINITE);
    struct Release
    {
        HANDLE mutex;
        ~Release()
        {
            if (mutex) {
                ReleaseMutex(mutex);
                CloseHandle(mutex);
            }
        }
    } release{placing};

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
            ThrowNotReplaced(earlier.original, error);

    // Each is moved aside under a temporary name, so that it can be put back until the last new
    // file is in place.
    SetPhase(kPlacing);
    std::vector<Moved> aside;
    for (Moved& moved : going) {
        if (DWORD error = NewName(moved.original, moved.backup)) {
            PutBack(aside, log);
            ThrowNotReplaced(moved.original, error);
        }
        Record(moved.backup, moved.original, TRUE);
        // A read-only file goes as any other: it loses the mark while it is aside, and gets it
        // back when it is put back.
        moved.readOnly = moved.attributes != INVALID_FILE_ATTRIBUTES &&
                         (moved.attributes & FILE_ATTRIBUTE_READONLY);
        if (moved.readOnly) {
            DWORD writable = moved.attributes & ~FILE_ATTRIBUTE_READONLY;
            SetFileAttributesA(moved.original, writable ? writable : FILE_ATTRIBUTE_NORMAL);
        }
        if (!MoveFileExA(moved.original, moved.backup, MOVEFILE_REPLACE_EXISTING)) {
            DWORD error = GetLastError();
            if (moved.readOnly)
                SetFileAttributesA(moved.original, moved.attributes);
            if (DeleteFileA(moved.backup))
                Forget(moved.backup);
            PutBack(aside, log);
            ThrowNotReplaced(moved.original, error);
        }
        aside.push_back(moved);
    }
    for (size_t i = 0; i < m_files.size(); i++) {
        Staged& file = m_files[i];
        if (MoveFileA(file.temp, file.final)) {
            file.placed = TRUE;
            continue;
        }
        DWORD error = GetLastError();
        for (size_t j = i; j-- > 0;) {
            if (MoveFileA(m_files[j].final, m_files[j].temp))
                m_files[j].placed = FALSE;
        }
        PutBack(aside, log);
        ThrowNotReplaced(file.final, error);
    }
    SetPhase(kPlaced);
    for (const Staged& file : m_files)
        Forget(file.temp);
    m_files.clear();
    for (const Moved& moved : aside) {
        if (DeleteFileA(moved.backup) || GetLastError() == ERROR_FILE_NOT_FOUND)
            Forget(moved.backup);
        else
            AddNotice(log, IDS_BUILD_EARLIER_NOT_DELETED, moved.original, moved.backup);
    }
}
