/*
 * Wraps GDI handles in objects that know whether they have to delete them. The creating methods of
 * the drawing objects pass a new handle to Take, which frees the old one and stores the new one as
 * owned; Borrow stores one that is left alone later. CDC keeps the same kind of flag, and its
 * drawing methods hand m_hDC on to GDI. The paint, client and window contexts get their handle in
 * the constructor and return it in the destructor, so the context is held for as long as the
 * object lives.
 */
#include "gdi.h"
#include "owned_handle.h"
#include "window.h"

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CDC, CObject)

// ---- drawing objects ----

CGdiObject::~CGdiObject()
{
    DeleteObject();
}

BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    return TakeHandle(m_hObject, m_bOwned, hObject);
}

HGDIOBJ CGdiObject::Detach()
{
    return GiveUpHandle(m_hObject, m_bOwned);
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    // The object must be selected out of every device context by now: the handle is let go below
    // whatever ::DeleteObject answers.
    if (m_bOwned)
        ::DeleteObject(m_hObject);
    GiveUpHandle(m_hObject, m_bOwned);
    return TRUE;
}

void CGdiObject::Borrow(HGDIOBJ hObject)
{
    DeleteObject();
    m_hObject = hObject;
    m_bOwned = FALSE;
}

int CGdiObject::GetObject(int nCount, void* lpObject) const
{
    return m_hObject ? ::GetObjectA(m_hObject, nCount, lpObject) : 0;
}

BOOL CGdiObject::Take(HGDIOBJ hObject)
{
    // The argument has been created by now, and the old object goes even when the new handle is
    // NULL: after a failed CreatePen the pen is empty and FALSE comes back.
    DeleteObject();
    return Attach(hObject);
}

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor)
{
    return Take(::CreatePen(nPenStyle, nWidth, crColor));
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor)
{
    return Take(::CreateSolidBrush(crColor));
}

BOOL CBrush::CreateHatchBrush(int nIndex, COLORREF crColor)
{
    return Take(::CreateHatchBrush(nIndex, crColor));
}

BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap)
{
    return Take(::CreatePatternBrush((HBITMAP)pBitmap->m_hObject));
}

BOOL CBrush::CreateSysColorBrush(int nIndex)
{
    // The system's colour brushes are shared and must never be deleted.
    DeleteObject();
    HBRUSH h = ::GetSysColorBrush(nIndex);
    // Take would mark the brush as owned, and the destructor would then delete it.
    Borrow(h);
    return h != NULL;
}

BOOL CFont::CreateFontIndirect(const LOGFONTA* lpLogFont)
{
    return Take(::CreateFontIndirectA(lpLogFont));
}

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                       BYTE nQuality, BYTE nPitchAndFamily, const char* lpszFacename)
{
    return Take(::CreateFontA(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline, cStrikeOut,
                              nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily, lpszFacename));
}

int CFont::GetLogFont(LOGFONTA* pLogFont) const
{
    return GetObject(sizeof(LOGFONTA), pLogFont);
}

BOOL CBitmap::LoadBitmap(UINT nIDResource)
{
    return Take(::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource)));
}

BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits)
{
    return Take(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight)
{
    // The format follows pDC. A memory context fresh from CreateCompatibleDC holds a one-pixel
    // monochrome bitmap, so passing it gives a monochrome result; pass a window's context for
    // colour.
    return Take(::CreateCompatibleBitmap(pDC->m_hDC, nWidth, nHeight));
}

int CBitmap::GetBitmap(BITMAP* pBitMap) const
{
    return GetObject(sizeof(BITMAP), pBitMap);
}

BOOL CPalette::CreatePalette(const LOGPALETTE* lpLogPalette)
{
    return Take(::CreatePalette(lpLogPalette));
}

UINT CPalette::GetPaletteEntries(UINT nStartIndex, UINT nNumEntries, PALETTEENTRY* lpPaletteColors) const
{
    return ::GetPaletteEntries((HPALETTE)m_hObject, nStartIndex, nNumEntries, lpPaletteColors);
}

BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2)
{
    return Take(::CreateRectRgn(x1, y1, x2, y2));
}

BOOL CRgn::CreateRectRgnIndirect(const RECT* lpRect)
{
    return Take(::CreateRectRgnIndirect(lpRect));
}

int CRgn::CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode)
{
    // GDI writes into an existing region, so make this one first, for example with
    // CreateRectRgn(0, 0, 0, 0).
    return ::CombineRgn((HRGN)m_hObject, (HRGN)pRgn1->m_hObject, pRgn2 ? (HRGN)pRgn2->m_hObject : NULL,
                        nCombineMode);
}

BOOL CRgn::PtInRegion(int x, int y) const
{
    return ::PtInRegion((HRGN)m_hObject, x, y);
}

