// A source file as the build reads it. Another program may write, truncate, append to or replace
// a source while the build packs it; the build opens it once, reads everything that its entry
// says of it (data, length, checksum, times, version block, registration) through that one open
// file, and keeps what it read only when the file held still meanwhile, so that each entry
// holds one moment of its source.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "classlib.h"
#include "codec.h"

class CSourceFile
{
public:
    // Opens the file for reading with every sharing allowed (other programs may read, write,
    // rename and delete it meanwhile), or raises CFileException naming the path.
    explicit CSourceFile(const char* path);
    CSourceFile(const CSourceFile&) = delete;
    CSourceFile& operator=(const CSourceFile&) = delete;

    // The length when opened, the bytes that the entry holds. Raises the build's "too large"
    // error for a file of 4 GB or more.
    uint32_t Length() const;
    // The creation, last-access and last-write times that it had when opened.
    void GetTimes(FILETIME times[3]) const;
    // GetFileVersionBlock of the open file.
    DWORD GetVersionBlock(BYTE block[20]);
    // IsSelfRegistering of the open file.
    BOOL IsSelfRegistering();
    // Reads Length() bytes from the start once; what the read gave (fewer when the file ended).
    SourceRead ReadWhole();
    // Whether everything read since it was opened is the file's content of that moment: it was
    // not written since, or only grew (bytes appended after those read, which the build leaves
    // out). A file that was truncated or written in place did not hold still.
    bool HeldStill() const;

    CFile& File() { return m_file; }
    const CString& Path() const { return m_path; }

private:
    CString m_path;
    CFile m_file;
    BY_HANDLE_FILE_INFORMATION m_opened;
};

// How many times the build reads a source that changes under it before it gives up on it.
const int kSourceReadTries = 3;
