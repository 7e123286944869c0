// Appending the data area to the installation program, continued in volume files when the
// project sets a maximum part size or the output drive is removable and too small.
#include "build_engine.h"
#include "build_marks.h"
#include "build_log.h"
#include "engine_strings.h"
#include "relpath.h"

#include <string.h>

namespace {

const DWORD kCopyBlock = 32768;

UINT DefaultDriveType(const char* root)
{
    return GetDriveTypeA(root);
}

BOOL DefaultFreeSpace(const char* root, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                      DWORD* freeClusters)
{
    DWORD total;
    return GetDiskFreeSpaceA(root, sectorsPerCluster, bytesPerSector, freeClusters, &total);
}

BOOL DefaultWrite(HANDLE file, const void* data, DWORD count, DWORD* written)
{
    return WriteFile(file, data, count, written, nullptr);
}

VolumeSystem g_system = {DefaultDriveType, DefaultFreeSpace, DefaultWrite};
DataAreaObserver g_dataObserver = nullptr;

BOOL IsDiskFullError(DWORD error)
{
    return error == ERROR_HANDLE_DISK_FULL || error == ERROR_DISK_FULL ||
           error == (DWORD)0x80030070; // STG_E_MEDIUMFULL
}

void WriteU32(CFile& file, uint32_t value)
{
    file.Write(&value, sizeof value);
}

// The data-area bytes a file holds: its length from the head position on, less the head.
void FinishHead(CFile& file, ULONGLONG headPos)
{
    ULONGLONG end = file.GetPosition();
    uint32_t head = (uint32_t)(end - headPos - 4);
    file.Seek((LONGLONG)headPos, CFile::begin);
    WriteU32(file, head);
    file.Seek((LONGLONG)end, CFile::begin);
}

// "Error: %s\n\nPlease insert disk number %d." with Retry and Cancel; Cancel ends the build.
void AskRetryDisk(const CString& errorText, int disk)
{
    CString format, message;
    format.LoadString(IDS_BUILD_DISK_ERROR);
    message.Format(format, (LPCSTR)errorText, disk);
    if (AfxMessageBox(message, MB_RETRYCANCEL | MB_ICONINFORMATION) != IDRETRY)
        AfxThrowUserException();
}

// Plain system write of all bytes; FALSE with the error (a short write counts as a full disk).
BOOL WriteAll(HANDLE file, const void* data, DWORD count, DWORD* written, DWORD* error)
{
    *written = 0;
    *error = 0;
    if (count == 0)
        return TRUE;
    if (!g_system.write(file, data, count, written)) {
        *error = GetLastError();
        return FALSE;
    }
    if (*written < count) {
        *error = ERROR_DISK_FULL;
        return FALSE;
    }
    return TRUE;
}

} // namespace

CString SystemErrorText(DWORD error)
{
    char buffer[512] = "";
    if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                        0, buffer, sizeof buffer, nullptr))
        wsprintfA(buffer, "System error %lu.", (unsigned long)error);
    CString text(buffer);
    text.TrimRight("\r\n ");
    return text;
}

void SetDataAreaObserver(DataAreaObserver observer)
{
    g_dataObserver = observer;
}

VolumeSystem SetVolumeSystem(const VolumeSystem& system)
{
    VolumeSystem previous = g_system;
    g_system = system;
    if (!g_system.driveType)
        g_system.driveType = DefaultDriveType;
    if (!g_system.freeSpace)
        g_system.freeSpace = DefaultFreeSpace;
    if (!g_system.write)
        g_system.write = DefaultWrite;
    return previous;
}

CString GetOutputDrive(const char* outputPath)
{
    CString path(outputPath);
    if (path.GetLength() >= 2 && path[1] == ':' && !(path[0] == '\\' && path[1] == '\\'))
        return path.Left(3);
    return path;
}

BOOL IsRemovableOutput(const char* outputPath)
{
    UINT type = g_system.driveType(GetOutputDrive(outputPath));
    return type == DRIVE_REMOVABLE || type == DRIVE_CDROM;
}

CString GetVolumeName(const char* outputPath, int k)
{
    CString path(outputPath);
    // A dot in a folder's name is no extension: the installation program looks for the
    // volumes of C:\dir.old\setup as C:\dir.old\setup.D01.
    int dot = path.ReverseFind('.');
    if (dot < path.ReverseFind('\\'))
        dot = -1;
    CString base = dot >= 0 ? path.Left(dot) : path;
    CString name;
    name.Format("%s.D%2.2d", (LPCSTR)base, k);
    return name;
}

