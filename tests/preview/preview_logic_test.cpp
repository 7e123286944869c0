// The preview's rules without windows: bitmap files checked and decoded (drawn into a memory
// bitmap and sampled), the palette of short colour tables, bitmap placement, anchoring and the
// pre-shift of a shared size change.
#include <gtest/gtest.h>

#include <windows.h>
#include <cstring>

#include "bitmap_files.h"
#include "wizpreviewlogic.h"

using bmptest::BmpSpec;
using bmptest::MakeBmp;

namespace {

// Red, green and blue each grow at a different rate, so swapped channels or a shifted column
// change the value, and the extra red per row exposes a flipped image. At (2, 1) it gives 0x306090
// + 0x050000 = 0x356090; at the sizes drawn here no channel carries into its neighbour.
uint32_t Rgb24(int x, int y) { return 0x102030u * (uint32_t)(x + 1) + 0x050000u * (uint32_t)y; }
// Stays within 0 to 3, so each index has an entry in kTable4. (1, 1) gives 3, the grey entry, and
// (2, 0) gives 2, the blue one.
uint32_t Index(int x, int y) { return (uint32_t)((x + 2 * y) % 4); }
uint32_t Bit(int x, int y) { return (uint32_t)((x + y) & 1); }
// Covers the full 4-bit range. The sampled (3, 2) gives (9 + 2) % 16 = 11, which Table16 turns
// into 11 * 0x0F0F0F = 0xA5A5A5.
uint32_t Nibble(int x, int y) { return (uint32_t)((x * 3 + y) % 16); }
// 5-6-5: red, green, blue, white in turn along a row.
uint32_t Px565(int x, int) { static const uint32_t v[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF}; return v[x % 4]; }
// Red, green and blue at full strength, then a grey with only the top bit of each 5-bit channel
// set (16 of 31).
uint32_t Px555(int x, int) { static const uint32_t v[4] = {0x7C00, 0x03E0, 0x001F, 0x4210}; return v[x % 4]; }
// The fourth value has 8 of 15 in each channel. Widened to 8 bits that is 8 * 17 = 0x88, hence the
// grey 0x888888 expected below.
uint32_t Px444(int x, int) { static const uint32_t v[4] = {0x0F00, 0x00F0, 0x000F, 0x0888}; return v[x % 4]; }

const std::vector<uint32_t> kTable4 = {0xFF0000, 0x00FF00, 0x0000FF, 0x808080};
// A grey ramp with all 16 entries, because the row that uses it leaves the used-colours field at
// 0, which in a bitmap header means the full table for the depth. The last entry is 0xE1E1E1, so
// no channel overflows.
std::vector<uint32_t> Table16()
{
    std::vector<uint32_t> t;
    for (uint32_t i = 0; i < 16; i++)
        t.push_back(i * 0x0F0F0F);
    return t;
}

// The decoded bitmap drawn as a pane draws it, read back as 0xRRGGBB at (x, y) from the top.
uint32_t DrawnPixel(const std::vector<BYTE>& dib, int x, int y)
{
    // The bitmap must have been accepted by DecodeBitmapFile, and x and y must lie inside it:
    // neither is checked here before the pixel is indexed.
    const BITMAPINFOHEADER* h = DibHeader(dib);
    // A negative height marks a top-down bitmap; its absolute value is the number of rows, which
    // both the target and the blit need.
    int w = h->biWidth, hh = h->biHeight < 0 ? -h->biHeight : h->biHeight;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    // The target is top-down whatever the source is, so row y starts at y * w and one formula
    // reads both orientations.
    bi.bmiHeader.biHeight = -hh;
    bi.bmiHeader.biPlanes = 1;
    // At 32 bits a row needs no padding, which is what allows indexing by y * w + x.
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(NULL);
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, NULL, 0);
    HGDIOBJ old = SelectObject(dc, bmp);
    // Source and target sizes are equal, so nothing is scaled or blended and the sampled colours
    // are exact. GDI gets the header from the start of the buffer and the pixels from DibPixels,
    // so a wrong pixel position shows up as a wrong colour.
    StretchDIBits(dc, 0, 0, w, hh, 0, 0, w, hh, DibPixels(dib), reinterpret_cast<const BITMAPINFO*>(dib.data()),
                  DIB_RGB_COLORS, SRCCOPY);
    // GDI may batch drawing calls; without the flush the direct read of the section's memory could
    // come before the blit.
    GdiFlush();
    // The top byte of a 32-bit pixel carries no colour, so it is masked off before the comparison.
    uint32_t v = static_cast<uint32_t*>(bits)[y * w + x] & 0xFFFFFF;
    // A bitmap must not be deleted while selected into a device context, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    return v;
}

