// Device-independent bitmaps as the package stores them: a 40-byte BITMAPINFOHEADER, the colour
// table and the pixels, used by the wizard's panes and the background window.
#pragma once

#include <windows.h>
#include <stdint.h>

// Entries of the colour table: biClrUsed, or 2 to the power of biBitCount when that is 0;
// none above 8 bits per pixel.
uint32_t DibColourCount(const BITMAPINFOHEADER* dib);
// Bytes between the header and the pixels: the colour table, or the three masks of BI_BITFIELDS.
uint64_t DibTableSize(const BITMAPINFOHEADER* dib);
// The pixels after the header and colour table, or null when the header is not a 40-byte
// header with a positive width and a height, or the table and pixels do not fit in available.
const uint8_t* GetDibBits(const void* dib, uint32_t available);
// The height without its sign (negative heights are top-down bitmaps).
int32_t DibHeight(const BITMAPINFOHEADER* dib);

// A logical palette made from an 8-bit DIB's colour table (entries 0 to 9 and 246 to 255 not
// collapsed, or the system's own on a palette screen of 8 bits); null for other DIBs.
HPALETTE CreateDibPalette(HDC dc, const BITMAPINFOHEADER* dib);
// True when the screen has at most 8 bits per pixel.
bool IsPaletteScreen(HDC dc);
