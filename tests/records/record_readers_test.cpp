// The installation program's readers of header, version and file-entry records, on records
// built byte by byte.
#include <gtest/gtest.h>

#include <string.h>


#include <string>
#include <vector>

#include "package_records.h"
#include "testio.h"

namespace {

// The range runs to one past strlen so that the NUL is stored too: "" adds one byte, "abc" four.
// No length is written, so that byte alone separates a string from the next.
void PutString(std::vector<uint8_t>& b, const char* s)
{
    b.insert(b.end(), s, s + strlen(s) + 1);
}

// Lays out a size table as a u32 count, then a u32 width and height per pair, 4 + 8 * n bytes in
// all. The count is the true one; a test that needs a wrong count overwrites the first four bytes
// afterwards.
std::vector<uint8_t> Sizes(const std::vector<std::pair<uint32_t, uint32_t>>& pairs)
{
    std::vector<uint8_t> b;
    AppendU32(b, (uint32_t)pairs.size());
    for (const auto& p : pairs) {
        AppendU32(b, p.first);
        AppendU32(b, p.second);
    }
    return b;
}

}  // namespace

// The result is a zero-based index into the pairs, or -1 for no choice. An exact fit wins wherever
// it stands: 1024x768 as the third pair gives 2, although 1280x1024 before it would cover the
// wanted size. With 1280x600 before 1600x1200 the answer is 0, so a pair that covers the width
// alone can still be chosen over one that covers both.
TEST(BackgroundChoice, PicksExactFitThenSmallestCoveringThenLargestSmaller)
{
    typedef std::vector<std::pair<uint32_t, uint32_t>> Pairs;
    struct Case {
        uint32_t w, h;
        Pairs pairs;
        int expected;
    };
    // Some pairs appear in both orders, so taking the first or last candidate blindly would fail:
    // 640x480 then 800x600 gives 1, the reverse gives 0. Equal pairs give 0, so a later pair
    // replaces the choice only when it is strictly better.
    const Case cases[] = {
        {1024, 768, {{800, 600}, {1280, 1024}, {1600, 1200}}, 1},
        {1024, 768, {{640, 480}, {800, 600}}, 1},
        {1024, 768, {{800, 600}, {1280, 1024}, {1024, 768}}, 2},   // exact fit anywhere
        {1024, 768, {{1024, 768}, {1280, 1024}}, 0},
        {1024, 768, {{1600, 1200}, {1280, 1024}}, 1},              // smaller of two covering
        {1024, 768, {{800, 600}, {640, 480}}, 0},                  // larger of two smaller
        {1024, 768, {{1280, 600}, {1600, 1200}}, 0},               // covers in one dimension
        {1024, 768, {{800, 600}, {800, 600}}, 0},                  // ties keep the earlier
        {1024, 768, {{1280, 1024}, {1280, 1024}}, 0},
        {800, 600, {{640, 480}}, 0},                               // one pair is always taken
        {800, 600, {}, -1},                                        // count 0: none
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = Sizes(c.pairs);
        EXPECT_EQ(c.expected, ChooseBackgroundBitmap(b.data(), (uint32_t)b.size(), c.w, c.h))
            << c.w << "x" << c.h << " first pair of " << c.pairs.size();
    }
}

TEST(BackgroundChoice, CountBeyondTheRecordLooksOnlyAtStoredPairs)
{
    // Two pairs take 4 + 2 * 8 = 20 bytes. With the count raised to 1000 the reader must stop at
    // the record's end and still find the exact fit at index 1.
    std::vector<uint8_t> b = Sizes({{640, 480}, {1024, 768}});
    StoreU32(b.data(), 1000);
    EXPECT_EQ(1, ChooseBackgroundBitmap(b.data(), (uint32_t)b.size(), 1024, 768));
    // 17 bytes hold the count, the whole pair 640x480 and 5 of the 8 bytes of the next. A partly
    // stored pair must not be judged, so the answer falls back to index 0.
    b.resize(4 + 8 + 5);   // the second pair is cut
    EXPECT_EQ(0, ChooseBackgroundBitmap(b.data(), (uint32_t)b.size(), 1024, 768));
    // Three bytes cannot hold the u32 count, which has to give the same answer as an empty list.
    EXPECT_EQ(-1, ChooseBackgroundBitmap(b.data(), 3, 1024, 768));
}

