// Read-only executable files: a file mapped into memory, an executable classified by its headers,
// and a PE image whose data directories, imports and exports can be read. Every read is checked
// against the file's length, so a truncated or malformed file reads as one without imports.
#pragma once
#include <windows.h>
#include <vector>
#include "cstring.h"
#include "collections.h"

class CMappedFile
{
public:
    enum { ERR_NONE = 0, ERR_OPEN = 1, ERR_MAPPING = 2, ERR_VIEW = 3 };

    CMappedFile();
    virtual ~CMappedFile();
    virtual BOOL Open(const char* path);
    virtual void Close();
    // The next Open maps this open file (a handle of its own to it) rather than opening the
    // path, so that a file already open is read as it is whatever its path names meanwhile.
    void ReadThrough(HANDLE file) { m_hGiven = file; }

    HANDLE m_hFile;      // INVALID_HANDLE_VALUE when not open
    HANDLE m_hMapping;   // NULL when not open
    BYTE* m_pView;       // the whole file's bytes; NULL when not open
    DWORD m_dwSize;      // file length
    DWORD m_dwError;     // ERR_...

private:
    HANDLE m_hGiven = INVALID_HANDLE_VALUE;
};

class CExeFile : public CMappedFile
{
public:
    enum { KIND_UNKNOWN = 0, KIND_DOS = 1, KIND_NE = 2, KIND_LE = 3, KIND_LX = 4, KIND_PE = 5 };

    CExeFile();
    BOOL Open(const char* path) override;
    void Close() override;

    LONG m_lNewHeader;   // -1 until found
    DWORD m_dwKind;      // KIND_...
};

class CPEFile : public CExeFile
{
public:
    CPEFile();
    // TRUE only for a PE image whose file header and optional header lie inside the file.
    BOOL Open(const char* path) override;
    void Close() override;

    // The data of directory n (0..15), or NULL when it is absent or lies outside the file; its
    // size from the directory goes to *size when asked for.
    const BYTE* GetDataDirectory(int n, DWORD* size = NULL) const;
    // File offset of an RVA, or -1 when no section holds it.
    LONGLONG RvaToFileOffset(DWORD rva) const;
    // Address in the view of an RVA, or NULL when no section holds it or fewer than count bytes
    // of the file follow it.
    const BYTE* RvaToPointer(DWORD rva, DWORD count = 1) const;
    // Appends the names of the imported libraries, each once (letter case ignored); with
    // bWithoutSystem, kernel32.dll, user32.dll and gdi32.dll (any case) are passed over. A name
    // longer than a path can be (MAX_PATH characters) names no library and is passed over.
    void GetImportedDlls(CStringArray& names, BOOL bWithoutSystem) const;
    // TRUE when the export table names a function with exactly this name.
    BOOL ExportsName(const char* name) const;

    const BYTE* m_pPEHeader; // view + new-header offset; NULL unless the kind is KIND_PE

private:
    // The NUL-terminated string at an RVA, or NULL when it does not end inside the file within
    // maxLength characters.
    const char* StringAt(DWORD rva, size_t maxLength) const;
    // TRUE when the NUL-terminated string at an RVA is name; reads no further than name's length.
    bool NameAtIs(DWORD rva, const char* name) const;
    // Builds m_spans from the section table.
    void IndexSections();

    // The parts of the image's address space that the sections map, in address order: each
    // address belongs to the first section in table order whose range holds it, as the section
    // table is searched. Built when the file is opened so that a lookup costs a binary search
    // however many sections the file lists.
    struct SectionSpan
    {
        ULONGLONG start;  // RVA
        ULONGLONG end;    // first RVA after the span
        DWORD virtualAddress;
        DWORD rawData;    // PointerToRawData of the section
    };
    std::vector<SectionSpan> m_spans;
};

// TRUE for a ".reg" or ".tlb" file (any case) or a library image that exports
// "DllRegisterServer". The export table is read from the file; the library is never loaded, so no
// code of it runs and the answer does not depend on its bitness or on its dependencies.
// With file given (an open handle to the file at path), the file is read through it.
BOOL IsSelfRegistering(const char* path, HANDLE file = INVALID_HANDLE_VALUE);
