// Resource finder over a program image in memory.
#include "resfinder.h"
#include "peread.h"

using namespace peread;

namespace {

const int RESOURCE_TYPE_ICON = 3;
const int RESOURCE_TYPE_VERSION = 16;
// A resource tree has three levels: type, name, language.
const int MAX_RESOURCE_DEPTH = 3;

}  // namespace

// A NULL image gets length 0 and a too short one fails the checks below; both keep KIND_NONE, on
// which Find returns NULL before it reads a byte.
CImageResFinder::CImageResFinder(BYTE* image, DWORD length)
    : m_pImage(image), m_dwKind(KIND_NONE), m_dwMode(MODE_IDLE), m_pResult(NULL),
      m_nWantedWidth(0), m_nWantedDepth(0), m_dwLength(image ? length : 0), m_dwResultSize(0),
      m_nPEOffset(0), m_pSection(NULL), m_dwSectionLength(0), m_dwResourceRva(0), m_nWantedLanguage(-1)
{
    if (!Fits(m_dwLength, 0, 64))
        return;
    // The DOS header holds at offset 60 the file offset of the new header. It comes from the
    // image, so it is checked before use.
    size_t header = LoadU32(image + 60);
    if (!Fits(m_dwLength, header, PE_OPTIONAL_HEADER))
        return;
    const BYTE* h = image + header;
    if (h[0] == 'P' && h[1] == 'E' && h[2] == 0 && h[3] == 0) {
        m_dwKind = KIND_PE;
        m_nPEOffset = header;
    } else if (h[0] == 'N' && h[1] == 'E') {
        m_dwKind = KIND_NE;
    }
}

BYTE* CImageResFinder::FindIcon(int width, int depth)
{
    m_nWantedWidth = width;
    m_nWantedDepth = depth;
    return Find(MODE_ICON);
}

// Finds the ".rsrc" section, then walks its directory tree. The result comes back through members:
// TakeData sets m_pResult and m_dwResultSize and puts the mode back to MODE_IDLE, which ends the
// walk. After a miss the mode keeps the requested value.
BYTE* CImageResFinder::Find(DWORD mode)
{
    m_dwMode = mode;
    m_pResult = NULL;
    m_dwResultSize = 0;
    if (m_dwKind != KIND_PE)
        return NULL;

    DWORD resourceSize;
    if (!ReadDataDirectory(m_pImage, m_dwLength, m_nPEOffset, IMAGE_DIRECTORY_ENTRY_RESOURCE,
                           m_dwResourceRva, resourceSize))
        return NULL;

    // The section table follows the optional header, whose size the file header gives.
    const BYTE* pe = m_pImage + m_nPEOffset;
    size_t sectionCount = LoadU16(pe + PE_SECTION_COUNT);
    size_t table = m_nPEOffset + PE_OPTIONAL_HEADER + LoadU16(pe + PE_OPTIONAL_SIZE);
    m_pSection = NULL;
    for (size_t i = 0; i < sectionCount; i++) {
        size_t at = table + i * SECTION_HEADER_SIZE;
        if (!Fits(m_dwLength, at, SECTION_HEADER_SIZE))
            break;
        const BYTE* s = m_pImage + at;
        char name[9];
        // A section name of eight characters has no terminating zero in the header, hence the
        // ninth byte.
        memcpy(name, s, 8);
        name[8] = 0;
        if (lstrcmpiA(name, ".rsrc") != 0)
            continue;
        DWORD raw = LoadU32(s + 20);
        DWORD rawSize = LoadU32(s + 16);
        if (raw >= m_dwLength)
            break;
        m_pSection = m_pImage + raw;
        // Clamps the section to the bytes present: raw 0x400 and rawSize 0x1000 in an image of
        // 0x1000 bytes give 0xC00. The check of raw above keeps the subtraction from wrapping.
        m_dwSectionLength = rawSize < m_dwLength - raw ? rawSize : m_dwLength - raw;
        break;
    }
    if (!m_pSection)
        return NULL;

    // FindVersion runs several searches on one finder; offsets left from an earlier walk would
    // make this one skip those directories.
    m_visited.clear();
    WalkDirectory(0, 1, 0);
    m_visited.clear();
    return m_pResult;
}