// Refused rows leave the sample and the colour at 0; the loop moves on before reading them.
struct DecodeCase
{
    const char* name;
    BmpSpec spec;
    size_t cutTo;      // 0: the whole file
    bool accepted;
    int x, y;          // a sample
    uint32_t expected; // 0xRRGGBB
};

// A negative height asks for a top-down file. Fields not set here keep the defaults of BmpSpec
// until one of the helpers below changes them.
BmpSpec Spec(int w, int h, uint16_t bits, uint32_t (*px)(int, int))
{
    BmpSpec s;
    s.width = w;
    s.height = h;
    s.bits = bits;
    s.pixel = px;
    return s;
}

// The count in the header is set apart from the entries supplied, so a row can claim 300 colours
// while giving only 4.
BmpSpec WithTable(BmpSpec s, std::vector<uint32_t> t, uint32_t used = 0)
{
    s.table = t;
    s.clrUsed = used;
    return s;
}

// The gaps used are 6, 10 and 17 bytes. A decoder that assumed the pixels directly follow the
// headers and table, and ignored the offset field, would read shifted colours.
BmpSpec WithGap(BmpSpec s, uint32_t gap)
{
    s.gap = gap;
    return s;
}

// The masks are given in the order red, green, blue.
BmpSpec Fields(BmpSpec s, std::vector<uint32_t> masks)
{
    s.compression = BI_BITFIELDS;
    s.masks = masks;
    return s;
}

// Works on a copy and sets what the other helpers have no parameter for. It runs after them, so
// its values win. The lambdas capture nothing, as a plain function pointer requires.
BmpSpec Patch(BmpSpec s, void (*f)(BmpSpec&))
{
    f(s);
    return s;
}

