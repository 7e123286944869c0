// Resources of program images in memory: finding icons and the version block, writing the title
// into the version texts, and replacing icons from icon files.
#include <gtest/gtest.h>
#include "resfinder.h"
#include "stubpatch.h"
#include "engine_strings.h"
#include "icons.h"
#include "testfiles.h"

using namespace testfiles;

namespace {

// Sixty UTF-16 units of 2 bytes; the slot's terminator is not counted and follows at bytes 120 and
// 121.
const int SLOT_BYTES = 120;

// Each failing step returns its own marker in angle brackets instead of an error, so a comparison
// in a test fails and names the step that went wrong.
std::wstring QueryVersionText(const std::string& path, const char* name)
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (!size)
        return L"<no version>";
    std::vector<BYTE> info(size);
    if (!GetFileVersionInfoW(std::wstring(path.begin(), path.end()).c_str(), 0, size, info.data()))
        return L"<unreadable>";
    std::string query = std::string("\\StringFileInfo\\040904b0\\") + name;
    std::wstring wquery(query.begin(), query.end());
    WCHAR* text = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(info.data(), wquery.c_str(), (void**)&text, &length))
        return L"<missing>";
    // VerQueryValueW points text into info, so the characters must be copied into the returned
    // string before info is destroyed. The copy ends at the first zero, which is why an emptied
    // slot reads as an empty string.
    return text;
}

// Offsets of the slots that start with the placeholder in an image (file order).
std::vector<size_t> PlaceholderSlots(const std::vector<BYTE>& image)
{
    // The 18 characters take 36 bytes; the terminator is left out of the comparison.
    static const WCHAR placeholder[] = L"Qx Install Program";
    std::vector<size_t> at;
    // Adding on the left keeps the unsigned arithmetic from wrapping for an image shorter than 36
    // bytes. The search moves by single bytes, so alignment does not matter.
    for (size_t i = 0; i + 36 <= image.size(); i++)
        if (memcmp(&image[i], placeholder, 36) == 0)
            at.push_back(i);
    return at;
}

// The order matters: the title test expects the first four to be replaced and the last to keep its
// placeholder.
const char* VALUE_NAMES[] = {"FileDescription", "ProductName", "Comments", "LegalCopyright",
                             "CompanyName"};

}  // namespace

TEST(ImageResFinder, FindsIconsAndTheVersionBlockInBothBitnesses)
{
    for (int bits : {32, 64}) {
        std::vector<BYTE> image = ReadFileBytes(Fixture(bits, "fiveslots.exe"));
        ASSERT_FALSE(image.empty());
        CImageResFinder finder(image.data(), (DWORD)image.size());
        EXPECT_EQ((DWORD)CImageResFinder::KIND_PE, finder.m_dwKind);

        BYTE* version = finder.Find(CImageResFinder::MODE_VERSION);
        ASSERT_NE(nullptr, version) << bits;
        // The mode returns to idle after a search, so the same finder can serve the icon searches
        // below.
        EXPECT_EQ((DWORD)CImageResFinder::MODE_IDLE, finder.m_dwMode);
        // The block starts with its own length as a WORD; value length and type follow, so the key
        // begins at byte 6. Its 15 characters are 30 bytes.
        WORD blockLength;
        memcpy(&blockLength, version, 2);
        EXPECT_EQ(blockLength, finder.GetResultSize());
        EXPECT_EQ(0, memcmp(version + 6, L"VS_VERSION_INFO", 30));

        // The stub's icon: five accepted kinds and a 24 x 24 one, each found by width and depth.
        struct Want
        {
            int width, depth;
            DWORD size;
        };
        // The sizes are those of icon bitmaps: header, palette, colour rows, mask rows. For 32 x
        // 32 at depth 4 that is 40 + 64 + 512 + 128 = 744; for 24 x 24 at depth 8 it is 40 + 1024
        // + 576 + 96 = 1736.
        const Want wants[] = {{48, 8, 3752}, {32, 8, 2216}, {32, 4, 744}, {16, 8, 1384},
                              {16, 4, 296},  {24, 8, 1736}};
        for (const Want& w : wants) {
            BYTE* icon = finder.FindIcon(w.width, w.depth);
            ASSERT_NE(nullptr, icon) << w.width << "x" << w.depth;
            EXPECT_EQ(w.size, finder.GetResultSize());
            int width;
            memcpy(&width, icon + 4, 4);
            EXPECT_EQ(w.width, width);
        }
        // First a width that is absent, then a present width at an absent depth: both have to
        // match for a result.
        EXPECT_EQ(nullptr, finder.FindIcon(64, 8));
        EXPECT_EQ(nullptr, finder.FindIcon(32, 32));
    }
}

