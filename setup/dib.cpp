/*
 * Measures device-independent bitmaps held in memory and turns their colour tables into palettes.
 * GetDibBits does the bounds checking: it validates a copy of the header, then adds the table size
 * and the pixel size and compares the sum with the bytes available. The other functions take the
 * header as it is, so a bitmap of unknown origin has to pass GetDibBits before they are used on
 * it.
 */
#include "dib.h"

#include <string.h>

uint32_t DibColourCount(const BITMAPINFOHEADER* dib)
{
    if (dib->biBitCount > 8)
        return 0;
    return dib->biClrUsed ? dib->biClrUsed : 1u << dib->biBitCount;
}

uint64_t DibTableSize(const BITMAPINFOHEADER* dib)
{
    // In 64 bits: a colour count from the package can be anything, and a product that wraps
    // would let a table far larger than its record pass the size check.
    return dib->biCompression == BI_BITFIELDS ? 12 : uint64_t(DibColourCount(dib)) * 4;
}

int32_t DibHeight(const BITMAPINFOHEADER* dib)
{
    return dib->biHeight < 0 ? -dib->biHeight : dib->biHeight;
}

const uint8_t* GetDibBits(const void* dib, uint32_t available)
{
    if (!dib || available < sizeof(BITMAPINFOHEADER))
        return nullptr;
    BITMAPINFOHEADER header;
    memcpy(&header, dib, sizeof header);
    // INT32_MIN is refused because it has no positive counterpart, so DibHeight could not negate
    // it.
    if (header.biSize != sizeof header || header.biWidth <= 0 || header.biHeight == 0 ||
        header.biHeight == INT32_MIN || header.biBitCount == 0 || header.biBitCount > 32)
        return nullptr;
    uint64_t table = DibTableSize(&header);
    // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 * 4 = 32
    // bytes.
    uint64_t stride = (uint64_t(header.biWidth) * header.biBitCount + 31) / 32 * 4;
    uint64_t pixels = stride * uint64_t(DibHeight(&header));
    // Run-length data has no size that follows from the dimensions, so the header's own figure is
    // used.
    if (header.biCompression == BI_RLE8 || header.biCompression == BI_RLE4)
        pixels = header.biSizeImage;
    if (sizeof header + table + pixels > available)
        return nullptr;
    return (const uint8_t*)dib + sizeof header + table;
}

bool IsPaletteScreen(HDC dc)
{
    return GetDeviceCaps(dc, PLANES) * GetDeviceCaps(dc, BITSPIXEL) <= 8;
}

HPALETTE CreateDibPalette(HDC dc, const BITMAPINFOHEADER* dib)
{
    if (!dib || dib->biBitCount != 8)
        return nullptr;
    struct {
        WORD version;
        WORD count;
        PALETTEENTRY entries[256];
    } palette;
    palette.version = 0x300;
    palette.count = 256;
    const RGBQUAD* table = (const RGBQUAD*)((const uint8_t*)dib + dib->biSize);
    uint32_t colours = DibColourCount(dib);
    for (uint32_t i = 0; i < 256; ++i) {
        PALETTEENTRY& e = palette.entries[i];
        e.peRed = i < colours ? table[i].rgbRed : 0;
        e.peGreen = i < colours ? table[i].rgbGreen : 0;
        e.peBlue = i < colours ? table[i].rgbBlue : 0;
        e.peFlags = (i < 10 || i >= 246) ? PC_NOCOLLAPSE : 0;
    }
    if (GetDeviceCaps(dc, PLANES) * GetDeviceCaps(dc, BITSPIXEL) == 8 &&
        (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE)) {
        // Replaces both ends of the table with the colours the system holds there.
        GetSystemPaletteEntries(dc, 0, 10, palette.entries);
        GetSystemPaletteEntries(dc, 246, 10, palette.entries + 246);
    }
    return CreatePalette((const LOGPALETTE*)&palette);
}