TEST(PreviewBitmap, FilesAreCheckedAndDrawnFromThePixelOffset)
{
    // In the cut rows, 14 and 40 are the file and info header sizes. An 8-bit table with a count
    // of 0 needs 256 * 4 = 1024 bytes, of which 100 remain; the three masks need 12, of which 6
    // remain. The size rows test arithmetic: 100000 * 100000 pixels at 3 bytes exceed 32 bits, and
    // the largest dimensions need just under 2^64 bytes, more than a signed 64-bit value holds.
    const DecodeCase cases[] = {
        {"24-bit bottom-up", Spec(3, 2, 24, Rgb24), 0, true, 2, 1, Rgb24(2, 1)},
        {"24-bit top-down", Spec(3, -2, 24, Rgb24), 0, true, 1, 0, Rgb24(1, 0)},
        {"32-bit", Spec(2, 2, 32, Rgb24), 0, true, 1, 1, Rgb24(1, 1)},
        {"8-bit, four colours", WithTable(Spec(5, 3, 8, Index), kTable4, 4), 0, true, 1, 1, kTable4[Index(1, 1)]},
        {"4-bit", WithTable(Spec(5, 3, 4, Nibble), Table16()), 0, true, 3, 2, Table16()[Nibble(3, 2)]},
        {"1-bit", WithTable(Spec(9, 2, 1, Bit), {0x000000, 0xFFFFFF}), 0, true, 8, 1, 0xFFFFFF},
        {"24-bit, gap before pixels", WithGap(Spec(3, 2, 24, Rgb24), 6), 0, true, 0, 0, Rgb24(0, 0)},
        {"8-bit, gap before pixels", WithGap(WithTable(Spec(5, 3, 8, Index), kTable4, 4), 17), 0, true, 2, 0,
         kTable4[Index(2, 0)]},
        {"16-bit fields 5-6-5, red", Fields(Spec(4, 2, 16, Px565), {0xF800, 0x07E0, 0x001F}), 0, true, 0, 0, 0xFF0000},
        {"16-bit fields 5-6-5, green", Fields(Spec(4, 2, 16, Px565), {0xF800, 0x07E0, 0x001F}), 0, true, 1, 1, 0x00FF00},
        {"16-bit fields 5-6-5, blue", Fields(Spec(4, 2, 16, Px565), {0xF800, 0x07E0, 0x001F}), 0, true, 2, 0, 0x0000FF},
        {"16-bit fields 5-5-5", Fields(Spec(4, 2, 16, Px555), {0x7C00, 0x03E0, 0x001F}), 0, true, 0, 1, 0xFF0000},
        {"16-bit fields 4-4-4", Fields(Spec(4, 2, 16, Px444), {0x0F00, 0x00F0, 0x000F}), 0, true, 1, 0, 0x00FF00},
        {"16-bit fields 4-4-4, grey", Fields(Spec(4, 2, 16, Px444), {0x0F00, 0x00F0, 0x000F}), 0, true, 3, 0, 0x888888},
        {"16-bit fields with a gap", WithGap(Fields(Spec(4, 2, 16, Px565), {0xF800, 0x07E0, 0x001F}), 10), 0, true, 2, 1,
         0x0000FF},
        {"32-bit fields", Fields(Spec(2, 2, 32, Rgb24), {0xFF0000, 0x00FF00, 0x0000FF}), 0, true, 1, 0, Rgb24(1, 0)},
        {"cut in the file header", Spec(3, 2, 24, Rgb24), 10, false, 0, 0, 0},
        {"cut in the info header", Spec(3, 2, 24, Rgb24), 30, false, 0, 0, 0},
        {"cut in the colour table", WithTable(Spec(5, 3, 8, Index), kTable4, 0), 14 + 40 + 100, false, 0, 0, 0},
        {"cut by one pixel byte", Spec(3, 2, 24, Rgb24), 14 + 40 + 16 - 1, false, 0, 0, 0},
        {"cut bit-field masks", Fields(Spec(4, 2, 16, Px565), {0xF800, 0x07E0, 0x001F}), 14 + 40 + 6, false, 0, 0, 0},
        {"huge dimensions", Patch(Spec(3, 2, 24, Rgb24), [](BmpSpec& s) { s.width = 100000; s.height = 100000; s.noPixels = true; }),
         200, false, 0, 0, 0},
        {"largest dimensions", Patch(Spec(1, 1, 32, Rgb24), [](BmpSpec& s) { s.width = 0x7FFFFFFF; s.height = -0x7FFFFFFF; s.noPixels = true; }),
         100, false, 0, 0, 0},
        {"pixel offset inside the table", Patch(WithTable(Spec(5, 3, 8, Index), kTable4, 4), [](BmpSpec& s) { s.offsetDelta = -4; }),
         0, false, 0, 0, 0},
        {"pixel offset past the end", Patch(Spec(3, 2, 24, Rgb24), [](BmpSpec& s) { s.offsetDelta = 1000; }), 0, false, 0, 0, 0},
        {"more colours than the depth has", WithTable(Spec(5, 3, 8, Index), kTable4, 300), 0, false, 0, 0, 0},
        {"version 4 header", Patch(Spec(3, 2, 24, Rgb24), [](BmpSpec& s) { s.headerSize = 108; }), 0, false, 0, 0, 0},
        {"bit fields at 24 bits", Fields(Spec(3, 2, 24, Rgb24), {0xFF0000, 0xFF00, 0xFF}), 0, false, 0, 0, 0},
        {"zero width", Patch(Spec(3, 2, 24, Rgb24), [](BmpSpec& s) { s.width = 0; }), 0, false, 0, 0, 0},
        {"zero height", Patch(Spec(3, 2, 24, Rgb24), [](BmpSpec& s) { s.height = 0; }), 0, false, 0, 0, 0},
        {"depth 7", Patch(Spec(3, 2, 24, Rgb24), [](BmpSpec& s) { s.bits = 7; }), 0, false, 0, 0, 0},
    };
    for (const DecodeCase& c : cases)
    {
        // The assertion on acceptance ends the whole test at the first mismatch, so the trace has
        // to say which row it was.
        SCOPED_TRACE(c.name);
        std::string file = MakeBmp(c.spec);
        // The minimum keeps a cut from lengthening a file: resize beyond the end would append zero
        // bytes.
        if (c.cutTo)
            file.resize(std::min(file.size(), c.cutTo));
        std::vector<BYTE> dib;
        BOOL ok = DecodeBitmapFile(reinterpret_cast<const BYTE*>(file.data()), file.size(), dib);
        ASSERT_EQ(c.accepted, ok != FALSE);
        if (!ok)
        {
            // A refusal must hand back no partly decoded data.
            EXPECT_TRUE(dib.empty());
            continue;
        }
        EXPECT_EQ(c.expected, DrawnPixel(dib, c.x, c.y));
    }
}