// Visits the entries of the directory at offset (inside the resource section): the named
// entries first, then those with ids, as they are stored. A directory is visited once: in a
// tree no two entries lead to the same directory, and a damaged image whose entries all lead to
// one large directory would otherwise cost the product of the entry counts of its levels.
void CImageResFinder::WalkDirectory(DWORD offset, int depth, DWORD type)
{
    if (depth > MAX_RESOURCE_DEPTH || !Fits(m_dwSectionLength, offset, 16) ||
        !m_visited.insert(offset).second)
        return;
    const BYTE* dir = m_pSection + offset;
    size_t count = (size_t)LoadU16(dir + 12) + LoadU16(dir + 14);
    // Testing the mode here stops the loops of all the open recursion levels once TakeData has
    // accepted a resource.
    for (size_t i = 0; i < count && m_dwMode != MODE_IDLE; i++) {
        size_t at = offset + 16 + i * 8;
        if (!Fits(m_dwSectionLength, at, 8))
            return;
        DWORD name = LoadU32(m_pSection + at);
        DWORD target = LoadU32(m_pSection + at + 4);
        bool named = (name & 0x80000000) != 0;
        // The high bit of the target marks a subdirectory, the other bits being its offset in the
        // section; without it the target is the offset of a data entry.
        if (target & 0x80000000) {
            DWORD subType = type;
            // Only ids of the first level are resource types, so deeper levels pass the type on. A
            // named type becomes 0, which TakeData matches with neither mode.
            if (depth == 1)
                subType = named ? 0 : (name & 0xFFFF);
            WalkDirectory(target & 0x7FFFFFFF, depth + 1, subType);
        } else if (!named && (m_nWantedLanguage < 0 || (name & 0xFFFF) == (DWORD)m_nWantedLanguage)) {
            TakeData(target, type);
        }
    }
}

BYTE* CImageResFinder::FindVersion()
{
    LANGID ui = GetUserDefaultUILanguage();
    const LANGID preferred[] = {
        MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
        ui,
        MAKELANGID(PRIMARYLANGID(ui), SUBLANG_NEUTRAL),
        GetUserDefaultLangID(),
        GetSystemDefaultLangID(),
        MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
        MAKELANGID(LANG_ENGLISH, SUBLANG_NEUTRAL),
    };
    // Each pass is a full search for one language, so the order of the array decides which block
    // wins. A language listed twice only repeats a failed search.
    BYTE* found = NULL;
    for (LANGID language : preferred) {
        m_nWantedLanguage = language;
        found = Find(MODE_VERSION);
        if (found)
            break;
    }
    // Back to any language, both for the last attempt below and for later Find calls, which would
    // otherwise stay filtered.
    m_nWantedLanguage = -1;
    return found ? found : Find(MODE_VERSION);
}

void CImageResFinder::TakeData(DWORD entryOffset, DWORD type)
{
    if (!Fits(m_dwSectionLength, entryOffset, 16))
        return;
    DWORD rva = LoadU32(m_pSection + entryOffset);
    DWORD size = LoadU32(m_pSection + entryOffset + 4);
    // Turns the RVA into a section offset: 0x5120 with the resources at 0x5000 gives 0x120. A
    // smaller RVA wraps here and is refused by the next test.
    DWORD at = rva - m_dwResourceRva;
    if (rva < m_dwResourceRva || !Fits(m_dwSectionLength, at, size))
        return;
    BYTE* data = m_pSection + at;
    bool take = false;
    if (type == RESOURCE_TYPE_ICON && m_dwMode == MODE_ICON) {
        // An icon image starts with a BITMAPINFOHEADER: width at offset 4, bit count at 14. The
        // size test must come first, as it covers both reads.
        take = size >= 16 && (int)LoadU32(data + 4) == m_nWantedWidth &&
               (int)LoadU16(data + 14) == m_nWantedDepth;
    } else if (type == RESOURCE_TYPE_VERSION && m_dwMode == MODE_VERSION) {
        take = true;
    }
    if (take) {
        m_pResult = data;
        m_dwResultSize = size;
        m_dwMode = MODE_IDLE;
    }
}
