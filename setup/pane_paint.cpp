// Painting of the wizard's panes: bitmaps, frames and separators.
#include "wizard.h"

#include "dib.h"

// Paints a wizard pane in layers: the bitmap, a frame over its outermost pixels, then a separator,
// each of them optional. PaintPaneBitmap first picks a dark and a light colour, which frame and
// separator share. Their lines are drawn by FillSolidRect, which prints an empty text with an
// opaque background and so needs no brush, but leaves the background colour of dc changed.
void FillSolidRect(HDC dc, int x, int y, int width, int height, COLORREF colour)
{
    RECT r = {x, y, x + width, y + height};
    SetBkColor(dc, colour);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr);
}

void PaintPaneBitmap(HDC dc, const BITMAPINFOHEADER* bitmap, const RECT* bitmapRect,
                     const RECT* separator, COLORREF paneColour, bool frame)
{
    COLORREF dark, light;
    // This value selects the system's shadow and highlight colours. For any other, dark is half of
    // each channel: RGB(200, 100, 51) gives RGB(100, 50, 25).
    if (paneColour == 0xFFFFFFFF) {
        dark = GetSysColor(COLOR_BTNSHADOW);
        light = GetSysColor(COLOR_BTNHIGHLIGHT);
    } else {
        dark = RGB(GetRValue(paneColour) / 2, GetGValue(paneColour) / 2, GetBValue(paneColour) / 2);
        light = RGB(255, 255, 255);
    }
    HPALETTE palette = nullptr, previous = nullptr;
    if (bitmap && bitmapRect) {
        if (IsPaletteScreen(dc) && bitmap->biBitCount <= 8) {
            palette = bitmap->biBitCount == 8 ? CreateDibPalette(dc, bitmap)
                                              : CreateHalftonePalette(dc);
            if (palette) {
                previous = SelectPalette(dc, palette, FALSE);
                RealizePalette(dc);
            }
        }
        const uint8_t* bits = (const uint8_t*)bitmap + bitmap->biSize + size_t(DibTableSize(bitmap));
        int32_t height = DibHeight(bitmap);
        // Nothing is stretched: bitmapRect gives only the position, and the size comes from the
        // bitmap.
        SetDIBitsToDevice(dc, bitmapRect->left, bitmapRect->top, bitmap->biWidth, height, 0, 0, 0,
                          height, bits, (const BITMAPINFO*)bitmap, DIB_RGB_COLORS);
    }
    if (frame && bitmapRect) {
        int w = bitmapRect->right - bitmapRect->left, h = bitmapRect->bottom - bitmapRect->top;
        // The dark lines stop one pixel short, leaving the top right and bottom left corners to
        // the light ones.
        FillSolidRect(dc, bitmapRect->left, bitmapRect->top, w - 1, 1, dark);
        FillSolidRect(dc, bitmapRect->left, bitmapRect->top, 1, h - 1, dark);
        FillSolidRect(dc, bitmapRect->left, bitmapRect->bottom - 1, w, 1, light);
        FillSolidRect(dc, bitmapRect->right - 1, bitmapRect->top, 1, h, light);
    }
    if (separator) {
        int w = separator->right - separator->left, h = separator->bottom - separator->top;
        // A width of exactly 2 means a vertical separator; other widths are drawn as a horizontal
        // one.
        if (w == 2) {
            FillSolidRect(dc, separator->left, separator->top, 1, h, dark);
            FillSolidRect(dc, separator->left + 1, separator->top, 1, h, light);
        } else {
            FillSolidRect(dc, separator->left, separator->top, w, 1, dark);
            FillSolidRect(dc, separator->left, separator->bottom - 1, w, 1, light);
        }
    }
    if (palette) {
        // A palette must not be deleted while it is selected, so the previous one goes back first.
        SelectPalette(dc, previous, FALSE);
        DeleteObject(palette);
    }
}