TEST(ImageResFinder, ImagesWithoutResourcesOrHeadersGiveNothing)
{
    for (int bits : {32, 64}) {
        std::vector<BYTE> image = ReadFileBytes(Fixture(bits, "plainprog.exe"));
        ASSERT_FALSE(image.empty());
        std::vector<BYTE> before = image;
        CImageResFinder finder(image.data(), (DWORD)image.size());
        EXPECT_EQ((DWORD)CImageResFinder::KIND_PE, finder.m_dwKind);
        EXPECT_EQ(nullptr, finder.Find(CImageResFinder::MODE_VERSION));
        EXPECT_EQ(nullptr, finder.FindIcon(32, 8));
        EXPECT_EQ(0, PatchVersionTitle(image.data(), (DWORD)image.size(), "Title"));
        EXPECT_EQ(before, image);
    }

    std::vector<BYTE> ne(256, 0);
    // Byte 60 of the DOS header holds the offset of the new header; 64 places it straight after
    // the DOS header. No MZ is written, so the letters N and E alone decide the kind.
    ne[60] = 64;
    ne[64] = 'N';
    ne[65] = 'E';
    CImageResFinder neFinder(ne.data(), (DWORD)ne.size());
    EXPECT_EQ((DWORD)CImageResFinder::KIND_NE, neFinder.m_dwKind);
    EXPECT_EQ(nullptr, neFinder.Find(CImageResFinder::MODE_VERSION));
    CImageResFinder nothing(nullptr, 0);
    EXPECT_EQ((DWORD)CImageResFinder::KIND_NONE, nothing.m_dwKind);
    EXPECT_EQ(nullptr, nothing.Find(CImageResFinder::MODE_VERSION));
}

