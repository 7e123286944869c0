// The Build page's texts without a window: result columns, saved log lines, the typed maximum
// part size and the proposed log file name.
#include <gtest/gtest.h>

#include "buildlogtext.h"

namespace {

TEST(BuildLogText, GroupedSizes)
{
    const struct
    {
        uint32_t value;
        const char* text;
    } cases[] = {
        {0, ""},          {7, "7"},
        {999, "999"},     {1000, "1,000"},
        {1005, "1,005"},  {1234567, "1,234,567"},
        {1000000, "1,000,000"},
        {4294967295u, "4,294,967,295"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ((const char*)FormatGroupedSize(c.value), c.text) << c.value;
}

TEST(BuildLogText, ResultColumns)
{
    const UINT add = 1081, update = 1083, other = 1009;
    const struct
    {
        UINT status;
        uint32_t size, packed;
        const char *sizeText, *packedText, *ratioText;
    } cases[] = {
        {add, 1234567, 456789, "1,234,567", "456,789", "64%"},
        {add, 1000, 1000, "1,000", "1,000", "0%"},
        // Packing that grows the data gives a negative ratio.
        {add, 100, 150, "100", "150", "-50%"},
        // Never 100%, however small the packed data.
        {add, 100000, 1, "100,000", "1", "99%"},
        // An empty source with packed bytes has no ratio.
        {add, 0, 8, "", "8", ""},
        // Nothing packed: shared data, folder-only files, an uninstaller added to an earlier one.
        {add, 0, 0, "", "0", "-"},
        {update, 500, 0, "500", "0", "-"},
        {other, 0, 0, "", "-", "-"},
        // The largest sizes do not overflow.
        {add, 4294967295u, 4294967295u, "4,294,967,295", "4,294,967,295", "0%"},
        {add, 1, 4294967295u, "1", "4,294,967,295", "-429496729400%"},
    };
    for (const auto& c : cases) {
        CBuildResultText t = FormatBuildResult(c.status, c.size, c.packed);
        EXPECT_STREQ((const char*)t.size, c.sizeText) << c.size << " " << c.packed;
        EXPECT_STREQ((const char*)t.packed, c.packedText) << c.size << " " << c.packed;
        EXPECT_STREQ((const char*)t.ratio, c.ratioText) << c.size << " " << c.packed;
    }
}

TEST(BuildLogText, SavedLines)
{
    const CLogColumns all = {TRUE, TRUE, TRUE}, none = {FALSE, FALSE, FALSE}, usual = {TRUE, FALSE, TRUE};
    const struct
    {
        const char *file, *packed, *size, *ratio;
        CLogColumns columns;
        const char* line;
    } cases[] = {
        {"a.txt", "456,789", "1,234,567", "64%", all, "a.txt\t456,789\t1,234,567\t64%"},
        {"a.txt", "456,789", "1,234,567", "64%", usual, "a.txt\t456,789\t64%"},
        {"a.txt", "456,789", "1,234,567", "64%", none, "a.txt"},
        {"dir\\b.dll", "0", "", "-", all, "dir\\b.dll\t0\t\t-"},
        // Rows without a result keep only their text.
        {"Result :", "", "", "", all, "Result :"},
        {"", "1", "2", "3%", all, ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ((const char*)FormatSavedLogLine(c.file, c.packed, c.size, c.ratio, c.columns), c.line)
            << c.file;
}

TEST(BuildLogText, MaximumPartSize)
{
    const struct
    {
        const char* text;
        BOOL accepted;
        DWORD kb;
    } cases[] = {
        {"64", TRUE, 64},
        {"", TRUE, 0},
        {"abc", TRUE, 0},
        {"-5", TRUE, 0},
        {"12abc", TRUE, 12},
        {" 1440", TRUE, 1440},
        {"4194303", TRUE, 4194303},
        // Sizes whose bytes pass 4 GiB, and numbers past any integer, are refused.
        {"4194304", FALSE, 0},
        {"99999999999999999999999", FALSE, 0},
    };
    for (const auto& c : cases) {
        DWORD kb = 12345;
        EXPECT_EQ(ParseMaxPartSize(c.text, kb), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_EQ(kb, c.kb) << c.text;
        }
    }
}

TEST(BuildLogText, LogFileName)
{
    EXPECT_STREQ((const char*)LogFileNameFor("C:\\out\\Setup.exe"), "C:\\out\\Setup.txt");
    EXPECT_STREQ((const char*)LogFileNameFor("C:\\out\\Setup"), "C:\\out\\Setup.txt");
    EXPECT_STREQ((const char*)LogFileNameFor("C:\\my.dir\\Setup"), "C:\\my.dir\\Setup.txt");
    EXPECT_STREQ((const char*)LogFileNameFor(""), ".txt");
}

}  // namespace
