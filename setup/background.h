// The background window, the program's main window: in full-screen mode it covers the screen
// with a solid or gradient background, an optional bitmap and an optional title with a shadow,
// and the wizard dialog floats over it; in small-window mode it is a captioned frame exactly
// around the wizard dialog.
#pragma once

#include <windows.h>
#include <stdint.h>

// Message with which a second start asks for the path checksum (wParam 1, lParam 2).
const UINT kChecksumQuery = 0x8001;

// Creates the background window (class "RovelClass") and the wizard dialog and shows the
// background window; false when either cannot be created.
bool CreateMainWindow();
LRESULT CALLBACK BackgroundWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Paints the client area: gradient or solid colour, the bitmap (a BackgroundBitmap record, the
// DIB 14 bytes in), then the title (style: a BackgroundTitleStyle record); each may be missing.
void PaintBackgroundWindow(HWND window, const uint8_t* settings, const uint8_t* bitmapRecord,
                           uint32_t bitmapRecordLength, const char* title,
                           const uint8_t* titleStyle);
void FillGradient(HDC dc, const uint8_t* settings, const RECT& client, const RECT& paint);
void DrawBackgroundBitmap(HDC dc, const BITMAPINFOHEADER* dib, const RECT& client,
                          uint32_t flags);
void DrawTitleText(HDC dc, const char* title, const uint8_t* titleStyle);
