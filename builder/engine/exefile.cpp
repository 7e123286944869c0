// Executable file reader.
#include "exefile.h"
#include "peread.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

using namespace peread;

// Maps a file read-only into memory, classifies it by its header signatures and, for a PE image,
// reads imports and exports straight from the bytes. Each derived Open resets its own state, runs
// the Open of its base class and then adds its own checks, so a FALSE from a derived class can
// still leave the file mapped until Close or the destructor. Opening a PE image builds an index of
// section spans, and the import and export readers turn RVAs into file offsets through it.
// Pointers they return lie in the view and end with it.
CMappedFile::CMappedFile()
    : m_hFile(INVALID_HANDLE_VALUE), m_hMapping(NULL), m_pView(NULL), m_dwSize(0), m_dwError(ERR_NONE)
{
}

CMappedFile::~CMappedFile()
{
    CMappedFile::Close();
}

BOOL CMappedFile::Open(const char* path)
{
    // The qualified call keeps virtual dispatch from running a derived Close in the middle of a
    // derived Open.
    CMappedFile::Close();
    m_dwSize = 0;
    m_dwError = ERR_NONE;
    if (m_hGiven != INVALID_HANDLE_VALUE) {
        // The duplicate gives Close a handle of its own to close, while the caller's handle stays
        // open. A failed duplication is turned into the same value that CreateFileA fails with, so
        // one test below covers both branches.
        if (!DuplicateHandle(GetCurrentProcess(), m_hGiven, GetCurrentProcess(), &m_hFile, 0,
                             FALSE, DUPLICATE_SAME_ACCESS))
            m_hFile = INVALID_HANDLE_VALUE;
    } else {
        m_hFile = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    }
    if (m_hFile == INVALID_HANDLE_VALUE) {
        m_dwError = ERR_OPEN;
        return FALSE;
    }
    DWORD high = 0;
    // An empty file gets past the size tests but cannot be mapped, so it ends as ERR_MAPPING.
    // Because the tests run left to right, no mapping exists when the size is refused and only the
    // file handle needs closing.
    m_dwSize = GetFileSize(m_hFile, &high);
    // Files of 4 GB or more are no program images this reader handles.
    if (high != 0 || m_dwSize == INVALID_FILE_SIZE ||
        (m_hMapping = CreateFileMappingA(m_hFile, NULL, PAGE_READONLY, 0, 0, NULL)) == NULL) {
        CloseHandle(m_hFile);
        m_hFile = INVALID_HANDLE_VALUE;
        m_dwSize = 0;
        m_dwError = ERR_MAPPING;
        return FALSE;
    }
    m_pView = (BYTE*)MapViewOfFile(m_hMapping, FILE_MAP_READ, 0, 0, 0);
    if (!m_pView) {
        CloseHandle(m_hMapping);
        m_hMapping = NULL;
        CloseHandle(m_hFile);
        m_hFile = INVALID_HANDLE_VALUE;
        m_dwSize = 0;
        m_dwError = ERR_VIEW;
        return FALSE;
    }
    return TRUE;
}

void CMappedFile::Close()
{
    // Each handle is reset once released, so a second Close does nothing. m_dwSize and m_dwError
    // keep their values, which leaves the reason of a failed Open readable.
    if (m_pView) {
        UnmapViewOfFile(m_pView);
        m_pView = NULL;
    }
    if (m_hMapping) {
        CloseHandle(m_hMapping);
        m_hMapping = NULL;
    }
    if (m_hFile != INVALID_HANDLE_VALUE) {
        CloseHandle(m_hFile);
        m_hFile = INVALID_HANDLE_VALUE;
    }
}

CExeFile::CExeFile() : m_lNewHeader(-1), m_dwKind(KIND_UNKNOWN)
{
}

BOOL CExeFile::Open(const char* path)
{
    m_lNewHeader = -1;
    m_dwKind = KIND_UNKNOWN;
    if (!CMappedFile::Open(path))
        return FALSE;
    // The field at 60 takes bytes 60 to 63, so 64 bytes are the least that can be read here.
    if (m_dwSize <= 63 || m_pView[0] != 'M' || m_pView[1] != 'Z')
        return FALSE;
    // A relocation table that starts inside the first 64 bytes leaves no room for a new-header
    // offset. The file counts as a plain DOS program, and Open returns FALSE although the kind is
    // known.
    if (LoadU16(m_pView + 24) < 64) {
        m_dwKind = KIND_DOS;
        return FALSE;
    }
    DWORD header = LoadU32(m_pView + 60);
    // The upper limit keeps the cast to LONG from going negative, where -1 means that no header
    // was found.
    if (!Fits(m_dwSize, header, 4) || header > 0x7FFFFFFF)
        return FALSE;
    m_lNewHeader = (LONG)header;
    const BYTE* h = m_pView + header;
    // An unmatched signature still returns TRUE with KIND_UNKNOWN, so callers have to test the
    // kind as well.
    if (h[0] == 'L' && h[1] == 'E')
        m_dwKind = KIND_LE;
    else if (h[0] == 'N' && h[1] == 'E')
        m_dwKind = KIND_NE;
    else if (h[0] == 'L' && h[1] == 'X')
        m_dwKind = KIND_LX;
    else if (h[0] == 'P' && h[1] == 'E' && h[2] == 0 && h[3] == 0)
        m_dwKind = KIND_PE;
    return TRUE;
}

