// The uninstaller's texts stream that the builder prepares, read by the uninstaller's reader.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <vector>

#include "custom_exception.h"
#include "data.h"
#include "engine_strings.h"
#include "uninstall_data.h"
#include "uninstalldata.h"

namespace {

// The same allocator table must serve both the load and the free of a set of tables, because the
// blocks taken by malloc here have to go back through free.
void* Allocate(size_t n) { return malloc(n); }
void* Reallocate(void* p, size_t n) { return realloc(p, n); }
void Release(void* p) { free(p); }
const UninstallAllocator kMemory = {Allocate, Reallocate, Release};

// The write leaves the file position at the end, so the position goes back to the start before the
// read. Without that the vector would keep its zeros.
std::vector<uint8_t> TextsStream(const CData& version)
{
    CMemFile file;
    WriteUninstallTexts(file, version);
    std::vector<uint8_t> b((size_t)file.GetLength());
    file.SeekToBegin();
    file.Read(b.data(), (UINT)b.size());
    return b;
}

}  // namespace

TEST(UninstallTexts, GroupNineWithTheTitleExpandedThenAnOpenEndRecord)
{
    CData version;
    version.m_strTitle = "my app";
    CStringArray& texts = *version.m_texts[9];
    texts.RemoveAll();
    texts.Add("Uninstall");
    texts.Add("This program will uninstall #title from your hard drive.");
    texts.Add("#Title has been successfully removed.");
    texts.Add("");

    std::vector<uint8_t> s = TextsStream(version);
    // Two bare 8-byte headers are the least a stream can hold. Anything shorter would make the
    // header decoding below read past the vector.
    ASSERT_GE(s.size(), 16u);
    PackageRecordHeader text = DecodeRecordHeader(s.data());
    EXPECT_EQ(kRecordTextList, text.id);
    EXPECT_EQ(0, text.flags);
    ASSERT_EQ(s.size(), 8u + text.size + 8u);
    PackageRecordHeader end = DecodeRecordHeader(s.data() + 8 + text.size);
    EXPECT_EQ(kRecordEnd, end.id);
    EXPECT_EQ(0, end.flags);   // Setup has not finished the data yet
    EXPECT_EQ(0u, end.size);

    UninstallTables t = {};
    ASSERT_EQ(kUninstallLoadOk, LoadUninstallStream(&t, &kMemory, s.data(), (uint32_t)s.size()));
    ASSERT_EQ(4u, t.textCount);
    EXPECT_STREQ("Uninstall", GetUninstallTableText(&t, 0));
    // The two spellings differ: #title inserts the title as typed, #Title raises its first letter,
    // so "my app" becomes "My app" at index 2.
    EXPECT_STREQ("This program will uninstall my app from your hard drive.", GetUninstallTableText(&t, 1));
    EXPECT_STREQ("My app has been successfully removed.", GetUninstallTableText(&t, 2));
    EXPECT_STREQ("", GetUninstallTableText(&t, 3));
    FreeUninstallTables(&t, &kMemory);
}

TEST(UninstallTexts, EmptyGroupGivesAListWithoutTexts)
{
    CData version;
    version.m_texts[9]->RemoveAll();
    std::vector<uint8_t> s = TextsStream(version);
    // An 8-byte header, two 16-bit values and the 8-byte end record. The second value is 0 because
    // the group holds no text.
    ASSERT_EQ(8u + 4u + 8u, s.size());
    EXPECT_EQ(1, LoadU16(&s[8]));
    EXPECT_EQ(0, LoadU16(&s[10]));
}

TEST(UninstallTexts, TextPastTheLengthFieldStopsTheBuild)
{
    CData version;
    CStringArray& texts = *version.m_texts[9];
    texts.RemoveAll();
    texts.Add(CString('t', 65535));
    // Each text costs a 2-byte length and its characters, with no terminator. 65535 is the largest
    // length 16 bits can hold, which makes 65557 bytes in all.
    EXPECT_EQ(8u + 4u + 2u + 65535u + 8u, TextsStream(version).size());
    // The overlong text goes second, so the index in the expected message, 1, shows that texts are
    // counted from zero.
    texts.Add(CString('t', 65536));
    CMemFile file;
    bool thrown = false;
    try {
        WriteUninstallTexts(file, version);
    } catch (cCustomException* e) {
        thrown = true;
        char text[512];
        EXPECT_TRUE(e->GetErrorMessage(text, sizeof text));
        CString format, expected;
        ASSERT_TRUE(format.LoadString(IDS_BUILD_UNINST_TEXT_LONG));
        expected.Format(format, 1, 65536);
        EXPECT_STREQ((LPCSTR)expected, text);
        e->Delete();
    }
    EXPECT_TRUE(thrown);
}
