/*
 * Wraps a Win32 file handle and turns failing system calls into CFileException objects that carry
 * the error code and the file name. Open translates its flag word into access, sharing and
 * creation arguments, then stores the handle and full path that the other calls rely on. m_hFile
 * is INVALID_HANDLE_VALUE while no file is open, and the closing calls test and restore that value
 * so that a handle is closed once. The static functions work on a path and need no open file.
 */
#include "file.h"
#include <stdlib.h>
#include <string.h>

IMPLEMENT_DYNAMIC(CFile, CObject)

namespace {

DWORD AccessOf(UINT nOpenFlags)
{
    // The low two bits form a number, not separate flags: 0x1002 (modeCreate and modeReadWrite)
    // gives 2.
    switch (nOpenFlags & 3)
    {
    case CFile::modeWrite:
        return GENERIC_WRITE;
    case CFile::modeReadWrite:
        return GENERIC_READ | GENERIC_WRITE;
    default:
        return GENERIC_READ;
    }
}

DWORD ShareOf(UINT nOpenFlags)
{
    // The sharing mode is also a number within these bits. shareDenyRead (0x30) equals
    // shareExclusive | shareDenyWrite, so testing single bits would confuse them. The flags say
    // what others are denied, the result what they are allowed.
    switch (nOpenFlags & 0x70)
    {
    case CFile::shareDenyWrite:
        return FILE_SHARE_READ;
    case CFile::shareDenyRead:
        return FILE_SHARE_WRITE;
    case CFile::shareDenyNone:
        return FILE_SHARE_READ | FILE_SHARE_WRITE;
    default: // shareExclusive, shareCompat
        return 0;
    }
}

DWORD CreationOf(UINT nOpenFlags)
{
    // modeNoTruncate matters only together with modeCreate; alone it still requires an existing
    // file.
    if (nOpenFlags & CFile::modeCreate)
        return (nOpenFlags & CFile::modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    return OPEN_EXISTING;
}

CString FullPathOf(const char* pszFileName)
{
    char full[MAX_PATH];
    char* part = nullptr;
    // The result is the length on success, the size needed when the buffer is too small, and 0 on
    // failure. Only a value below the buffer size means that full holds a path; otherwise the name
    // is kept as given.
    DWORD n = GetFullPathNameA(pszFileName, sizeof full, full, &part);
    return n > 0 && n < sizeof full ? CString(full) : CString(pszFileName);
}

ULONGLONG ToULongLong(DWORD high, DWORD low)
{
    // The high half is widened before the shift, as a 32-bit value cannot be shifted by 32. High 1
    // and low 5 give 4294967301.
    return ((ULONGLONG)high << 32) | low;
}

} // namespace

CFile::CFile() : m_hFile(INVALID_HANDLE_VALUE)
{
}

CFile::CFile(HANDLE hFile) : m_hFile(hFile)
{
}

CFile::CFile(const char* pszFileName, UINT nOpenFlags) : m_hFile(INVALID_HANDLE_VALUE)
{
    // Open reports into this local object, and its contents are then thrown as an exception made
    // with new. The destructor does not run after that, but no handle is open either.
    CFileException error;
    if (!Open(pszFileName, nOpenFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CFile::~CFile()
{
    // CloseHandle is called directly because Close can throw, which a destructor must not do.
    if (m_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFile);
}

BOOL CFile::Open(const char* pszFileName, UINT nOpenFlags, CFileException* pError)
{
    // The file already open is closed before the new one is tried, so it is gone even when this
    // call fails.
    if (m_hFile != INVALID_HANDLE_VALUE)
        Abort();
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, (nOpenFlags & modeNoInherit) ? FALSE : TRUE};
    HANDLE h = CreateFileA(pszFileName ? pszFileName : "", AccessOf(nOpenFlags), ShareOf(nOpenFlags), &sa,
                           CreationOf(nOpenFlags), FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
    {
        // Read at once, before another system call can replace the thread's error code.
        DWORD err = GetLastError();
        if (pError)
        {
            pError->m_cause = CFileException::OsErrorToException((LONG)err);
            pError->m_lOsError = (LONG)err;
            pError->m_strFileName = pszFileName;
        }
        return FALSE;
    }
    m_hFile = h;
    // A null name was tried as "" and has failed above, so the pointer is valid here. Resolving
    // the path now keeps it correct if the current folder changes later.
    m_strFileName = FullPathOf(pszFileName);
    return TRUE;
}

void CFile::ThrowLastError() const
{
    // Call this directly after the failing function, while GetLastError still belongs to it.
    CFileException::ThrowOsError((LONG)GetLastError(), m_strFileName);
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return 0;
    DWORD got = 0;
    if (!ReadFile(m_hFile, lpBuf, nCount, &got, nullptr))
        ThrowLastError();
    return got;
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    DWORD written = 0;
    if (!WriteFile(m_hFile, lpBuf, nCount, &written, nullptr))
        ThrowLastError();
    // A write that succeeds but stores fewer bytes than asked is taken as a full disk; with no
    // system error to report, -1 is passed.
    if (written != nCount)
        AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    // Any value other than end or current counts from the beginning.
    DWORD method = nFrom == end ? FILE_END : (nFrom == current ? FILE_CURRENT : FILE_BEGIN);
    LARGE_INTEGER off, pos;
    off.QuadPart = lOff;
    if (!SetFilePointerEx(m_hFile, off, &pos, method))
        ThrowLastError();
    return (ULONGLONG)pos.QuadPart;
}

ULONGLONG CFile::GetPosition() const
{
    LARGE_INTEGER zero, pos;
    zero.QuadPart = 0;
    // Moving by zero from the current position changes nothing and returns where the file stands.
    if (!SetFilePointerEx(m_hFile, zero, &pos, FILE_CURRENT))
        ThrowLastError();
    return (ULONGLONG)pos.QuadPart;
}

ULONGLONG CFile::GetLength() const
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_hFile, &size))
        ThrowLastError();
    return (ULONGLONG)size.QuadPart;
}

void CFile::SetLength(ULONGLONG dwNewLen)
{
    // SetEndOfFile cuts or extends the file at the current position, so the position moves there
    // first and stays at the new end afterwards.
    Seek((LONGLONG)dwNewLen, begin);
    if (!SetEndOfFile(m_hFile))
        ThrowLastError();
}

void CFile::Flush()
{
    if (m_hFile != INVALID_HANDLE_VALUE && !FlushFileBuffers(m_hFile))
        ThrowLastError();
}

void CFile::Close()
{
    if (m_hFile == INVALID_HANDLE_VALUE)
        return;
    BOOL ok = CloseHandle(m_hFile);
    // The error and the name are saved and the object is reset before anything is thrown, so a
    // later Close or the destructor does not close the handle again.
    DWORD err = GetLastError();
    m_hFile = INVALID_HANDLE_VALUE;
    CString name = m_strFileName;
    m_strFileName.Empty();
    if (!ok)
        CFileException::ThrowOsError((LONG)err, name);
}

void CFile::Abort()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_strFileName.Empty();
}

