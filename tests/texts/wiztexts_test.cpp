// Default wizard texts from the string table, and the one-line form of texts.
#include "wiztexts.h"
#include "wiztexts_ids.h"

#include <gtest/gtest.h>

#include "default_texts_table.h"

namespace {

// The result of LoadString is ignored, so a failed load shows only as a text that differs from the
// expected one.
std::string TableString(unsigned id)
{
    CString s;
    s.LoadString(id);
    return (const char*)s;
}

// Copies by the stored length, so a NUL inside the text would reach the comparison, whereas
// TableString stops at the first one.
std::string Str(const CString& s)
{
    return std::string(s, s.GetLength());
}

TEST(DefaultTexts, GroupSizes)
{
    // Indexed by group number, 0 to 9. The sizes add up to 101 texts, and each also fixes the last
    // valid index: group 8 has 7 texts, so its last is 6.
    const int expected[kTextGroupCount] = {6, 4, 6, 9, 6, 4, 10, 33, 7, 16};
    for (int g = 0; g < kTextGroupCount; ++g)
        EXPECT_EQ(expected[g], GetDefaultTextCount(g)) << "group " << g;
    // -1 and 10 lie just outside the groups 0 to 9. The count must be 0 there and the pairs null.
    EXPECT_EQ(0, GetDefaultTextCount(-1));
    EXPECT_EQ(0, GetDefaultTextCount(10));
    EXPECT_EQ(nullptr, GetDefaultTextPairs(10));
}

// Every text and usage text comes out of the string table exactly as written, quotes, line feeds
// and trailing blanks included.
TEST(DefaultTexts, EveryTextAndUsageFromTheStringTable)
{
    TextGroupList texts, usage;
    LoadDefaultTextGroups(texts, usage);
    // Fatal checks, because the loops below index both lists by group.
    ASSERT_EQ((size_t)kTextGroupCount, texts.size());
    ASSERT_EQ((size_t)kTextGroupCount, usage.size());
    int rows = 0;
    for (const ExpectedDefaultText& e : kExpectedDefaultTexts) {
        ++rows;
        SCOPED_TRACE(testing::Message() << "group " << e.group << " text " << e.index);
        ASSERT_LT(e.index, (int)texts[e.group].size());
        EXPECT_EQ(e.text, Str(GetDefaultPageText(e.group, e.index)));
        EXPECT_EQ(e.usage, usage[e.group][e.index]);
        // These three texts are loaded empty, yet GetDefaultPageText still returns their full
        // wording and their usage texts stay filled. For group 6, text 3, only the last comparison
        // expects an empty string.
        bool emptiedForNewVersion =
            (e.group == 6 && (e.index == 3 || e.index == 4)) || (e.group == 7 && e.index == 29);
        EXPECT_EQ(emptiedForNewVersion ? std::string() : std::string(e.text), texts[e.group][e.index]);
    }
    // The loop above finds texts that are missing or differ. Comparing totals also finds surplus
    // ones: with 101 loaded texts and 100 expected rows, only this check fails.
    int total = 0;
    for (int g = 0; g < kTextGroupCount; ++g) {
        EXPECT_EQ(texts[g].size(), usage[g].size());
        total += (int)texts[g].size();
    }
    EXPECT_EQ(rows, total);
}

TEST(DefaultTexts, OtherStrings)
{
    EXPECT_EQ("Text Files (*.txt)|*.txt||", TableString(IDS_TEXT_FILES_FILTER));
    EXPECT_EQ("Untitled.txt", TableString(IDS_UNTITLED_TXT));
    EXPECT_EQ(" ", TableString(IDS_BLANK_TEXT));
    EXPECT_EQ("Classic - Without Bitmap", TableString(IDS_TEMPLATE_CLASSIC_NOBITMAP));
    EXPECT_EQ("Classic - With Bitmap", TableString(IDS_TEMPLATE_CLASSIC_BITMAP));
    const struct {
        unsigned id;
        const char* name;
    } pages[] = {
        {IDS_PAGE_PRESENTATION, "Presentation"}, {IDS_PAGE_INFORMATION, "Information"},
        {IDS_PAGE_LICENSE, "License"},           {IDS_PAGE_DIRECTORY, "Directory"},
        {IDS_PAGE_CONFIRMATION, "Confirmation"}, {IDS_PAGE_PROGRESS, "Progress"},
        {IDS_PAGE_END, "End"},                   {IDS_PAGE_MISCELLANEOUS, "Miscellaneous texts"},
        {IDS_PAGE_BUTTONS, "Buttons"},
    };
    for (const auto& p : pages)
        EXPECT_EQ(p.name, TableString(p.id));
    EXPECT_EQ("", TableString(4));
}

TEST(DefaultTexts, PageTextOutsideTheTableIsEmpty)
{
    EXPECT_EQ("", Str(GetDefaultPageText(10, 0)));
    EXPECT_EQ("", Str(GetDefaultPageText(-1, 0)));
    EXPECT_EQ("", Str(GetDefaultPageText(8, 7)));
    EXPECT_EQ("&Restart", Str(GetDefaultPageText(8, 6)));
    // The texts that a new version starts without are still there for restoring.
    EXPECT_EQ("Click the following button if you want to see the latest information concerning #title :",
              Str(GetDefaultPageText(6, 3)));
}

TEST(NewlineEscapes, Table)
{
    const struct {
        const char* text;
        const char* escaped;
        // Escaping drops every carriage return, so the round trip can lose characters: "a\r\nb"
        // becomes a, backslash, n, b, and then "a\nb".
        const char* unescaped;  // of the escaped form
    } cases[] = {
        {"", "", ""},
        {"one line", "one line", "one line"},
        {"a\nb", "a\\nb", "a\nb"},
        {"a\r\nb", "a\\nb", "a\nb"},
        {"\n\nx\n", "\\n\\nx\\n", "\n\nx\n"},
        {"cr\ronly", "cronly", "cronly"},
        {"C:\\dir\\file", "C:\\dir\\file", "C:\\dir\\file"},
        {"ends with \\", "ends with \\", "ends with \\"},
        {"lone \\ here", "lone \\ here", "lone \\ here"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.escaped, Str(EscapeNewlines(c.text))) << c.text;
        // Takes the expected escaped form, not the output of EscapeNewlines, so a failure in one
        // function doesn't hide or cause one in the other.
        EXPECT_EQ(c.unescaped, Str(UnescapeNewlines(c.escaped))) << c.escaped;
    }
    // A backslash followed by n always reads as a line feed, even where it was meant as a path.
    EXPECT_EQ("C:\new", Str(UnescapeNewlines("C:\\new")));
    // Two backslashes and an n: the first backslash stays and the second joins the n as a line
    // feed. Doubling a backslash therefore doesn't protect it.
    EXPECT_EQ("\\\n", Str(UnescapeNewlines("\\\\n")));
}

}  // namespace