void DeleteEarlierVolumes(const char* outputPath, CBuildLog* log)
{
    // The most that two digits number.
    for (int k = 1; k <= 99; k++) {
        CString name = GetVolumeName(outputPath, k);
        DWORD attributes = GetFileAttributesA(name);
        // None, or a folder that only has a volume's name: no volume file of an earlier build.
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        // A read-only volume goes as surely as the files that the build writes over.
        BOOL readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
        if (readOnly) {
            DWORD writable = attributes & ~FILE_ATTRIBUTE_READONLY;
            SetFileAttributesA(name, writable ? writable : FILE_ATTRIBUTE_NORMAL);
        }
        if (DeleteFileA(name) || GetLastError() == ERROR_FILE_NOT_FOUND)
            continue;
        if (readOnly)
            SetFileAttributesA(name, attributes);
        if (log) {
            CString format, line;
            format.LoadString(IDS_BUILD_VOLUME_NOT_DELETED);
            line.Format(format, (LPCSTR)name);
            log->AddNotice(line);
        }
    }
}

namespace {

// The number of the volume whose extension the name has (".D01" is 1, any letter case, two or
// more digits); 0 for any other name.
int VolumeNumberOf(const CString& name)
{
    int dot = name.ReverseFind('.');
    if (dot < 0 || dot < name.ReverseFind('\\') || name.GetLength() - dot < 4 ||
        (name[dot + 1] != 'D' && name[dot + 1] != 'd'))
        return 0;
    int k = 0;
    for (int i = dot + 2; i < name.GetLength(); i++) {
        if (name[i] < '0' || name[i] > '9' || k > 100000)
            return 0;
        k = k * 10 + (name[i] - '0');
    }
    return k;
}

}  // namespace

COutputFiles::COutputFiles(const char* outputPath)
    : m_outputPath(outputPath), m_output(outputPath), m_folder(GetFolderOfPath(outputPath))
{
}

BOOL COutputFiles::Holds(const char* path) const
{
    if (m_output.IsSameFile(path))
        return TRUE;
    // A build's temporary file (this build's, another one's running beside it, or one that a
    // killed build left) is never a file of the product. Names are told first: the folders are
    // compared only for a name of that form.
    const char* slash = strrchr(path, '\\');
    if ((IsStageFileName(slash ? slash + 1 : path) || IsPlacingLockFile(path)) && !m_outputPath.IsEmpty() &&
        m_folder.IsSame(GetFolderOfPath(path)))
        return TRUE;
    int k = VolumeNumberOf(path);
    return k > 0 && !m_outputPath.IsEmpty() && CPlace(GetVolumeName(m_outputPath, k)).IsSameFile(path);
}

int ChooseSpanMode(const char* outputPath, DWORD maxPartKB, ULONGLONG dataLength)
{
    if (maxPartKB != 0)
        return SPAN_SIZE;
    CString drive = GetOutputDrive(outputPath);
    UINT type = g_system.driveType(drive);
    if (type != DRIVE_REMOVABLE && type != DRIVE_CDROM)
        return SPAN_SINGLE;
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0;
    if (!g_system.freeSpace(drive, &sectorsPerCluster, &bytesPerSector, &freeClusters))
        return SPAN_SINGLE;
    ULONGLONG freeKB =
        ((ULONGLONG)bytesPerSector * sectorsPerCluster / 256 * freeClusters) / 4;
    return freeKB < (dataLength + 1031) / 1024 ? SPAN_DISK : SPAN_SINGLE;
}

