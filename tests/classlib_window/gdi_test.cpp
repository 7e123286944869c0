// Drawing through the layer's device contexts and drawing objects, checked by pixel samples on a
// memory bitmap.
#include <gtest/gtest.h>
#include "gdi.h"

namespace {

const COLORREF kWhite = RGB(255, 255, 255);

// A 32 x 32 memory bitmap, white, selected into a memory device context.
class MemoryCanvas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The bitmap is made from the screen's context because a new memory context holds only a
        // monochrome 1 x 1 bitmap, and a bitmap compatible with that would have no colours.
        CDC screen(GetDC(NULL));
        ASSERT_TRUE(m_dc.CreateCompatibleDC(&screen));
        ASSERT_TRUE(m_bitmap.CreateCompatibleBitmap(&screen, 32, 32));
        // A context from GetDC has to go back through ReleaseDC, so Detach takes the handle out
        // before the wrapper's destructor runs.
        ReleaseDC(NULL, screen.Detach());
        m_old = m_dc.SelectObject(&m_bitmap);
        m_dc.FillSolidRect(0, 0, 32, 32, kWhite);
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order, m_bitmap before m_dc. GDI does not delete a
        // bitmap that is still selected into a context, so the old one goes back in first.
        m_dc.SelectObject(m_old);
    }
    CDC m_dc;
    CBitmap m_bitmap;
    HGDIOBJ m_old = NULL;
};

} // namespace

TEST_F(MemoryCanvas, BrushesPensAndSolidFills)
{
    CBrush red(RGB(255, 0, 0));
    RECT box = {2, 2, 10, 10};
    m_dc.FillRect(&box, &red);
    CPen blue(PS_SOLID, 1, RGB(0, 0, 255));
    HGDIOBJ oldPen = m_dc.SelectObject(&blue);
    m_dc.MoveTo(0, 20);
    // LineTo leaves out its end point, so this colours x = 0 to 31 in row 20, the full width of
    // the canvas.
    m_dc.LineTo(32, 20);
    m_dc.SelectObject(oldPen);
    m_dc.FillSolidRect(20, 24, 4, 4, RGB(0, 0, 0));

    // The samples sit on both sides of each edge. The black square starts at (20, 24) and is 4
    // wide and high, so (23, 27) is its last pixel and (24, 28) is white again.
    struct Sample
    {
        int x, y;
        COLORREF expected;
    } samples[] = {
        {5, 5, RGB(255, 0, 0)}, {9, 9, RGB(255, 0, 0)}, {10, 10, kWhite}, // a rectangle excludes its right and bottom
        {10, 20, RGB(0, 0, 255)}, {10, 21, kWhite},     {20, 24, 0},      {23, 27, 0}, {24, 28, kWhite},
    };
    for (const Sample& s : samples)
        EXPECT_EQ(m_dc.GetPixel(s.x, s.y), s.expected) << s.x << "," << s.y;
}

TEST_F(MemoryCanvas, ClippingRegionsAndRegionCombination)
{
    CRgn clip;
    ASSERT_TRUE(clip.CreateRectRgn(20, 0, 32, 10));
    m_dc.SelectClipRgn(&clip);
    // The fill asks for the whole canvas, but the clip lets through only x = 20 to 31 and y = 0 to
    // 9.
    m_dc.FillSolidRect(0, 0, 32, 32, RGB(0, 255, 0));
    // The clip must go before sampling, because GetPixel returns CLR_INVALID for a point outside
    // the clipping region.
    m_dc.SelectClipRgn(NULL);
    EXPECT_EQ(m_dc.GetPixel(25, 5), RGB(0, 255, 0));
    EXPECT_EQ(m_dc.GetPixel(5, 5), kWhite);
    EXPECT_EQ(m_dc.GetPixel(25, 15), kWhite);

    CRgn a, b, result;
    a.CreateRectRgn(0, 0, 10, 10);
    b.CreateRectRgn(5, 5, 15, 15);
    // CombineRgn writes into a region that must already exist, so an empty one is created to
    // receive the results.
    result.CreateRectRgn(0, 0, 0, 0);
    // The squares overlap from (5, 5) to (9, 9). Point (7, 7) is in both, (2, 2) only in a, (12,
    // 12) only in b and (12, 2) in neither, so each mode gets a point it must keep and one it must
    // drop.
    struct Case
    {
        int mode;
        POINT inside, outside;
    } cases[] = {
        {RGN_OR, {12, 12}, {12, 2}},
        {RGN_AND, {7, 7}, {2, 2}},
        {RGN_DIFF, {2, 2}, {7, 7}},
    };
    for (const Case& c : cases)
    {
        EXPECT_NE(result.CombineRgn(&a, &b, c.mode), ERROR);
        EXPECT_TRUE(result.PtInRegion(c.inside.x, c.inside.y)) << c.mode;
        EXPECT_FALSE(result.PtInRegion(c.outside.x, c.outside.y)) << c.mode;
    }
}