void CExeFile::Close()
{
    CMappedFile::Close();
}

CPEFile::CPEFile() : m_pPEHeader(NULL)
{
}

BOOL CPEFile::Open(const char* path)
{
    // A NULL header makes RvaToFileOffset refuse lookups, so spans left from an earlier file are
    // not used when this Open fails.
    m_pPEHeader = NULL;
    if (!CExeFile::Open(path) || m_dwKind != KIND_PE)
        return FALSE;
    size_t pe = (size_t)m_lNewHeader;
    // The first check has to come before the second, which reads the optional header's size out of
    // the bytes just checked.
    if (!Fits(m_dwSize, pe, PE_OPTIONAL_HEADER) ||
        !Fits(m_dwSize, pe + PE_OPTIONAL_HEADER, LoadU16(m_pView + pe + PE_OPTIONAL_SIZE)))
        return FALSE;
    m_pPEHeader = m_pView + pe;
    IndexSections();
    return TRUE;
}

void CPEFile::Close()
{
    m_pPEHeader = NULL;
    m_spans.clear();
    CExeFile::Close();
}

// Needs m_pPEHeader and m_lNewHeader set. Example: section A covers 0x1000 to 0x3000 and a later
// section B covers 0x2000 to 0x4000. A gets its whole range, B only 0x3000 to 0x4000, but B's span
// keeps virtualAddress 0x2000 so that offsets still count from the section's start.
void CPEFile::IndexSections()
{
    m_spans.clear();
    size_t count = LoadU16(m_pPEHeader + PE_SECTION_COUNT);
    size_t table = (size_t)m_lNewHeader + PE_OPTIONAL_HEADER + LoadU16(m_pPEHeader + PE_OPTIONAL_SIZE);
    // Covered ranges so far, merged: start -> end. Each section adds the parts of its range that
    // no earlier section covers; every covered range met is merged away, so the whole table
    // costs O(n log n).
    std::map<ULONGLONG, ULONGLONG> covered;
    for (size_t i = 0; i < count; i++) {
        size_t at = table + i * SECTION_HEADER_SIZE;
        // A table cut off by the end of the file keeps the sections indexed so far.
        if (!Fits(m_dwSize, at, SECTION_HEADER_SIZE))
            break;
        const BYTE* s = m_pView + at;
        DWORD virtualSize = LoadU32(s + 8);
        DWORD virtualAddress = LoadU32(s + 12);
        DWORD rawSize = LoadU32(s + 16);
        DWORD raw = LoadU32(s + 20);
        // Addresses past the raw size have no bytes in the file, and raw bytes past the virtual
        // size are not mapped, so only the smaller length counts.
        DWORD span = virtualSize < rawSize ? virtualSize : rawSize;
        if (span == 0)
            continue;
        // The sum is 64-bit because a section near the top of the address space would wrap in 32
        // bits.
        ULONGLONG a = virtualAddress, b = (ULONGLONG)virtualAddress + span;

        // The uncovered parts of [a, b).
        ULONGLONG cur = a;
        // The covered range that starts at or before a may reach into the new section; the search
        // for gaps then begins at its end.
        auto it = covered.upper_bound(a);
        if (it != covered.begin()) {
            auto before = std::prev(it);
            if (before->second > cur)
                cur = before->second;
        }
        // Example: for a section from 0x1000 to 0x5000 with 0x2000 to 0x3000 covered, the first
        // pass adds 0x1000 to 0x2000 and jumps to 0x3000, and the second adds 0x3000 to 0x5000.
        while (cur < b) {
            auto next = covered.lower_bound(cur);
            ULONGLONG gapEnd = (next == covered.end() || next->first > b) ? b : next->first;
            if (gapEnd > cur)
                m_spans.push_back({cur, gapEnd, virtualAddress, raw});
            if (next == covered.end() || next->first >= b)
                break;
            cur = next->second;
        }

        // Merge [a, b) into the covered ranges.
        ULONGLONG lo = a, hi = b;
        // Ranges that merely touch are merged too. Erasing the range before leaves the iterator
        // valid, as a map erase invalidates just the erased element.
        it = covered.upper_bound(a);
        if (it != covered.begin()) {
            auto before = std::prev(it);
            if (before->second >= a) {
                lo = before->first;
                hi = std::max(hi, before->second);
                covered.erase(before);
            }
        }
        while (it != covered.end() && it->first <= hi) {
            hi = std::max(hi, it->second);
            it = covered.erase(it);
        }
        covered[lo] = hi;
    }
    std::sort(m_spans.begin(), m_spans.end(),
              [](const SectionSpan& x, const SectionSpan& y) { return x.start < y.start; });
}

