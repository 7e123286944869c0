// Drawing: device contexts and the drawing objects selected into them.
//
// A drawing object made through one of its Create/Load operations owns its handle and deletes it
// when destroyed (or at DeleteObject); one made from a borrowed handle (FromHandle, the borrowing
// constructor) never deletes it. Select an object out of a device context before the object
// is destroyed: SelectObject returns the handle it replaced, to be selected back.
#pragma once
#include <windows.h>
#include "classlib.h"

class CWnd;
class CDC;

class CGdiObject : public CObject
{
    DECLARE_DYNAMIC(CGdiObject)
public:
    CGdiObject() {}
    ~CGdiObject() override;

    HGDIOBJ m_hObject = NULL;
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }

    // Takes ownership of a handle (FALSE when one is held already).
    BOOL Attach(HGDIOBJ hObject);
    // Gives the handle up without deleting it.
    HGDIOBJ Detach();
    // Deletes an owned handle (a borrowed one is only let go). FALSE when none is held.
    BOOL DeleteObject();
    // Borrows a handle: the object never deletes it.
    void Borrow(HGDIOBJ hObject);
    int GetObject(int nCount, void* lpObject) const;

protected:
    BOOL m_bOwned = FALSE;
    BOOL Take(HGDIOBJ hObject); // attach a newly made handle; FALSE for NULL
};

class CPen : public CGdiObject
{
public:
    CPen() {}
    CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);
    operator HPEN() const { return (HPEN)m_hObject; }
};

class CBitmap;

class CBrush : public CGdiObject
{
public:
    CBrush() {}
    explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
    BOOL CreateSolidBrush(COLORREF crColor);
    BOOL CreateHatchBrush(int nIndex, COLORREF crColor);
    BOOL CreatePatternBrush(CBitmap* pBitmap);
    BOOL CreateSysColorBrush(int nIndex);
    operator HBRUSH() const { return (HBRUSH)m_hObject; }
};

class CFont : public CGdiObject
{
public:
    BOOL CreateFontIndirect(const LOGFONTA* lpLogFont);
    // Height in logical units (negative: character height), weight FW_..., face name.
    BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                    BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                    BYTE nQuality, BYTE nPitchAndFamily, const char* lpszFacename);
    int GetLogFont(LOGFONTA* pLogFont) const;
    operator HFONT() const { return (HFONT)m_hObject; }
};

class CBitmap : public CGdiObject
{
public:
    // A bitmap resource of the resource module.
    BOOL LoadBitmap(UINT nIDResource);
    BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits);
    BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
    int GetBitmap(BITMAP* pBitMap) const;
    operator HBITMAP() const { return (HBITMAP)m_hObject; }
};

class CPalette : public CGdiObject
{
public:
    BOOL CreatePalette(const LOGPALETTE* lpLogPalette);
    UINT GetPaletteEntries(UINT nStartIndex, UINT nNumEntries, PALETTEENTRY* lpPaletteColors) const;
    operator HPALETTE() const { return (HPALETTE)m_hObject; }
};

class CRgn : public CGdiObject
{
public:
    BOOL CreateRectRgn(int x1, int y1, int x2, int y2);
    BOOL CreateRectRgnIndirect(const RECT* lpRect);
    // Combines two regions into this one (which must exist); NULLREGION, SIMPLEREGION,
    // COMPLEXREGION or ERROR.
    int CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode);
    BOOL PtInRegion(int x, int y) const;
    int GetRgnBox(RECT* lpRect) const;
    operator HRGN() const { return (HRGN)m_hObject; }
};

// A device context. CreateCompatibleDC makes one that the object owns (deleted at DeleteDC or
// destruction); CPaintDC, CClientDC and CWindowDC take the one of a window and give it back;
// the borrowing constructor and FromHandle wrap one that belongs to someone else.
class CDC : public CObject
{
    DECLARE_DYNAMIC(CDC)
public:
    CDC() {}
    explicit CDC(HDC hDCBorrowed) : m_hDC(hDCBorrowed) {}
    ~CDC() override;

