// A source file read as one moment of it.
#include "source_file.h"

#include <vector>

#include "custom_exception.h"
#include "engine_strings.h"
#include "exefile.h"
#include "fileentries.h"

namespace {

HANDLE OpenShared(const char* path)
{
    // Delete sharing too: a program that replaces the file by a rename (a build script writing
    // a new file over the old) or another build that replaces its output here is not stopped by
    // this read; the build goes on reading the file that it opened.
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       NULL, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, NULL);
}

ULONGLONG SizeOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    return ((ULONGLONG)info.nFileSizeHigh << 32) | info.nFileSizeLow;
}

}  // namespace

CSourceFile::CSourceFile(const char* path) : m_path(path), m_file(OpenShared(path))
{
    if (m_file.m_hFile == INVALID_HANDLE_VALUE)
        CFileException::ThrowOsError((LONG)GetLastError(), path);
    if (!GetFileInformationByHandle(m_file.m_hFile, &m_opened))
        CFileException::ThrowOsError((LONG)GetLastError(), path);
}

uint32_t CSourceFile::Length() const
{
    ULONGLONG size = SizeOf(m_opened);
    if (size > 0xFFFFFFFFull)
        throw new cCustomException(IDS_BUILD_TOO_LARGE);
    return (uint32_t)size;
}

void CSourceFile::GetTimes(FILETIME times[3]) const
{
    times[0] = m_opened.ftCreationTime;
    times[1] = m_opened.ftLastAccessTime;
    times[2] = m_opened.ftLastWriteTime;
}

DWORD CSourceFile::GetVersionBlock(BYTE block[20])
{
    return GetFileVersionBlock(m_path, block, m_file.m_hFile);
}

BOOL CSourceFile::IsSelfRegistering()
{
    return ::IsSelfRegistering(m_path, m_file.m_hFile);
}

SourceRead CSourceFile::ReadWhole()
{
    SourceRead read;
    uint32_t left = Length();
    m_file.SeekToBegin();
    std::vector<uint8_t> buffer(65536);
    while (left > 0) {
        UINT n = m_file.Read(buffer.data(), left < buffer.size() ? left : (UINT)buffer.size());
        if (n == 0)
            break;
        read.Add(buffer.data(), n);
        left -= n;
    }
    return read;
}

bool CSourceFile::HeldStill() const
{
    BY_HANDLE_FILE_INFORMATION now;
    if (!GetFileInformationByHandle(m_file.m_hFile, &now))
        return false;
    if (SizeOf(now) < SizeOf(m_opened))
        return false;
    // Written in place or cut and written again to its length or more: its write time moved.
    // Grown alone, it holds the bytes read still (the reads compare them).
    return CompareFileTime(&now.ftLastWriteTime, &m_opened.ftLastWriteTime) == 0 ||
           SizeOf(now) > SizeOf(m_opened);
}