// The data is one run of bytes split over the main file and the volumes. Each piece's bytes start
// behind a u32, so a position is 4 plus what is left of the offset after the earlier pieces are
// taken away: 700 - 600 + 4 = 104 in piece 1. Piece 0 also adds dataStart, because its data lies
// inside the main file.
TEST(DataArea, OffsetsRunOnAcrossVolumes)
{
    const uint32_t pieces[] = {600, 400};
    const uint32_t dataStart = 5000;   // file offset of the main file's u32 length
    struct Case {
        uint32_t offset;
        bool found;
        uint32_t piece, position;
    };
    // The offsets stand on both sides of each border: 599 is the last byte of piece 0 and 600 the
    // first of piece 1; 999 is the last byte of all, and 1000 = 600 + 400 belongs to no piece.
    const Case cases[] = {
        {0, true, 0, dataStart + 4},
        {599, true, 0, dataStart + 4 + 599},
        {600, true, 1, 4},
        {700, true, 1, 104},    // 100 bytes into volume 1's data, behind its u32
        {999, true, 1, 403},
        {1000, false, 0, 0},
    };
    for (const Case& c : cases) {
        // 99 is not among the expected values, so a call that returns true without setting its
        // outputs fails the comparison.
        uint32_t piece = 99, position = 99;
        bool found = LocateDataOffset(c.offset, pieces, 2, dataStart, &piece, &position);
        EXPECT_EQ(c.found, found) << c.offset;
        if (found && c.found) {
            EXPECT_EQ(c.piece, piece) << c.offset;
            EXPECT_EQ(c.position, position) << c.offset;
        }
    }
}

TEST(DataArea, VolumeExtensions)
{
    // Volume numbers below 10 are padded to two digits, while 100 widens the text to three. The
    // buffer therefore needs room for more than ".D99": ".D100" takes 6 bytes with its NUL.
    char ext[16];
    const struct {
        uint32_t volume;
        const char* text;
    } cases[] = {{1, ".D01"}, {2, ".D02"}, {12, ".D12"}, {99, ".D99"}, {100, ".D100"}};
    for (const auto& c : cases) {
        FormatVolumeExtension(ext, c.volume);
        EXPECT_STREQ(c.text, ext);
    }
}

namespace {

// A version record with group g holding the given strings at the end of the record.
std::vector<uint8_t> VersionWithGroups(const std::vector<std::vector<const char*>>& groups)
{
    // The head starts as zeros, so a group that is not passed in keeps offset 0, which the lookup
    // answers with an empty text.
    std::vector<uint8_t> b(kVersionRecordHeadSize, 0);
    for (size_t g = 0; g < groups.size(); ++g) {
        // The offset is the record's size before the group is added, so it points at the group's
        // u16 count. The first group thus begins at kVersionRecordHeadSize, and a test below
        // relies on that to overwrite its count.
        StoreU32(&b[kVersionTextGroups + 4 * g], (uint32_t)b.size());
        AppendU16(b, (uint16_t)groups[g].size());
        for (const char* s : groups[g])
            PutString(b, s);
    }
    return b;
}

}  // namespace

TEST(VersionText, LooksUpByGroupAndIndexAndGivesEmptyForAnythingMissing)
{
    // Groups 0 to 9 get a real offset even without strings: group 9 leads to a count of 0, while
    // group 11 keeps offset 0. Both ways must end in an empty text and not in a null pointer.
    std::vector<std::vector<const char*>> groups(10);
    // The empty string is stored as a lone NUL. Index 2 comes out right only if the walk counts it
    // as a string of its own.
    groups[0] = {"Welcome", "", "Text of #0"};
    groups[6] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    std::vector<uint8_t> r = VersionWithGroups(groups);
    uint32_t n = (uint32_t)r.size();
    EXPECT_STREQ("Welcome", GetVersionText(r.data(), n, 0, 0));
    EXPECT_STREQ("", GetVersionText(r.data(), n, 0, 1));
    EXPECT_STREQ("Text of #0", GetVersionText(r.data(), n, 0, 2));
    EXPECT_STREQ("j", GetVersionText(r.data(), n, 6, 9));
    EXPECT_STREQ("", GetVersionText(r.data(), n, 6, 99));
    EXPECT_STREQ("", GetVersionText(r.data(), n, 13, 0));
    EXPECT_STREQ("", GetVersionText(r.data(), n, 9, 0));    // count 0
    EXPECT_STREQ("", GetVersionText(r.data(), n, 11, 0));   // offset 0

    // A group offset outside the record, a count larger than the strings stored, a last
    // string without its NUL: all empty, never a read past the record.
    std::vector<uint8_t> bad = r;
    StoreU32(&bad[kVersionTextGroups + 4 * 1], n + 10);
    EXPECT_STREQ("", GetVersionText(bad.data(), n, 1, 0));
    std::vector<std::vector<const char*>> one(1);
    one[0] = {"x", "yz"};
    std::vector<uint8_t> cut = VersionWithGroups(one);
    // The count now claims 5 strings where 2 are stored. Index 1 is still found, but index 3
    // passes the count and has to be stopped by the end of the record.
    StoreU16(&cut[kVersionRecordHeadSize], 5);
    EXPECT_STREQ("yz", GetVersionText(cut.data(), (uint32_t)cut.size(), 0, 1));
    EXPECT_STREQ("", GetVersionText(cut.data(), (uint32_t)cut.size(), 0, 3));
    // One byte less puts the NUL of "yz" outside. A string that does not end inside the record
    // counts as missing, although its letters are there.
    EXPECT_STREQ("", GetVersionText(cut.data(), (uint32_t)cut.size() - 1, 0, 1));
}

