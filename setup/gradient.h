// The arithmetic of the background window's gradient: the colour of a row, and the 8 x 8
// ordered-dither pattern that mixes eight sample colours into one band of rows.
#pragma once

#include <windows.h>
#include <stdint.h>

// The colour of row y of a client area whose bottom is height: per channel
// c1 + (c2 - c1) * y^2 / height^2, truncated toward zero. 64-bit intermediates, so screens of
// any height give the ramp (a 32-bit product overflows from about 2,900 rows on). height 0
// gives colour1.
COLORREF GradientColour(COLORREF colour1, COLORREF colour2, int32_t y, int32_t height);

// The dither value (0 to 7) of each pattern pixel, in the order the bottom-up pattern bitmap
// stores them: the bottom row first, each row left to right.
extern const uint8_t kDitherTable[8][8];

// Fills the 192 bytes of a 24-bit 8 x 8 bottom-up pattern: each pixel takes the band colour that
// the dither table names (stored as blue, green, red).
void FillDitherPattern(uint8_t* pixels, const COLORREF bandColours[8]);

// The eight band colours of the band that starts at row y0: sample k is row min(y0 + 8k, height).
void GetBandColours(COLORREF colour1, COLORREF colour2, int32_t y0, int32_t height,
                    COLORREF bandColours[8]);