TEST(PreviewBitmap, RefusesAFileThatIsNotABitmapAndEmptyInput)
{
    std::vector<BYTE> dib;
    std::string file = MakeBmp(Spec(3, 2, 24, Rgb24));
    // Only the first signature byte changes, so nothing else in the file can be the cause of the
    // refusal.
    file[0] = 'M';
    EXPECT_FALSE(DecodeBitmapFile(reinterpret_cast<const BYTE*>(file.data()), file.size(), dib));
    EXPECT_FALSE(DecodeBitmapFile(nullptr, 0, dib));
    EXPECT_FALSE(ReadBitmapFileForPane("no such file.bmp", dib));
    EXPECT_FALSE(ReadBitmapFileForPane("", dib));
}

TEST(PreviewBitmap, ReadsAFileThatAnotherProgramHoldsOpenForWriting)
{
    ASSERT_TRUE(bmptest::WriteFileBytes("held.bmp", MakeBmp(Spec(3, 2, 24, Rgb24))));
    // Because this handle has write access, a reader that does not itself share writing fails with
    // a sharing violation. That is the condition the test sets up.
    HANDLE held = CreateFileA("held.bmp", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    std::vector<BYTE> dib;
    EXPECT_TRUE(ReadBitmapFileForPane("held.bmp", dib));
    // The pixels are sampled after the other handle is gone, from the copy in the vector. (1, 1)
    // is 0x204060 + 0x050000 = 0x254060.
    CloseHandle(held);
    EXPECT_EQ(Rgb24(1, 1), DrawnPixel(dib, 1, 1));
}

TEST(PreviewBitmap, PaletteComesOnlyFromTheEntriesTheFileHas)
{
    std::string file = MakeBmp(WithTable(Spec(5, 3, 8, Index), kTable4, 4));
    std::vector<BYTE> dib;
    ASSERT_TRUE(DecodeBitmapFile(reinterpret_cast<const BYTE*>(file.data()), file.size(), dib));
    PALETTEENTRY e[256];
    ASSERT_TRUE(BuildDibPalette(dib, e));
    EXPECT_EQ(0xFF, e[0].peRed);
    EXPECT_EQ(0xFF, e[1].peGreen);
    EXPECT_EQ(0xFF, e[2].peBlue);
    EXPECT_EQ(0x80, e[3].peRed);
    // An 8-bit index could reach 256 entries but the file has 4; the rest must be black, not bytes
    // read from beyond the table.
    for (int i = 4; i < 256; i++)
        EXPECT_EQ(0, e[i].peRed | e[i].peGreen | e[i].peBlue) << i;
    // Windows keeps ten static colours at each end of a 256-colour palette, so entries 0 to 9 and
    // 246 to 255 carry no flag. Both edges of each range are sampled.
    for (int i : {0, 9, 246, 255})
        EXPECT_EQ(0, e[i].peFlags) << i;
    for (int i : {10, 128, 245})
        EXPECT_EQ(PC_NOCOLLAPSE, e[i].peFlags) << i;

    // A 24-bit bitmap has no colour table, so no palette can be built. The same vector is used
    // again, so decoding must also replace the 8-bit bitmap in it.
    std::string deep = MakeBmp(Spec(3, 2, 24, Rgb24));
    ASSERT_TRUE(DecodeBitmapFile(reinterpret_cast<const BYTE*>(deep.data()), deep.size(), dib));
    EXPECT_FALSE(BuildDibPalette(dib, e));
}

TEST(PreviewBitmap, Placement)
{
    struct Case
    {
        const char* name;
        bool left;
        int w, h, PW, PH;
        DWORD flags;
        RECT expected;
    };
    // Centring halves the spare room on each axis: (40 - 50) / 2 = -5 and (200 - 300) / 2 = -50
    // for the larger left bitmap. At the top, the vertical margin (50 - 20) / 2 = 15 is also the
    // side margin, so the right-hand case starts at 300 - 15 - 40 = 245. When the bitmap is taller
    // than the pane that margin turns negative, but the side margin stops at 0.
    const Case cases[] = {
        {"left, cut to the pane", true, 50, 300, 40, 200, 0, {0, 0, 40, 200}},
        {"left, smaller", true, 30, 20, 40, 200, 0, {0, 0, 30, 20}},
        {"left, centred larger", true, 50, 300, 40, 200, WIZPAGE_LEFTCENTRED, {-5, -50, 45, 250}},
        {"left, centred odd", true, 11, 21, 40, 200, WIZPAGE_LEFTCENTRED, {14, 89, 25, 110}},
        {"top, plain", false, 40, 20, 300, 50, 0, {0, 0, 40, 20}},
        {"top, centred keeps its margin", false, 40, 20, 300, 50, WIZPAGE_TOPCENTRED, {15, 15, 55, 35}},
        {"top, centred right", false, 40, 20, 300, 50, WIZPAGE_TOPCENTRED | WIZPAGE_TOPRIGHT, {245, 15, 285, 35}},
        {"top, right touches the edge", false, 40, 20, 300, 50, WIZPAGE_TOPRIGHT, {260, 0, 300, 20}},
        {"top, taller centred: cut at both edges", false, 40, 55, 300, 50, WIZPAGE_TOPCENTRED, {0, -2, 40, 53}},
        {"top, taller centred right", false, 40, 60, 300, 50, WIZPAGE_TOPCENTRED | WIZPAGE_TOPRIGHT, {260, -5, 300, 55}},
    };
    for (const Case& c : cases)
    {
        RECT r = c.left ? GetLeftBitmapRect(c.w, c.h, c.PW, c.PH, c.flags) : GetTopBitmapRect(c.w, c.h, c.PW, c.PH, c.flags);
        EXPECT_TRUE(EqualRect(&r, &c.expected)) << c.name << ": " << r.left << "," << r.top << "," << r.right << ","
                                                << r.bottom;
    }
}

CInstWizControl* Control(WORD id, RECT r)
{
    CInstWizControl* c = new CInstWizControl;
    c->m_wId = id;
    c->m_rect = r;
    return c;
}

TEST(PreviewAnchors, ControlsFollowTheirRowsWithinTheLimits)
{
    // The row with id 0 ends the table. Id 7 appears twice with different flags, to show that the
    // search stops at the first match.
    const CAnchorItem table[] = {{1, 0x1, {}},    {2, 0x100, {}},  {3, 0x10, {}},  {4, 0x30, {}},
                                 {5, 0x2000, {}}, {6, 0x200, {}},  {7, 0x1, {}},   {7, 0x2, {}},
                                 {8, 0x1010, {}}, {0, 0, {}}};
    struct Case
    {
        const char* name;
        WORD id;
        RECT before;
        int dx, dy, limW, limH;
        RECT after;
    };
    // A widened right edge stops at the limit less 4: 90 + 20 = 110 becomes 96 for a limit of 100.
    // Shrinking stops at left + 4, so 50 - 100 becomes 14. Half of -3 is -1, where an arithmetic
    // shift would give -2. The last row lies far outside its limits and still stays, since limits
    // apply only through a table row.
    const Case cases[] = {
        {"moves right", 1, {10, 10, 50, 20}, 10, 7, 0, 0, {20, 10, 60, 20}},
        {"half of a negative change truncates toward zero", 2, {10, 10, 50, 20}, -3, 0, 0, 0, {9, 10, 49, 20}},
        {"widens", 3, {10, 10, 50, 20}, 20, 0, 100, 100, {10, 10, 70, 20}},
        {"widens up to 4 pixels inside the limit", 3, {10, 10, 90, 20}, 20, 0, 100, 100, {10, 10, 96, 20}},
        {"a limit of 0 is no limit", 3, {10, 10, 90, 20}, 20, 0, 0, 0, {10, 10, 110, 20}},
        {"the limit applies without a change", 3, {10, 10, 120, 20}, 0, 0, 100, 0, {10, 10, 96, 20}},
        {"never narrower than 4 pixels", 3, {10, 10, 50, 20}, -100, 0, 0, 0, {10, 10, 14, 20}},
        {"widens and heightens", 4, {10, 10, 50, 60}, 5, 50, 100, 100, {10, 10, 55, 96}},
        {"never lower than 4 pixels", 4, {10, 10, 50, 60}, 0, -80, 0, 0, {10, 10, 50, 14}},
        {"heightens by half", 5, {10, 10, 50, 60}, 9, 9, 0, 0, {10, 10, 50, 64}},
        {"moves down by half", 6, {10, 10, 50, 60}, 0, 5, 0, 0, {10, 12, 50, 62}},
        {"the first row of an id counts", 7, {10, 10, 50, 60}, 4, 4, 0, 0, {14, 10, 54, 60}},
        {"half a widening", 8, {10, 10, 50, 60}, 7, 0, 55, 0, {10, 10, 51, 60}},
        {"a control without a row stays", 9, {10, 10, 500, 600}, 40, 40, 100, 100, {10, 10, 500, 600}},
    };
    for (const Case& c : cases)
    {
        // Each case gets a new layout with one control, so no rectangle carries over from the case
        // before.
        CInstWizControlArray layout;
        layout.Add(Control(c.id, c.before));
        ApplyAnchors(layout, table, c.dx, c.dy, c.limW, c.limH);
        const RECT& r = layout[0]->m_rect;
        EXPECT_TRUE(EqualRect(&r, &c.after)) << c.name << ": " << r.left << "," << r.top << "," << r.right << ","
                                             << r.bottom;
    }
}

TEST(PreviewAnchors, TablesOfThePanes)
{
    // Pages without a layout of their own have no main table; the others have one row per
    // control that follows the pane.
    for (int page = 0; page < WIZPAGE_COUNT; page++)
        EXPECT_EQ(page <= WIZPAGE_END, GetMainAnchorTable(page) != nullptr) << page;
    // This page has a single control, which both widens and heightens with the pane; the id 0
    // after it ends the table.
    const CAnchorItem* info = GetMainAnchorTable(WIZPAGE_INFORMATION);
    EXPECT_EQ(1000u, info[0].nId);
    EXPECT_EQ(0x30u, info[0].nFlags);
    EXPECT_EQ(0u, info[1].nId);
    const CAnchorItem* bottom = GetBottomAnchorTable();
    for (int i = 0; i < 3; i++)
        EXPECT_EQ((UINT)ANCHOR_MOVE_X, bottom[i].nFlags);
}

// The shift is the page's own change less what the resize will do anyway. With the page selected
// its change is own - new = 40 - 70 = -30, otherwise 0; with the current page selected the resize
// gives old - new = 50 - 70 = -20, otherwise 0. So the first row is -30 + 20 = -10 and the second
// 0 + 20 = 20.
TEST(PreviewAnchors, PreShiftOfASharedSizeChange)
{
    struct Case
    {
        BOOL currentSelected, pageSelected;
        int own, oldValue, newValue, expected;
    };
    // Old value 50 (the current page), new 70; the page's own value 40.
    const Case cases[] = {
        {TRUE, TRUE, 40, 50, 70, -10},  // resize moves it by -20, its own change is -30
        {TRUE, FALSE, 40, 50, 70, 20},  // resize moves it by -20, it keeps its size
        {FALSE, TRUE, 40, 50, 70, -30}, // no resize: its own change
        {FALSE, FALSE, 40, 50, 70, 0},
        {TRUE, TRUE, 50, 50, 70, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, SharedSizePreShift(c.currentSelected, c.pageSelected, c.own, c.oldValue, c.newValue))
            << c.currentSelected << c.pageSelected;
}

} // namespace