TEST(RecordStrings, OffsetsResolveOnlyInsideTheBody)
{
    // Two u32 offset fields at 0 and 4 are followed by "abc" at 8, 12 bytes together. Offset 11 is
    // still inside the body, so it gives an empty string and not null.
    std::vector<uint8_t> b(8, 0);
    StoreU32(&b[0], 8);
    StoreU32(&b[4], 11);
    PutString(b, "abc");   // at 8
    EXPECT_STREQ("abc", RecordStringField(b.data(), (uint32_t)b.size(), 0));
    EXPECT_STREQ("", RecordStringField(b.data(), (uint32_t)b.size(), 4));   // its NUL
    EXPECT_EQ(nullptr, RecordStringField(b.data(), (uint32_t)b.size() - 1, 0)); // NUL cut off
    // RecordString takes the offset itself, RecordStringField the place of the field that holds
    // it. Offset 0 gives no string, and 12 equals the size, the first offset outside.
    EXPECT_EQ(nullptr, RecordString(b.data(), (uint32_t)b.size(), 0));
    EXPECT_EQ(nullptr, RecordString(b.data(), (uint32_t)b.size(), 12));
    // A u32 at 10 would need bytes 10 to 13 of a 12-byte record, so not even the offset can be
    // read.
    EXPECT_EQ(nullptr, RecordStringField(b.data(), (uint32_t)b.size(), 10));
}

TEST(PageLayouts, SlotsResolveWithTheirControlsInsideTheSettings)
{
    std::vector<uint8_t> s(kSetupSettingsHeadSize, 0);
    uint32_t at = (uint32_t)s.size();
    s.resize(at + kPageLayoutHeadSize + 2 * kControlTemplateSize, 0);
    StoreU32(&s[kSettingsLayouts + 4 * 3], at);
    StoreU16(&s[at + kLayoutMainCount], 1);
    StoreU16(&s[at + kLayoutTopCount], 1);
    // Control offsets count from the start of the layout and not from the start of the settings.
    // The top control lies right behind the main one.
    StoreU32(&s[at + kLayoutMainOffset], kPageLayoutHeadSize);
    StoreU32(&s[at + kLayoutTopOffset], kPageLayoutHeadSize + kControlTemplateSize);
    // Only the second template gets the id, so reading it back shows that true as the last
    // argument selects the top controls.
    StoreU16(&s[at + kPageLayoutHeadSize + kControlTemplateSize + kControlId], 1234);
    uint32_t n = (uint32_t)s.size();

    // The result points into s itself and is good only while s is not resized. Slot 0 still holds
    // offset 0 and so has no layout.
    const uint8_t* layout = GetPageLayout(s.data(), n, 3);
    ASSERT_EQ(s.data() + at, layout);
    EXPECT_EQ(nullptr, GetPageLayout(s.data(), n, 0));
    EXPECT_EQ(nullptr, GetPageLayout(s.data(), n, 13));
    EXPECT_EQ(1234, LoadU16(GetLayoutControl(layout, 0, true) + kControlId));
    EXPECT_EQ(nullptr, GetLayoutControl(layout, 1, true));
    // Controls that would run past the record make the layout unusable.
    EXPECT_EQ(nullptr, GetPageLayout(s.data(), n - 1, 3));
    // Three main controls would end one template past the record, which has room for two. A count
    // of 2 would still fit, as it would just run over the top control.
    StoreU16(&s[at + kLayoutMainCount], 3);
    EXPECT_EQ(nullptr, GetPageLayout(s.data(), n, 3));
    // The count goes back to 1 first, so that the top offset is the only thing wrong: it is one
    // byte too high, and the control's last byte falls outside.
    StoreU16(&s[at + kLayoutMainCount], 1);
    StoreU32(&s[at + kLayoutTopOffset], n - at - kControlTemplateSize + 1);
    EXPECT_EQ(nullptr, GetPageLayout(s.data(), n, 3));
}

