// Layout objects: their control windows, selection frames and the window procedures that hand
// mouse input to the editing surface.
#include "dlgobj.h"
#include "editsurface.h"
#include <richedit.h>

// Gives each control of a layout a live child window and, while selected, a ring-shaped frame
// window around it. Both windows carry the object pointer in their user data, so the two window
// procedures can find the object from a handle. Create subclasses the control so that it paints
// normally but hands its mouse input to the surface's OnDlgObjMouse instead of acting on it. The
// surface then calls back into Select, MoveBy, GrowBy or SetRect, which change m_rect first and
// bring the windows into line with it.
int PropertiesDialogOpen = 0;

CDlgObj::CDlgObj()
{
    ::SetRect(&m_rect, 0, 0, 64, 64);
}

CDlgObj* CreateDlgObj(int nKind)
{
    // The numbers must match each class's GetKind. A kind missing here gives null, and the surface
    // then leaves that layout entry out.
    switch (nKind)
    {
    case 1: return new CDlgObjStatic;
    case 2: return new CDlgObjEdit;
    case 3: return new CDlgObjButton;
    case 4: return new CDlgObjCheckBox;
    case 5: return new CDlgObjRadio;
    case 6: return new CDlgObjGroupBox;
    case 12: return new CDlgObjProgressBar;
    case 15: return new CDlgObjRichEdit;
    default: return NULL;
    }
}

CDlgObj* DlgObjFromWindow(HWND hWnd)
{
    // Create writes this slot for controls and SelFrameWndProc writes it on WM_CREATE for frames;
    // both hold the same object.
    return hWnd ? reinterpret_cast<CDlgObj*>(::GetWindowLongPtrA(hWnd, GWLP_USERDATA)) : NULL;
}

// Stores values only. An existing window keeps its old look until it is created again.
void CDlgObj::SetLayout(int nId, DWORD dwStyle, DWORD dwExStyle, DWORD dwFlags, const RECT& rect)
{
    m_nId = nId;
    m_dwStyle = dwStyle;
    m_dwExStyle = dwExStyle;
    m_dwFlags = dwFlags;
    m_rect = rect;
}

// Copies layout data only. The window handles, the previous procedure and the selection state
// belong to the windows of one object and stay as they are.
void CDlgObj::CopyFrom(const CDlgObj& other)
{
    m_rect = other.m_rect;
    m_dwStyle = other.m_dwStyle;
    m_dwExStyle = other.m_dwExStyle;
    m_dwFlags = other.m_dwFlags;
    m_nId = other.m_nId;
}

void CDlgObj::DestroyWindows()
{
    Deselect();
    if (m_hWnd)
    {
        // The handle is cleared before the call because DestroyWindow sends WM_DESTROY to
        // DlgObjSubclassProc, which works on this same object.
        HWND hWnd = m_hWnd;
        m_hWnd = NULL;
        ::DestroyWindow(hWnd);
    }
}

HWND CDlgObj::Create(HWND hParent, HFONT hFont)
{
    // A disabled window would get no mouse input and a hidden one could not be clicked, so the
    // live window is always enabled and visible. m_dwStyle keeps the real bits, which is why
    // StoreLayout reads styles from the object and not from the window.
    DWORD dwStyle = (m_dwStyle & ~WS_DISABLED) | WS_VISIBLE | WS_CLIPSIBLINGS;
    HWND hWnd = ::CreateWindowExA(m_dwExStyle, GetClassName(), "", dwStyle, m_rect.left, m_rect.top,
                                  m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, hParent,
                                  (HMENU)(INT_PTR)m_nId, ::GetModuleHandleA(NULL), NULL);
    if (!hWnd)
        return NULL;
    m_hWnd = hWnd;
    ::SetWindowLongPtrA(hWnd, GWLP_USERDATA, (LONG_PTR)this);
    if (hFont)
        ::SendMessageA(hWnd, WM_SETFONT, (WPARAM)hFont, FALSE);
    // Must come after the user data is set: the new procedure finds its object, and through it the
    // previous procedure, from that slot.
    m_pfnPrevProc = (WNDPROC)::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)DlgObjSubclassProc);
    return hWnd;
}

BOOL CDlgObj::HitTest(int x, int y) const
{
    POINT pt = {x, y};
    return ::PtInRect(&m_rect, pt);
}

