#include "record_test_support.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "package_format.h"
#include "unpack.h"

std::vector<ReadBackRecord> WriteAndReadBack(const std::function<void(CPackWriter&, CFile&)>& write)
{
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
        DWORD after = SetFilePointer(h, 0, NULL, FILE_CURRENT);
        ReadBackRecord r = {header.id, header.flags, {}};
        if (header.flags & kRecordFlagPacked) {
            uint8_t n[4];
            EXPECT_TRUE(ReadFile(h, n, 4, &got, NULL) && got == 4);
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
    static const ReadBackRecord none = {0, 0, {}};
    std::vector<const ReadBackRecord*> found = RecordsWithId(records, id);
    EXPECT_EQ(1u, found.size()) << "record " << std::hex << id;
    return found.size() == 1 ? *found[0] : none;
}

std::vector<uint8_t> MakeBitmapFile(int32_t width, int32_t height, uint16_t bitCount, uint8_t fill)
{
    uint32_t colours = bitCount <= 8 ? (1u << bitCount) : 0;
    uint32_t stride = ((uint32_t)width * bitCount + 31) / 32 * 4;
    uint32_t pixels = stride * (uint32_t)(height < 0 ? -height : height);
    uint32_t offBits = 14 + 40 + colours * 4;
    std::vector<uint8_t> f(offBits + pixels, fill);
    f[0] = 'B';
    f[1] = 'M';
    StoreU32(&f[2], (uint32_t)f.size());
    StoreU32(&f[6], 0);
    StoreU32(&f[10], offBits);
    StoreU32(&f[14], 40);
    StoreU32(&f[18], (uint32_t)width);
    StoreU32(&f[22], (uint32_t)height);
    StoreU16(&f[26], 1);
    StoreU16(&f[28], bitCount);
    StoreU32(&f[30], 0);
    StoreU32(&f[34], pixels);
    StoreU32(&f[38], 2835);
    StoreU32(&f[42], 2835);
    StoreU32(&f[46], 0);
    StoreU32(&f[50], 0);
    return f;
}
