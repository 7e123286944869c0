// Language text files: the lines written, and laying a file over a version's texts.
#include "langfile.h"

#include <gtest/gtest.h>

namespace {

// Texts shaped like a version's, each "g.i" so that every change shows.
TextGroupList NumberedTexts()
{
    TextGroupList texts(kTextGroupCount);
    for (int g = 0; g < kTextGroupCount; ++g)
        for (int i = 0; i < GetDefaultTextCount(g); ++i)
            texts[g].push_back(std::to_string(g) + "." + std::to_string(i));
    return texts;
}

std::string Join(const std::vector<std::string>& lines, const char* end)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + end;
    return s;
}

TEST(LanguageFile, FormatRemapTable)
{
    const struct {
        int format, group, index, newGroup, newIndex;
    } cases[] = {
        {1, 0, 0, 0, 0},   {1, 0, 1, 0, 2},   {1, 1, 3, 1, 4},   {1, 2, 0, 3, 0},
        {1, 2, 1, 3, 2},   {1, 5, 9, 6, 10},  {1, 6, 5, 7, 5},   {1, 6, 31, 7, 31},
        {1, 6, 32, 7, 33}, {1, 7, 1, 8, 1},   {1, 8, 3, 9, 3},   {1, 9, 0, 10, 0},
        {2, 1, 1, 1, 1},   {2, 2, 1, 3, 1},   {2, 6, 31, 7, 31}, {2, 6, 32, 7, 33},
        {2, 7, 32, 8, 32}, {3, 2, 1, 2, 1},   {3, 7, 31, 7, 31}, {3, 7, 32, 7, 33},
        {3, 8, 32, 8, 32}, {4, 2, 1, 2, 1},   {4, 7, 32, 7, 32}, {5, 6, 32, 6, 32},
        {0, 6, 32, 6, 32},
    };
    for (const auto& c : cases) {
        int g = c.group, i = c.index;
        RemapTextPosition(c.format, g, i);
        EXPECT_EQ(c.newGroup, g) << "format " << c.format << " item " << c.group << "/" << c.index;
        EXPECT_EQ(c.newIndex, i) << "format " << c.format << " item " << c.group << "/" << c.index;
    }
}

TEST(LanguageFile, LinesWritten)
{
    TextGroupList texts = {{"Welcome", ""}, {"two\nlines", "blank\n\ninside"}};
    std::vector<std::string> expected = {
        "#04#",
        "*0000*", "Welcome", "",
        "*0001*", "",
        "*0100*", "two", "lines", "",
        "*0101*", "blank", "", "inside", "",
    };
    EXPECT_EQ(expected, FormatLanguageTextLines(texts));
}

// One file laid over numbered texts in which text 3 of group 6 is empty; every text that the case
// does not list must keep its value.
TEST(LanguageFile, ReadingTable)
{
    const struct {
        const char* name;
        const char* contents;
        std::vector<std::tuple<int, int, std::string>> changed;
    } cases[] = {
        {"two lines", "#04#\r\n*0203*\r\nfirst\r\nsecond\r\n\r\n", {{2, 3, "first\nsecond"}}},
        {"bare line feeds", "#04#\n*0203*\nfirst\nsecond\n\n*0100*\nx\n", {{2, 3, "first\nsecond"}, {1, 0, "x"}}},
        {"blank lines inside a text stay", "#04#\r\n*0203*\r\npara 1\r\n\r\n\r\npara 2\r\n\r\n",
         {{2, 3, "para 1\n\n\npara 2"}}},
        {"trailing blank lines go", "#04#\r\n*0000*\r\nA\r\n\r\n\r\n\r\n*0001*\r\nB", {{0, 0, "A"}, {0, 1, "B"}}},
        {"blank lines before the text go with no text current", "\r\n\r\n#04#\r\n\r\n*0000*\r\nA\r\n",
         {{0, 0, "A"}}},
        // A hand-made file with a blank line after the marker gives no text starting with a line break.
        {"blank lines right after the marker go", "#04#\r\n*0000*\r\n\r\n\r\nA\r\n\r\nB\r\n", {{0, 0, "A\n\nB"}}},
        {"item without lines empties the text", "#04#\r\n*0000*\r\n\r\n*0001*\r\n", {{0, 0, ""}, {0, 1, ""}}},
        {"no format line means format 1", "*0201*\r\nX\r\n\r\n", {{3, 2, "X"}}},
        {"format 1 keeps message indexes below 32", "#01#\r\n*0631*\r\nM\r\n", {{7, 31, "M"}}},
        {"format 2", "#02#\r\n*0201*\r\nX\r\n*0632*\r\nY\r\n", {{3, 1, "X"}}},
        {"format 3 message 32 aims past the group", "#03#\r\n*0732*\r\nlost\r\n*0731*\r\nM\r\n",
         {{7, 31, "M"}}},
        {"empty target text is left alone", "#04#\r\n*0603*\r\nignored\r\n\r\n*0604*\r\nset\r\n",
         {{6, 4, "set"}}},
        {"second format line is an ordinary line", "#04#\r\n*0000*\r\nA\r\n#05#\r\n\r\n", {{0, 0, "A\n#05#"}}},
        {"text before any item is ignored", "some words\r\n#04#\r\n*0100*\r\nx\r\n", {{1, 0, "x"}}},
        {"format line must lead", "#4#\r\n*0201*\r\nX\r\n", {{3, 2, "X"}}},
        {"rest of an item line is ignored", "#04#\r\n*0100* anything\r\nx\r\n", {{1, 0, "x"}}},
        {"malformed item line is text", "#04#\r\n*0100*\r\nx\r\n*01a0*\r\n", {{1, 0, "x\n*01a0*"}}},
        {"unknown group and index are ignored", "#04#\r\n*1000*\r\nlost\r\n*0807*\r\nlost\r\n*0806*\r\nR\r\n",
         {{8, 6, "R"}}},
        {"empty file", "", {}},
        {"carriage return inside a line stays", "#04#\r\n*0000*\r\na\rb\r\n", {{0, 0, "a\rb"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextGroupList texts = NumberedTexts();
        texts[6][3].clear();
        TextGroupList expected = texts;
        for (const auto& ch : c.changed)
            expected[std::get<0>(ch)][std::get<1>(ch)] = std::get<2>(ch);
        ApplyLanguageText(c.contents, texts);
        EXPECT_EQ(expected, texts);
    }
}

// Writing any texts and reading the file over texts of the same shape that are all set gives the
// texts back, empty ones and multi-paragraph ones included (blank lines at a text's start or end
// are the file's layout and are not kept).
TEST(LanguageFile, WriteThenReadIsTheIdentity)
{
    TextGroupList written = NumberedTexts();
    written[0][0] = "";
    written[2][3] = "LICENSE\n\n1. First paragraph.\n\n\n2. Second paragraph.";
    written[1][2] = "ends with blank lines inside\n\nx";
    written[3][0] = " ";
    written[7][5] = "#04#\nnot a format line";
    written[9][14] = "last \n text";
    written[8][0] = "a\r\nb";

    TextGroupList defaults, usage;
    LoadDefaultTextGroups(defaults, usage);
    for (const TextGroupList& source : {written, defaults}) {
        TextGroupList target = NumberedTexts();
        ApplyLanguageText(Join(FormatLanguageTextLines(source), "\r\n"), target);
        EXPECT_EQ(source, target);
    }
    // Files edited elsewhere may have bare line feeds.
    TextGroupList target = NumberedTexts();
    ApplyLanguageText(Join(FormatLanguageTextLines(defaults), "\n"), target);
    EXPECT_EQ(defaults, target);
}

}  // namespace
