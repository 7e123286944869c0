// Stored form of the builder's objects: little-endian fields without gaps over a CFile.
//   string: its length (one byte below 255; else 0xFF and a u16 below 0xFFFE; else 0xFF,
//           0xFFFF and a u32), then its bytes;
//   count:  a u16 below 0xFFFF, else 0xFFFF and a u32.
// Reading past the end of the file raises CArchiveException::endOfFile.
#pragma once
#include <windows.h>
#include "cobject.h"
#include "cstring.h"
#include "exceptions.h"
#include "file.h"

class CArchive
{
public:
    enum Mode
    {
        store = 0,
        load = 1,
        bNoFlushOnDelete = 2
    };

    // The file must stay open while the archive is in use; nBufSize bytes are buffered.
    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096);
    // Flushes a storing archive unless bNoFlushOnDelete was given (errors are then lost);
    // call Close to see them.
    ~CArchive();

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    CFile* GetFile() const { return m_pFile; }

    // Raw bytes. Read returns how many it got (fewer only at the end of the file).
    UINT Read(void* lpBuf, UINT nMax);
    void Write(const void* lpBuf, UINT nMax);

    // Storing: writes the buffer to the file. Loading: drops the buffer and puts the file back
    // at the first byte not yet read.
    void Flush();
    // Flushes and detaches from the file (which stays open).
    void Close();
    // Detaches without writing anything further and without raising.
    void Abort();

    DWORD_PTR ReadCount();
    void WriteCount(DWORD_PTR dwCount);

    CArchive& operator<<(BYTE by);
    CArchive& operator<<(WORD w);
    CArchive& operator<<(DWORD dw);
    CArchive& operator<<(LONG l);
    CArchive& operator<<(int i);
    CArchive& operator<<(const CString& s);
    CArchive& operator>>(BYTE& by);
    CArchive& operator>>(WORD& w);
    CArchive& operator>>(DWORD& dw);
    CArchive& operator>>(LONG& l);
    CArchive& operator>>(int& i);
    CArchive& operator>>(CString& s);

private:
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    void ReadExactly(void* lpBuf, UINT n);
    void FillBuffer();
    CString ArchiveName() const;

    CFile* m_pFile;
    UINT m_nMode;
    BYTE* m_pBuf;
    UINT m_nBufSize;
    UINT m_nCur; // loading: next byte to read; storing: bytes waiting
    UINT m_nEnd; // loading: bytes in the buffer
};
