/*
 * Creates the main window together with the wizard dialog, handles its messages and paints it in
 * full-screen mode. CreateMainWindow checks the length of the settings record once; the paint code
 * later reads colours and flags from that record without checking again. WM_PAINT goes to
 * PaintBackgroundWindow, which prepares a palette and an off-screen bitmap, and then to
 * DrawBackground, which lays down the layers from back to front. The window handles and the
 * records are shared through g_setup, so the order in which the handles are set and cleared
 * matters.
 */
#include "background.h"

#include <string.h>

#include "dib.h"
#include "gradient.h"
#include "package_records.h"
#include "state.h"
#include "texts.h"
#include "wizard.h"

namespace {

// A window class of this name must be registered before CreateMainWindow runs, or CreateWindowExA
// fails.
const char kBackgroundClass[] = "RovelClass";
const int kTitleMargin = 10;
const int kShadowOffset = 4;
// A packed DIB: 40 bytes of header, then 8 rows of 8 pixels at 3 bytes. A row takes 24 bytes,
// already a multiple of 4, so it needs no padding.
const uint32_t kPatternBytes = sizeof(BITMAPINFOHEADER) + 8 * 8 * 3;   // 232

// Needs a settings record to be loaded: the pointer is not tested here. CreateMainWindow refuses
// to make a window without one.
bool FullScreen()
{
    return (LoadU32(g_setup.settings.data + kSettingsFlags) & kSetupFullScreen) != 0;
}

// Row by row, a new brush only when the colour changes.
void FillGradientRows(HDC dc, COLORREF c1, COLORREF c2, const RECT& client, const RECT& paint)
{
    HBRUSH brush = nullptr;
    COLORREF current = 0;
    for (LONG y = paint.top; y <= paint.bottom; ++y) {
        COLORREF c = GradientColour(c1, c2, y, client.bottom);
        // The test for a missing brush covers the first row: current starts as 0, which is also
        // black, so a gradient starting in black would otherwise get no brush.
        if (!brush || c != current) {
            if (brush)
                DeleteObject(brush);
            brush = CreateSolidBrush(c);
            current = c;
        }
        RECT strip = {paint.left, y, paint.right, y + 1};
        FillRect(dc, &strip, brush);
    }
    if (brush)
        DeleteObject(brush);
}

// In bands of 8 rows, each mixed from eight sample rows by the dither pattern.
void FillGradientBands(HDC dc, COLORREF c1, COLORREF c2, const RECT& client)
{
    // The zeroed block leaves biCompression at BI_RGB and the colour counts at 0, so the pixels
    // follow the header directly.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kPatternBytes);
    if (!memory)
        return;
    // Covers the whole client area, whatever part is being repainted. The last band may reach
    // below the edge: at a height of 604, the 76th band spans rows 600 to 607 and the device
    // context clips the rest.
    for (LONG y0 = 0; y0 < client.bottom; y0 += 8) {
        BITMAPINFOHEADER* header = (BITMAPINFOHEADER*)GlobalLock(memory);
        if (!header)
            break;
        header->biSize = sizeof(BITMAPINFOHEADER);
        header->biWidth = 8;
        header->biHeight = 8;
        header->biPlanes = 1;
        header->biBitCount = 24;
        header->biSizeImage = 8 * 8 * 3;
        COLORREF band[8];
        GetBandColours(c1, c2, y0, client.bottom, band);
        FillDitherPattern((uint8_t*)(header + 1), band);
        // The brush is made from the memory handle, not from the pointer, so the block is unlocked
        // first and locked again for the next band.
        GlobalUnlock(memory);
        HBRUSH brush = CreateDIBPatternBrush(memory, DIB_RGB_COLORS);
        if (!brush)
            continue;
        RECT r = {client.left, client.top + y0, client.right, client.top + y0 + 8};
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
    GlobalFree(memory);
}

// The order is the stacking order: the fill would cover the bitmap, and the bitmap would cover the
// title, if they were drawn later.
void DrawBackground(HDC dc, const uint8_t* settings, const BITMAPINFOHEADER* dib,
                    const char* title, const uint8_t* titleStyle, const RECT& client,
                    const RECT& paint)
{
    FillGradient(dc, settings, client, paint);
    if (dib)
        DrawBackgroundBitmap(dc, dib, client, LoadU32(settings + kSettingsFlags));
    DrawTitleText(dc, title, titleStyle);
}

// The title as a string: only a record whose last byte is its NUL.
const char* BackgroundTitle()
{
    const RecordBlock& title = g_setup.backgroundTitle;
    // The zero-length test must come before the last-byte test, since an empty record has no byte
    // at length - 1.
    if (!title.data || title.length == 0 || title.data[title.length - 1] != 0)
        return nullptr;
    return (const char*)title.data;
}

// The title style, when the record holds all of it.
const uint8_t* BackgroundTitleStyle()
{
    const RecordBlock& style = g_setup.backgroundTitleStyle;
    // A short record gives null, and DrawTitleText then draws no title at all, even when the text
    // itself is present.
    return style.length >= kBackgroundTitleStyleSize ? style.data : nullptr;
}

}  // namespace

void FillGradient(HDC dc, const uint8_t* settings, const RECT& client, const RECT& paint)
{
    COLORREF c1 = LoadU32(settings + kSettingsColour1), c2 = LoadU32(settings + kSettingsColour2);
    if (!(LoadU32(settings + kSettingsFlags) & kSetupGradient)) {
        FillSolidRect(dc, paint.left, paint.top, paint.right - paint.left,
                      paint.bottom - paint.top, c1);
        return;
    }
    // The row fill keeps to the paint rectangle; the band fill takes only the client rectangle and
    // redraws everything.
    if (IsPaletteScreen(dc) || g_setup.isNT4)
        FillGradientRows(dc, c1, c2, client, paint);
    else
        FillGradientBands(dc, c1, c2, client);
}

// The placement flags have a fixed precedence: tiling wins over stretching, and both win over
// alignment, whose flags are then ignored. Without any of them the bitmap sits in the top left
// corner.
void DrawBackgroundBitmap(HDC dc, const BITMAPINFOHEADER* dib, const RECT& client,
                          uint32_t flags)
{
    // In a packed DIB the pixels come after the header and the colour table, so both sizes are
    // added to reach them.
    const uint8_t* bits = (const uint8_t*)dib + dib->biSize + size_t(DibTableSize(dib));
    const BITMAPINFO* info = (const BITMAPINFO*)dib;
    int32_t width = dib->biWidth, height = DibHeight(dib);
    if (flags & kSetupTiled) {
        for (LONG y = client.top; y < client.bottom; y += height)
            for (LONG x = client.left; x < client.right; x += width)
                SetDIBitsToDevice(dc, x, y, width, height, 0, 0, 0, height, bits, info,
                                  DIB_RGB_COLORS);
        return;
    }
    if (flags & kSetupStretch) {
        LONG clientWidth = client.right - client.left, clientHeight = client.bottom - client.top;
        bool resized = clientWidth != width || clientHeight != height;
        int previous = 0;
        // Stretch mode matters only when the size changes. After HALFTONE is set, the brush origin
        // has to be set again, or the halftone brushes may be misaligned.
        if (resized) {
            previous = SetStretchBltMode(dc, HALFTONE);
            SetBrushOrgEx(dc, 0, 0, nullptr);
        }
        StretchDIBits(dc, client.left, client.top, clientWidth, clientHeight, 0, 0, width, height,
                      bits, info, DIB_RGB_COLORS, SRCCOPY);
        if (resized)
            SetStretchBltMode(dc, previous);
        return;
    }
    // Right beats centred, and bottom beats vertically centred. In a client area 800 wide that
    // starts at 0, a bitmap 200 wide is centred at x = 300; one 1000 wide gets x = -100 and loses
    // 100 pixels on either side.
    LONG x = client.left, y = client.top;
    if (flags & kSetupAlignRight)
        x = client.right - width;
    else if (flags & kSetupCentreHorizontally)
        x = (client.right - width - client.left) / 2;
    if (flags & kSetupAlignBottom)
        y = client.bottom - height;
    else if (flags & kSetupCentreVertically)
        y = (client.bottom - height - client.top) / 2;
    SetDIBitsToDevice(dc, x, y, width, height, 0, 0, 0, height, bits, info, DIB_RGB_COLORS);
}

void DrawTitleText(HDC dc, const char* title, const uint8_t* titleStyle)
{
    if (!title || !title[0] || !titleStyle)
        return;
    LOGFONTA logFont;
    // Copied out of the byte record, because a pointer into it need not be aligned for a LOGFONTA.
    memcpy(&logFont, titleStyle + kTitleFont, sizeof logFont);
    HFONT font = CreateFontIndirectA(&logFont);
    HGDIOBJ previous = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    // DT_NOPREFIX keeps an ampersand in the title as a plain character instead of underlining the
    // next one.
    UINT format = DT_NOCLIP | DT_NOPREFIX |
                  (LoadU32(titleStyle + kTitleRightAligned) ? DT_RIGHT : DT_LEFT);
    LONG right = g_setup.screenWidth - kTitleMargin - kShadowOffset;
    LONG bottom = g_setup.screenHeight - kTitleMargin - kShadowOffset;
    // The shadow is drawn first so that the text lies over it. With left alignment the shadow
    // starts at (14, 14) and the text at (10, 10).
    RECT shadow = {kTitleMargin + kShadowOffset, kTitleMargin + kShadowOffset, right, bottom};
    SetTextColor(dc, LoadU32(titleStyle + kTitleShadowColour));
    DrawTextA(dc, title, -1, &shadow, format);
    RECT text = {kTitleMargin, kTitleMargin, right, bottom};
    SetTextColor(dc, LoadU32(titleStyle + kTitleTextColour));
    DrawTextA(dc, title, -1, &text, format);
    // The font must leave the device context before it is deleted.
    SelectObject(dc, previous);
    DeleteObject(font);
}

void PaintBackgroundWindow(HWND window, const uint8_t* settings, const uint8_t* bitmapRecord,
                           uint32_t bitmapRecordLength, const char* title,
                           const uint8_t* titleStyle)
{
    // Stays null when the record is absent, no longer than its file header, or rejected by
    // GetDibBits; the background is then painted without a bitmap.
    const BITMAPINFOHEADER* dib = nullptr;
    if (bitmapRecord && bitmapRecordLength > kBitmapFileHeaderSize &&
        GetDibBits(bitmapRecord + kBitmapFileHeaderSize,
                   bitmapRecordLength - kBitmapFileHeaderSize))
        dib = (const BITMAPINFOHEADER*)(bitmapRecord + kBitmapFileHeaderSize);
    RECT client;
    GetClientRect(window, &client);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    HPALETTE palette = nullptr, previousPalette = nullptr;
    if (IsPaletteScreen(dc)) {
        // An 8-bit bitmap brings its own colours to a palette screen; any other case, also no
        // bitmap, uses the halftone palette.
        palette = dib && dib->biBitCount == 8 ? CreateDibPalette(dc, dib) : CreateHalftonePalette(dc);
        if (palette) {
            previousPalette = SelectPalette(dc, palette, FALSE);
            RealizePalette(dc);
        }
    }
    // Drawing off screen and copying once keeps the separate layers from flickering. If the memory
    // context or its bitmap cannot be had, the same drawing goes straight to the window.
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP canvas = memory ? CreateCompatibleBitmap(dc, client.right, client.bottom) : nullptr;
    if (memory && canvas) {
        HGDIOBJ previous = SelectObject(memory, canvas);
        if (palette) {
            // The memory context needs the palette as well, so that its colours map to the same
            // entries as the window's.
            SelectPalette(memory, palette, FALSE);
            RealizePalette(memory);
        }
        DrawBackground(memory, settings, dib, title, titleStyle, client, ps.rcPaint);
        BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
               ps.rcPaint.bottom - ps.rcPaint.top, memory, ps.rcPaint.left, ps.rcPaint.top,
               SRCCOPY);
        // The canvas is taken out of the memory context here, because a bitmap that is still
        // selected cannot be deleted below.
        SelectObject(memory, previous);
    } else {
        DrawBackground(dc, settings, dib, title, titleStyle, client, ps.rcPaint);
    }
    if (canvas)
        DeleteObject(canvas);
    if (memory)
        DeleteDC(memory);
    if (palette) {
        // The old palette goes back first, so that the one being deleted is no longer selected.
        SelectPalette(dc, previousPalette, FALSE);
        DeleteObject(palette);
    }
    EndPaint(window, &ps);
}