// Every prefix of an image with resources, and damaged resource trees, are searched without
// reading outside the image: the prefix is copied into a block of exactly its length.
TEST(ImageResFinder, TruncatedAndDamagedImagesStayInsideTheirBytes)
{
    for (int bits : {32, 64}) {
        std::vector<BYTE> whole = ReadFileBytes(Fixture(bits, "fiveslots.exe"));
        CImageResFinder full(whole.data(), (DWORD)whole.size());
        BYTE* version = full.Find(CImageResFinder::MODE_VERSION);
        ASSERT_NE(nullptr, version);
        // The first offset behind the version block. A prefix at least this long holds the block
        // whole, so the search must succeed on it; a shorter one may give null or a block that
        // fits.
        size_t versionEnd = (version - whole.data()) + full.GetResultSize();
        // Lengths up to 1024 are tried one by one, then every seventh (1031, 1038), so even and
        // odd lengths both occur.
        for (size_t length = 0; length <= whole.size(); length += length < 1024 ? 1 : 7) {
            BYTE* copy = (BYTE*)HeapAlloc(GetProcessHeap(), 0, length ? length : 1);
            memcpy(copy, whole.data(), length);
            CImageResFinder finder(copy, (DWORD)length);
            BYTE* found = finder.Find(CImageResFinder::MODE_VERSION);
            if (found) {
                EXPECT_LE((found - copy) + finder.GetResultSize(), length);
            }
            if (length >= versionEnd) {
                EXPECT_NE(nullptr, found) << length;
            }
            finder.FindIcon(48, 8);
            PatchVersionTitle(copy, (DWORD)length, "A title");
            HeapFree(GetProcessHeap(), 0, copy);
        }

        // Resource directories that point at themselves or far outside.
        DWORD pe;
        // The PE headers are read by hand: their offset at byte 60, the section count at pe + 6
        // and the optional header's size at pe + 20. That size differs between 32 and 64 bits, so
        // the start of the section table has to be computed from it.
        memcpy(&pe, &whole[60], 4);
        WORD optionalSize, sections;
        memcpy(&sections, &whole[pe + 6], 2);
        memcpy(&optionalSize, &whole[pe + 20], 2);
        size_t rsrc = 0;
        for (WORD i = 0; i < sections; i++) {
            // Section headers are 40 bytes long, with the name first and the file offset of the
            // raw data at byte 20. Comparing 6 bytes takes in the zero after .rsrc, so longer
            // names do not match.
            size_t at = pe + 24 + optionalSize + i * 40;
            if (memcmp(&whole[at], ".rsrc", 6) == 0)
                memcpy(&rsrc, &whole[at + 20], 4);
        }
        ASSERT_NE(0u, rsrc);
        // The high bit of an entry marks a subdirectory, and the rest is an offset from the start
        // of the resources. The values are thus the root itself, a subdirectory nearly 16 MB away
        // and a data entry at the same distance.
        const DWORD targets[] = {0x80000000, 0x80FFFFF0, 0x00FFFFF0};
        for (DWORD target : targets) {
            // Each round damages a fresh copy. The directory header is 16 bytes and an entry holds
            // its id before its offset, hence 16 + 4.
            std::vector<BYTE> copy = whole;
            // The root's first entry (the icon type) now leads back to the root or outside.
            memcpy(&copy[rsrc + 16 + 4], &target, 4);
            CImageResFinder finder(copy.data(), (DWORD)copy.size());
            finder.FindIcon(48, 8);
            // Only the icon entry is damaged, so either outcome is accepted here, but a block that
            // is found must lie inside the image.
            BYTE* found = finder.Find(CImageResFinder::MODE_VERSION);
            if (found) {
                EXPECT_LE((size_t)(found - copy.data()) + finder.GetResultSize(), copy.size());
            }
        }
    }
}

TEST(VersionTitle, WritesTheTitleIntoTheFirstFourSlots)
{
    for (int bits : {32, 64}) {
        std::vector<BYTE> image = ReadFileBytes(Fixture(bits, "fiveslots.exe"));
        std::vector<size_t> slots = PlaceholderSlots(image);
        ASSERT_EQ(5u, slots.size());
        // The return value counts the slots written; the recount of placeholders confirms that
        // exactly one is left.
        EXPECT_EQ(4, PatchVersionTitle(image.data(), (DWORD)image.size(), "Fine Product 2.0"));
        EXPECT_EQ(1u, PlaceholderSlots(image).size());
        WriteFileBytes("patched.exe", image);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(L"Fine Product 2.0", QueryVersionText("patched.exe", VALUE_NAMES[i])) << i;
        std::wstring fifth = QueryVersionText("patched.exe", VALUE_NAMES[4]);
        EXPECT_EQ(0u, fifth.find(L"Qx Install Program"));
        // The untouched slot still has its full 60 characters, so nothing of it was cut or
        // cleared.
        EXPECT_EQ(60u, fifth.size());
    }
}