LONGLONG CPEFile::RvaToFileOffset(DWORD rva) const
{
    if (!m_pPEHeader)
        return -1;
    // Spans do not overlap, so the last one starting at or before rva is the sole candidate.
    auto it = std::upper_bound(m_spans.begin(), m_spans.end(), (ULONGLONG)rva,
                               [](ULONGLONG r, const SectionSpan& x) { return r < x.start; });
    if (it == m_spans.begin())
        return -1;
    --it;
    if (rva >= it->end)
        return -1;
    // Example: rva 0x3010 in a section at 0x2000 with raw data at 0x800 gives 0x1810. The result
    // is not compared with the file's length; callers do that.
    return (LONGLONG)it->rawData + (rva - it->virtualAddress);
}

const BYTE* CPEFile::RvaToPointer(DWORD rva, DWORD count) const
{
    LONGLONG offset = RvaToFileOffset(rva);
    if (offset < 0 || !Fits(m_dwSize, (size_t)offset, count))
        return NULL;
    return m_pView + offset;
}

const BYTE* CPEFile::GetDataDirectory(int n, DWORD* size) const
{
    DWORD rva, length;
    if (!m_pPEHeader || !ReadDataDirectory(m_pView, m_dwSize, (size_t)m_lNewHeader, n, rva, length))
        return NULL;
    // The size is stored even when the RVA is 0 and NULL is returned, but stays untouched when the
    // directory cannot be read.
    if (size)
        *size = length;
    if (rva == 0)
        return NULL;
    return RvaToPointer(rva);
}

const char* CPEFile::StringAt(DWORD rva, size_t maxLength) const
{
    LONGLONG offset = RvaToFileOffset(rva);
    if (offset < 0 || offset >= (LONGLONG)m_dwSize)
        return NULL;
    const char* s = (const char*)m_pView + offset;
    size_t left = m_dwSize - (size_t)offset;
    // The extra byte lets a string of exactly maxLength characters keep its terminator within the
    // search.
    if (!memchr(s, 0, left < maxLength + 1 ? left : maxLength + 1))
        return NULL;
    return s;
}

bool CPEFile::NameAtIs(DWORD rva, const char* name) const
{
    LONGLONG offset = RvaToFileOffset(rva);
    // Comparing the terminator as well rules out longer names: "DllRegisterServerEx" differs from
    // "DllRegisterServer" at the 18th byte.
    size_t need = strlen(name) + 1;
    return offset >= 0 && Fits(m_dwSize, (size_t)offset, need) &&
           memcmp(m_pView + offset, name, need) == 0;
}

void CPEFile::GetImportedDlls(CStringArray& names, BOOL bWithoutSystem) const
{
    const BYTE* first = GetDataDirectory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    if (!first)
        return;
    size_t offset = (size_t)(first - m_pView);
    std::set<std::string> seen;   // upper-case names already appended
    // Descriptors of 20 bytes, the name RVA at 12; a name RVA of 0 ends the table.
    for (size_t at = offset; Fits(m_dwSize, at, 20); at += 20) {
        DWORD nameRva = LoadU32(m_pView + at + 12);
        if (nameRva == 0)
            break;
        const char* name = StringAt(nameRva, MAX_PATH);
        // One unreadable name skips its descriptor, not the rest of the table.
        if (!name)
            continue;
        if (bWithoutSystem && (lstrcmpiA(name, "kernel32.dll") == 0 ||
                               lstrcmpiA(name, "user32.dll") == 0 ||
                               lstrcmpiA(name, "gdi32.dll") == 0))
            continue;
        // The upper-case copy serves the comparison alone; the list gets the spelling of the file.
        // Names the caller already had in the list are not compared.
        std::string key(name);
        CharUpperBuffA(&key[0], (DWORD)key.size());
        if (!seen.insert(key).second)
            continue;
        names.Add(CString(name));
    }
}

BOOL CPEFile::ExportsName(const char* wanted) const
{
    const BYTE* exports = GetDataDirectory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    if (!exports || !Fits(m_dwSize, (size_t)(exports - m_pView), 40))
        return FALSE;
    DWORD count = LoadU32(exports + 24);   // NumberOfNames
    DWORD namesRva = LoadU32(exports + 32); // AddressOfNames: u32 RVAs of the names
    const BYTE* table = count ? RvaToPointer(namesRva, 4) : NULL;
    if (!table)
        return FALSE;
    size_t tableOffset = (size_t)(table - m_pView);
    // The count comes from the file, so the length check ends the loop when the count claims more
    // than is there. The linear search does not depend on the names being sorted.
    for (DWORD i = 0; i < count && Fits(m_dwSize, tableOffset + (size_t)i * 4, 4); i++) {
        if (NameAtIs(LoadU32(table + (size_t)i * 4), wanted))
            return TRUE;
    }
    return FALSE;
}

BOOL IsSelfRegistering(const char* path, HANDLE open)
{
    size_t length = strlen(path);
    // These two types are decided by the path alone, without opening the file.
    if (length >= 4 && (lstrcmpiA(path + length - 4, ".reg") == 0 ||
                        lstrcmpiA(path + length - 4, ".tlb") == 0))
        return TRUE;
    CPEFile file;
    file.ReadThrough(open);
    if (!file.Open(path))
        return FALSE;
    return file.ExportsName("DllRegisterServer");
}
