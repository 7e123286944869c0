/*
 * Moves typed values between memory and a CFile through one buffer. The storing operators break a
 * value into bytes and hand them to Write; the loading ones rebuild it through ReadExactly, which
 * turns a short Read into an end-of-file exception. The buffer and its cursor serve whichever
 * direction the mode sets, and Read or Write in the wrong direction raises an exception. Do all
 * reading and writing before Close or Abort, since both drop the file pointer.
 */
#include "archive.h"
#include <string.h>
#include <vector>

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize)
    : m_pFile(pFile), m_nMode(nMode), m_nBufSize(nBufSize > 0 ? (UINT)nBufSize : 1), m_nCur(0), m_nEnd(0)
{
    m_pBuf = new BYTE[m_nBufSize];
}

CArchive::~CArchive()
{
    if (m_pFile)
    {
        // An exception leaving the destructor would end the program, so a failed flush is
        // swallowed. After Close or Abort the file pointer is null and none of this runs.
        if (IsStoring() && !(m_nMode & bNoFlushOnDelete))
        {
            try
            {
                Flush();
            }
            catch (CException* e)
            {
                e->Delete();
            }
        }
        m_pFile = nullptr;
    }
    delete[] m_pBuf;
}

CString CArchive::ArchiveName() const
{
    return m_pFile ? m_pFile->GetFilePath() : CString();
}

void CArchive::FillBuffer()
{
    m_nCur = 0;
    m_nEnd = m_pFile->Read(m_pBuf, m_nBufSize);
}

UINT CArchive::Read(void* lpBuf, UINT nMax)
{
    if (IsStoring())
        AfxThrowArchiveException(CArchiveException::writeOnly, ArchiveName());
    BYTE* out = (BYTE*)lpBuf;
    UINT done = 0;
    while (done < nMax)
    {
        if (m_nCur == m_nEnd)
        {
            // Large reads go straight to the file.
            if (nMax - done >= m_nBufSize)
            {
                UINT got = m_pFile->Read(out + done, nMax - done);
                done += got;
                // Done either way: the request is met, or the short result means the end of the
                // file.
                break;
            }
            FillBuffer();
            if (m_nEnd == 0)
                break;
        }
        UINT n = m_nEnd - m_nCur;
        if (n > nMax - done)
            n = nMax - done;
        memcpy(out + done, m_pBuf + m_nCur, n);
        m_nCur += n;
        done += n;
    }
    return done;
}

void CArchive::Write(const void* lpBuf, UINT nMax)
{
    if (IsLoading())
        AfxThrowArchiveException(CArchiveException::readOnly, ArchiveName());
    const BYTE* in = (const BYTE*)lpBuf;
    // Summed in 64 bits so that a huge nMax cannot wrap. With 4000 bytes waiting in a 4096-byte
    // buffer, 200 more cause a flush and are then buffered, while 5000 cause a flush and go
    // straight to the file.
    if ((ULONGLONG)m_nCur + nMax > m_nBufSize)
    {
        Flush();
        if (nMax >= m_nBufSize)
        {
            m_pFile->Write(in, nMax);
            return;
        }
    }
    memcpy(m_pBuf + m_nCur, in, nMax);
    m_nCur += nMax;
}

void CArchive::Flush()
{
    if (!m_pFile)
        return;
    if (IsStoring())
    {
        if (m_nCur)
        {
            UINT n = m_nCur;
            // Cleared before the write, so that if the write raises, the flush in the destructor
            // does not send the same bytes again.
            m_nCur = 0;
            m_pFile->Write(m_pBuf, n);
        }
        m_pFile->Flush();
    }
    else
    {
        // After a 4096-byte fill with 100 bytes consumed, the file is moved back by 3996 bytes.
        UINT unread = m_nEnd - m_nCur;
        m_nCur = m_nEnd = 0;
        if (unread)
            m_pFile->Seek(-(LONGLONG)unread, CFile::current);
    }
}

void CArchive::Close()
{
    Flush();
    m_pFile = nullptr;
}

void CArchive::Abort()
{
    m_nCur = m_nEnd = 0;
    m_pFile = nullptr;
}

void CArchive::ReadExactly(void* lpBuf, UINT n)
{
    if (Read(lpBuf, n) != n)
        AfxThrowArchiveException(CArchiveException::endOfFile, ArchiveName());
}

