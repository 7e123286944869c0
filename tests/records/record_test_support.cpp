/*
 * Sends test records through a real file: a callback writes them with CPackWriter, an end record
 * closes the stream, and the file is opened again and read header by header. Packed bodies go
 * through UnpackToMemory, so both kinds come back as plain bytes in stream order. The lookups by
 * id return pointers or references into that result, which must outlive them.
 */
#include "record_test_support.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "package_format.h"
#include "unpack.h"

std::vector<ReadBackRecord> WriteAndReadBack(const std::function<void(CPackWriter&, CFile&)>& write)
{
    // The name is fixed and relative, so each call overwrites the file of the one before, and two
    // calls must not run at once in the same folder.
    const char* path = "records.bin";
    {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        CPackWriter writer(&file);
        write(writer, file);
        writer.WriteHeader(kRecordEnd, 0, 0);
        file.Close();
    }
    std::vector<ReadBackRecord> records;
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    EXPECT_NE(INVALID_HANDLE_VALUE, h);
    if (h == INVALID_HANDLE_VALUE)
        return records;
    for (;;) {
        uint8_t bytes[kRecordHeaderSize];
        DWORD got = 0;
        if (!ReadFile(h, bytes, sizeof bytes, &got, NULL) || got != sizeof bytes) {
            ADD_FAILURE() << "stream ends without an end record";
            break;
        }
        PackageRecordHeader header = DecodeRecordHeader(bytes);
        if (header.id == kRecordEnd)
            break;
        // The next header is found from this position plus the stored size, so it does not matter
        // how far the decoder has read.
        DWORD after = SetFilePointer(h, 0, NULL, FILE_CURRENT);
        ReadBackRecord r = {header.id, header.flags, {}};
        if (header.flags & kRecordFlagPacked) {
            uint8_t n[4];
            EXPECT_TRUE(ReadFile(h, n, 4, &got, NULL) && got == 4);
            // A packed body starts with its unpacked length as a u32, which the stored size
            // includes; hence header.size - 4 for the packed bytes.
            r.body.resize(LoadU32(n));
            EXPECT_EQ(0, UnpackToMemory(r.body.data(), FileSource(h), (uint32_t)r.body.size(), header.size - 4))
                << "record " << std::hex << header.id;
        } else {
            r.body.resize(header.size);
            if (header.size) {
                EXPECT_TRUE(ReadFile(h, r.body.data(), header.size, &got, NULL) && got == header.size);
            }
        }
        SetFilePointer(h, (LONG)(after + header.size), NULL, FILE_BEGIN);
        records.push_back(std::move(r));
    }
    CloseHandle(h);
    return records;
}

std::vector<const ReadBackRecord*> RecordsWithId(const std::vector<ReadBackRecord>& records,
                                                 uint16_t id)
{
    std::vector<const ReadBackRecord*> found;
    for (const ReadBackRecord& r : records) {
        if (r.id == id)
            found.push_back(&r);
    }
    return found;
}

const ReadBackRecord& OnlyRecord(const std::vector<ReadBackRecord>& records, uint16_t id)
{
    // Static, so that the returned reference stays valid after a failed lookup.
    static const ReadBackRecord none = {0, 0, {}};
    std::vector<const ReadBackRecord*> found = RecordsWithId(records, id);
    EXPECT_EQ(1u, found.size()) << "record " << std::hex << id;
    return found.size() == 1 ? *found[0] : none;
}
