// Files: disk files, growable memory files, file status and folder enumeration.
#pragma once
#include <windows.h>
#include "cobject.h"
#include "cstring.h"
#include "exceptions.h"

// What GetStatus reports about a file. Times are the file system's (UTC) FILETIMEs.
struct CFileStatus
{
    FILETIME m_ctime; // creation
    FILETIME m_mtime; // last write
    FILETIME m_atime; // last access
    ULONGLONG m_size;
    DWORD m_attribute; // FILE_ATTRIBUTE_... bits (CFile::Attribute)
    char m_szFullName[MAX_PATH];
};

// A disk file through the Win32 file functions. Failures raise CFileException (naming the
// file), except Open, which reports them through its result, and Abort and the destructor,
// which never raise.
class CFile : public CObject
{
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags
    {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000, // no share flag: as shareExclusive
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000, // with modeCreate: open an existing file without emptying it
        typeText = 0x4000,       // accepted; files are always binary
        typeBinary = 0x8000
    };
    enum Attribute
    {
        normal = 0x00,
        readOnly = 0x01,
        hidden = 0x02,
        system = 0x04,
        volume = 0x08,
        directory = 0x10,
        archive = 0x20
    };
    enum SeekPosition
    {
        begin = 0,
        current = 1,
        end = 2
    };

    CFile();
    // Takes an open handle, which Close then closes.
    explicit CFile(HANDLE hFile);
    // Opens or raises CFileException.
    CFile(const char* pszFileName, UINT nOpenFlags);
    // Closes an open file, ignoring errors.
    ~CFile() override;

    // FALSE on failure, with the cause, system error and file name in *pError when given.
    virtual BOOL Open(const char* pszFileName, UINT nOpenFlags, CFileException* pError = NULL);

    // Bytes read; fewer than asked at the end of the file.
    virtual UINT Read(void* lpBuf, UINT nCount);
    // All or raises (diskFull when the disk is full).
    virtual void Write(const void* lpBuf, UINT nCount);
    // New position from the start.
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG dwNewLen);
    virtual void Flush();
    // Raises when closing fails; the file is closed in any case.
    virtual void Close();
    // Closes without raising.
    virtual void Abort();

    // The full path given to Open (empty for a file made from a handle or in memory).
    virtual CString GetFilePath() const { return m_strFileName; }
    // The last component of the path.
    virtual CString GetFileName() const;

    // FALSE when the file or folder cannot be found.
    static BOOL GetStatus(const char* pszFileName, CFileStatus& rStatus);
    BOOL GetStatus(CFileStatus& rStatus) const;
    // Raise CFileException on failure.
    static void Remove(const char* pszFileName);
    static void Rename(const char* pszOldName, const char* pszNewName);

    HANDLE m_hFile; // INVALID_HANDLE_VALUE while closed

protected:
    void ThrowLastError() const;
    CString m_strFileName;
};

// A file in memory that grows in steps of nGrowBytes as it is written. Detach hands the bytes
// to the caller.
class CMemFile : public CFile
{
    DECLARE_DYNAMIC(CMemFile)
public:
    explicit CMemFile(UINT nGrowBytes = 1024);
    ~CMemFile() override;

    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    // Positions past the end are allowed; writing there fills the gap with zeros.
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetPosition() const override;
    ULONGLONG GetLength() const override;
    void SetLength(ULONGLONG dwNewLen) override;
    void Flush() override {}
    // Frees the bytes.
    void Close() override;
    void Abort() override;

    // The bytes (GetLength() of them, allocated with malloc; the caller frees them with free)
    // or NULL when the file is empty; the file is empty afterwards.
    BYTE* Detach();

private:
    void GrowTo(size_t nNewSize);
    BYTE* m_pBuffer = nullptr;
    size_t m_nBufferSize = 0;
    size_t m_nFileSize = 0;
    size_t m_nPosition = 0;
    UINT m_nGrowBytes;
};

// Enumerates the files and folders that match a pattern. After FindFile, call FindNextFile
// before reading each entry; FindNextFile returns FALSE when the entry it moved to is the last
// (that entry is still valid).
class CFileFind : public CObject
{
    DECLARE_DYNAMIC(CFileFind)
public:
    CFileFind();
    ~CFileFind() override;

    // pszName defaults to "*.*" in the current folder. FALSE when nothing matches.
    BOOL FindFile(const char* pszName = NULL, DWORD dwUnused = 0);
    BOOL FindNextFile();
    void Close();

    CString GetFileName() const;
    CString GetFilePath() const; // the folder of the pattern followed by the name
    ULONGLONG GetLength() const;
    BOOL GetCreationTime(FILETIME& rTime) const;
    BOOL GetLastAccessTime(FILETIME& rTime) const;
    BOOL GetLastWriteTime(FILETIME& rTime) const;
    BOOL IsDirectory() const;
    BOOL IsDots() const; // "." or ".."

private:
    HANDLE m_hFind;
    CString m_strRoot;
    WIN32_FIND_DATAA m_found; // the entry that FindNextFile moved to
    WIN32_FIND_DATAA m_next;  // the one after it
    BOOL m_bHaveNext;
    BOOL m_bHaveFound;
};