int CopyDataArea(CFile& output, const char* tempPath, ULONGLONG& programSize, DWORD maxPartKB,
                 COutputStage* stage)
{
    CFile source(tempPath, CFile::modeRead | CFile::shareDenyNone);
    ULONGLONG remaining = source.GetLength();
    CString outputPath = stage ? stage->OutputPath() : output.GetFilePath();
    int mode = ChooseSpanMode(outputPath, maxPartKB, remaining);

    CFile volume;
    CFile* current = &output;
    int volumes = 0;
    ULONGLONG headPos = output.GetPosition();
    WriteU32(output, 0);
    programSize += 4;

    const LONGLONG limit = (LONGLONG)maxPartKB * 1024;
    LONGLONG room = limit - (LONGLONG)headPos - 22;

    // Ends the current file and opens the next volume with its empty head.
    // What the build has written is recorded as it goes: a file once finished by its length and
    // write time, the file being written by the time after each write (the head's too, which is
    // the last), so that a file saved under its name after a kill is never taken for the build's,
    // and the build's own, killed at any moment after a write's record, always is.
    auto wrote = [&]() {
        if (!stage)
            return;
        stage->Wrote(current->GetFilePath());
        if (g_dataObserver)
            g_dataObserver(kDataWritten, current->GetFilePath());
    };
    auto finishHead = [&]() {
        FinishHead(*current, headPos);
        wrote();
    };
    auto finish = [&]() {
        CString path = current->GetFilePath();
        current->Close();
        if (!stage)
            return;
        if (g_dataObserver)
            g_dataObserver(kDataFileClosed, path);
        stage->Finished(path);
    };
    auto nextVolume = [&]() {
        finishHead();
        finish();
        volumes++;
        CString name = GetVolumeName(outputPath, volumes);
        if (stage)
            name = stage->Add(name);
        CFileException* error = new CFileException;
        if (!volume.Open(name,
                         CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite, error))
            throw error;
        error->Delete();
        current = &volume;
        headPos = 0;
        WriteU32(volume, 0);
        wrote();
        programSize += 4;
    };

    if (mode == SPAN_SIZE && room <= 0 && remaining > 0) {
        nextVolume();
        room = limit - 4;
    }

    BYTE* buffer = new BYTE[kCopyBlock];
    try {
        while (remaining > 0) {
            DWORD chunk = (DWORD)(remaining < kCopyBlock ? remaining : kCopyBlock);
            if (source.Read(buffer, chunk) != chunk)
                AfxThrowFileException(CFileException::endOfFile, -1, tempPath);
            remaining -= chunk;

            if (mode == SPAN_SINGLE) {
                current->Write(buffer, chunk);
                wrote();
            } else if (mode == SPAN_SIZE) {
                DWORD done = 0;
                while (done < chunk) {
                    DWORD piece = chunk - done;
                    if ((LONGLONG)piece > room)
                        piece = (DWORD)room;
                    current->Write(buffer + done, piece);
                    wrote();
                    done += piece;
                    room -= piece;
                    if (room == 0) {
                        room = limit;
                        if (done < chunk || remaining > 0) {
                            nextVolume();
                            room = limit - 4;
                        }
                    }
                }
            } else {
                DWORD written, error;
                if (WriteAll(current->m_hFile, buffer, chunk, &written, &error))
                    continue;
                if (!IsDiskFullError(error))
                    CFileException::ThrowOsError((LONG)error, current->GetFilePath());
                // The disk is full: the rest of the chunk starts the next disk.
                FinishHead(*current, headPos);
                current->Close();
                volumes++;
                const BYTE* rest = buffer + written;
                DWORD restCount = chunk - written;
                CString name = GetVolumeName(outputPath, volumes);
                int disk = volumes + 1;
                CString format, message;
                format.LoadString(IDS_BUILD_INSERT_DISK);
                message.Format(format, disk);
                if (AfxMessageBox(message, MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
                    AfxThrowUserException();
                for (;;) {
                    // Tell the author about what the disk holds already.
                    CString folder = GetFolderOfPath(name);
                    CFileFind find;
                    BOOL more = find.FindFile(folder + "*.*");
                    while (more) {
                        more = find.FindNextFile();
                        if (find.IsDots())
                            continue;
                        if (find.IsDirectory() || find.GetFilePath().CompareNoCase(name) != 0)
                            AfxMessageBox(IDS_BUILD_DISK_NOT_EMPTY, MB_OK | MB_ICONINFORMATION);
                    }
                    find.Close();

                    CFileException openError;
                    if (!volume.Open(name, CFile::modeCreate | CFile::modeWrite |
                                               CFile::shareDenyWrite, &openError)) {
                        char text[512] = "";
                        openError.GetErrorMessage(text, sizeof text);
                        AskRetryDisk(text, disk);
                        continue;
                    }
                    uint32_t zero = 0;
                    if (WriteAll(volume.m_hFile, &zero, 4, &written, &error) &&
                        WriteAll(volume.m_hFile, rest, restCount, &written, &error)) {
                        current = &volume;
                        headPos = 0;
                        programSize += 4;
                        break;
                    }
                    volume.Abort();
                    DeleteFileA(name);
                    AskRetryDisk(SystemErrorText(error), disk);
                }
            }
        }
        finishHead();
        if (current != &output)
            finish();
    } catch (...) {
        delete[] buffer;
        throw;
    }
    delete[] buffer;
    return volumes;
}