TEST(VersionTitle, CutsLongTitlesAndFillsTheSlotWithZeros)
{
    struct Case
    {
        std::string title;
        std::wstring expected;
    };
    std::string seventy;
    for (int i = 0; i < 70; i++)
        seventy += (char)('a' + i % 26);
    std::wstring sixty(seventy.begin(), seventy.begin() + 60);
    // Seventy letters are ten more than a slot holds. The second title is exactly 60 long and must
    // be kept whole, with no character given up for a terminator.
    const Case cases[] = {
        {seventy, sixty},
        {std::string(seventy, 0, 60), sixty},
        {"", L""},
        {"X", L"X"},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> image = ReadFileBytes(Fixture(64, "fiveslots.exe"));
        std::vector<size_t> slots = PlaceholderSlots(image);
        ASSERT_EQ(5u, slots.size());
        std::vector<BYTE> before = image;
        PatchVersionTitle(image.data(), (DWORD)image.size(), c.title.c_str());
        std::vector<WCHAR> slot(VERSION_TITLE_SLOT);
        memcpy(slot.data(), &image[slots[0]], SLOT_BYTES);
        std::wstring written(slot.data(), c.expected.size());
        EXPECT_EQ(c.expected, written) << c.title;
        // What the title does not use must be zero and not a rest of the placeholder: for X that
        // is 59 characters.
        for (size_t i = c.expected.size(); i < slot.size(); i++)
            EXPECT_EQ(0, slot[i]) << c.title << " at " << i;
        // The slot's terminator stays.
        EXPECT_EQ(before[slots[0] + SLOT_BYTES], image[slots[0] + SLOT_BYTES]);
        EXPECT_EQ(before[slots[0] + SLOT_BYTES + 1], image[slots[0] + SLOT_BYTES + 1]);
    }
}

TEST(VersionTitle, ConvertsTheTitleFromTheAnsiCodePage)
{
    // The case is written for code page 1252, Wine's for a Western or neutral locale (LANG); on
    // another the check cannot look, and fails.
    ASSERT_EQ(1252u, GetACP()) << "the session's ANSI code page";
    std::vector<BYTE> image = ReadFileBytes(Fixture(64, "fiveslots.exe"));
    // "Café € Ÿ": 0xE9, 0x80 and 0x9F are U+00E9, U+20AC and U+0178 in code page 1252.
    ASSERT_EQ(4, PatchVersionTitle(image.data(), (DWORD)image.size(), "Caf\xE9 \x80 \x9F"));
    WriteFileBytes("ansi.exe", image);
    EXPECT_EQ(L"Caf\u00E9 \u20AC \u0178", QueryVersionText("ansi.exe", "ProductName"));
}

TEST(VersionTitle, StaysInsideTheBlock)
{
    // A hand-made block: length, fixed information, then a placeholder cut off by the block's end.
    std::vector<BYTE> block(200, 0xEE);
    DWORD signature = 0xFEEF04BD;
    memcpy(&block[10], &signature, 4);
    // The fixed information is 52 bytes long from its signature at 10, and 4 filler bytes follow,
    // so the slot starts at 66.
    size_t slot = 10 + 52 + 4;
    memcpy(&block[slot], L"Qx Install Program", 36);
    // The declared length is 66 + 50 = 116 while the buffer has 200 bytes: the 84 behind it must
    // not be touched.
    WORD length = (WORD)(slot + 50); // room for 25 characters of the slot only
    memcpy(&block[0], &length, 2);
    std::vector<BYTE> before = block;
    EXPECT_EQ(1, ReplaceVersionPlaceholders(block.data(), (DWORD)block.size(), L"Title"));
    EXPECT_EQ(0, memcmp(&block[slot], L"Title", 10));
    for (size_t i = slot + 10; i < length; i++)
        EXPECT_EQ(0, block[i]) << i;
    EXPECT_TRUE(std::equal(block.begin() + length, block.end(), before.begin() + length));

    // The same block without fixed information: nothing changes.
    std::vector<BYTE> plain = before;
    // Clearing the signature is the only change: length and placeholder stay, yet no slot may be
    // replaced.
    memset(&plain[10], 0, 4);
    std::vector<BYTE> plainBefore = plain;
    EXPECT_EQ(0, ReplaceVersionPlaceholders(plain.data(), (DWORD)plain.size(), L"Title"));
    EXPECT_EQ(plainBefore, plain);

    // A length field beyond the bytes given: only the given bytes are used.
    std::vector<BYTE> cut(before.begin(), before.begin() + slot + 20);
    // The buffer now ends at 86 bytes, 20 bytes into the 36-byte placeholder. The match must fail
    // for lack of bytes although the field claims 65535.
    WORD big = 0xFFFF;
    memcpy(&cut[0], &big, 2);
    EXPECT_EQ(0, ReplaceVersionPlaceholders(cut.data(), (DWORD)cut.size(), L"Title"));
}