TEST_F(MemoryCanvas, BitmapsCopyBetweenMemoryContexts)
{
    CDC source;
    ASSERT_TRUE(source.CreateCompatibleDC(&m_dc));
    CBitmap tile;
    // The tile is made compatible with m_dc, which has a colour bitmap selected; source still
    // holds its monochrome default.
    ASSERT_TRUE(tile.CreateCompatibleBitmap(&m_dc, 8, 8));
    BITMAP info;
    ASSERT_TRUE(tile.GetBitmap(&info));
    EXPECT_EQ(info.bmWidth, 8);
    HGDIOBJ old = source.SelectObject(&tile);
    source.FillSolidRect(0, 0, 8, 8, RGB(255, 255, 0));
    EXPECT_TRUE(m_dc.BitBlt(24, 24, 8, 8, &source, 0, 0, SRCCOPY));
    source.SelectObject(old);
    EXPECT_EQ(m_dc.GetPixel(26, 26), RGB(255, 255, 0));
    EXPECT_EQ(m_dc.GetPixel(23, 26), kWhite);
}

TEST_F(MemoryCanvas, DeviceIndependentBitsAndPalettes)
{
    // 2 x 2 pixels, 24 bits, bottom row first, rows padded to 4 bytes.
    BITMAPINFO bmi = {};
    // The fields left at zero matter too: a zero biCompression means plain uncompressed pixels.
    // The positive height is what makes the first row the bottom one.
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = 2;
    bmi.bmiHeader.biHeight = 2;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    // Each pixel is stored as blue, green, red, so 0, 0, 255 is red. Two pixels take 6 bytes and 2
    // padding bytes bring the row to 8.
    const BYTE bits[] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0};
    // The return value is the number of scan lines copied, here both rows.
    EXPECT_EQ(m_dc.StretchDIBits(4, 4, 2, 2, 0, 0, 2, 2, bits, &bmi, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(m_dc.GetPixel(4, 5), RGB(255, 0, 0)); // bottom left
    EXPECT_EQ(m_dc.GetPixel(5, 5), RGB(0, 255, 0));
    EXPECT_EQ(m_dc.GetPixel(4, 4), RGB(0, 0, 255)); // top left
    EXPECT_EQ(m_dc.GetPixel(5, 4), RGB(0, 0, 0));

    // LOGPALETTE declares room for one entry only. The array placed right behind it supplies the
    // second, so that the count of 2 in the header matches the memory that follows.
    struct
    {
        LOGPALETTE head;
        PALETTEENTRY more[1];
    } pal = {{0x300, 2, {{10, 20, 30, 0}}}, {{40, 50, 60, PC_NOCOLLAPSE}}};
    CPalette palette;
    ASSERT_TRUE(palette.CreatePalette(&pal.head));
    PALETTEENTRY entries[2] = {};
    EXPECT_EQ(palette.GetPaletteEntries(0, 2, entries), 2u);
    EXPECT_EQ(entries[1].peGreen, 50);
    HPALETTE old = m_dc.SelectPalette(&palette, FALSE);
    EXPECT_NE(old, nullptr);
    m_dc.RealizePalette();
    // The former palette is selected back so that the new one is no longer in use when its wrapper
    // is destroyed.
    m_dc.SelectPalette(old, TRUE);
}

TEST_F(MemoryCanvas, InvertingDrawingUndoesItself)
{
    // A checkerboard pattern brush as a splitter bar is drawn: XOR with the pattern.
    const WORD rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    CBitmap pattern;
    ASSERT_TRUE(pattern.CreateBitmap(8, 8, 1, 1, rows));
    CBrush brush;
    ASSERT_TRUE(brush.CreatePatternBrush(&pattern));
    HGDIOBJ old = m_dc.SelectObject(&brush);
    // PATINVERT XORs the brush into the canvas. White pattern pixels turn the white canvas black
    // and black ones leave it alone, so direct neighbours must differ.
    m_dc.PatBlt(0, 0, 16, 16, PATINVERT);
    EXPECT_NE(m_dc.GetPixel(4, 4), m_dc.GetPixel(5, 4));
    EXPECT_NE(m_dc.GetPixel(4, 4), m_dc.GetPixel(4, 5));
    m_dc.PatBlt(0, 0, 16, 16, PATINVERT);
    m_dc.SelectObject(old);
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(m_dc.GetPixel(x, x), kWhite) << x;

    RECT focus = {2, 20, 30, 30};
    m_dc.DrawFocusRect(&focus);
    // The focus frame is dotted, so one changed pixel along its top edge is enough; a second call
    // XORs the same dots away.
    bool changed = false;
    for (int x = 2; x < 30; ++x)
        changed = changed || m_dc.GetPixel(x, 20) != kWhite;
    EXPECT_TRUE(changed);
    m_dc.DrawFocusRect(&focus);
    for (int x = 2; x < 30; ++x)
        EXPECT_EQ(m_dc.GetPixel(x, 20), kWhite) << x;
}

TEST_F(MemoryCanvas, FontsMeasureAndDrawText)
{
    CFont font;
    // A negative height asks for a character height instead of a cell height. Without antialiasing
    // the glyph pixels have exactly the text colour, which the count of black pixels below relies
    // on.
    ASSERT_TRUE(font.CreateFont(-16, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, "Arial"));
    LOGFONTA lf;
    ASSERT_TRUE(font.GetLogFont(&lf));
    EXPECT_STREQ(lf.lfFaceName, "Arial");
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    HGDIOBJ old = m_dc.SelectObject(&font);
    SIZE one = m_dc.GetTextExtent("W");
    SIZE two = m_dc.GetTextExtent("WW");
    EXPECT_GT(one.cx, 0);
    EXPECT_EQ(two.cx, 2 * one.cx);
    m_dc.SetTextColor(RGB(0, 0, 0));
    m_dc.SetBkMode(TRANSPARENT);
    m_dc.TextOut(0, 0, "W");
    m_dc.SelectObject(old);
    int dark = 0;
    for (int y = 0; y < one.cy && y < 32; ++y)
        for (int x = 0; x < one.cx; ++x)
            dark += m_dc.GetPixel(x, y) == RGB(0, 0, 0);
    EXPECT_GT(dark, 10);
    EXPECT_EQ(m_dc.GetPixel(one.cx + 2, 2), kWhite);
}

TEST(GdiObjects, OwnedHandlesAreDeletedAndBorrowedOnesKept)
{
    // The raw handle is kept past the wrapper's life, so that GetObjectType can show whether it
    // still names an object; it returns 0 for one that has been deleted.
    HGDIOBJ owned;
    {
        CBrush brush(RGB(1, 2, 3));
        owned = brush.m_hObject;
        EXPECT_EQ(GetObjectType(owned), (DWORD)OBJ_BRUSH);
    }
    EXPECT_EQ(GetObjectType(owned), 0u);

    HBRUSH mine = CreateSolidBrush(RGB(4, 5, 6));
    {
        // Neither wrapper may delete its handle here: one brush belongs to this test, the other is
        // shared by the system.
        CBrush borrowed;
        borrowed.Borrow(mine);
        CBrush system;
        EXPECT_TRUE(system.CreateSysColorBrush(COLOR_WINDOW));
    }
    EXPECT_EQ(GetObjectType(mine), (DWORD)OBJ_BRUSH);
    EXPECT_EQ(GetObjectType(GetSysColorBrush(COLOR_WINDOW)), (DWORD)OBJ_BRUSH);
    DeleteObject(mine);

    HDC hdc;
    {
        CDC dc;
        ASSERT_TRUE(dc.CreateCompatibleDC(NULL));
        hdc = dc.m_hDC;
        EXPECT_EQ(GetObjectType(hdc), (DWORD)OBJ_MEMDC);
    }
    EXPECT_EQ(GetObjectType(hdc), 0u);
}
