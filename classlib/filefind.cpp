/*
 * Walks the directory entries that match a pattern, always reading one entry ahead. FindFile
 * fetches the first match into m_next; each FindNextFile moves m_next to m_found, which the
 * getters read, and then fetches the following one. Until the first FindNextFile the getters
 * therefore report nothing.
 */
#include <string.h>
#include "file.h"

IMPLEMENT_DYNAMIC(CFileFind, CObject)

CFileFind::CFileFind() : m_hFind(INVALID_HANDLE_VALUE), m_bHaveNext(FALSE), m_bHaveFound(FALSE)
{
    memset(&m_found, 0, sizeof m_found);
    memset(&m_next, 0, sizeof m_next);
}

CFileFind::~CFileFind()
{
    Close();
}

BOOL CFileFind::FindFile(const char* pszName, DWORD)
{
    Close();
    CString pattern = pszName && *pszName ? pszName : "*.*";
    int cut = -1;
    for (int i = 0; i < pattern.GetLength(); ++i)
        if (pattern[i] == '\\' || pattern[i] == '/' || pattern[i] == ':')
            cut = i;
    // Matches come back without their folder, so it is kept for GetFilePath: "C:\dir\*.txt" gives
    // "C:\dir\", "*.txt" gives an empty root.
    m_strRoot = pattern.Left(cut + 1);
    m_hFind = FindFirstFileA(pattern, &m_next);
    if (m_hFind == INVALID_HANDLE_VALUE)
        return FALSE;
    m_bHaveNext = TRUE;
    return TRUE;
}

BOOL CFileFind::FindNextFile()
{
    if (!m_bHaveNext)
        return FALSE;
    // The result tells whether another entry follows, not whether this one is valid. With two
    // matches the calls return TRUE, then FALSE, and the second entry must still be processed
    // after the FALSE.
    m_found = m_next;
    m_bHaveFound = TRUE;
    m_bHaveNext = ::FindNextFileA(m_hFind, &m_next);
    return m_bHaveNext;
}

void CFileFind::Close()
{
    if (m_hFind != INVALID_HANDLE_VALUE)
        FindClose(m_hFind);
    m_hFind = INVALID_HANDLE_VALUE;
    m_bHaveNext = m_bHaveFound = FALSE;
    m_strRoot.Empty();
}

CString CFileFind::GetFileName() const
{
    return m_bHaveFound ? CString(m_found.cFileName) : CString();
}

CString CFileFind::GetFilePath() const
{
    return m_bHaveFound ? m_strRoot + m_found.cFileName : CString();
}

ULONGLONG CFileFind::GetLength() const
{
    // Widened before the shift, which would otherwise lose the high half.
    return m_bHaveFound ? ((ULONGLONG)m_found.nFileSizeHigh << 32) | m_found.nFileSizeLow : 0;
}

BOOL CFileFind::GetCreationTime(FILETIME& rTime) const
{
    if (m_bHaveFound)
        rTime = m_found.ftCreationTime;
    return m_bHaveFound;
}

BOOL CFileFind::GetLastAccessTime(FILETIME& rTime) const
{
    if (m_bHaveFound)
        rTime = m_found.ftLastAccessTime;
    return m_bHaveFound;
}

BOOL CFileFind::GetLastWriteTime(FILETIME& rTime) const
{
    if (m_bHaveFound)
        rTime = m_found.ftLastWriteTime;
    return m_bHaveFound;
}

BOOL CFileFind::IsDirectory() const
{
    return m_bHaveFound && (m_found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

BOOL CFileFind::IsDots() const
{
    return m_bHaveFound && IsDirectory() &&
           (strcmp(m_found.cFileName, ".") == 0 || strcmp(m_found.cFileName, "..") == 0);
}