namespace {

// Fill values run upwards from the argument, so the pictures can be told apart: 0x40 gives 0x40 to
// 0x44. Tests drop the last entry or alter the first or last by position, so the order must stay.
std::vector<IconSpec> AcceptedFive(BYTE fill)
{
    return {{48, 48, 8, fill}, {32, 32, 8, (BYTE)(fill + 1)}, {32, 32, 4, (BYTE)(fill + 2)},
            {16, 16, 8, (BYTE)(fill + 3)}, {16, 16, 4, (BYTE)(fill + 4)}};
}

}  // namespace

TEST(IconFile, AcceptsFilesWithFiveImagesOfTheAcceptedKinds)
{
    struct Case
    {
        const char* what;
        std::vector<BYTE> bytes;
        BOOL valid;
    };
    std::vector<IconSpec> five = AcceptedFive(0x10);
    std::vector<IconSpec> four(five.begin(), five.begin() + 4);
    // Five times the same kind: images are counted, and their kinds need not differ.
    std::vector<IconSpec> small(5, IconSpec{16, 16, 4, 0x22});
    std::vector<IconSpec> others = {{24, 24, 8, 1}, {48, 48, 4, 1}, {32, 32, 32, 1},
                                    {64, 64, 8, 1}, {16, 16, 1, 1}, {16, 16, 24, 1}};
    std::vector<IconSpec> planes = five;
    planes[4] = {16, 16, 2, 0x33, 2}; // two planes of two bits: depth 4
    std::vector<IconSpec> withOthers = others;
    withOthers.insert(withOthers.end(), five.begin(), five.end());
    std::vector<IconSpec> tallHeight = five;
    tallHeight[0].height = 20; // the height is not looked at

    // The directory still gives the last image 296 bytes, of which 196 remain.
    std::vector<BYTE> cutShort = IconFile(five);
    cutShort.resize(cutShort.size() - 100); // the last image reaches past the end

    std::vector<Case> cases = {
        {"five accepted", IconFile(five), TRUE},
        {"four accepted", IconFile(four), FALSE},
        {"five 16 x 16 with 16 colours", IconFile(small), TRUE},
        {"depth from planes x bits", IconFile(planes), TRUE},
        {"other kinds around five accepted", IconFile(withOthers), TRUE},
        {"six of other kinds", IconFile(others), FALSE},
        {"height not looked at", IconFile(tallHeight), TRUE},
        {"reserved not 0", IconFile(five, 1), FALSE},
        {"type 2 (cursor)", IconFile(five, 0, 2), FALSE},
        {"last image cut short", cutShort, FALSE},
        {"empty file", {}, FALSE},
    };
    // The recorder takes the message boxes. A file with bad contents is refused silently; only the
    // missing file brings up a message, which has to name it.
    MessageBoxRecorder boxes;
    for (const Case& c : cases) {
        WriteFileBytes("case.ico", c.bytes);
        EXPECT_EQ(c.valid, IsValidIconFile("case.ico")) << c.what;
    }
    EXPECT_TRUE(MessageBoxRecorder::texts.empty());

    EXPECT_FALSE(IsValidIconFile("missing.ico"));
    ASSERT_EQ(1u, MessageBoxRecorder::texts.size());
    EXPECT_NE(std::string::npos, MessageBoxRecorder::texts[0].find("missing.ico"));
}