TEST(WizardBitmaps, IndexesAreOneBasedAndUnstoredBitmapsAreAbsent)
{
    // A count and three u32 offsets take 16 bytes, and 4 bytes of data follow. For bitmap 1 the
    // available size is therefore 20 - 16 = 4, everything from its offset to the end of the
    // record.
    std::vector<uint8_t> b;
    AppendU32(b, 3);
    AppendU32(b, 16);
    AppendU32(b, 0);       // not stored
    AppendU32(b, 400);     // outside the record
    AppendU32(b, 0xABCD);  // bitmap 1's first bytes
    uint32_t available = 7;
    EXPECT_EQ(b.data() + 16, GetWizardBitmap(b.data(), (uint32_t)b.size(), 1, &available));
    EXPECT_EQ(4u, available);
    EXPECT_EQ(nullptr, GetWizardBitmap(b.data(), (uint32_t)b.size(), 0, &available));
    EXPECT_EQ(nullptr, GetWizardBitmap(b.data(), (uint32_t)b.size(), 2, &available));
    // A failed lookup must also set the size to 0; otherwise the 4 found for bitmap 1 would remain
    // beside a null pointer.
    EXPECT_EQ(0u, available);
    EXPECT_EQ(nullptr, GetWizardBitmap(b.data(), (uint32_t)b.size(), 3, &available));
    EXPECT_EQ(nullptr, GetWizardBitmap(b.data(), (uint32_t)b.size(), 4, &available));
}

TEST(BitmapFiles, OnlyWholeBitmapsAreAccepted)
{
    // Builds an uncompressed file of exactly the size its header implies. Rows are rounded up to 4
    // bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12, so two rows make 54 + 24 = 78
    // bytes. With 8 bits or fewer a full palette is added, 4 bytes per colour. The height counts
    // without its sign, so the top-down file has its full size and is refused for the sign alone.
    auto make = [](int32_t w, int32_t h, uint16_t bits) {
        uint32_t colours = bits <= 8 ? (1u << bits) : 0;
        uint32_t stride = ((uint32_t)(w < 0 ? 0 : w) * bits + 31) / 32 * 4;
        uint32_t size = 54 + colours * 4 + stride * (uint32_t)(h < 0 ? -h : h);
        std::vector<uint8_t> f(size, 0);
        StoreU32(&f[14], 40);
        StoreU32(&f[18], (uint32_t)w);
        StoreU32(&f[22], (uint32_t)h);
        StoreU16(&f[28], bits);
        return f;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int cut;            // bytes removed from the end
        bool accepted;
    };
    std::vector<uint8_t> core = make(3, 2, 24);
    StoreU32(&core[14], 12);
    // Run-length rows have no fixed size, so the image size field tells how many data bytes belong
    // to the file: 54 + 1024 for the palette + 20 = 1098. With that field at 0 nothing shows
    // whether the file is whole, and it is refused.
    std::vector<uint8_t> rle = make(4, 4, 8);
    StoreU32(&rle[30], 1);        // run-length encoded, 8 bits
    StoreU32(&rle[34], 20);       // image size
    rle.resize(54 + 1024 + 20);
    std::vector<uint8_t> rleNoSize = rle;
    StoreU32(&rleNoSize[34], 0);
    // The palette takes 2 * 4 = 8 bytes and the pixels 4 * 4 = 16, 78 bytes in all. A check that
    // assumed 256 colours would call this file too short.
    std::vector<uint8_t> fewColours = make(4, 4, 8);
    StoreU32(&fewColours[46], 2); // two colours used
    fewColours.resize(54 + 8 + 16);
    const std::vector<uint8_t> whole = make(3, 2, 24);
    const Case cases[] = {
        {"24-bit", whole, 0, true},
        {"24-bit, last pixel byte missing", make(3, 2, 24), 1, false},
        {"8-bit", make(5, 5, 8), 0, true},
        {"8-bit, palette only", make(5, 5, 8), 5 * 8, false},
        {"1-bit", make(9, 1, 1), 0, true},
        {"8-bit with 2 colours used", fewColours, 0, true},
        {"8-bit with 2 colours used, cut", fewColours, 1, false},
        {"run-length", rle, 0, true},
        {"run-length, cut", rle, 1, false},
        {"run-length without image size", rleNoSize, 0, false},
        {"old core header", core, 0, false},
        {"width 0", make(0, 2, 24), 0, false},
        {"top-down", make(3, -2, 24), 0, false},
        {"bit count 7", make(3, 2, 7), 0, false},
        {"headers only", std::vector<uint8_t>(whole.begin(), whole.begin() + 54), 0, false},
        {"26 bytes", std::vector<uint8_t>(whole.begin(), whole.begin() + 26), 0, false},
    };
    for (const Case& c : cases) {
        uint32_t n = (uint32_t)(c.file.size() - c.cut);
        EXPECT_EQ(c.accepted, IsCompleteBitmapFile(c.file.data(), n)) << c.what;
    }
}

