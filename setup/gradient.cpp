/*
 * Computes the gradient in integer arithmetic, without drawing or keeping state: GetBandColours
 * samples eight rows through GradientColour, and FillDitherPattern then spreads those samples over
 * one pattern.
 */
#include "gradient.h"

namespace {

int32_t RampChannel(int32_t c1, int32_t c2, int32_t y, int32_t height)
{
    if (height == 0)
        return c1;
    // Signed, since c2 may be below c1. From 0 to 200 at row 50 of 100: 200 * 2500 / 10000 = 50, a
    // quarter of the way at half height.
    int64_t span = int64_t(c2 - c1) * int64_t(y) * int64_t(y);
    return c1 + int32_t(span / (int64_t(height) * int64_t(height)));
}

}  // namespace

COLORREF GradientColour(COLORREF colour1, COLORREF colour2, int32_t y, int32_t height)
{
    int32_t r = RampChannel(GetRValue(colour1), GetRValue(colour2), y, height);
    int32_t g = RampChannel(GetGValue(colour1), GetGValue(colour2), y, height);
    int32_t b = RampChannel(GetBValue(colour1), GetBValue(colour2), y, height);
    return RGB(BYTE(r), BYTE(g), BYTE(b));
}

// FillDitherPattern uses these values unchecked as indices into bandColours, so each must stay
// below 8.
const uint8_t kDitherTable[8][8] = {
    {0, 3, 1, 4, 2, 5, 3, 6},
    {7, 4, 6, 3, 5, 2, 4, 1},
    {2, 5, 3, 6, 4, 7, 5, 0},
    {1, 6, 0, 5, 7, 4, 6, 3},
    {4, 7, 5, 0, 6, 1, 7, 2},
    {3, 0, 2, 7, 1, 6, 0, 5},
    {6, 1, 7, 2, 0, 3, 1, 4},
    {5, 2, 4, 1, 3, 0, 2, 7},
};

void FillDitherPattern(uint8_t* pixels, const COLORREF bandColours[8])
{
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 8; ++x) {
            COLORREF c = bandColours[kDitherTable[row][x]];
            // A row takes 8 * 3 = 24 bytes, already a multiple of four, so the bitmap needs no row
            // padding.
            uint8_t* p = pixels + row * 24 + x * 3;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
}

void GetBandColours(COLORREF colour1, COLORREF colour2, int32_t y0, int32_t height,
                    COLORREF bandColours[8])
{
    for (int k = 0; k < 8; ++k) {
        int32_t y = y0 + 8 * k;
        // Rows past the bottom would overshoot colour2 and wrap in the BYTE casts. With y0 96 and
        // height 100, sample 0 uses row 96 and the others row 100.
        bandColours[k] = GradientColour(colour1, colour2, y < height ? y : height, height);
    }
}