int CRgn::GetRgnBox(RECT* lpRect) const
{
    return ::GetRgnBox((HRGN)m_hObject, lpRect);
}

// ---- device contexts ----

namespace {
// One list per thread needs no lock, but DeleteTempMap then frees the wrappers of the calling
// thread alone.
thread_local TempWrappers<CDC> t_tempDCs;
}

CDC::~CDC()
{
    // Contexts from BeginPaint or GetDC are not marked as owned, because they have to be given
    // back and not deleted.
    if (m_bOwned)
        DeleteDC();
}

CDC* CDC::FromHandle(HDC hDC)
{
    if (!hDC)
        return NULL;
    // A call makes a fresh wrapper even for a handle seen before, so compare handles and not
    // pointers, and do not delete or keep the result.
    return t_tempDCs.Keep(new CDC(hDC));
}

void CDC::DeleteTempMap()
{
    t_tempDCs.DeleteAll();
}

BOOL CDC::CreateCompatibleDC(CDC* pDC)
{
    // Checked before the call, since Attach would refuse a second handle and the new context would
    // be left without an owner.
    if (m_hDC)
        return FALSE;
    return Attach(::CreateCompatibleDC(pDC ? pDC->m_hDC : NULL));
}

BOOL CDC::DeleteDC()
{
    // A borrowed handle stays in place here, whereas CGdiObject::DeleteObject lets it go and
    // returns TRUE.
    if (!m_hDC || !m_bOwned)
        return FALSE;
    BOOL ok = ::DeleteDC(m_hDC);
    GiveUpHandle(m_hDC, m_bOwned);
    return ok;
}

BOOL CDC::Attach(HDC hDC)
{
    return TakeHandle(m_hDC, m_bOwned, hDC);
}

HDC CDC::Detach()
{
    return GiveUpHandle(m_hDC, m_bOwned);
}

HGDIOBJ CDC::SelectObject(HGDIOBJ hObject)
{
    // A NULL handle changes nothing, so putting back the result of a failed selection does no
    // harm. For a region GDI returns a result code instead of a handle.
    return hObject ? ::SelectObject(m_hDC, hObject) : NULL;
}

HGDIOBJ CDC::SelectStockObject(int nIndex)
{
    return ::SelectObject(m_hDC, ::GetStockObject(nIndex));
}

HPALETTE CDC::SelectPalette(const CPalette* pPalette, BOOL bForceBackground)
{
    return ::SelectPalette(m_hDC, pPalette ? (HPALETTE)pPalette->m_hObject : NULL, bForceBackground);
}

HPALETTE CDC::SelectPalette(HPALETTE hPalette, BOOL bForceBackground)
{
    return ::SelectPalette(m_hDC, hPalette, bForceBackground);
}

UINT CDC::RealizePalette()
{
    return ::RealizePalette(m_hDC);
}

int CDC::SelectClipRgn(const CRgn* pRgn)
{
    return ::SelectClipRgn(m_hDC, pRgn ? (HRGN)pRgn->m_hObject : NULL);
}

int CDC::IntersectClipRect(const RECT& rect)
{
    // This can only make the clipping area smaller; SaveDC before and RestoreDC after bring the
    // old one back.
    return ::IntersectClipRect(m_hDC, rect.left, rect.top, rect.right, rect.bottom);
}

int CDC::GetClipBox(RECT* lpRect) const
{
    return ::GetClipBox(m_hDC, lpRect);
}

int CDC::SaveDC()
{
    return ::SaveDC(m_hDC);
}

BOOL CDC::RestoreDC(int nSavedDC)
{
    return ::RestoreDC(m_hDC, nSavedDC);
}

int CDC::GetDeviceCaps(int nIndex) const
{
    return ::GetDeviceCaps(m_hDC, nIndex);
}

COLORREF CDC::SetTextColor(COLORREF crColor)
{
    return ::SetTextColor(m_hDC, crColor);
}

COLORREF CDC::SetBkColor(COLORREF crColor)
{
    return ::SetBkColor(m_hDC, crColor);
}

COLORREF CDC::GetTextColor() const
{
    return ::GetTextColor(m_hDC);
}

COLORREF CDC::GetBkColor() const
{
    return ::GetBkColor(m_hDC);
}

int CDC::SetBkMode(int nBkMode)
{
    return ::SetBkMode(m_hDC, nBkMode);
}

UINT CDC::SetTextAlign(UINT nFlags)
{
    return ::SetTextAlign(m_hDC, nFlags);
}

COLORREF CDC::GetPixel(int x, int y) const
{
    return ::GetPixel(m_hDC, x, y);
}

COLORREF CDC::SetPixel(int x, int y, COLORREF crColor)
{
    return ::SetPixel(m_hDC, x, y, crColor);
}