LRESULT CALLBACK BackgroundWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        // In small-window mode, or as an icon, the message falls through to DefWindowProcA, which
        // validates the region; otherwise WM_PAINT would keep coming.
        if (FullScreen() && !IsIconic(window)) {
            PaintBackgroundWindow(window, g_setup.settings.data, g_setup.backgroundBitmap.data,
                                  g_setup.backgroundBitmap.length, BackgroundTitle(),
                                  BackgroundTitleStyle());
            return 0;
        }
        break;
    case WM_ACTIVATEAPP:
        // Passes the activation state on, so that the wizard's caption is drawn active or inactive
        // along with the application.
        if (g_setup.context.wizardDialog)
            PostMessageA(g_setup.context.wizardDialog, WM_NCACTIVATE, wParam, 0);
        break;
    case WM_SYSCOMMAND:
        // The close box comes back as WM_CLOSE.
        if ((wParam & 0xFFF0) == SC_MAXIMIZE || (wParam & 0xFFF0) == SC_RESTORE)
            if (g_setup.context.wizardDialog)
                ShowWindow(g_setup.context.wizardDialog, SW_SHOWNORMAL);
        break;
    case WM_CLOSE:
        // Never the default (destroying the window under the running wizard).
        CancelOnClose();
        return 0;
    case kChecksumQuery:
        // Any other pair of parameters gets the default answer instead of the checksum.
        if (wParam == 1 && lParam == 2)
            return LRESULT(g_setup.pathChecksum);
        break;
    case WM_NCDESTROY:
        // The end of the run does not wait for a window that is gone.
        if (window == g_setup.context.mainWindow)
            g_setup.context.mainWindow = nullptr;
        // Ends the message loop that is running on this thread.
        PostQuitMessage(0);
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool CreateMainWindow()
{
    g_wizard.pageType = -1;
    // Window and wizard are made from the settings: without their whole head, no window.
    if (!g_setup.settings.data || g_setup.settings.length < kSetupSettingsHeadSize)
        return false;
    int32_t width = g_setup.screenWidth, height = g_setup.screenHeight, x = 0, y = 0;
    uint32_t flags = LoadU32(g_setup.settings.data + kSettingsFlags);
    DWORD style;
    if (flags & kSetupFullScreen) {
        style = ((flags & kSetupCaption) ? WS_OVERLAPPEDWINDOW : WS_POPUP) | WS_CLIPCHILDREN;
        if (flags & kSetupMaximised)
            style |= WS_MAXIMIZE;
    } else {
        style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        // Starts from the wanted client size and grows by the frame, so left and top become
        // negative. With a frame of 3 and a top of 22, a client area of 500 x 360 gives a window
        // of 506 x 385; on an 800 x 600 screen dx is 147 and dy 107, so the window goes to (144,
        // 85).
        RECT outer = {0, 0, LONG(LoadU32(g_setup.settings.data + kSettingsWizardWidth)),
                      LONG(LoadU32(g_setup.settings.data + kSettingsWizardHeight))};
        AdjustWindowRect(&outer, style, FALSE);
        width = outer.right - outer.left;
        height = outer.bottom - outer.top;
        int32_t dx = (g_setup.screenWidth - width) / 2, dy = (g_setup.screenHeight - height) / 2;
        // The client area's corner goes to (dx, dy); the frame lies outside it.
        x = (dx > 0 ? dx : 0) + outer.left;
        y = (dy > 0 ? dy : 0) + outer.top;
    }
    g_setup.context.mainWindow = CreateWindowExA(0, kBackgroundClass, GetText(kTextGroupMessages, 0), style,
                                        x, y, width, height, nullptr, nullptr, g_setup.context.instance,
                                        nullptr);
    if (!g_setup.context.mainWindow)
        return false;
    // Set before the dialog is created, because CreateDialogParamA already calls WizardDialogProc
    // before it returns.
    g_wizard.screenCentreX = g_setup.screenWidth / 2;
    g_wizard.screenCentreY = g_setup.screenHeight / 2;
    int templateId = (flags & kSetupFullScreen) ? kTemplatePopupFrame : kTemplateChildFrame;
    if (!CreateDialogParamA(g_setup.context.instance, MAKEINTRESOURCEA(templateId), g_setup.context.mainWindow,
                            WizardDialogProc, 0)) {
        // Without its wizard the window is of no use, so a failure here leaves neither behind.
        DestroyWindow(g_setup.context.mainWindow);
        g_setup.context.mainWindow = nullptr;
        return false;
    }
    ShowWindow(g_setup.context.mainWindow, SW_SHOWNORMAL);
    UpdateWindow(g_setup.context.mainWindow);
    return true;
}
