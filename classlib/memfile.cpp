/*
 * Keeps a file's contents in one heap block. Write and SetLength enlarge the block through GrowTo,
 * while Read and Seek only use the position and the file size. The block may be larger than the
 * file, and bytes beyond m_nFileSize have no defined content.
 */
#include <stdlib.h>
#include <string.h>
#include "file.h"

IMPLEMENT_DYNAMIC(CMemFile, CFile)

CMemFile::CMemFile(UINT nGrowBytes) : m_nGrowBytes(nGrowBytes)
{
}

CMemFile::~CMemFile()
{
    free(m_pBuffer);
}

void CMemFile::GrowTo(size_t nNewSize)
{
    if (nNewSize <= m_nBufferSize)
        return;
    size_t step = m_nGrowBytes ? m_nGrowBytes : 1;
    // Rounds up to whole steps: 1500 bytes with a step of 1024 give 2048. Near SIZE_MAX the sum
    // wraps, which the next test catches.
    size_t size = (nNewSize + step - 1) / step * step;
    if (size < nNewSize)
        AfxThrowMemoryException();
    // Kept apart from m_pBuffer, because a failed realloc leaves the old block valid.
    BYTE* p = (BYTE*)realloc(m_pBuffer, size);
    if (!p)
        AfxThrowMemoryException();
    m_pBuffer = p;
    m_nBufferSize = size;
}

UINT CMemFile::Read(void* lpBuf, UINT nCount)
{
    if (m_nPosition >= m_nFileSize)
        return 0;
    size_t n = m_nFileSize - m_nPosition;
    if (n > nCount)
        n = nCount;
    memcpy(lpBuf, m_pBuffer + m_nPosition, n);
    m_nPosition += n;
    return (UINT)n;
}

void CMemFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    size_t end = m_nPosition + nCount;
    if (end < m_nPosition)
        AfxThrowMemoryException();
    GrowTo(end);
    // A Seek beyond the end leaves a gap, which must read as zeros.
    if (m_nPosition > m_nFileSize)
        memset(m_pBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    memcpy(m_pBuffer + m_nPosition, lpBuf, nCount);
    m_nPosition = end;
    if (end > m_nFileSize)
        m_nFileSize = end;
}

ULONGLONG CMemFile::Seek(LONGLONG lOff, UINT nFrom)
{
    LONGLONG base = nFrom == end ? (LONGLONG)m_nFileSize : (nFrom == current ? (LONGLONG)m_nPosition : 0);
    LONGLONG pos = base + lOff;
    if (pos < 0 || (ULONGLONG)pos > (ULONGLONG)SIZE_MAX)
        AfxThrowFileException(CFileException::badSeek, -1, NULL);
    m_nPosition = (size_t)pos;
    return (ULONGLONG)pos;
}

ULONGLONG CMemFile::GetPosition() const
{
    return m_nPosition;
}

ULONGLONG CMemFile::GetLength() const
{
    return m_nFileSize;
}

void CMemFile::SetLength(ULONGLONG dwNewLen)
{
    if (dwNewLen > (ULONGLONG)SIZE_MAX)
        AfxThrowMemoryException();
    size_t n = (size_t)dwNewLen;
    GrowTo(n);
    if (n > m_nFileSize)
        memset(m_pBuffer + m_nFileSize, 0, n - m_nFileSize);
    m_nFileSize = n;
    if (m_nPosition > n)
        m_nPosition = n;
}

void CMemFile::Close()
{
    free(m_pBuffer);
    m_pBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
}

void CMemFile::Abort()
{
    Close();
}

BYTE* CMemFile::Detach()
{
    // The caller receives the block and releases it with free. The length must be asked for
    // beforehand, since it is reset here; an empty file gives null.
    BYTE* p = m_pBuffer;
    if (m_nFileSize == 0)
    {
        free(p);
        p = nullptr;
    }
    m_pBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
    return p;
}