CString CFile::GetFileName() const
{
    CString path = GetFilePath();
    int cut = -1;
    // Keeps the last separator: in "C:\dir\a.txt" cut ends at 6 and Mid(7) gives "a.txt". Without
    // a separator cut stays -1 and the whole path is returned.
    for (int i = 0; i < path.GetLength(); ++i)
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':')
            cut = i;
    return path.Mid(cut + 1);
}

BOOL CFile::GetStatus(const char* pszFileName, CFileStatus& rStatus)
{
    // Cleared first, so a FALSE result leaves zeros and no values from an earlier call.
    memset(&rStatus, 0, sizeof rStatus);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!pszFileName || !*pszFileName || !GetFileAttributesExA(pszFileName, GetFileExInfoStandard, &data))
        return FALSE;
    rStatus.m_ctime = data.ftCreationTime;
    rStatus.m_atime = data.ftLastAccessTime;
    rStatus.m_mtime = data.ftLastWriteTime;
    rStatus.m_size = ToULongLong(data.nFileSizeHigh, data.nFileSizeLow);
    rStatus.m_attribute = data.dwFileAttributes;
    lstrcpynA(rStatus.m_szFullName, FullPathOf(pszFileName), sizeof rStatus.m_szFullName);
    return TRUE;
}

BOOL CFile::GetStatus(CFileStatus& rStatus) const
{
    memset(&rStatus, 0, sizeof rStatus);
    BY_HANDLE_FILE_INFORMATION info;
    if (m_hFile == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(m_hFile, &info))
        return FALSE;
    rStatus.m_ctime = info.ftCreationTime;
    rStatus.m_atime = info.ftLastAccessTime;
    rStatus.m_mtime = info.ftLastWriteTime;
    rStatus.m_size = ToULongLong(info.nFileSizeHigh, info.nFileSizeLow);
    rStatus.m_attribute = info.dwFileAttributes;
    // Cut to fit and always terminated. It stays empty for a file made from a handle, which has no
    // stored name.
    lstrcpynA(rStatus.m_szFullName, m_strFileName, sizeof rStatus.m_szFullName);
    return TRUE;
}

void CFile::Remove(const char* pszFileName)
{
    if (!DeleteFileA(pszFileName))
        CFileException::ThrowOsError((LONG)GetLastError(), pszFileName);
}

void CFile::Rename(const char* pszOldName, const char* pszNewName)
{
    // MoveFileA does not replace an existing file; that error arrives as accessDenied. The
    // exception names the old file even when the new name is the cause.
    if (!MoveFileA(pszOldName, pszNewName))
        CFileException::ThrowOsError((LONG)GetLastError(), pszOldName);
}