TEST(IconFile, ReplacesTheIconsOfTheAcceptedKindsOnly)
{
    for (int bits : {32, 64}) {
        std::vector<BYTE> image = ReadFileBytes(Fixture(bits, "fiveslots.exe"));
        const std::vector<BYTE> before = image;
        std::vector<IconSpec> specs = AcceptedFive(0x40);
        // Ignored: a 24 x 24 image, a 16 x 16 image with 256 colours that is longer than the
        // stub's resource, and a 32 x 32 image whose height is not twice its width.
        specs.insert(specs.begin(), IconSpec{24, 24, 8, 0x50});
        // This image stands before the valid 16 x 16 one with 256 colours. With 8 extra bytes it
        // is 1392 long against the resource's 1384, so it must be passed over and the later one
        // still used.
        specs.insert(specs.begin(), IconSpec{16, 16, 8, 0x51, 1, 8});
        // Its header height is 32 where 64 is needed. Standing after the valid 32 x 32 image, it
        // would overwrite that one if it were accepted.
        specs.push_back({32, 16, 8, 0x52});
        WriteFileBytes("author.ico", IconFile(specs));

        MessageBoxRecorder boxes;
        ReplaceExeIcons(image.data(), (DWORD)image.size(), "author.ico");
        EXPECT_TRUE(MessageBoxRecorder::texts.empty());

        CImageResFinder finder(image.data(), (DWORD)image.size());
        for (const IconSpec& spec : AcceptedFive(0x40)) {
            BYTE* icon = finder.FindIcon(spec.width, spec.bits);
            ASSERT_NE(nullptr, icon);
            std::vector<BYTE> expected = IconImage(spec);
            EXPECT_EQ(0, memcmp(icon, expected.data(), expected.size()))
                << spec.width << "x" << spec.bits << " " << bits;
        }
        // Everything else, the 24 x 24 picture included, is the stub's own.
        BYTE* icon24 = finder.FindIcon(24, 8);
        ASSERT_NE(nullptr, icon24);
        size_t at24 = icon24 - image.data();
        EXPECT_TRUE(std::equal(image.begin() + at24, image.begin() + at24 + finder.GetResultSize(),
                               before.begin() + at24));
        // This gives an upper bound, not an exact count, since a new byte may equal the old one.
        // The five pictures have 3752 + 2216 + 744 + 1384 + 296 = 8392 bytes.
        size_t changed = 0;
        for (size_t i = 0; i < image.size(); i++)
            changed += image[i] != before[i];
        EXPECT_GT(changed, 0u);
        size_t replaced = 0;
        for (const IconSpec& spec : AcceptedFive(0x40))
            replaced += IconImage(spec).size();
        EXPECT_LE(changed, replaced);
    }
}

TEST(IconFile, InvalidOrMissingIconFilesLeaveTheImageUnchanged)
{
    std::vector<BYTE> image = ReadFileBytes(Fixture(64, "fiveslots.exe"));
    const std::vector<BYTE> before = image;
    std::vector<IconSpec> four = AcceptedFive(0x60);
    four.pop_back();
    WriteFileBytes("four.ico", IconFile(four));

    MessageBoxRecorder boxes;
    ReplaceExeIcons(image.data(), (DWORD)image.size(), "four.ico");
    ASSERT_EQ(1u, MessageBoxRecorder::texts.size());
    char invalid[512] = "";
    // The whole message is compared with the string resource of the running program; the literal
    // beginning also pins its wording.
    ASSERT_GT(LoadStringA(GetModuleHandleA(NULL), IDS_INVALID_ICON_FILE, invalid, sizeof invalid), 0);
    EXPECT_EQ(0u, MessageBoxRecorder::texts[0].find("Invalid icon file! The icon file must contain"));
    EXPECT_EQ(std::string(invalid), MessageBoxRecorder::texts[0]);
    EXPECT_EQ(before, image);

    ReplaceExeIcons(image.data(), (DWORD)image.size(), "missing.ico");
    ASSERT_EQ(2u, MessageBoxRecorder::texts.size());
    EXPECT_NE(std::string::npos, MessageBoxRecorder::texts[1].find("missing.ico"));
    EXPECT_EQ(before, image);
}
