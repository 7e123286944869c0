/*
 * Turns a bitmap file into one packed DIB (info header, colour table, pixels with no gaps) and
 * works out the geometry of the preview panes. A file is read whole, checked and rebuilt by the
 * decoder; the header, pixel and palette helpers then find their way in the result by that layout
 * alone, so they depend on a buffer the decoder filled. The placement and anchoring functions are
 * plain arithmetic on sizes, page flags and control rectangles. Nothing here keeps state between
 * calls.
 */
#include "wizpreviewlogic.h"
#include <cstring>
#include <cstdint>

namespace {

// Assembles a little-endian value byte by byte, so p may have any alignment; four bytes must be
// readable.
uint32_t ReadU32(const BYTE* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

const size_t kFileHeader = 14;
const size_t kInfoHeader = sizeof(BITMAPINFOHEADER);
// Files larger than this are not read for a pane (no wizard bitmap comes near it).
const uint64_t kMaxBitmapFile = 64u << 20;

// One channel of a bit-field pixel scaled to 8 bits.
BYTE Channel(uint32_t pixel, uint32_t mask)
{
    if (!mask)
        return 0;
    // The zero test above is what lets this search for the lowest set bit end.
    int shift = 0;
    while (!((mask >> shift) & 1))
        shift++;
    uint32_t m = mask >> shift;
    int bits = 0;
    while ((m >> bits) & 1)
        bits++;
    // Channels of eight bits or more keep their top eight bits. Narrower ones are scaled with
    // rounding so that full intensity reaches 255: for five bits, 31 gives 255 and 16 gives (16 *
    // 255 + 15) / 31 = 132.
    uint32_t value = (pixel & mask) >> shift;
    if (bits >= 8)
        return (BYTE)(value >> (bits - 8));
    uint32_t max = (1u << bits) - 1;
    return (BYTE)((value * 255 + max / 2) / max);
}

} // namespace

// Number of 4-byte colour table entries that precede the pixels. A biClrUsed of zero stands for
// the full table, so 8 bits per pixel gives 256; above 8 bits the count is zero whatever biClrUsed
// says.
UINT DibTableEntries(const BITMAPINFOHEADER* pHeader)
{
    if (pHeader->biBitCount > 8)
        return 0;
    return pHeader->biClrUsed ? pHeader->biClrUsed : 1u << pHeader->biBitCount;
}

// Checks every size against nSize before copying anything, and leaves dib empty on failure.
// Palette, RLE and plain RGB data are copied as they are; bit-field images are converted to 32-bit
// RGB, so no masks have to be stored between header and pixels.
BOOL DecodeBitmapFile(const BYTE* pFile, size_t nSize, std::vector<BYTE>& dib)
{
    dib.clear();
    if (!pFile || nSize < kFileHeader + kInfoHeader || pFile[0] != 'B' || pFile[1] != 'M')
        return FALSE;
    BITMAPINFOHEADER h;
    // The info header starts at byte 14, which is not aligned for its fields, hence the copy
    // instead of a cast.
    memcpy(&h, pFile + kFileHeader, sizeof h);
    if (h.biSize != kInfoHeader || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
        return FALSE;
    const WORD bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return FALSE;
    BOOL bFields = FALSE;
    switch (h.biCompression)
    {
    case BI_RGB: break;
    case BI_BITFIELDS:
        if (bits != 16 && bits != 32)
            return FALSE;
        bFields = TRUE;
        break;
    case BI_RLE8:
    case BI_RLE4:
        // The length of RLE data can't be computed from the dimensions, so biSizeImage must be
        // given; a negative height (top-down rows) isn't allowed with RLE.
        if ((h.biCompression == BI_RLE8 ? 8 : 4) != bits || h.biSizeImage == 0 || h.biHeight < 0)
            return FALSE;
        break;
    default: return FALSE;
    }
    uint64_t entries = 0;
    if (bits <= 8)
    {
        entries = h.biClrUsed ? h.biClrUsed : 1u << bits;
        // A larger count would describe colours that no pixel index can reach.
        if (entries > (1u << bits))
            return FALSE;
    }
    const uint64_t table = bFields ? 12 : entries * 4;
    const uint64_t rows = (uint64_t)(h.biHeight < 0 ? -(int64_t)h.biHeight : h.biHeight);
    // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, giving 103 / 32 = 3 words,
    // or 12 bytes. The 64-bit type holds stride * rows even for the largest width and height.
    const uint64_t stride = ((uint64_t)h.biWidth * bits + 31) / 32 * 4;
    const uint64_t pixels = (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) ? h.biSizeImage : stride * rows;
    const uint64_t offset = ReadU32(pFile + 10);
    // The order matters: offset is known not to exceed nSize before nSize - offset is taken, so
    // the subtraction can't wrap.
    if (kFileHeader + kInfoHeader + table > nSize || offset < kFileHeader + kInfoHeader + table ||
        offset > nSize || pixels > nSize - offset)
        return FALSE;
    const BYTE* src = pFile + offset;
    if (!bFields)
    {
        // The count is written out and any gap between table and pixels is dropped, so DibPixels
        // can find the pixels from the header alone.
        h.biClrUsed = (DWORD)entries;
        if (h.biCompression == BI_RGB)
            h.biSizeImage = 0;
        dib.resize(kInfoHeader + (size_t)table + (size_t)pixels);
        memcpy(dib.data(), &h, kInfoHeader);
        memcpy(dib.data() + kInfoHeader, pFile + kFileHeader + kInfoHeader, (size_t)table);
        memcpy(dib.data() + kInfoHeader + table, src, (size_t)pixels);
        return TRUE;
    }
    // Bit fields: every pixel decoded through the masks into a 32-bit pixel.
    const BYTE* masks = pFile + kFileHeader + kInfoHeader;
    const uint32_t red = ReadU32(masks), green = ReadU32(masks + 4), blue = ReadU32(masks + 8);
    // Height keeps its sign, so rows can be copied in file order whether the image is bottom-up or
    // top-down.
    BITMAPINFOHEADER out = h;
    out.biBitCount = 32;
    out.biCompression = BI_RGB;
    out.biSizeImage = 0;
    out.biClrUsed = out.biClrImportant = 0;
    const uint64_t outStride = (uint64_t)h.biWidth * 4;
    dib.resize(kInfoHeader + (size_t)(outStride * rows));
    memcpy(dib.data(), &out, kInfoHeader);
    BYTE* dst = dib.data() + kInfoHeader;
    for (uint64_t y = 0; y < rows; y++)
    {
        const BYTE* row = src + y * stride;
        BYTE* outRow = dst + y * outStride;
        for (LONG x = 0; x < h.biWidth; x++)
        {
            uint32_t px = bits == 16 ? (uint32_t)(row[x * 2] | (row[x * 2 + 1] << 8)) : ReadU32(row + x * 4);
            // 32-bit RGB pixels are stored as blue, green, red and an unused byte.
            outRow[x * 4] = Channel(px, blue);
            outRow[x * 4 + 1] = Channel(px, green);
            outRow[x * 4 + 2] = Channel(px, red);
            outRow[x * 4 + 3] = 0;
        }
    }
    return TRUE;
}

// Gives FALSE and an empty dib for a missing path, an unreadable or oversized file, a short read
// or a file the decoder rejects.
BOOL ReadBitmapFileForPane(const char* pszPath, std::vector<BYTE>& dib)
{
    dib.clear();
    if (!pszPath || !*pszPath)
        return FALSE;
    HANDLE hFile = ::CreateFileA(pszPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return FALSE;
    LARGE_INTEGER size;
    std::vector<BYTE> bytes;
    BOOL bOk = ::GetFileSizeEx(hFile, &size) && size.QuadPart >= 0 && (uint64_t)size.QuadPart <= kMaxBitmapFile;
    if (bOk)
    {
        bytes.resize((size_t)size.QuadPart);
        DWORD nRead = 0;
        // An empty file skips the read and is then refused by the decoder's size check. The size
        // limit above guarantees that the length fits a DWORD.
        bOk = bytes.empty() || (::ReadFile(hFile, bytes.data(), (DWORD)bytes.size(), &nRead, NULL) &&
                                nRead == bytes.size());
    }
    ::CloseHandle(hFile);
    return bOk && DecodeBitmapFile(bytes.data(), bytes.size(), dib);
}

const BITMAPINFOHEADER* DibHeader(const std::vector<BYTE>& dib)
{
    return dib.size() >= kInfoHeader ? reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()) : NULL;
}

// Holds only for the packed layout DecodeBitmapFile builds; NULL when no bitmap is loaded.
const BYTE* DibPixels(const std::vector<BYTE>& dib)
{
    const BITMAPINFOHEADER* h = DibHeader(dib);
    return h ? dib.data() + kInfoHeader + DibTableEntries(h) * 4 : NULL;
}

// Fills all 256 entries from an 8-bit DIB, black beyond its table; for other depths entries is
// left untouched.
BOOL BuildDibPalette(const std::vector<BYTE>& dib, PALETTEENTRY entries[256])
{
    const BITMAPINFOHEADER* h = DibHeader(dib);
    if (!h || h->biBitCount != 8)
        return FALSE;
    const UINT n = DibTableEntries(h);
    const BYTE* table = dib.data() + kInfoHeader;
    for (UINT i = 0; i < 256; i++)
    {
        PALETTEENTRY& e = entries[i];
        e.peBlue = i < n ? table[i * 4] : 0;
        e.peGreen = i < n ? table[i * 4 + 1] : 0;
        e.peRed = i < n ? table[i * 4 + 2] : 0;
        // The first and last ten slots are where Windows keeps its static system colours, so only
        // the slots between them ask for entries of their own.
        e.peFlags = (i >= 10 && i < 246) ? PC_NOCOLLAPSE : 0;
    }
    return TRUE;
}

// A centred bitmap keeps its size and gets negative coordinates when larger than the pane;
// otherwise it starts at the corner and the rectangle is cut to the pane.
RECT GetLeftBitmapRect(int w, int h, int PW, int PH, DWORD dwPageFlags)
{
    if (dwPageFlags & WIZPAGE_LEFTCENTRED)
    {
        int left = (PW - w) / 2, top = (PH - h) / 2;
        return RECT{left, top, left + w, top + h};
    }
    return RECT{0, 0, w < PW ? w : PW, h < PH ? h : PH};
}

RECT GetTopBitmapRect(int w, int h, int PW, int PH, DWORD dwPageFlags)
{
    BOOL bCentred = (dwPageFlags & WIZPAGE_TOPCENTRED) != 0;
    int top = bCentred ? (PH - h) / 2 : 0;
    // The gap above a centred bitmap is reused as its side margin. With a 500 x 60 pane and a 40 x
    // 40 bitmap set to the right, top and margin are 10 and left is 450. A bitmap taller than the
    // pane gets no margin.
    int margin = bCentred && top > 0 ? top : 0;
    int left = (dwPageFlags & WIZPAGE_TOPRIGHT) ? PW - margin - w : margin;
    return RECT{left, top, left + w, top + h};
}

namespace {

// Each table ends with a zero id, which stops the search in ApplyAnchors.
const CAnchorItem kMainTextPage[] = {{1000, 0x10, {}}, {1001, 0x10, {}}, {1002, 0x10, {}}, {1003, 0x30, {}}, {0, 0, {}}};
const CAnchorItem kMainInformation[] = {{1000, 0x30, {}}, {0, 0, {}}};
const CAnchorItem kMainLicense[] = {{1000, 0x10, {}}, {1001, 0x30, {}}, {1002, 0x12, {}}, {1003, 0x12, {}}, {0, 0, {}}};
const CAnchorItem kMainDirectory[] = {{1000, 0x10, {}}, {1004, 0x10, {}}, {1005, 0x1, {}},  {1017, 0x10, {}},
                                      {1016, 0x1, {}},  {1018, 0x10, {}}, {1019, 0x1, {}},  {1001, 0x10, {}},
                                      {1002, 0x10, {}}, {1003, 0x30, {}}, {0, 0, {}}};
const CAnchorItem kMainProgress[] = {{1011, 0x10, {}}, {1008, 0x10, {}}, {1009, 0x10, {}}, {1001, 0x30, {}}, {0, 0, {}}};
const CAnchorItem kMainEnd[] = {{1000, 0x10, {}}, {1001, 0x10, {}}, {1002, 0x10, {}}, {1015, 0x10, {}}, {1003, 0x30, {}}, {0, 0, {}}};
const CAnchorItem kTop[] = {{1046, 0x10, {}}, {1047, 0x10, {}}, {0, 0, {}}};
const CAnchorItem kBottom[] = {{1045, 0x1, {}}, {1, 0x1, {}}, {2, 0x1, {}}, {0, 0, {}}};

} // namespace

const CAnchorItem* GetMainAnchorTable(int nPageType)
{
    switch (nPageType)
    {
    case WIZPAGE_WELCOME:
    case WIZPAGE_CONFIRMATION: return kMainTextPage;
    case WIZPAGE_INFORMATION: return kMainInformation;
    case WIZPAGE_LICENSE: return kMainLicense;
    case WIZPAGE_DIRECTORY: return kMainDirectory;
    case WIZPAGE_INSTALLING: return kMainProgress;
    case WIZPAGE_END: return kMainEnd;
    // ApplyAnchors takes NULL as nothing to move, so other page types keep their layout.
    default: return NULL;
    }
}

const CAnchorItem* GetTopAnchorTable() { return kTop; }
const CAnchorItem* GetBottomAnchorTable() { return kBottom; }

// Moves the controls in place, so dx and dy must be the change since the last call, not the total.
// Controls without a table row stay put, and a limit of zero means no limit.
void ApplyAnchors(CInstWizControlArray& layout, const CAnchorItem* pTable, int dx, int dy, int nLimitWidth,
                  int nLimitHeight)
{
    if (!pTable)
        return;
    for (INT_PTR i = 0; i < layout.GetSize(); i++)
    {
        CInstWizControl* pCtl = layout[i];
        const CAnchorItem* pRow = pTable;
        while (pRow->nId && pRow->nId != pCtl->m_wId)
            pRow++;
        if (!pRow->nId)
            continue;
        const UINT f = pRow->nFlags;
        RECT& r = pCtl->m_rect;
        r = ApplyAnchor(r, f, dx, dy);
        if (f & (ANCHOR_GROW_X | ANCHOR_GROW_HALF_X))
        {
            if (nLimitWidth && r.right > nLimitWidth - 4)
                r.right = nLimitWidth - 4;
            // Runs after the limit so that the minimum size wins: with a limit of 200 and left at
            // 195, right is first cut to 196 and then set to 199.
            if (r.right < r.left + 4)
                r.right = r.left + 4;
        }
        if (f & (ANCHOR_GROW_Y | ANCHOR_GROW_HALF_Y))
        {
            if (nLimitHeight && r.bottom > nLimitHeight - 4)
                r.bottom = nLimitHeight - 4;
            if (r.bottom < r.top + 4)
                r.bottom = r.top + 4;
        }
    }
}

// With nOwn 100, nOld 120 and nNew 130, a selected current page gives -20 if the page itself is
// selected and 10 if not; without the current page selected the results are -30 and 0.
int SharedSizePreShift(BOOL bCurrentSelected, BOOL bPageSelected, int nOwn, int nOld, int nNew)
{
    if (bCurrentSelected)
        return (bPageSelected ? nOwn : nNew) - nOld;
    return bPageSelected ? nOwn - nNew : 0;
}
