// The rules of the wizard preview that need no window: reading a bitmap file for a pane, the
// palette of an 8-bit bitmap, where a pane's bitmap goes, the anchor tables of the panes and
// re-anchoring a layout when its pane changes size.
#pragma once
#include <windows.h>
#include <vector>
#include "anchor.h"
#include "instwiz.h"

// Reads a bitmap file's bytes into a packed device-independent bitmap: the 40-byte header, the
// colour table and the pixels. The file is refused (FALSE, dib left empty) unless it begins with
// "BM", has a 40-byte info header, a supported depth and compression, and its header, colour table
// and pixels all lie inside the file; the pixels are taken at the offset the file header gives.
// Bit-field bitmaps (16 and 32 bits) come out as 32-bit bitmaps with their channels decoded by
// the file's masks.
BOOL DecodeBitmapFile(const BYTE* pFile, size_t nSize, std::vector<BYTE>& dib);

// Reads and decodes a bitmap file (others may read and write it meanwhile); FALSE when the file
// cannot be read or is refused by DecodeBitmapFile.
BOOL ReadBitmapFileForPane(const char* pszPath, std::vector<BYTE>& dib);

// The header of a decoded bitmap and its pixels (after the colour table).
const BITMAPINFOHEADER* DibHeader(const std::vector<BYTE>& dib);
const BYTE* DibPixels(const std::vector<BYTE>& dib);
// Entries of a decoded bitmap's colour table (0 above 8 bits).
UINT DibTableEntries(const BITMAPINFOHEADER* pHeader);

// The 256 entries of the logical palette of a decoded 8-bit bitmap: the colour table's entries,
// black where the table has fewer; entries 10 to 245 not collapsed. FALSE for other depths.
BOOL BuildDibPalette(const std::vector<BYTE>& dib, PALETTEENTRY entries[256]);

// Where a pane's bitmap of w x h goes in a pane of PW x PH (page flags decide centring and the
// right edge).
RECT GetLeftBitmapRect(int w, int h, int PW, int PH, DWORD dwPageFlags);
RECT GetTopBitmapRect(int w, int h, int PW, int PH, DWORD dwPageFlags);

// The anchor tables of the panes: the main pane's of a page type (NULL for types without one),
// the top row's and the button bar's. Rows end with id 0.
const CAnchorItem* GetMainAnchorTable(int nPageType);
const CAnchorItem* GetTopAnchorTable();
const CAnchorItem* GetBottomAnchorTable();

// Moves and widens the controls of a layout whose pane changed by dx, dy, following the first
// row of the table with each control's id (controls without a row stay). A widened right edge
// (bottom edge) stays at least 4 pixels inside a limit width (height) that is not 0 and at least
// 4 pixels right of (below) the left (top) edge.
void ApplyAnchors(CInstWizControlArray& layout, const CAnchorItem* pTable, int dx, int dy, int nLimitWidth,
                  int nLimitHeight);

// How far a page's main layout is shifted beforehand when the top-row height (left-column width)
// of the selected pages changes from nOld (the current page's value) to nNew, so that after the
// main pane's own re-anchoring every page's layout has followed its own pane. nOwn is the page's
// value before the change. With the current page selected, the main pane changes by nOld - nNew
// and re-anchors every page by that; with it not selected, the main pane keeps its size, so only
// the selected pages move, each by its own change.
int SharedSizePreShift(BOOL bCurrentSelected, BOOL bPageSelected, int nOwn, int nOld, int nNew);
