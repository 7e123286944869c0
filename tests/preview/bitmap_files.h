// Bitmap files written byte by byte for the preview's tests: any depth, colour table, bit-field
// masks, a gap before the pixels, and a cut or lying header.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>

namespace bmptest {

struct BmpSpec
{
    int32_t width = 4;
    int32_t height = 4;           // negative: top-down rows
    uint16_t bits = 24;
    uint32_t compression = BI_RGB;
    uint32_t headerSize = 40;
    uint32_t clrUsed = 0;         // entries written: clrUsed, or 2^bits up to 8 bits
    std::vector<uint32_t> masks;  // red, green, blue (BI_BITFIELDS)
    uint32_t gap = 0;             // bytes between the table and the pixels
    int64_t offsetDelta = 0;      // added to the pixel offset the header states
    // Colour of pixel (x, y) counted from the top row, as 0xRRGGBB for 24/32 bits, a 16-bit
    // value for 16 bits, an index up to 8 bits.
    uint32_t (*pixel)(int x, int y) = nullptr;
    std::vector<uint32_t> table;  // 0xRRGGBB entries (padded with black)
    bool noPixels = false;        // the header claims pixels the file does not hold
};

inline void Put16(std::string& s, uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); }
inline void Put32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }

inline std::string MakeBmp(const BmpSpec& b)
{
    uint32_t entries = 0;
    if (b.bits <= 8)
        entries = b.clrUsed ? b.clrUsed : 1u << b.bits;
    uint32_t tableBytes = b.compression == BI_BITFIELDS ? 12 : entries * 4;
    int32_t rows = b.height < 0 ? -b.height : b.height;
    uint32_t stride = (uint32_t)(((uint64_t)b.width * b.bits + 31) / 32 * 4);
    std::string pixels;
    for (int32_t r = 0; r < rows && !b.noPixels; r++)
    {
        // Bottom-up files store the bottom row first.
        int y = b.height < 0 ? r : rows - 1 - r;
        std::string row(stride, '\0');
        for (int x = 0; x < b.width; x++)
        {
            uint32_t v = b.pixel ? b.pixel(x, y) : 0;
            switch (b.bits)
            {
            case 32: row[x * 4] = (char)(v & 0xFF); row[x * 4 + 1] = (char)(v >> 8); row[x * 4 + 2] = (char)(v >> 16); break;
            case 24: row[x * 3] = (char)(v & 0xFF); row[x * 3 + 1] = (char)(v >> 8); row[x * 3 + 2] = (char)(v >> 16); break;
            case 16: row[x * 2] = (char)(v & 0xFF); row[x * 2 + 1] = (char)(v >> 8); break;
            case 8: row[x] = (char)v; break;
            case 4: row[x / 2] |= (char)((v & 15) << ((x & 1) ? 0 : 4)); break;
            case 1: row[x / 8] |= (char)((v & 1) << (7 - x % 8)); break;
            }
        }
        pixels += row;
    }
    uint32_t offset = (uint32_t)((int64_t)14 + b.headerSize + tableBytes + b.gap + b.offsetDelta);
    std::string s = "BM";
    Put32(s, (uint32_t)(14 + b.headerSize + tableBytes + b.gap + pixels.size()));
    Put32(s, 0);
    Put32(s, offset);
    Put32(s, b.headerSize);
    Put32(s, (uint32_t)b.width);
    Put32(s, (uint32_t)b.height);
    Put16(s, 1);
    Put16(s, b.bits);
    Put32(s, b.compression);
    Put32(s, (uint32_t)pixels.size());
    Put32(s, 2835);
    Put32(s, 2835);
    Put32(s, b.clrUsed);
    Put32(s, 0);
    s.append(b.headerSize > 40 ? b.headerSize - 40 : 0, '\0');
    if (b.compression == BI_BITFIELDS)
        for (int i = 0; i < 3; i++)
            Put32(s, i < (int)b.masks.size() ? b.masks[i] : 0);
    else
        for (uint32_t i = 0; i < entries; i++)
            Put32(s, i < b.table.size() ? b.table[i] : 0);
    s.append(b.gap, '\x5A');
    return s + pixels;
}

inline bool WriteFileBytes(const std::string& path, const std::string& bytes)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD n = 0;
    BOOL ok = WriteFile(h, bytes.data(), (DWORD)bytes.size(), &n, NULL);
    CloseHandle(h);
    return ok && n == bytes.size();
}

} // namespace bmptest
