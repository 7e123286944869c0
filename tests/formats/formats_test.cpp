// Record container: header layout, stream walking, checksum and marker search.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "package_format.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

TEST(RotateAddChecksum, KnownValues)
{
    struct Case {
        std::vector<uint8_t> data;
        uint32_t expected;
    };
    // The sum is rotated before each byte is added, so the first byte of 32 is moved by the 31
    // bytes after it.
    std::vector<uint8_t> highThenZeros(32, 0);
    highThenZeros[0] = 0x80; // rotated left 31 times: the top bit comes round to bit 6
    std::vector<uint8_t> oneThenZeros(33, 0);
    oneThenZeros[0] = 0x01; // rotated 32 times: back where it started
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = (uint8_t)i;
    // Each step rotates the sum left by one bit and adds a byte: "abc" gives 0x61, then 0xC2 +
    // 0x62 = 0x124, then 0x248 + 0x63 = 0x2AB. The run of 0xFF covers overflow: 32 bytes give
    // 0xFFFFFFFF, and the 33rd leaves 0xFE, with the carry dropped. The empty case must give back
    // the starting sum.
    const Case cases[] = {
        {{}, 0},
        {Bytes("abc"), 0x2AB},
        {std::vector<uint8_t>(40, 0xFF), 0xFD81},
        {all, 0xF3FFFEFF},
        {highThenZeros, 0x40},
        {oneThenZeros, 0x1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, RotateAddChecksum(0, c.data.data(), c.data.size()))
            << "length " << c.data.size();
}

TEST(RotateAddChecksum, ContinuesAcrossBlocks)
{
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (uint8_t)(i * 7 + 3);
    uint32_t whole = RotateAddChecksum(0, data.data(), data.size());
    uint32_t split = RotateAddChecksum(0, data.data(), 333);
    // The first result is the second call's starting sum, so the 32-bit sum must be all the state
    // there is. The cut at 333 is not a multiple of 32, so the rotation is partway round there.
    split = RotateAddChecksum(split, data.data() + 333, data.size() - 333);
    EXPECT_EQ(whole, split);
}

// The six marker bytes, built from their two halves.
void PutMarker(std::vector<uint8_t>& buffer, size_t at, uint32_t tag = kPackageMarkerTag)
{
    // Two bytes of word, then four of tag: the caller's buffer must reach at least to at + 6.
    StoreU16(&buffer[at], kPackageMarkerWord);
    StoreU32(&buffer[at + 2], tag);
}

TEST(FindPackageMarker, Positions)
{
    struct Case {
        size_t length;
        int markerAt;   // -1: none
        uint32_t tag;   // tag written
        int expected;   // -1: null
    };
    const Case cases[] = {
        {6, 0, kPackageMarkerTag, 0},        // exactly the marker
        {5, -1, 0, -1},                      // shorter than a marker
        {0, -1, 0, -1},
        {100, 94, kPackageMarkerTag, 94},    // last possible position
        {100, 37, kPackageMarkerTag, 37},
        {100, 37, 0x48295468, -1},           // another tag
    };
    for (const Case& c : cases) {
        // The extra byte also gives the zero-length case a real buffer to point at.
        std::vector<uint8_t> buffer(c.length + 1, 0x77); // one byte of slack, never searched
        if (c.markerAt >= 0)
            PutMarker(buffer, c.markerAt, c.tag);
        // The search is for the usual tag in every case, so the last one has a matching word with
        // a different tag after it and must give null.
        const uint8_t* found = FindPackageMarker(buffer.data(), (uint32_t)c.length, kPackageMarkerTag);
        if (c.expected < 0)
            EXPECT_EQ(nullptr, found) << "length " << c.length;
        else
            EXPECT_EQ(buffer.data() + c.expected, found) << "length " << c.length;
    }
}

TEST(FindPackageMarker, FirstMatchAndCutMarker)
{
    std::vector<uint8_t> buffer(64, 0);
    PutMarker(buffer, 40);
    // Written second but lower in the buffer: the match must be first by position.
    PutMarker(buffer, 10);
    EXPECT_EQ(buffer.data() + 10, FindPackageMarker(buffer.data(), 64, kPackageMarkerTag));
    // A marker that would end beyond the length is not found.
    EXPECT_EQ(buffer.data() + 40, FindPackageMarker(buffer.data() + 11, 35, kPackageMarkerTag));
    // Starting at 11 passes over the marker at 10. The one at 40 ends at 46, which is 11 + 35, so
    // a length of 34 cuts off its last byte.
    EXPECT_EQ(nullptr, FindPackageMarker(buffer.data() + 11, 34, kPackageMarkerTag));
}

TEST(RecordHeader, LittleEndianLayout)
{
    const uint8_t bytes[8] = {0x35, 0x14, 0x01, 0x00, 0x10, 0x20, 0x30, 0x40};
    PackageRecordHeader h = DecodeRecordHeader(bytes);
    EXPECT_EQ(0x1435, h.id);
    EXPECT_EQ(1, h.flags);
    EXPECT_EQ(0x40302010u, h.size);
    uint8_t out[8];
    EncodeRecordHeader(h, out);
    EXPECT_EQ(0, memcmp(bytes, out, 8));
    // Two bytes of id, two of flags and four of size, with no padding between them.
    EXPECT_EQ(8u, sizeof(PackageRecordHeader));
}

TEST(RecordHeader, Classification)
{
    struct Case {
        uint16_t id;
        uint32_t size;
        RecordStep expected;
    };
    // An end record is an end whatever its size, while another record of size 0 is skipped. An
    // unknown id with a size still counts as a record with a body.
    const Case cases[] = {
        {kRecordWizardBitmaps, 0, kRecordStepSkip},
        {kRecordEnd, 0, kRecordStepEnd},
        {kRecordEnd, 123456, kRecordStepEnd},
        {kRecordSetupSettings, 1, kRecordStepBody},
        {0x9999, 4, kRecordStepBody},
    };
    for (const Case& c : cases) {
        PackageRecordHeader h = {c.id, 0, c.size};
        EXPECT_EQ(c.expected, ClassifyRecord(h)) << std::hex << c.id << " size " << c.size;
    }
    PackageRecordHeader h = {kRecordSetupSettings, 0, 20};
    // The position given is where the body starts, after the header: 108 + 20 = 128, with no 8
    // added for the header.
    EXPECT_EQ(128u, NextRecordPosition(108, h));
}

// The size is passed apart from the body so that a test can write a header that disagrees with the
// bytes after it.
void AddRecord(std::vector<uint8_t>& stream, uint16_t id, uint16_t flags, const std::string& body,
               uint32_t size)
{
    uint8_t header[8];
    PackageRecordHeader h = {id, flags, size};
    EncodeRecordHeader(h, header);
    stream.insert(stream.end(), header, header + 8);
    stream.insert(stream.end(), body.begin(), body.end());
}

TEST(RecordWalk, SkipsEmptyRecordsAndStopsAtTheEnd)
{
    std::vector<uint8_t> stream;
    AddRecord(stream, kRecordWizardBitmaps, 0, "", 0); // size 0: walked past
    AddRecord(stream, kRecordSetupSettings, 0, "abc", 3);
    AddRecord(stream, 0x9999, 0, "xy", 2);             // unknown: the reader's choice to skip
    AddRecord(stream, kRecordEnd, 0, "", 5000);        // a package's end record: size = data area
    stream.push_back(0xEE);                            // data after the end record: not a body

    // The cursor points into the vector's own storage, so the stream must be complete before this
    // line.
    RecordCursor cursor = {stream.data(), (uint32_t)stream.size(), 0};
    PackageRecordHeader h;
    const uint8_t* body;
    // One call passes the empty record and returns the one after it. ASSERT stops the test on
    // another result, before the body pointer is read.
    ASSERT_EQ(kWalkRecord, NextRecord(cursor, &h, &body));
    EXPECT_EQ(kRecordSetupSettings, h.id);
    EXPECT_EQ(std::string("abc"), std::string((const char*)body, 3));
    ASSERT_EQ(kWalkRecord, NextRecord(cursor, &h, &body));
    EXPECT_EQ(0x9999, h.id);
    EXPECT_EQ('x', body[0]);
    ASSERT_EQ(kWalkEnd, NextRecord(cursor, &h, &body));
    EXPECT_EQ(5000u, h.size);
    // The stream has 38 bytes: headers and bodies of 8, 11, 10 and 8, then the extra one. The walk
    // stops at 37, just after the end header, without treating its size of 5000 as a body to be
    // found.
    EXPECT_EQ(stream.size() - 1, cursor.position);
}

TEST(RecordWalk, EmptyEndRecordEndsTheStream)
{
    std::vector<uint8_t> stream;
    AddRecord(stream, kRecordEnd, 2, "", 0);
    RecordCursor cursor = {stream.data(), (uint32_t)stream.size(), 0};
    PackageRecordHeader h;
    // The end check must come before the skipping of empty records, or this walk would run on past
    // the last header. The header is filled in for an end record too, and the body pointer may be
    // null.
    EXPECT_EQ(kWalkEnd, NextRecord(cursor, &h, nullptr));
    EXPECT_EQ(2, h.flags);
}

TEST(RecordWalk, ShortHeaderOrBodyIsAReadError)
{
    std::vector<uint8_t> stream;
    AddRecord(stream, kRecordSetupSettings, 0, "abc", 4); // body one byte short
    RecordCursor cursor = {stream.data(), (uint32_t)stream.size(), 0};
    EXPECT_EQ(kWalkShort, NextRecord(cursor, nullptr, nullptr));

    stream.clear();
    AddRecord(stream, kRecordWizardBitmaps, 0, "", 0);
    stream.resize(stream.size() + 7); // seven bytes of a second header
    // Refilling the vector can move its storage and changes its length, so the cursor is built
    // anew. The walk passes the empty record, then finds 7 bytes where a header needs 8: a short
    // read, not an end.
    cursor = {stream.data(), (uint32_t)stream.size(), 0};
    EXPECT_EQ(kWalkShort, NextRecord(cursor, nullptr, nullptr));
}

} // namespace