DWORD_PTR CArchive::ReadCount()
{
    WORD w;
    *this >> w;
    if (w != 0xFFFF)
        return w;
    DWORD dw;
    *this >> dw;
    return dw;
}

void CArchive::WriteCount(DWORD_PTR dwCount)
{
    // 65535 is itself the marker, so it already takes the long form: FF FF, then FF FF 00 00.
    if (dwCount < 0xFFFF)
    {
        *this << (WORD)dwCount;
        return;
    }
    if (dwCount > 0xFFFFFFFFu)
        AfxThrowArchiveException(CArchiveException::genericException, ArchiveName());
    *this << (WORD)0xFFFF << (DWORD)dwCount;
}

CArchive& CArchive::operator<<(BYTE by)
{
    Write(&by, 1);
    return *this;
}

CArchive& CArchive::operator<<(WORD w)
{
    BYTE b[2] = {(BYTE)w, (BYTE)(w >> 8)};
    Write(b, 2);
    return *this;
}

CArchive& CArchive::operator<<(DWORD dw)
{
    BYTE b[4] = {(BYTE)dw, (BYTE)(dw >> 8), (BYTE)(dw >> 16), (BYTE)(dw >> 24)};
    Write(b, 4);
    return *this;
}

CArchive& CArchive::operator<<(LONG l)
{
    return *this << (DWORD)l;
}

CArchive& CArchive::operator<<(int i)
{
    return *this << (DWORD)i;
}

CArchive& CArchive::operator<<(const CString& s)
{
    // A length of 300 is stored as FF 2C 01. 65534 already needs the u32 form, because the reader
    // refuses 0xFFFE as a u16 length.
    DWORD n = (DWORD)s.GetLength();
    if (n < 0xFF)
        *this << (BYTE)n;
    else if (n < 0xFFFE)
        *this << (BYTE)0xFF << (WORD)n;
    else
        *this << (BYTE)0xFF << (WORD)0xFFFF << n;
    Write((const char*)s, n);
    return *this;
}

CArchive& CArchive::operator>>(BYTE& by)
{
    ReadExactly(&by, 1);
    return *this;
}

CArchive& CArchive::operator>>(WORD& w)
{
    BYTE b[2];
    ReadExactly(b, 2);
    w = (WORD)(b[0] | (b[1] << 8));
    return *this;
}

CArchive& CArchive::operator>>(DWORD& dw)
{
    BYTE b[4];
    ReadExactly(b, 4);
    // Each byte is widened first, since shifting a promoted int left by 24 could run into its sign
    // bit.
    dw = (DWORD)b[0] | ((DWORD)b[1] << 8) | ((DWORD)b[2] << 16) | ((DWORD)b[3] << 24);
    return *this;
}

CArchive& CArchive::operator>>(LONG& l)
{
    DWORD dw;
    *this >> dw;
    l = (LONG)dw;
    return *this;
}

CArchive& CArchive::operator>>(int& i)
{
    DWORD dw;
    *this >> dw;
    i = (int)dw;
    return *this;
}

CArchive& CArchive::operator>>(CString& s)
{
    DWORD n;
    BYTE by;
    *this >> by;
    n = by;
    if (by == 0xFF)
    {
        WORD w;
        *this >> w;
        n = w;
        // 0xFFFE marks text in another character set, which these files never hold.
        if (w == 0xFFFE)
            AfxThrowArchiveException(CArchiveException::badSchema, ArchiveName());
        if (w == 0xFFFF)
            *this >> n;
    }
    // The length is passed on as an int below, so larger values are refused.
    if (n > 0x7FFFFFFF)
        AfxThrowArchiveException(CArchiveException::genericException, ArchiveName());
    if (n == 0)
    {
        s.Empty();
        return *this;
    }
    // Read in pieces so that a damaged length cannot ask for more memory than the file holds.
    std::vector<char> text;
    const DWORD piece = 1u << 20;
    for (DWORD done = 0; done < n;)
    {
        DWORD m = n - done < piece ? n - done : piece;
        text.resize((size_t)done + m);
        ReadExactly(text.data() + done, m);
        done += m;
    }
    s = CString(text.data(), (int)n);
    return *this;
}