namespace {

// A file entry written byte by byte.
std::vector<uint8_t> Entry(uint32_t flags, uint32_t folderType, const std::vector<const char*>& strings)
{
    std::vector<uint8_t> e(kFileEntryFixedSize, 0);
    StoreU32(&e[kEntryFlags], flags);
    StoreU32(&e[kEntryFolderType], folderType);
    // The version flags share one block: two of them together still add a single one. The fillers
    // 0xEE and 0xDD are not NUL, so a string looked for too early shows up as wrong text.
    if (flags & kEntryVersionBlockFlags)
        e.resize(e.size() + kFileVersionBlockSize, 0xEE);
    if (flags & kEntryHasTimes)
        e.resize(e.size() + kFileTimesSize, 0xDD);
    for (const char* s : strings)
        PutString(e, s);
    // The length goes in last because the whole size, this field included, is known only now.
    StoreU16(&e[0], (uint16_t)e.size());
    return e;
}

}  // namespace

TEST(FileEntries, StringsFollowTheOptionalBlocks)
{
    // The strings carry no index, so each is found by counting from the first. The names stand at
    // 2, 5 and 8 with empty strings between them, which have to be counted too.
    const std::vector<const char*> nine = {"p", "", "m.lnk", "", "", "d.lnk", "", "", "-x"};
    struct Case {
        uint32_t flags;
        uint32_t stringsAt;
    } cases[] = {
        {0, 44}, {kEntryCompareVersions, 64}, {kEntryTranslationKnown, 64},
        {kEntryHasTimes, 68}, {kEntryCompareVersions | kEntryTranslationKnown | kEntryHasTimes, 88},
        {kEntryCheckInUse | kEntryRegister, 44},
    };
    // The fixed part is 44 bytes, a version block adds 20 and the times 24, so all of them give
    // 88.
    for (const Case& c : cases) {
        std::vector<uint8_t> e = Entry(c.flags, 0, nine);
        EXPECT_EQ(c.stringsAt, FileEntryStringsOffset(e.data())) << c.flags;
        EXPECT_EQ((const char*)e.data() + c.stringsAt, GetFileEntryString(e.data(), 0));
        EXPECT_STREQ("m.lnk", GetFileEntryString(e.data(), kEntryMenuName));
        EXPECT_STREQ("d.lnk", GetFileEntryString(e.data(), kEntryDesktopName));
        EXPECT_STREQ("-x", GetFileEntryString(e.data(), kEntryRunArgs));
    }
}

