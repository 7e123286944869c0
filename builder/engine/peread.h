// Bounds-checked reads of executable images, shared by the executable reader and
// the resource finder. Every read names the offset and the byte count it needs, so a truncated or
// malformed file is detected instead of read past its end.
#pragma once
#include <windows.h>
#include <string.h>

// Little-endian loads and stores: LoadU16, LoadU32, StoreU16.
#include "package_format.h"

namespace peread {

// TRUE when count bytes from offset lie inside a block of length bytes.
inline bool Fits(size_t length, size_t offset, size_t count)
{
    return offset <= length && count <= length - offset;
}

// Offsets inside the PE headers.
const size_t PE_FILE_HEADER = 4;            // after the "PE\0\0" signature
const size_t PE_SECTION_COUNT = 4 + 2;      // u16 in the file header
const size_t PE_OPTIONAL_SIZE = 4 + 16;     // u16 in the file header
const size_t PE_OPTIONAL_HEADER = 4 + 20;   // the optional header follows the file header
const size_t SECTION_HEADER_SIZE = 40;
const WORD PE32_MAGIC = 0x10B;
const WORD PE32PLUS_MAGIC = 0x20B;

// Where the data directories start inside an optional header with the given magic, or 0 when the
// magic is neither PE32 nor PE32+.
inline size_t DataDirectoryStart(WORD magic)
{
    if (magic == PE32_MAGIC)
        return 96;
    if (magic == PE32PLUS_MAGIC)
        return 112;
    return 0;
}

// The RVA and size of data directory n of the PE image whose "PE" signature is at peOffset, read
// from an image of length bytes. FALSE when the headers do not hold that directory.
inline bool ReadDataDirectory(const BYTE* image, size_t length, size_t peOffset, int n,
                              DWORD& rva, DWORD& size)
{
    if (n < 0 || n > 15 || !Fits(length, peOffset, PE_OPTIONAL_HEADER + 2))
        return false;
    size_t optionalSize = LoadU16(image + peOffset + PE_OPTIONAL_SIZE);
    size_t optional = peOffset + PE_OPTIONAL_HEADER;
    size_t start = DataDirectoryStart(LoadU16(image + optional));
    if (start == 0 || optionalSize < start || !Fits(length, optional, optionalSize))
        return false;
    DWORD count = LoadU32(image + optional + start - 4); // NumberOfRvaAndSizes
    size_t entry = start + (size_t)n * 8;
    if ((DWORD)n >= count || entry + 8 > optionalSize)
        return false;
    rva = LoadU32(image + optional + entry);
    size = LoadU32(image + optional + entry + 4);
    return true;
}

}  // namespace peread