    HDC m_hDC = NULL;
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

    // A borrowing wrapper, freed when the message loop next becomes idle.
    static CDC* FromHandle(HDC hDC);
    static void DeleteTempMap();

    BOOL CreateCompatibleDC(CDC* pDC); // pDC NULL: compatible with the screen
    BOOL DeleteDC();
    BOOL Attach(HDC hDC); // takes ownership (DeleteDC at the end)
    HDC Detach();

    // Selection: the handle that was selected before.
    HGDIOBJ SelectObject(HGDIOBJ hObject);
    HGDIOBJ SelectObject(const CGdiObject* pObject) { return SelectObject(pObject->m_hObject); }
    HGDIOBJ SelectStockObject(int nIndex);
    HPALETTE SelectPalette(const CPalette* pPalette, BOOL bForceBackground);
    HPALETTE SelectPalette(HPALETTE hPalette, BOOL bForceBackground);
    UINT RealizePalette();
    int SelectClipRgn(const CRgn* pRgn); // NULL removes the clipping region
    int IntersectClipRect(const RECT& rect);
    int GetClipBox(RECT* lpRect) const;
    int SaveDC();
    BOOL RestoreDC(int nSavedDC);
    int GetDeviceCaps(int nIndex) const;

    // Attributes.
    COLORREF SetTextColor(COLORREF crColor);
    COLORREF SetBkColor(COLORREF crColor);
    COLORREF GetTextColor() const;
    COLORREF GetBkColor() const;
    int SetBkMode(int nBkMode);
    UINT SetTextAlign(UINT nFlags);

    // Drawing.
    COLORREF GetPixel(int x, int y) const;
    COLORREF SetPixel(int x, int y, COLORREF crColor);
    POINT MoveTo(int x, int y);
    BOOL LineTo(int x, int y);
    BOOL Rectangle(int x1, int y1, int x2, int y2);
    void FillRect(const RECT* lpRect, const CBrush* pBrush);
    void FrameRect(const RECT* lpRect, const CBrush* pBrush);
    // A rectangle in one colour (an opaque text output of no characters; the background colour
    // is changed to crColor).
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF crColor);
    void FillSolidRect(const RECT* lpRect, COLORREF crColor);
    void DrawFocusRect(const RECT* lpRect);
    BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop);
    BOOL BitBlt(int x, int y, int nWidth, int nHeight, const CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);
    int StretchDIBits(int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc, int ySrc, int nSrcWidth,
                      int nSrcHeight, const void* lpBits, const BITMAPINFO* lpBitsInfo, UINT iUsage, DWORD dwRop);
    BOOL TextOut(int x, int y, const char* lpszString, int nCount = -1);
    BOOL ExtTextOut(int x, int y, UINT nOptions, const RECT* lpRect, const char* lpszString, int nCount = -1);
    int DrawText(const char* lpszString, int nCount, RECT* lpRect, UINT nFormat);
    SIZE GetTextExtent(const char* lpszString, int nCount = -1) const;
    BOOL GetTextMetrics(TEXTMETRICA* lpMetrics) const;

protected:
    BOOL m_bOwned = FALSE;
};

// The device context of a window's paint cycle (BeginPaint to EndPaint).
class CPaintDC : public CDC
{
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps;

private:
    HWND m_hWnd;
};

// The device context of a window's client area.
class CClientDC : public CDC
{
public:
    explicit CClientDC(CWnd* pWnd); // NULL: the screen
    ~CClientDC() override;

private:
    HWND m_hWnd;
};

// The device context of a whole window, frame included.
class CWindowDC : public CDC
{
public:
    explicit CWindowDC(CWnd* pWnd); // NULL: the screen
    ~CWindowDC() override;

private:
    HWND m_hWnd;
};