TEST(FileEntries, ListIsWalkedByLengthAndCheckedAgainstTheRecord)
{
    // The tenth string belongs to entries of kFolderTypeCustom, so e1 gets nine and e2 all ten.
    // Their sizes are 44 + 24 + 10 = 78 and 44 + 10 + 15 = 69 bytes.
    std::vector<const char*> ten = {"a", "", "", "", "", "", "", "", "", "#InstallDir#\\x"};
    std::vector<uint8_t> e1 = Entry(kEntryHasTimes, 0, std::vector<const char*>(ten.begin(), ten.begin() + 9));
    std::vector<uint8_t> e2 = Entry(0, kFolderTypeCustom, ten);
    std::vector<uint8_t> list;
    AppendU32(list, 2);
    list.insert(list.end(), e1.begin(), e1.end());
    list.insert(list.end(), e2.begin(), e2.end());

    uint32_t count = 0;
    const uint8_t* first = nullptr;
    ASSERT_TRUE(CheckFileEntryList(list.data(), (uint32_t)list.size(), &count, &first));
    EXPECT_EQ(2u, count);
    EXPECT_EQ(list.data() + 4, first);
    const uint8_t* second = NextFileEntry(first);
    EXPECT_EQ(list.data() + 4 + e1.size(), second);
    EXPECT_STREQ("#InstallDir#\\x", GetFileEntryString(second, kEntryCustomFolder));
    // Behind the last entry the step lands on the end of the record and not on null, so a caller
    // has to count the entries to know when to stop.
    EXPECT_EQ(list.data() + list.size(), NextFileEntry(second));

    // Faults: cut short, a count above the entries, a length that hides the last string, a
    // length below the fixed part, folder type 8 without its string 9.
    EXPECT_FALSE(CheckFileEntryList(list.data(), (uint32_t)list.size() - 1, &count, &first));
    std::vector<uint8_t> more = list;
    StoreU32(&more[0], 3);
    EXPECT_FALSE(CheckFileEntryList(more.data(), (uint32_t)more.size(), &count, &first));
    std::vector<uint8_t> hidden = list;
    StoreU16(&hidden[4], (uint16_t)(e1.size() - 1));
    EXPECT_FALSE(CheckFileEntryList(hidden.data(), (uint32_t)hidden.size(), &count, &first));
    std::vector<uint8_t> tiny = list;
    StoreU16(&tiny[4], 40);
    EXPECT_FALSE(CheckFileEntryList(tiny.data(), (uint32_t)tiny.size(), &count, &first));
    std::vector<uint8_t> nine;
    AppendU32(nine, 1);
    std::vector<uint8_t> e3 = Entry(0, kFolderTypeCustom, std::vector<const char*>(ten.begin(), ten.begin() + 9));
    nine.insert(nine.end(), e3.begin(), e3.end());
    EXPECT_FALSE(CheckFileEntryList(nine.data(), (uint32_t)nine.size(), &count, &first));
    std::vector<uint8_t> none;
    AppendU32(none, 0);
    EXPECT_TRUE(CheckFileEntryList(none.data(), 4, &count, &first));
    EXPECT_EQ(nullptr, first);

    // The entries fill the record exactly: a length raised beyond the entry's strings (the walk
    // would take the next entry's first bytes for this one's), a byte behind the last entry, a
    // count of 0 in front of entries, a count lowered below the entries.
    std::vector<uint8_t> raised = list;
    StoreU16(&raised[4], (uint16_t)(e1.size() + 1));
    EXPECT_FALSE(CheckFileEntryList(raised.data(), (uint32_t)raised.size(), &count, &first));
    std::vector<uint8_t> behind = list;
    behind.push_back(0);
    EXPECT_FALSE(CheckFileEntryList(behind.data(), (uint32_t)behind.size(), &count, &first));
    std::vector<uint8_t> zero = list;
    StoreU32(&zero[0], 0);
    EXPECT_FALSE(CheckFileEntryList(zero.data(), (uint32_t)zero.size(), &count, &first));
    std::vector<uint8_t> fewer = list;
    StoreU32(&fewer[0], 1);
    EXPECT_FALSE(CheckFileEntryList(fewer.data(), (uint32_t)fewer.size(), &count, &first));
    // An entry whose strings end early and that pads its length with NULs is not the builder's.
    std::vector<uint8_t> padded = e2;
    // Entry length and real size agree at 70 bytes and the list is filled exactly. The surplus NUL
    // is caught only because the end of the tenth string is compared with the entry's length.
    padded.push_back(0);
    StoreU16(&padded[0], (uint16_t)padded.size());
    std::vector<uint8_t> one;
    AppendU32(one, 1);
    one.insert(one.end(), padded.begin(), padded.end());
    EXPECT_FALSE(CheckFileEntryList(one.data(), (uint32_t)one.size(), &count, &first));
}

