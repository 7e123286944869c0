// Pure text and colour logic of the wizard: the markup parser and its link lists, the control
// link table, the message argument, the shortened path display and the gradient arithmetic.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "alloc.h"
#include "dib.h"
#include "gradient.h"
#include "markup.h"
#include "text_format.h"

namespace {

struct Span {
    uint32_t row, start, end, size;
    bool operator==(const Span& o) const
    {
        return row == o.row && start == o.start && end == o.end && size == o.size;
    }
};

std::ostream& operator<<(std::ostream& os, const Span& r)
{
    return os << "{row " << r.row << ", " << r.start << ".." << r.end << ", size " << r.size << "}";
}

struct Link {
    uint32_t start;
    std::string target;
    bool operator==(const Link& o) const { return start == o.start && target == o.target; }
};

std::ostream& operator<<(std::ostream& os, const Link& l)
{
    return os << "{" << l.start << ", \"" << l.target << "\"}";
}

// Walks a link list by its stored layout: u32 start, target, NUL, padding to 4 from the item.
std::vector<Link> ReadLinks(const uint8_t* list)
{
    std::vector<Link> links;
    if (!list)
        return links;
    for (;;) {
        uint32_t start;
        memcpy(&start, list, 4);
        if (start == kLinkListEnd)
            return links;
        std::string target((const char*)list + 4);
        links.push_back({start, target});
        list += LinkItemSize(uint32_t(target.size()));
    }
}

struct MarkupCase {
    const char* text;
    const char* plain;
    std::vector<Span> runs;
    std::vector<Link> links;
};

const uint32_t B = 0, I = 1, U = 2, S = 3, L = 4, F = 5, RED = 8, BLUE = 10, WHITE = 7;

const MarkupCase kMarkupCases[] = {
    {"<b>Hello</b> world", "Hello world", {{B, 0, 5, 0}}, {}},
    {"<B>Hello</B> <I>big</i> <U>w</U><S>x</s>", "Hello big wx",
     {{B, 0, 5, 0}, {I, 6, 9, 0}, {U, 10, 11, 0}, {S, 11, 12, 0}}, {}},
    {"a < b and 1<2", "a < b and 1<2", {}, {}},
    {"stray</b> close", "stray</b> close", {}, {}},
    {"<b>a<b>b</b>c</b>", "abc</b>", {{B, 0, 2, 0}}, {}},
    {"<fontsize=14>big</font> small", "big small", {{F, 0, 3, 14}}, {}},
    {"<fontsize=1x4>w</font>", "w", {{F, 0, 1, 14}}, {}},
    {"<red>a<blue>b</blue>c</red>", "abc", {{BLUE, 1, 2, 0}, {RED, 0, 3, 0}}, {}},
    {"<WHITE>w</white>", "w", {{WHITE, 0, 1, 0}}, {}},
    {"See <link=#InstallDir#\\readme.txt>the notes</link>.", "See the notes.",
     {{L, 4, 13, 0}}, {{4, "#InstallDir#\\readme.txt"}}},
    {"Our <link=>web page</link>", "Our web page", {{L, 4, 12, 0}}, {}},
    // Unclosed tags format up to the end, in row order, with the size current at the end.
    {"<i>x<b>abc", "xabc", {{B, 1, 4, 0}, {I, 0, 4, 0}}, {}},
    {"<fontsize=12>a</font><fontsize=30>b", "ab", {{F, 0, 1, 12}, {F, 1, 2, 30}}, {}},
    // A second link tag inside an open link replaces the pending target.
    {"<link=one>a<link=two>b</link>", "ab", {{L, 0, 2, 0}}, {{0, "two"}}},
    {"<link=abc>1</link> <link=abcd>2</link> <link=x>3</link>", "1 2 3",
     {{L, 0, 1, 0}, {L, 2, 3, 0}, {L, 4, 5, 0}}, {{0, "abc"}, {2, "abcd"}, {4, "x"}}},
    {"<unknown>x</unknown> <b", "<unknown>x</unknown> <b", {}, {}},
    {"", "", {}, {}},
};

TEST(MarkupParser, TableOfTexts)
{
    for (const MarkupCase& c : kMarkupCases) {
        SCOPED_TRACE(c.text);
        ParsedMarkup parsed;
        ASSERT_TRUE(ParseMarkup(c.text, &parsed));
        EXPECT_STREQ(c.plain, parsed.plain);
        EXPECT_EQ(strlen(c.plain), parsed.plainLength);
        std::vector<Span> runs;
        for (uint32_t i = 0; i < parsed.runCount; ++i)
            runs.push_back({parsed.runs[i].row, parsed.runs[i].start, parsed.runs[i].end,
                            parsed.runs[i].size});
        EXPECT_EQ(c.runs, runs);
        EXPECT_EQ(c.links, ReadLinks(parsed.links));
        EXPECT_EQ(c.links.size(), parsed.linkCount);
        FreeParsedMarkup(&parsed);
    }
}

TEST(MarkupParser, LinkListItemsAreFourAlignedWithTheirPadding)
{
    // Targets of 3 and 4 characters take 8 and 12 bytes: the NUL always fits, padding is zero.
    ParsedMarkup parsed;
    ASSERT_TRUE(ParseMarkup("<link=abc>x</link><link=wxyz>y</link>", &parsed));
    const uint8_t expected[] = {0, 0, 0, 0, 'a', 'b', 'c', 0,
                                1, 0, 0, 0, 'w', 'x', 'y', 'z', 0, 0, 0, 0,
                                0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_NE(nullptr, parsed.links);
    EXPECT_EQ(0, memcmp(expected, parsed.links, sizeof expected));
    FreeParsedMarkup(&parsed);
}

TEST(MarkupParser, DenseTagsStayInsideTheirBuffers)
{
    // The buffers are sized from the text's length: texts made only of tags, and of links with
    // one-character targets, are the tightest cases.
    std::string closes, links, opens;
    for (int i = 0; i < 500; ++i) {
        closes += "<b></b>";
        links += "<link=a></link>";
    }
    for (int i = 0; i < 50; ++i)
        opens += "<b><i><u><s><red><blue><green><white><black><fontsize=9>";
    for (const std::string* text : {&closes, &links, &opens}) {
        ParsedMarkup parsed;
        ASSERT_TRUE(ParseMarkup(text->c_str(), &parsed));
        EXPECT_STREQ("", parsed.plain);
        if (text == &links) {
            EXPECT_EQ(500u, ReadLinks(parsed.links).size());
        }
        if (text == &opens) {
            EXPECT_EQ(10u, parsed.runCount);
        }
        FreeParsedMarkup(&parsed);
    }
}

uint8_t* MakeList(uint32_t start, const char* target)
{
    uint32_t n = uint32_t(strlen(target));
    uint8_t* list = nullptr;
    EXPECT_TRUE(AllocRetry(LinkItemSize(n) + 4, &list));
    memset(list, 0, LinkItemSize(n) + 4);
    memcpy(list, &start, 4);
    memcpy(list + 4, target, n);
    uint32_t end = kLinkListEnd;
    memcpy(list + LinkItemSize(n), &end, 4);
    return list;
}

HWND FakeControl(uintptr_t i) { return (HWND)(0x1000 + i * 16); }

TEST(ControlLinkTable, FiftyControlsThenTheEndMarkerStays)
{
    ControlLinkTable* table = nullptr;
    for (uintptr_t i = 0; i < kMaxControlLinks; ++i)
        EXPECT_TRUE(SetControlLinks(&table, FakeControl(i), MakeList(uint32_t(i), "t")));
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(nullptr, table->places[kMaxControlLinks].control);
    // A 51st control is not kept; its links open their own text.
    EXPECT_FALSE(SetControlLinks(&table, FakeControl(50), MakeList(0, "lost")));
    EXPECT_EQ(nullptr, table->places[kMaxControlLinks].control);
    EXPECT_EQ(nullptr, FindControlLink(table, FakeControl(50), 0));
    for (uintptr_t i = 0; i < kMaxControlLinks; ++i)
        EXPECT_STREQ("t", FindControlLink(table, FakeControl(i), uint32_t(i))) << i;
    // A control already in the table gets its new list in its own place.
    EXPECT_TRUE(SetControlLinks(&table, FakeControl(49), MakeList(7, "new")));
    EXPECT_STREQ("new", FindControlLink(table, FakeControl(49), 7));
    EXPECT_EQ(nullptr, FindControlLink(table, FakeControl(49), 49));
    FreeControlLinks(&table);
    EXPECT_EQ(nullptr, table);
    EXPECT_EQ(nullptr, FindControlLink(table, FakeControl(0), 0));
}

TEST(ControlLinkTable, TargetsAreFoundOnlyAtTheirExactStart)
{
    ControlLinkTable* table = nullptr;
    ParsedMarkup parsed;
    ASSERT_TRUE(ParseMarkup("<link=first.htm>ab</link> <link=second.txt>cd</link>", &parsed));
    ASSERT_TRUE(SetControlLinks(&table, FakeControl(1), parsed.links));
    parsed.links = nullptr;
    FreeParsedMarkup(&parsed);
    EXPECT_STREQ("first.htm", FindControlLink(table, FakeControl(1), 0));
    EXPECT_EQ(nullptr, FindControlLink(table, FakeControl(1), 1));
    EXPECT_STREQ("second.txt", FindControlLink(table, FakeControl(1), 3));
    EXPECT_EQ(nullptr, FindControlLink(table, FakeControl(2), 0));
    FreeControlLinks(&table);
}

struct CompactCase {
    const char* path;
    uint32_t n;
    const char* expected;
};

const CompactCase kCompactCases[] = {
    {"C:\\Program Files\\My App\\sub\\file.txt", 30, "C:\\Program Files\\...\\file.txt"},
    {"C:\\Program Files\\MyA\\file.txt", 30, "C:\\Program Files\\MyA\\file.txt"},  // 29
    {"C:\\Program Files\\My App\\sub\\file.txt", 36, "C:\\Program Files\\My App\\sub\\file.txt"},
    {"C:\\a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\k\\l\\m\\n\\o.txt", 20, "C:\\a\\b\\c\\d\\...\\o.txt"},
    // Folders closer than 4 characters to the last backslash are never kept.
    {"C:\\Program Files\\ab\\cdefghijkl.txt", 30, "C:\\...\\cdefghijkl.txt"},
    // Too long even as head + "..." + file name: the end of the path is kept.
    {"C:\\Folder\\a-very-long-file-name-for-the-box.txt", 30, "...g-file-name-for-the-box.txt"},
    {"no-backslash-in-this-rather-long-name.txt", 30, "...n-this-rather-long-name.txt"},
};

TEST(CompactPathWithEllipsis, TableOfPaths)
{
    for (const CompactCase& c : kCompactCases) {
        SCOPED_TRACE(c.path);
        char buffer[260];
        strcpy(buffer, c.path);
        CompactPathWithEllipsis(buffer, c.n);
        EXPECT_STREQ(c.expected, buffer);
        EXPECT_LE(strlen(buffer), c.n);
    }
}

struct SubstituteCase {
    const char* text;
    const char* argument;
    uint32_t capacity;
    const char* expected;
};

const SubstituteCase kSubstituteCases[] = {
    {"Cannot create %s.", "C:\\x", 260, "Cannot create C:\\x."},
    {"No argument here.", "C:\\x", 260, "No argument here."},
    // Author texts are no format strings: other conversions and a second %s stay as written.
    {"%d%% of %s, %s %n %x", "A", 260, "%d%% of A, %s %n %x"},
    {"Path: %s", "%s%n%d", 260, "Path: %s%n%d"},
    {"Cannot create %s.", "C:\\a-long-folder", 16, "Cannot create C"},
    {"Ends in %", "x", 260, "Ends in %"},
};

TEST(SubstituteArgument, PlainTextAndBounded)
{
    for (const SubstituteCase& c : kSubstituteCases) {
        SCOPED_TRACE(c.text);
        char buffer[300];
        memset(buffer, '#', sizeof buffer);
        SubstituteArgument(buffer, c.capacity, c.text, c.argument);
        EXPECT_STREQ(c.expected, buffer);
        EXPECT_EQ('#', buffer[c.capacity]);
    }
}

struct GradientCase {
    COLORREF c1, c2;
    int32_t y, height;
    COLORREF expected;
};

const GradientCase kGradientCases[] = {
    {0xFF0000, 0x000000, 0, 600, 0xFF0000},
    {0xFF0000, 0x000000, 600, 600, 0x000000},
    {0xFF0000, 0x000000, 300, 600, 0xC00000},   // 255 - 255/4 = 191.25 -> 192 (toward zero)
    {0xFF0000, 0x000000, 60, 600, 0xFD0000},    // the ramp starts slowly: 255 - 2.55
    {0xFF0000, 0x000000, 540, 600, 0x310000},   // and ends fast: 255 - 206.55
    {0x000000, 0x0080FF, 300, 600, 0x00203F},   // rising channels, truncated toward zero
    {0x102030, 0x102030, 123, 600, 0x102030},
    // Tall screens: a 32-bit product of 255 x y^2 overflows here.
    {0xFFFFFF, 0x000000, 3000, 4000, 0x707070}, // 255 - 255 * 9/16 = 111.56 -> 112
    {0x000000, 0xFFFFFF, 4000, 4000, 0xFFFFFF},
    {0x00FF00, 0x000000, 5, 0, 0x00FF00},
};

TEST(Gradient, RowColours)
{
    for (const GradientCase& c : kGradientCases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.c1 << " " << c.c2 << std::dec
                                          << " y " << c.y << " of " << c.height);
        EXPECT_EQ(c.expected, GradientColour(c.c1, c.c2, c.y, c.height));
    }
}

TEST(Gradient, BandSamplesAndDitherPattern)
{
    COLORREF band[8];
    GetBandColours(0x0000FF, 0x000000, 32, 64, band);
    // Samples at rows 32, 40, ... capped at the height.
    EXPECT_EQ(GradientColour(0x0000FF, 0, 32, 64), band[0]);
    EXPECT_EQ(GradientColour(0x0000FF, 0, 56, 64), band[3]);
    for (int k = 4; k < 8; ++k)
        EXPECT_EQ(0u, band[k]) << k;

    COLORREF distinct[8];
    for (int k = 0; k < 8; ++k)
        distinct[k] = RGB(10 * k, 100 + k, 200 + k);
    uint8_t pixels[192];
    FillDitherPattern(pixels, distinct);
    // Each value 0 to 7 is used 8 times; pixels are blue, green, red.
    int counts[8] = {};
    for (int i = 0; i < 64; ++i) {
        int k = pixels[i * 3 + 1] - 100;
        ASSERT_GE(k, 0);
        ASSERT_LT(k, 8);
        EXPECT_EQ(200 + k, pixels[i * 3]);
        EXPECT_EQ(10 * k, pixels[i * 3 + 2]);
        ++counts[k];
    }
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(8, counts[k]) << k;
    // Stored row 0 is the bottom row: 0, 3, 1, 4, 2, 5, 3, 6; the top row ends with 7.
    EXPECT_EQ(3, pixels[1 * 3 + 1] - 100);
    EXPECT_EQ(6, pixels[7 * 3 + 1] - 100);
    EXPECT_EQ(7, pixels[(7 * 8 + 7) * 3 + 1] - 100);
}

struct DibCase {
    const char* name;
    int32_t width, height;
    uint16_t bits;
    uint32_t compression, coloursUsed, headerSize;
    int32_t extra;          // bytes more (or fewer) than the header, table and pixels need
    int32_t pixelsAt;       // where the pixels start, -1 when the DIB is refused
};

const DibCase kDibCases[] = {
    {"24 bits, exact", 2, 2, 24, BI_RGB, 0, 40, 0, 40},
    {"24 bits, one byte short", 2, 2, 24, BI_RGB, 0, 40, -1, -1},
    {"top-down", 2, -2, 24, BI_RGB, 0, 40, 0, 40},
    {"8 bits, full table", 3, 1, 8, BI_RGB, 0, 40, 0, 40 + 1024},
    {"8 bits, two colours used", 3, 1, 8, BI_RGB, 2, 40, 0, 40 + 8},
    // 4 times this count wraps to 4 in 32 bits: the table would seem to fit a 4-byte gap.
    {"8 bits, a colour count whose table size wraps", 3, 1, 8, BI_RGB, 0x40000001, 40, 0, -1},
    {"16 bits with masks", 2, 1, 16, BI_BITFIELDS, 0, 40, 0, 40 + 12},
    {"an old 12-byte header", 2, 2, 24, BI_RGB, 0, 12, 0, -1},
    {"no width", 0, 2, 24, BI_RGB, 0, 40, 0, -1},
    {"no height", 2, 0, 24, BI_RGB, 0, 40, 0, -1},
};

TEST(DibBits, HeaderTableAndPixelsMustLieInTheRecord)
{
    for (const DibCase& c : kDibCases) {
        SCOPED_TRACE(c.name);
        BITMAPINFOHEADER h = {};
        h.biSize = c.headerSize;
        h.biWidth = c.width;
        h.biHeight = c.height;
        h.biPlanes = 1;
        h.biBitCount = c.bits;
        h.biCompression = c.compression;
        h.biClrUsed = c.coloursUsed;
        uint32_t table = c.compression == BI_BITFIELDS ? 12
                         : c.bits <= 8 ? 4 * (c.coloursUsed ? c.coloursUsed : 1u << c.bits)
                                       : 0;
        uint32_t stride = (uint32_t(c.width) * c.bits + 31) / 32 * 4;
        uint32_t rows = uint32_t(c.height < 0 ? -c.height : c.height);
        std::vector<uint8_t> dib(40 + table + stride * rows + 4, 0);
        memcpy(dib.data(), &h, sizeof h);
        uint32_t available = uint32_t(40 + table + stride * rows + c.extra);
        const uint8_t* bits = GetDibBits(dib.data(), available);
        if (c.pixelsAt < 0) {
            EXPECT_EQ(nullptr, bits);
        } else {
            EXPECT_EQ(dib.data() + c.pixelsAt, bits);
        }
    }
}

}  // namespace
