/*
 * Writes package records as a header followed by a body, and supplies the small encoders and file
 * measurements used around them. A record's header goes out first with the size the caller passed;
 * where the stored body turns out to have another length, closing the record goes back and
 * corrects it. The output file must therefore be seekable, and a record left open has to be closed
 * before the next one starts, because one header and one body position are remembered at a time.
 */
#include "pack_writer.h"

#include <stdlib.h>

#include <vector>

#include "build_strings.h"
#include "codec.h"
#include "custom_exception.h"
#include "engine_strings.h"

void PutU16(CFile& file, WORD value)
{
    BYTE b[2];
    StoreU16(b, value);
    file.Write(b, 2);
}

void PutCountedString(CFile& file, const CString& text)
{
    PutU16(file, (WORD)text.GetLength());
    file.Write((LPCSTR)text, (UINT)text.GetLength());
}

void PutU32(CFile& file, DWORD value)
{
    BYTE b[4];
    StoreU32(b, value);
    file.Write(b, 4);
}

std::vector<BYTE> MemFileBytes(CMemFile& file)
{
    ULONGLONG position = file.GetPosition();
    std::vector<BYTE> bytes((size_t)file.GetLength());
    file.SeekToBegin();
    // An empty vector has no buffer to read into.
    if (!bytes.empty())
        file.Read(bytes.data(), (UINT)bytes.size());
    file.Seek((LONGLONG)position, CFile::begin);
    return bytes;
}

CPackWriter::CPackWriter(CFile* file) : m_file(file), m_header(), m_bodyStart(0)
{
}

void CPackWriter::PutHeader(uint16_t id, uint16_t flags, uint32_t size)
{
    m_header.id = id;
    m_header.flags = flags;
    m_header.size = size;
    uint8_t bytes[kRecordHeaderSize];
    EncodeRecordHeader(m_header, bytes);
    m_file->Write(bytes, kRecordHeaderSize);
    m_bodyStart = m_file->GetPosition();
}

int CPackWriter::Write(uint16_t id, const void* data, uint32_t size, uint32_t options)
{
    // The installation program refuses a body larger than this before allocating it, so a
    // package that holds one could never be installed.
    uint32_t unpacked = (options & kAlreadyPacked) && data && size >= kPackedBodyLengthSize
                            ? LoadU32(data)
                            : size;
    // For data already packed, the limit applies to the unpacked length in its first four bytes: a
    // 1,000-byte body declaring 5,000 is checked as 5,000.
    if (unpacked > kMaxRecordBodySize)
        ThrowBuildError(IDS_BUILD_RECORD_TOO_LARGE, (unsigned)unpacked, (unsigned)kMaxRecordBodySize);
    uint16_t flags = 0;
    // The flag follows size and options even when data is null, so a caller that writes the body
    // itself must match it.
    if ((size >= 8 || (options & (kAlreadyPacked | kPackSmall))) && !(options & kNeverPack))
        flags |= kRecordFlagPacked;
    PutHeader(id, flags, size);
    if (!data)
        return 0; // the caller writes the body and closes the record
    if (size != 0) {
        if ((flags & kRecordFlagPacked) && !(options & kAlreadyPacked)) {
            uint8_t length[kPackedBodyLengthSize];
            StoreU32(length, size);
            // With 100 bytes packed to 40, the header first says 100; the body is 4 + 40 bytes,
            // and CloseRecord changes the size to 44.
            m_file->Write(length, sizeof length);
            CMemFile packed(1024);
            if (PackBlock(&packed, data, size) != kUnpackOk)
                throw new cCustomException(IDS_INTERNAL_COMPRESSION_ERROR);
            // The length is taken before Detach, which empties the memory file and leaves the
            // buffer to be freed here, also when the write throws.
            UINT n = (UINT)packed.GetLength();
            BYTE* bytes = packed.Detach();
            try {
                m_file->Write(bytes, n);
            } catch (...) {
                free(bytes);
                throw;
            }
            free(bytes);
            CloseRecord();
        } else {
            m_file->Write(data, size);
        }
    }
    m_header = PackageRecordHeader();
    return 0;
}

void CPackWriter::WriteHeader(uint16_t id, uint32_t size, uint16_t flags)
{
    PutHeader(id, flags, size);
}

void CPackWriter::CloseRecord()
{
    ULONGLONG end = m_file->GetPosition();
    uint32_t length = (uint32_t)(end - m_bodyStart);
    if (length != m_header.size) {
        uint8_t bytes[4];
        StoreU32(bytes, length);
        // The size is the header's last four bytes, just before the body.
        m_file->Seek((LONGLONG)(m_bodyStart - 4), CFile::begin);
        m_file->Write(bytes, sizeof bytes);
        // Back to the end, or the next record would overwrite this body.
        m_file->Seek((LONGLONG)end, CFile::begin);
    }
    m_header = PackageRecordHeader();
}

bool GetFileChecksum(const char* path, uint32_t* length, uint32_t* checksum)
{
    *length = 0;
    *checksum = 0;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return false;
    *length = (uint32_t)file.GetLength();
    std::vector<uint8_t> block(32768);
    uint32_t sum = 0;
    for (uint32_t left = *length; left != 0;) {
        UINT got = file.Read(block.data(), left < block.size() ? left : (UINT)block.size());
        // A file that became shorter while being read would otherwise loop forever.
        if (got == 0)
            break;
        sum = RotateAddChecksum(sum, block.data(), got);
        left -= got;
    }
    *checksum = sum;
    return true;
}

uint32_t GetFileLength(const char* path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return 0;
    return (uint32_t)file.GetLength();
}
