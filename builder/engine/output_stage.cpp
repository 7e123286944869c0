// The files of one build, written under temporary names in the output's folder and put in place
// together once the build has succeeded.
#include "build_engine.h"
#include "build_log.h"
#include "custom_exception.h"
#include "engine_strings.h"
#include "relpath.h"

namespace {

// The prefix of the temporary names (the system takes three characters of it).
const char kStagePrefix[] = "~bv";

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

BOOL IsFolder(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void AddNotice(CBuildLog* log, UINT id, const char* first, const char* second)
{
    if (!log)
        return;
    CString format, line;
    format.LoadString(id);
    line.Format(format, first, second);
    log->AddNotice(line);
}

}  // namespace

COutputStage::COutputStage(const char* outputPath)
    : m_outputPath(outputPath), m_folder(GetFolderOfPath(outputPath))
{
}

COutputStage::~COutputStage()
{
    Discard();
}

DWORD COutputStage::NewName(CString& name) const
{
    // The system's temporary names take 14 characters after the folder.
    if (m_folder.GetLength() >= MAX_PATH - 14)
        return ERROR_FILENAME_EXCED_RANGE;
    char buffer[MAX_PATH] = "";
    // Unique number 0: the system makes the name and creates the file, so that no other file
    // (another build's) has it.
    if (!GetTempFileNameA(m_folder, kStagePrefix, 0, buffer))
        return GetLastError();
    name = buffer;
    return ERROR_SUCCESS;
}

CString COutputStage::Add(const char* finalPath)
{
    CString path;
    if (DWORD error = NewName(path))
        CFileException::ThrowOsError((LONG)error, finalPath);
    m_files.push_back(Staged{path, finalPath, FALSE});
    m_places.emplace_back(new CPlace(path));
    return path;
}

BOOL COutputStage::Holds(const char* path) const
{
    for (const auto& place : m_places)
        if (place->IsSameFile(path))
            return TRUE;
    return FALSE;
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
        if (!file.placed)
            DeleteFileA(file.temp);
    m_files.clear();
    m_places.clear();
}

void COutputStage::PutBack(std::vector<Moved>& aside, CBuildLog* log)
{
    for (size_t i = aside.size(); i-- > 0;) {
        const Moved& moved = aside[i];
        if (MoveFileA(moved.backup, moved.original)) {
            if (moved.readOnly)
                SetFileAttributesA(moved.original, moved.attributes);
        } else {
            AddNotice(log, IDS_BUILD_EARLIER_NOT_RESTORED, moved.original, moved.backup);
        }
    }
    aside.clear();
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

    // What goes: the files that the new ones replace, then the volumes of an earlier, larger
    // build, which nothing reads beside the new output (a copy of the folder onto media would
    // carry them).
    // A new file takes the name of the earlier file that it replaces, its long name where the
    // output was named by its 8.3 name.
    std::vector<CString> going;
    CString found;
    for (Staged& file : m_files)
        if (FindFileNamed(file.final, found)) {
            going.push_back(found);
            file.final = found;
        }
    int volumes = (int)m_files.size() - 1;
    for (int k = volumes + 1; k <= 99; k++)
        if (FindFileNamed(GetVolumeName(m_outputPath, k), found))
            going.push_back(found);

    // Each is moved aside under a temporary name, so that it can be put back until the last new
    // file is in place: a file held open (the earlier installation program running, a copy in
    // progress) ends the build with every file as it was.
    std::vector<Moved> aside;
    for (const CString& name : going) {
        Moved moved{name, CString(), GetFileAttributesA(name), FALSE};
        if (DWORD error = NewName(moved.backup)) {
            PutBack(aside, log);
            ThrowBuildError(IDS_BUILD_NOT_REPLACED, (LPCSTR)name, (LPCSTR)SystemErrorText(error));
        }
        // A read-only file goes as any other: it loses the mark while it is aside, and gets it
        // back when it is put back.
        moved.readOnly = moved.attributes != INVALID_FILE_ATTRIBUTES &&
                         (moved.attributes & FILE_ATTRIBUTE_READONLY);
        if (moved.readOnly) {
            DWORD writable = moved.attributes & ~FILE_ATTRIBUTE_READONLY;
            SetFileAttributesA(name, writable ? writable : FILE_ATTRIBUTE_NORMAL);
        }
        if (!MoveFileExA(name, moved.backup, MOVEFILE_REPLACE_EXISTING)) {
            DWORD error = GetLastError();
            if (moved.readOnly)
                SetFileAttributesA(name, moved.attributes);
            DeleteFileA(moved.backup);
            PutBack(aside, log);
            ThrowBuildError(IDS_BUILD_NOT_REPLACED, (LPCSTR)name, (LPCSTR)SystemErrorText(error));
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
        ThrowBuildError(IDS_BUILD_NOT_REPLACED, (LPCSTR)file.final, (LPCSTR)SystemErrorText(error));
    }
    for (const Moved& moved : aside)
        if (!DeleteFileA(moved.backup) && GetLastError() != ERROR_FILE_NOT_FOUND)
            AddNotice(log, IDS_BUILD_EARLIER_NOT_DELETED, moved.original, moved.backup);
    m_files.clear();
    m_places.clear();
}
