// The record writer of the builder, helpers for record bodies and the file checksum helpers.
#pragma once

#include <stdint.h>

#include <vector>

#include "classlib.h"
#include "package_format.h"

// Writes one record at a time (header + body) to a seekable output file.
class CPackWriter
{
public:
    // Option bits of Write.
    enum
    {
        kAlreadyPacked = 0x1, // the data is a packed body (u32 unpacked length + packed stream)
        kPackSmall = 0x2,     // pack even a body shorter than 8 bytes
        kNeverPack = 0x4,     // store the body as it is
    };

    // The file is borrowed: the caller owns and closes it.
    explicit CPackWriter(CFile* file);

    // Writes a record. Bodies of 8 bytes or more (or with kAlreadyPacked or kPackSmall) are
    // packed unless kNeverPack is given. With data null the record stays open: the caller writes
    // the body to the file and calls CloseRecord. Raises the class library's file exception
    // from the file, and cCustomException (message 1109) when packing fails. Returns 0.
    int Write(uint16_t id, const void* data, uint32_t size, uint32_t options);
    // Writes a header with exactly these values; the caller writes the body.
    void WriteHeader(uint16_t id, uint32_t size, uint16_t flags);
    // Sets the open record's size to the bytes written since its header (patching the header
    // only when it differs) and closes the record.
    void CloseRecord();

private:
    void PutHeader(uint16_t id, uint16_t flags, uint32_t size);

    CFile* m_file;
    PackageRecordHeader m_header; // the open record; all zero between records
    ULONGLONG m_bodyStart;        // the file position right after the open record's header
};

// Helpers for record bodies built in a memory file first.
// Write the value as 2 or 4 little-endian bytes at the file's position.
void PutU16(CFile& file, WORD value);
void PutU32(CFile& file, DWORD value);
// The text's length as a u16, then its bytes (no terminating zero).
void PutCountedString(CFile& file, const CString& text);
// Every byte of the memory file, without changing its position.
std::vector<BYTE> MemFileBytes(CMemFile& file);

// Length and RotateAddChecksum of a file, read with all sharing allowed in blocks of at most
// 32,768 bytes. Both are 0 first; false when the file cannot be opened.
bool GetFileChecksum(const char* path, uint32_t* length, uint32_t* checksum);
// The length of a file opened for reading with all sharing allowed; 0 when it cannot be opened.
uint32_t GetFileLength(const char* path);
