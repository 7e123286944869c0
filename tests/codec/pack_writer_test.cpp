// The record writer and the build exception.
#include <gtest/gtest.h>

#include "build_strings.h"
#include "codec.h"
#include "codec_test_support.h"
#include "custom_exception.h"
#include "pack_writer.h"

namespace {

// The caller must know that a whole 8-byte header lies at the given offset; nothing is checked
// here.
PackageRecordHeader HeaderAt(const std::vector<uint8_t>& bytes, size_t at)
{
    return DecodeRecordHeader(bytes.data() + at);
}

TEST(PackWriter, PackingDependsOnSizeAndOptions)
{
    struct Case {
        uint32_t size;
        uint32_t options;
        bool packed;
    };
    // Size 8 is the smallest that packs without options, so 7 and 8 sit on either side of the
    // limit. kPackSmall lowers the limit to a single byte, and kNeverPack wins when both are
    // given.
    const Case cases[] = {
        {7, 0, false},
        {8, 0, true},
        {7, CPackWriter::kPackSmall, true},
        {1, CPackWriter::kPackSmall, true},
        {100, CPackWriter::kNeverPack, false},
        {100, CPackWriter::kNeverPack | CPackWriter::kPackSmall, false},
        {3, CPackWriter::kNeverPack | CPackWriter::kPackSmall, false},
        {5000, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + " options " + std::to_string(c.options));
        std::vector<uint8_t> body = MakeData(kText, c.size);
        CMemFile file;
        CPackWriter writer(&file);
        EXPECT_EQ(0, writer.Write(kRecordSetupSettings, body.data(), c.size, c.options));
        std::vector<uint8_t> bytes = MemFileBytes(file);
        ASSERT_GE(bytes.size(), 8u);
        PackageRecordHeader h = HeaderAt(bytes, 0);
        EXPECT_EQ(kRecordSetupSettings, h.id);
        EXPECT_EQ(bytes.size() - 8, h.size) << "size counts the whole body";
        EXPECT_EQ(file.GetLength(), file.GetPosition());
        if (!c.packed) {
            EXPECT_EQ(0, h.flags);
            EXPECT_EQ(c.size, h.size);
            EXPECT_TRUE(std::equal(body.begin(), body.end(), bytes.begin() + 8));
            continue;
        }
        EXPECT_EQ(kRecordFlagPacked, h.flags);
        // A packed body is a four-byte unpacked length followed by the stream, so fewer than five
        // bytes would leave no stream at all.
        ASSERT_GE(h.size, 5u);
        EXPECT_EQ(c.size, LoadU32(&bytes[8]));
        // The packed stream after the length decodes to the body.
        CMemFile stream;
        // The stream starts at 12, after 8 header bytes and 4 length bytes, which is why the same
        // 4 come off h.size.
        stream.Write(&bytes[12], h.size - 4);
        // Writing left the position at the end; without the rewind the unpacker would find nothing
        // to read.
        stream.SeekToBegin();
        CMemFile out;
        uint32_t unpacked = 0;
        ASSERT_EQ(0, UnpackStream(&out, &stream, h.size - 4, &unpacked));
        EXPECT_TRUE(MemFileBytes(out) == body);
    }
}

TEST(PackWriter, AlreadyPackedBodyIsCopiedAsItStands)
{
    const uint8_t body[5] = {1, 2, 3, 4, 5};
    CMemFile file;
    CPackWriter writer(&file);
    writer.Write(kRecordPluginData, body, 5, CPackWriter::kAlreadyPacked);
    std::vector<uint8_t> bytes = MemFileBytes(file);
    // This is 8 header bytes plus the 5 given ones: no length is put in front, since an already
    // packed body brings its own.
    ASSERT_EQ(13u, bytes.size());
    PackageRecordHeader h = HeaderAt(bytes, 0);
    EXPECT_EQ(kRecordFlagPacked, h.flags);
    EXPECT_EQ(5u, h.size);
    EXPECT_EQ(0, memcmp(body, &bytes[8], 5));
}

TEST(PackWriter, ABodyLargerThanTheInstallerReadsIsRefused)
{
    // An already packed body states its unpacked length in its first u32.
    struct Case {
        uint32_t unpacked;
        bool refused;
    } cases[] = {{kMaxRecordBodySize, false}, {kMaxRecordBodySize + 1, true}, {0xFFFFFFFF, true}};
    for (const Case& c : cases) {
        uint8_t body[5] = {0, 0, 0, 0, kPackedZlib};
        // Only the stated length varies between the cases. The body stays at five bytes, so a
        // refusal must come from that number and not from the amount of data.
        StoreU32(body, c.unpacked);
        CMemFile file;
        CPackWriter writer(&file);
        // Stays empty unless Write throws, so the checks below use it as the sign of a refusal.
        std::string message;
        try {
            writer.Write(kRecordFileEntryList, body, 5, CPackWriter::kAlreadyPacked);
        } catch (CException* e) {
            char text[300] = "";
            e->GetErrorMessage(text, sizeof text);
            message = text;
            e->Delete();
        }
        EXPECT_EQ(c.refused, !message.empty()) << c.unpacked;
        // The length must be checked before the header goes out, or a refused record would leave 8
        // bytes behind.
        EXPECT_EQ(c.refused ? 0u : 13u, MemFileBytes(file).size()) << "nothing written";
        if (c.refused) {
            EXPECT_EQ(0u, message.find("A record of the package's header is too large")) << message;
        }
    }
}

TEST(PackWriter, EmptyBodyWritesOnlyTheHeader)
{
    CMemFile file;
    CPackWriter writer(&file);
    const uint8_t dummy = 0;
    writer.Write(kRecordWizardBitmaps, &dummy, 0, 0);
    std::vector<uint8_t> bytes = MemFileBytes(file);
    ASSERT_EQ(8u, bytes.size());
    EXPECT_EQ(0u, HeaderAt(bytes, 0).size);
    EXPECT_EQ(0, HeaderAt(bytes, 0).flags);
}

TEST(PackWriter, OpenRecordIsPatchedOnClose)
{
    SeekCountingFile file;
    CPackWriter writer(&file);
    // Without a body pointer only the header is written, and the caller puts the body into the
    // file itself. The announced 999 is deliberately wrong: CloseRecord must replace it with the
    // length really written, 18 - 8 = 10.
    writer.Write(kRecordUninstallerImage, nullptr, 999, CPackWriter::kNeverPack);
    file.Write("0123456789", 10);
    int seeksBefore = file.seeks;
    writer.CloseRecord();
    EXPECT_EQ(2, file.seeks - seeksBefore) << "to the size field and back";
    std::vector<uint8_t> bytes = MemFileBytes(file);
    ASSERT_EQ(18u, bytes.size());
    EXPECT_EQ(10u, HeaderAt(bytes, 0).size);
    EXPECT_EQ(kRecordUninstallerImage, HeaderAt(bytes, 0).id);
    // CloseRecord has to return to the end, otherwise the header written next would land inside
    // the record just patched.
    EXPECT_EQ(18u, file.GetPosition());

    // The next record follows the patched one.
    writer.WriteHeader(kRecordEnd, 0x12345, 0);
    bytes = MemFileBytes(file);
    ASSERT_EQ(26u, bytes.size());
    EXPECT_EQ(kRecordEnd, HeaderAt(bytes, 18).id);
    EXPECT_EQ(0x12345u, HeaderAt(bytes, 18).size);
}

TEST(PackWriter, MatchingSizeCausesNoSeek)
{
    SeekCountingFile file;
    CPackWriter writer(&file);
    // The announced 10 equals what follows, so closing has nothing to patch. The packed flag was
    // already chosen from that number, although the bytes written after it are plain digits.
    writer.Write(kRecordPreviewSelector, nullptr, 10, 0);
    file.Write("0123456789", 10);
    int seeksBefore = file.seeks;
    writer.CloseRecord();
    EXPECT_EQ(seeksBefore, file.seeks);
    EXPECT_EQ(10u, HeaderAt(MemFileBytes(file), 0).size);
    EXPECT_EQ(kRecordFlagPacked, HeaderAt(MemFileBytes(file), 0).flags) << "size 10 is flagged packed";
}

TEST(PackWriter, WriteHeaderKeepsTheGivenValues)
{
    CMemFile file;
    CPackWriter writer(&file);
    writer.WriteHeader(kRecordEnd, 0xA0B0C0D0, kRecordFlagFinalUninstall);
    // Numbers are stored with the lowest byte first, so the size 0xA0B0C0D0 ends the header as D0
    // C0 B0 A0.
    const uint8_t expected[8] = {0x7F, 0x7F, 0x02, 0x00, 0xD0, 0xC0, 0xB0, 0xA0};
    std::vector<uint8_t> bytes = MemFileBytes(file);
    ASSERT_EQ(8u, bytes.size());
    EXPECT_EQ(0, memcmp(expected, bytes.data(), 8));
}

TEST(CustomException, MessageFromTheStringTableOrText)
{
    char buffer[200];
    cCustomException fromTable(IDS_INTERNAL_COMPRESSION_ERROR);
    EXPECT_TRUE(fromTable.GetErrorMessage(buffer, sizeof buffer));
    EXPECT_STREQ("Internal compression error. Please report this problem to Vantorel.", buffer);
    EXPECT_TRUE(fromTable.IsKindOf(RUNTIME_CLASS(CException)));
    EXPECT_STREQ("cCustomException", fromTable.GetRuntimeClass()->m_lpszClassName);

    // Nine bytes hold the eight letters of "Internal" and the terminator. A message cut to fit
    // still counts as success.
    char small[9];
    EXPECT_TRUE(fromTable.GetErrorMessage(small, sizeof small));
    EXPECT_STREQ("Internal", small);

    cCustomException withText(0);
    EXPECT_FALSE(withText.GetErrorMessage(buffer, sizeof buffer)) << "no id, empty text";
    withText.m_strText = "Some text";
    // A recognisable value shows that GetErrorMessage leaves the help context alone even when it
    // is given a pointer.
    UINT help = 77;
    EXPECT_TRUE(withText.GetErrorMessage(buffer, sizeof buffer, &help));
    EXPECT_STREQ("Some text", buffer);
    EXPECT_EQ(77u, help);

    // An id that has no string in the table must report failure, not success with an empty text.
    cCustomException missing(4321);
    EXPECT_FALSE(missing.GetErrorMessage(buffer, sizeof buffer));
}

} // namespace