POINT CDC::MoveTo(int x, int y)
{
    POINT previous = {0, 0};
    ::MoveToEx(m_hDC, x, y, &previous);
    return previous;
}

BOOL CDC::LineTo(int x, int y)
{
    // The end point is not drawn: with a thin pen, 0, 0 to 10, 0 sets x 0 to 9. It becomes the new
    // current position.
    return ::LineTo(m_hDC, x, y);
}

BOOL CDC::Rectangle(int x1, int y1, int x2, int y2)
{
    return ::Rectangle(m_hDC, x1, y1, x2, y2);
}

void CDC::FillRect(const RECT* lpRect, const CBrush* pBrush)
{
    ::FillRect(m_hDC, lpRect, (HBRUSH)pBrush->m_hObject);
}

void CDC::FrameRect(const RECT* lpRect, const CBrush* pBrush)
{
    ::FrameRect(m_hDC, lpRect, (HBRUSH)pBrush->m_hObject);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF crColor)
{
    // Size becomes edges: 10, 20 with 30 by 40 gives left 10, top 20, right 40, bottom 60.
    RECT rc = {x, y, x + cx, y + cy};
    FillSolidRect(&rc, crColor);
}

// Filling through the background colour needs no brush, but the colour stays changed, so set it
// again before drawing opaque text.
void CDC::FillSolidRect(const RECT* lpRect, COLORREF crColor)
{
    ::SetBkColor(m_hDC, crColor);
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, lpRect, NULL, 0, NULL);
}

void CDC::DrawFocusRect(const RECT* lpRect)
{
    ::DrawFocusRect(m_hDC, lpRect);
}

BOOL CDC::PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop)
{
    return ::PatBlt(m_hDC, x, y, nWidth, nHeight, dwRop);
}

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, const CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop)
{
    return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : NULL, xSrc, ySrc, dwRop);
}

int CDC::StretchDIBits(int xDest, int yDest, int nDestWidth, int nDestHeight, int xSrc, int ySrc, int nSrcWidth,
                       int nSrcHeight, const void* lpBits, const BITMAPINFO* lpBitsInfo, UINT iUsage, DWORD dwRop)
{
    return ::StretchDIBits(m_hDC, xDest, yDest, nDestWidth, nDestHeight, xSrc, ySrc, nSrcWidth, nSrcHeight, lpBits,
                           lpBitsInfo, iUsage, dwRop);
}

BOOL CDC::TextOut(int x, int y, const char* lpszString, int nCount)
{
    // GDI takes the length literally here, so -1 has to be turned into a count; the string must
    // then end in a zero.
    if (nCount < 0)
        nCount = lstrlenA(lpszString);
    return ::TextOutA(m_hDC, x, y, lpszString, nCount);
}

BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, const RECT* lpRect, const char* lpszString, int nCount)
{
    // A NULL string counts as empty, which lets ETO_OPAQUE fill lpRect without text.
    if (nCount < 0)
        nCount = lpszString ? lstrlenA(lpszString) : 0;
    return ::ExtTextOutA(m_hDC, x, y, nOptions, lpRect, lpszString, nCount, NULL);
}

int CDC::DrawText(const char* lpszString, int nCount, RECT* lpRect, UINT nFormat)
{
    // No counting is needed here, as DrawTextA understands -1 itself.
    return ::DrawTextA(m_hDC, lpszString, nCount, lpRect, nFormat);
}

SIZE CDC::GetTextExtent(const char* lpszString, int nCount) const
{
    SIZE size = {0, 0};
    if (nCount < 0)
        nCount = lstrlenA(lpszString);
    ::GetTextExtentPoint32A(m_hDC, lpszString, nCount, &size);
    return size;
}

BOOL CDC::GetTextMetrics(TEXTMETRICA* lpMetrics) const
{
    return ::GetTextMetricsA(m_hDC, lpMetrics);
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->m_hWnd)
{
    // Build this while handling WM_PAINT: BeginPaint also marks the area as painted, and without
    // it Windows would send WM_PAINT again.
    m_hDC = ::BeginPaint(m_hWnd, &m_ps);
}

CPaintDC::~CPaintDC()
{
    ::EndPaint(m_hWnd, &m_ps);
    // Cleared so that the base destructor, which runs next, finds no handle.
    m_hDC = NULL;
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : NULL)
{
    m_hDC = ::GetDC(m_hWnd);
}

CClientDC::~CClientDC()
{
    ::ReleaseDC(m_hWnd, m_hDC);
    m_hDC = NULL;
}

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : NULL)
{
    m_hDC = ::GetWindowDC(m_hWnd);
}

CWindowDC::~CWindowDC()
{
    ::ReleaseDC(m_hWnd, m_hDC);
    m_hDC = NULL;
}