TEST(Images, PluginReservedWordAndUninstallDataOffset)
{
    // The reserved word is dropped by moving the image to the front of the same buffer: 7 bytes
    // become 3. The vector keeps its old size, so a caller must go on with the returned one.
    std::vector<uint8_t> plugin = {0, 0, 0, 0, 'M', 'Z', 9};
    EXPECT_EQ(3u, StripPluginImageReserved(plugin.data(), (uint32_t)plugin.size()));
    EXPECT_EQ('M', plugin[0]);
    EXPECT_EQ(9, plugin[2]);
    std::vector<uint8_t> empty = {0, 0, 0, 0};
    EXPECT_EQ(0u, StripPluginImageReserved(empty.data(), 4));
    // Three bytes cannot hold the reserved word. The size comes back unchanged, where 3 - 4 would
    // wrap around.
    EXPECT_EQ(3u, StripPluginImageReserved(empty.data(), 3));

    // The marker takes bytes 20 to 25 and the slot 26 to 29. The filler at 30 shows that nothing
    // behind the slot is written.
    std::vector<uint8_t> image(40, 0x11);
    StoreU16(&image[20], kPackageMarkerWord);
    StoreU32(&image[22], kPackageMarkerTag);
    StoreU32(&image[26], 0);
    EXPECT_TRUE(SetUninstallDataOffset(image.data(), (uint32_t)image.size(), 40));
    EXPECT_EQ(40u, LoadU32(&image[26]));
    EXPECT_EQ(0x11, image[30]);
    EXPECT_FALSE(SetUninstallDataOffset(image.data(), 28, 40));   // no room for the u32
    std::vector<uint8_t> plain(40, 0x11);
    EXPECT_FALSE(SetUninstallDataOffset(plain.data(), 40, 40));
}

namespace {

// A program image: DOS header with e_lfanew 64, the PE signature, filler, then the marker and
// its slot holding the image's length.
std::vector<uint8_t> ProgramImage(size_t filler)
{
    std::vector<uint8_t> image(64, 0);
    image[0] = 'M';
    image[1] = 'Z';
    StoreU32(&image[0x3C], 64);
    image.push_back('P');
    image.push_back('E');
    image.push_back(0);
    image.push_back(0);
    image.resize(image.size() + filler, 0x11);
    size_t marker = image.size();
    image.resize(marker + 10);
    StoreU16(&image[marker], kPackageMarkerWord);
    StoreU32(&image[marker + 2], kPackageMarkerTag);
    // The image has its final size here, and the slot is its last 4 bytes: with 100 bytes of
    // filler, 64 + 4 + 100 + 10 = 178. Anything added later would make the stored length untrue.
    StoreU32(&image[marker + 6], (uint32_t)image.size());
    return image;
}

}  // namespace

TEST(Images, AnUninstallerImageIsAProgramWhoseSlotHoldsItsLength)
{
    std::vector<uint8_t> good = ProgramImage(100);
    // Overwrites bytes in a copy and keeps the length, so each case made with it differs from the
    // good image in one point.
    auto with = [&](size_t at, const std::vector<uint8_t>& bytes) {
        std::vector<uint8_t> image = good;
        for (size_t i = 0; i < bytes.size(); i++)
            image[at + i] = bytes[i];
        return image;
    };
    std::vector<uint8_t> slot(4);
    StoreU32(slot.data(), (uint32_t)good.size() - 1);
    std::vector<uint8_t> farHeader(4);
    // Offset 175 lies inside the 178 bytes, but a 4-byte signature there would end at 179. A check
    // of the offset alone would let it through.
    StoreU32(farHeader.data(), (uint32_t)good.size() - 3);
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    std::vector<uint8_t> packedLook = good;
    packedLook.insert(packedLook.begin(), {0x10, 0x27, 0, 0, 1});   // a packed body read raw
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        bool expected;
    } cases[] = {
        {"the builder's image", good, true},
        {"no MZ", with(0, {'Z', 'M'}), false},
        {"no PE signature", with(64, {'P', 'F'}), false},
        {"e_lfanew past the end", with(0x3C, farHeader), false},
        {"slot not the image's length", with(good.size() - 4, slot), false},
        {"a byte behind the image", longer, false},
        {"a packed body taken as the image", packedLook, false},
        {"no marker", std::vector<uint8_t>(good.begin(), good.end() - 10), false},
        {"shorter than a DOS header", std::vector<uint8_t>(good.begin(), good.begin() + 20), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, IsUninstallerImage(c.image.data(), (uint32_t)c.image.size())) << c.what;
    EXPECT_FALSE(IsUninstallerImage(nullptr, 0));
}