BOOL CDlgObjGroupBox::HitTest(int x, int y) const
{
    POINT pt = {x, y};
    // Only the border and caption strip count, so that controls inside the group can be clicked.
    // For a rectangle 0,0,100,80 the inner one is 10,16,90,70: the point 5,40 hits, 50,40 does
    // not.
    RECT inner = {m_rect.left + 10, m_rect.top + 16, m_rect.right - 10, m_rect.bottom - 10};
    return ::PtInRect(&m_rect, pt) && !::PtInRect(&inner, pt);
}

void CDlgObj::Select(BOOL bPrimary)
{
    // A selected object is left alone, even when bPrimary differs from its state; SetPrimary and
    // ClearPrimary change that.
    if (m_bSelected || !m_hWnd)
        return;
    int w = m_rect.right - m_rect.left, h = m_rect.bottom - m_rect.top;
    // The frame is larger by one band on each side: a 100 by 50 control gets a 112 by 62 frame
    // starting 6 pixels further left and up.
    int W = w + 2 * SELFRAME_BAND, H = h + 2 * SELFRAME_BAND;
    HWND hFrame = ::CreateWindowExA(0, "VrTBSelFrame", "", WS_CHILD | WS_CLIPSIBLINGS, m_rect.left - SELFRAME_BAND,
                                    m_rect.top - SELFRAME_BAND, W, H, ::GetParent(m_hWnd), (HMENU)(INT_PTR)-1,
                                    ::GetModuleHandleA(NULL), this);
    if (!hFrame)
        return;
    // The ring around the control: the control stays visible and clickable inside it.
    HRGN hRgn = ::CreateRectRgn(0, 0, W, SELFRAME_BAND);
    // Right, bottom and left bands; the top one is already in hRgn. The system owns hRgn once
    // SetWindowRgn has taken it, so only the band regions are deleted.
    const RECT bands[3] = {{w + SELFRAME_BAND, 0, W, H}, {0, h + SELFRAME_BAND, W, H}, {0, 0, SELFRAME_BAND, H}};
    for (const RECT& b : bands)
    {
        HRGN hBand = ::CreateRectRgn(b.left, b.top, b.right, b.bottom);
        ::CombineRgn(hRgn, hRgn, hBand, RGN_OR);
        ::DeleteObject(hBand);
    }
    ::SetWindowRgn(hFrame, hRgn, FALSE);
    // The state is set before the frame is shown, because PaintSelFrame reads m_bPrimary to choose
    // the handle colour.
    m_hFrame = hFrame;
    m_bSelected = 1;
    m_bPrimary = bPrimary ? 1 : 0;
    ::SetWindowPos(hFrame, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::ShowWindow(hFrame, SW_SHOW);
    ::UpdateWindow(hFrame);
}

void CDlgObj::Deselect()
{
    if (m_bSelected)
    {
        // The members are cleared before the window goes, so nothing reached during its
        // destruction sees a frame that is half gone.
        HWND hFrame = m_hFrame;
        m_hFrame = NULL;
        m_bSelected = 0;
        if (hFrame)
            ::DestroyWindow(hFrame);
    }
    m_bSelected = 0;
    m_bPrimary = 0;
}

// Marks this object only; the caller clears the others first with ClearPrimaries.
void CDlgObj::SetPrimary()
{
    if (!m_bPrimary)
    {
        m_bPrimary = 1;
        if (m_hFrame)
            ::InvalidateRect(m_hFrame, NULL, TRUE);
    }
}

void CDlgObj::ClearPrimary()
{
    if (m_bPrimary)
    {
        m_bPrimary = 0;
        if (m_hFrame)
            ::InvalidateRect(m_hFrame, NULL, TRUE);
    }
}

void CDlgObj::RebuildFrame()
{
    if (!m_bSelected)
        return;
    // Deselect resets the primary mark, so it is saved here. Without the Deselect, Select would
    // return at once.
    BOOL bPrimary = m_bPrimary;
    Deselect();
    Select(bPrimary);
}

void CDlgObj::MoveBy(int dx, int dy)
{
    ::OffsetRect(&m_rect, dx, dy);
    if (m_hWnd)
    {
        ::SetWindowPos(m_hWnd, NULL, m_rect.left, m_rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ::InvalidateRect(m_hWnd, NULL, TRUE);
    }
    // A move keeps the size, so the frame's region still fits and the frame only has to follow.
    if (m_bSelected && m_hFrame)
        ::SetWindowPos(m_hFrame, NULL, m_rect.left - SELFRAME_BAND, m_rect.top - SELFRAME_BAND, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDlgObj::GrowBy(int dx, int dy)
{
    int right = m_rect.right + dx, bottom = m_rect.bottom + dy;
    // A step that would leave no width or height is refused as a whole: at a width of 1, dx = -1
    // changes nothing, not even the height.
    if (right <= m_rect.left || bottom <= m_rect.top)
        return;
    m_rect.right = right;
    m_rect.bottom = bottom;
    if (m_hWnd)
    {
        ::SetWindowPos(m_hWnd, NULL, 0, 0, right - m_rect.left, bottom - m_rect.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        ::InvalidateRect(m_hWnd, NULL, TRUE);
    }
    RebuildFrame();
}

void CDlgObj::SetRect(const RECT& rect)
{
    m_rect = rect;
    if (m_hWnd)
    {
        ::SetWindowPos(m_hWnd, NULL, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        ::InvalidateRect(m_hWnd, NULL, TRUE);
    }
    RebuildFrame();
}

HWND CDlgObjRichEdit::Create(HWND hParent, HFONT hFont)
{
    HWND hWnd = CDlgObj::Create(hParent, hFont);
    if (!hWnd)
        return NULL;
    CDlgEditSurface* pSurface = CDlgEditSurface::FromSurfaceWindow(hParent);
    BOOL bEditText = (m_dwFlags & 1) != 0;
    COLORREF crBack = pSurface ? pSurface->GetBackColor() : ::GetSysColor(COLOR_BTNFACE);
    // Without a background colour from the surface, an editable text keeps the control's own
    // background, while other texts take the dialog face colour.
    if (crBack == (COLORREF)-1 && !bEditText)
        crBack = ::GetSysColor(COLOR_BTNFACE);
    if (crBack != (COLORREF)-1)
        ::SendMessageA(hWnd, EM_SETBKGNDCOLOR, 0, (LPARAM)crBack);
    COLORREF crText = pSurface ? pSurface->GetTextColor() : (COLORREF)-1;
    if (crText == (COLORREF)-1)
        crText = ::GetSysColor(COLOR_BTNTEXT);
    // The colour is applied to a selection, so everything is selected first; the end value lies
    // beyond the end of the text.
    CHARRANGE all = {0, 0x7FFFFFFF};
    ::SendMessageA(hWnd, EM_EXSETSEL, 0, (LPARAM)&all);
    CHARFORMATA cf = {};
    cf.cbSize = sizeof(cf);
    cf.dwMask = CFM_COLOR;
    cf.crTextColor = crText;
    ::SendMessageA(hWnd, EM_SETCHARFORMAT, SCF_SELECTION, (LPARAM)&cf);
    // The selection is reset before the event mask is set, so these steps send no notifications.
    // Texts that are not editable then report selection changes, which the surface's OnNotify
    // undoes.
    CHARRANGE none = {0, 0};
    ::SendMessageA(hWnd, EM_EXSETSEL, 0, (LPARAM)&none);
    ::SendMessageA(hWnd, EM_SETEVENTMASK, 0, bEditText ? 0 : ENM_SELCHANGE);
    return hWnd;
}

void CDlgObjRichEdit::Select(BOOL bPrimary)
{
    CDlgObj::Select(bPrimary);
    if (m_hWnd)
        ::SendMessageA(m_hWnd, EM_HIDESELECTION, TRUE, 0);
}

// Hands a mouse message of an object or frame window to the surface, in that window's coordinates.
static void ForwardMouse(HWND hWnd, UINT message, LPARAM lParam, WPARAM wParam)
{
    CDlgEditSurface* pSurface = CDlgEditSurface::FromSurfaceWindow(::GetParent(hWnd));
    if (pSurface)
    {
        // The casts to short keep the sign, so a point left of or above the window stays negative.
        POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
        pSurface->OnDlgObjMouse(hWnd, message, pt, (UINT)wParam);
    }
}

static void PaintSelFrame(HWND hWnd, HDC hdc)
{
    CDlgObj* pObj = DlgObjFromWindow(hWnd);
    RECT rc;
    ::GetClientRect(hWnd, &rc);
    HBRUSH hHatch = ::CreateHatchBrush(HS_BDIAGONAL, ::GetSysColor(COLOR_HIGHLIGHT));
    ::SetBkColor(hdc, ::GetSysColor(COLOR_WINDOW));
    ::SetBkMode(hdc, OPAQUE);
    const RECT bands[4] = {{rc.left, rc.top, rc.right, rc.top + SELFRAME_BAND},
                           {rc.right - SELFRAME_BAND, rc.top, rc.right, rc.bottom},
                           {rc.left, rc.bottom - SELFRAME_BAND, rc.right, rc.bottom},
                           {rc.left, rc.top, rc.left + SELFRAME_BAND, rc.bottom}};
    for (const RECT& b : bands)
        ::FillRect(hdc, &b, hHatch);
    ::DeleteObject(hHatch);
    HPEN hPen = ::CreatePen(PS_SOLID, 0, ::GetSysColor(COLOR_HIGHLIGHT));
    // Filled handles mark the primary object, the one AlignSelection takes as its reference.
    HBRUSH hFill = ::CreateSolidBrush(::GetSysColor(pObj && pObj->m_bPrimary ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    HGDIOBJ hOldPen = ::SelectObject(hdc, hPen);
    HGDIOBJ hOldBrush = ::SelectObject(hdc, hFill);
    RECT handles[8];
    // The same function serves HitTestHandle, so the painted squares and the clickable ones stay
    // identical.
    CDlgEditSurface::GetHandleRects(rc, handles);
    for (const RECT& r : handles)
        ::Rectangle(hdc, r.left, r.top, r.right, r.bottom);
    ::SelectObject(hdc, hOldPen);
    ::SelectObject(hdc, hOldBrush);
    ::DeleteObject(hPen);
    ::DeleteObject(hFill);
}

LRESULT CALLBACK SelFrameWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_CREATE:
        ::SetWindowLongPtrA(hWnd, GWLP_USERDATA, (LONG_PTR)((CREATESTRUCTA*)lParam)->lpCreateParams);
        break;
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        HDC hdc = ::BeginPaint(hWnd, &ps);
        PaintSelFrame(hWnd, hdc);
        ::EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_NCPAINT:
    {
        HDC hdc = ::GetDC(hWnd);
        PaintSelFrame(hWnd, hdc);
        ::ReleaseDC(hWnd, hdc);
        break;
    }
    case WM_MOUSEMOVE:
        ForwardMouse(hWnd, message, lParam, wParam);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
        ForwardMouse(hWnd, message, lParam, wParam);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
        return 0;
    }
    return ::DefWindowProcA(hWnd, message, wParam, lParam);
}

LRESULT CALLBACK DlgObjSubclassProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CDlgObj* pObj = DlgObjFromWindow(hWnd);
    // The slot is empty after WM_DESTROY.
    if (!pObj)
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    WNDPROC pfnPrev = pObj->m_pfnPrevProc;
    switch (message)
    {
    case WM_DESTROY:
        // The frame goes with its control. Then the original procedure and an empty slot are put
        // back, so later messages of the dying window no longer touch the object.
        pObj->Deselect();
        ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)pfnPrev);
        ::SetWindowLongPtrA(hWnd, GWLP_USERDATA, 0);
        if (pObj->m_hWnd == hWnd)
            pObj->m_hWnd = NULL;
        return ::CallWindowProcA(pfnPrev, hWnd, message, wParam, lParam);
    case WM_PAINT:
    case WM_NCPAINT:
        // The control is disabled just for the length of this paint, so that it draws itself
        // greyed.
        if (pObj->m_dwStyle & WS_DISABLED)
        {
            // Shown disabled, but the window keeps receiving input.
            ::EnableWindow(hWnd, FALSE);
            LRESULT r = ::CallWindowProcA(pfnPrev, hWnd, message, wParam, lParam);
            ::EnableWindow(hWnd, TRUE);
            return r;
        }
        break;
    case WM_SETCURSOR:
    case WM_NCHITTEST:
        // For WM_NCHITTEST, 1 is HTCLIENT, which brings mouse input even to statics and group
        // boxes that would let it pass through. For WM_SETCURSOR it stops further handling, so the
        // cursor chosen in OnDlgObjMouse stays.
        return 1;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDBLCLK:
        ForwardMouse(hWnd, message, lParam, wParam);
        return 0;
    case WM_RBUTTONUP:
    {
        POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
        ::ClientToScreen(hWnd, &pt);
        CDlgEditSurface* pSurface = CDlgEditSurface::FromSurfaceWindow(::GetParent(hWnd));
        if (pSurface)
            pSurface->OnContextMenu(pt);
        return 0;
    }
    // These are swallowed so the control does not react like a running one. WM_ENABLE is among
    // them because the paint case above switches the enabled state back and forth.
    case WM_ENABLE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_TIMER:
    case WM_LBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        return 0;
    }
    return ::CallWindowProcA(pfnPrev, hWnd, message, wParam, lParam);
}

// Makes a trial object and deletes it, which keeps the switch in CreateDlgObj the one list of
// kinds. The constructors open no window.
BOOL IsDlgObjKind(int nKind)
{
    CDlgObj* pObj = CreateDlgObj(nKind);
    delete pObj;
    return pObj != NULL;
}
