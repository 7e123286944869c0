/*
 * Draws a button with a colour swatch and runs a popup palette from it. ShowPalette opens the
 * popup window and pumps messages itself until the PaletteState on its stack holds a choice, which
 * PopupProc writes there. Painting and hit testing both take their rectangles from the button's
 * geometry methods, so what is drawn and what can be clicked agree. A chosen colour goes through
 * Choose, which stores it and then notifies the parent.
 */
#include "colorbutton.h"
#include "commondlg.h"
#include "gdi.h"

namespace {

// The palette's colours by default: five columns of greys and reds to blues in four shades.
const COLORREF kDefaultPalette[] = {
    RGB(0, 0, 0),       RGB(153, 51, 0),    RGB(51, 51, 0),     RGB(0, 51, 0),      RGB(0, 51, 102),
    RGB(0, 0, 128),     RGB(51, 51, 153),   RGB(51, 51, 51),    RGB(128, 0, 0),     RGB(255, 102, 0),
    RGB(128, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 128),   RGB(0, 0, 255),     RGB(102, 102, 153),
    RGB(128, 128, 128), RGB(255, 0, 0),     RGB(255, 153, 0),   RGB(153, 204, 0),   RGB(51, 153, 102),
    RGB(51, 204, 204),  RGB(51, 102, 255),  RGB(128, 0, 128),   RGB(153, 153, 153), RGB(255, 0, 255),
    RGB(255, 204, 0),   RGB(255, 255, 0),   RGB(0, 255, 0),     RGB(0, 255, 255),   RGB(0, 204, 255),
    RGB(153, 51, 102),  RGB(192, 192, 192), RGB(255, 153, 204), RGB(255, 204, 153), RGB(255, 255, 153),
    RGB(204, 255, 204), RGB(204, 255, 255), RGB(153, 204, 255), RGB(204, 153, 255), RGB(255, 255, 255),
};

// What the palette window shows and what was chosen.
struct PaletteState
{
    // The state lives on ShowPalette's stack and the popup holds only a pointer to it, so it must
    // outlast the window.
    CBCGColorButton* pButton;
    int choice; // -3 none yet, -2 closed, -1 automatic, -4 other, else the colour's index
};

// The special results are negative because 0 and above are palette indexes. kNone also keeps the
// loop in ShowPalette running.
const int kNone = -3, kClosed = -2, kAutomatic = -1, kOther = -4;

// An opaque ExtTextOut with no characters fills the rectangle without creating a brush. It leaves
// the DC's background colour changed.
void FillColor(HDC hdc, const RECT& rc, COLORREF color)
{
    ::SetBkColor(hdc, color);
    ::ExtTextOutA(hdc, 0, 0, ETO_OPAQUE, &rc, NULL, 0, NULL);
}

// An entry that is switched off has an empty rectangle, which PtInRect never matches. Cells are
// tested at their full 18 pixels, so the gap around a drawn swatch still counts as that colour.
int HitTest(const CBCGColorButton* pButton, POINT pt)
{
    RECT rc = pButton->AutomaticRect();
    if (::PtInRect(&rc, pt))
        return kAutomatic;
    rc = pButton->OtherRect();
    if (::PtInRect(&rc, pt))
        return kOther;
    for (int i = 0; i < (int)pButton->GetPalette().size(); ++i)
    {
        rc = pButton->CellRect(i);
        if (::PtInRect(&rc, pt))
            return i;
    }
    return kNone;
}

LRESULT CALLBACK PopupProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    PaletteState* state = (PaletteState*)::GetWindowLongPtrA(hWnd, GWLP_USERDATA);
    switch (message)
    {
    // The state pointer is stored here and the message still goes to DefWindowProc, which must
    // accept it for creation to go on. A message that comes earlier finds a null pointer, so only
    // the cases below may use the state.
    case WM_NCCREATE:
        ::SetWindowLongPtrA(hWnd, GWLP_USERDATA, (LONG_PTR)((CREATESTRUCTA*)lParam)->lpCreateParams);
        break;
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        HDC hdc = ::BeginPaint(hWnd, &ps);
        CBCGColorButton* pButton = state->pButton;
        RECT client;
        ::GetClientRect(hWnd, &client);
        // The class has no background brush, so the whole client area is filled here. The
        // transparent mode set next keeps the labels from being boxed in the background colour
        // left by the last FillColor.
        FillColor(hdc, client, ::GetSysColor(COLOR_MENU));
        ::SetBkMode(hdc, TRANSPARENT);
        ::SelectObject(hdc, ::GetStockObject(DEFAULT_GUI_FONT));
        RECT rc = pButton->AutomaticRect();
        if (rc.right > rc.left)
        {
            RECT swatch = {rc.left + 2, rc.top + 3, rc.left + 18, rc.bottom - 3};
            FillColor(hdc, swatch, pButton->GetAutomaticColor());
            ::DrawEdge(hdc, &rc, BDR_RAISEDINNER, BF_RECT);
            ::DrawEdge(hdc, &swatch, BDR_SUNKENOUTER, BF_RECT);
            RECT text = {swatch.right + 4, rc.top, rc.right, rc.bottom};
            ::DrawTextA(hdc, pButton->GetAutomaticLabel(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        }
        for (int i = 0; i < (int)pButton->GetPalette().size(); ++i)
        {
            RECT cell = pButton->CellRect(i);
            ::InflateRect(&cell, -2, -2);
            FillColor(hdc, cell, pButton->GetPalette()[i]);
            ::DrawEdge(hdc, &cell, BDR_SUNKENOUTER, BF_RECT);
        }
        rc = pButton->OtherRect();
        if (rc.right > rc.left)
        {
            ::DrawEdge(hdc, &rc, BDR_RAISEDINNER, BF_RECT);
            ::DrawTextA(hdc, pButton->GetOtherLabel(), -1, &rc, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        }
        ::EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_LBUTTONUP:
    {
        // While the popup has the capture, the mouse may be left of or above it, so the
        // coordinates are read as signed values.
        POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
        int hit = HitTest(state->pButton, pt);
        RECT client;
        ::GetClientRect(hWnd, &client);
        // A click in the margins hits nothing yet lies inside the client area, so the choice stays
        // kNone and the palette stays open.
        if (hit != kNone)
            state->choice = hit;
        else if (!::PtInRect(&client, pt))
            state->choice = kClosed; // a click outside closes the palette
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE)
            state->choice = kClosed;
        return 0;
    case WM_CAPTURECHANGED:
        // ShowPalette's own ReleaseCapture also arrives here. The test for kNone keeps it from
        // overwriting a choice already made.
        if ((HWND)lParam != hWnd && state->choice == kNone)
            state->choice = kClosed;
        return 0;
    }
    return ::DefWindowProcA(hWnd, message, wParam, lParam);
}

void RegisterPopupClass()
{
    static bool s_registered = false;
    if (s_registered)
        return;
    WNDCLASSA wc = {};
    wc.style = CS_DROPSHADOW | CS_SAVEBITS;
    wc.lpfnWndProc = PopupProc;
    wc.hInstance = ::GetModuleHandleA(NULL);
    wc.hCursor = ::LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
    wc.lpszClassName = BCG_COLOR_POPUP_CLASS;
    // The flag is set only on success, so a failed registration is tried again the next time the
    // palette opens.
    s_registered = ::RegisterClassA(&wc) != 0;
}

} // namespace

BEGIN_MESSAGE_MAP(CBCGColorButton, CButton)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_KEYDOWN()
    ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
END_MESSAGE_MAP()

CBCGColorButton::CBCGColorButton()
    : m_palette(kDefaultPalette, kDefaultPalette + sizeof kDefaultPalette / sizeof kDefaultPalette[0])
{
}

void CBCGColorButton::SetColor(COLORREF color)
{
    // The value -1 is kept as it is and turned into the automatic colour only when painting. No
    // notification is sent here; that is left to Choose.
    m_color = color;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CBCGColorButton::SetColumnsNumber(int nColumns)
{
    // The geometry divides by the column count, so it is held at 1 or more.
    m_nColumns = nColumns > 0 ? nColumns : 1;
}

void CBCGColorButton::EnableAutomaticButton(const char* pszLabel, COLORREF colorAutomatic, BOOL bEnable)
{
    m_strAutomatic = pszLabel;
    // This colour is shown for the value -1 even when the automatic entry itself is disabled.
    m_colorAutomatic = colorAutomatic;
    m_bAutomatic = bEnable;
}

void CBCGColorButton::EnableOtherButton(const char* pszLabel, BOOL bEnable)
{
    m_strOther = pszLabel;
    m_bOther = bEnable;
}

SIZE CBCGColorButton::PaletteSize() const
{
    // The division rounds up so that a partly filled last row gets its space. With 10 columns, 40
    // colours give 49 / 10 = 4 rows and 41 give 5. For 40 colours the size is 188 by 80, and each
    // extra entry adds 26 to the height.
    int rows = ((int)m_palette.size() + m_nColumns - 1) / m_nColumns;
    SIZE size = {2 * kMargin + m_nColumns * kCell, 2 * kMargin + rows * kCell};
    if (m_bAutomatic)
        size.cy += kRowHeight + kMargin;
    if (m_bOther)
        size.cy += kRowHeight + kMargin;
    return size;
}

RECT CBCGColorButton::AutomaticRect() const
{
    RECT rc = {0, 0, 0, 0};
    if (m_bAutomatic)
        rc = {kMargin, kMargin, kMargin + m_nColumns * kCell, kMargin + kRowHeight};
    return rc;
}

RECT CBCGColorButton::CellRect(int nIndex) const
{
    // With the automatic entry on and 10 columns, the cells start at y = 4 + 26 = 30. Cell 23 is
    // column 3 of row 2, so its corner is at (4 + 54, 30 + 36) = (58, 66).
    int top = kMargin + (m_bAutomatic ? kRowHeight + kMargin : 0);
    int x = kMargin + (nIndex % m_nColumns) * kCell;
    int y = top + (nIndex / m_nColumns) * kCell;
    RECT rc = {x, y, x + kCell, y + kCell};
    return rc;
}

RECT CBCGColorButton::OtherRect() const
{
    RECT rc = {0, 0, 0, 0};
    if (m_bOther)
    {
        // Measured up from the bottom edge. With both entries and 40 colours the height is 132, so
        // the row runs from 106 to 128, four pixels below the last cells, which end at 102.
        SIZE size = PaletteSize();
        rc = {kMargin, size.cy - kMargin - kRowHeight, size.cx - kMargin, size.cy - kMargin};
    }
    return rc;
}

void CBCGColorButton::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    RECT rc;
    GetClientRect(&rc);
    BOOL bEnabled = IsWindowEnabled();
    ::DrawFrameControl(hdc, &rc, DFC_BUTTON, DFCS_BUTTONPUSH | (bEnabled ? 0 : DFCS_INACTIVE));
    // The swatch, and a drop-down arrow at the right.
    int arrow = 12;
    RECT swatch = {rc.left + 5, rc.top + 5, rc.right - 5 - arrow, rc.bottom - 5};
    COLORREF shown = m_color == (COLORREF)-1 ? m_colorAutomatic : m_color;
    FillColor(hdc, swatch, bEnabled ? shown : ::GetSysColor(COLOR_BTNSHADOW));
    ::FrameRect(hdc, &swatch, (HBRUSH)::GetStockObject(BLACK_BRUSH));
    // In a client area 60 by 24 the arrow's corners are (46, 10), (54, 10) and (50, 14), to the
    // right of a swatch that ends at x = 43.
    POINT tip[3] = {{rc.right - 5 - arrow + 3, (rc.top + rc.bottom) / 2 - 2},
                    {rc.right - 5 - 1, (rc.top + rc.bottom) / 2 - 2},
                    {rc.right - 5 - arrow / 2 + 1, (rc.top + rc.bottom) / 2 + 2}};
    HGDIOBJ oldBrush = ::SelectObject(hdc, ::GetStockObject(BLACK_BRUSH));
    ::Polygon(hdc, tip, 3);
    ::SelectObject(hdc, oldBrush);
    if (::GetFocus() == m_hWnd)
    {
        RECT focus = rc;
        ::InflateRect(&focus, -3, -3);
        ::DrawFocusRect(hdc, &focus);
    }
    ::EndPaint(m_hWnd, &ps);
}

void CBCGColorButton::OnLButtonDown(UINT, POINT)
{
    // The base class does not get the press, so the system button starts no press of its own.
    SetFocus();
    ShowPalette();
}

void CBCGColorButton::OnLButtonUp(UINT, POINT)
{
    // The press opened the palette already; the system's click must not follow.
}

void CBCGColorButton::OnKeyDown(UINT nChar, UINT, UINT)
{
    if (nChar == VK_SPACE || nChar == VK_DOWN || nChar == VK_RETURN)
        ShowPalette();
    else
        Default();
}

LRESULT CBCGColorButton::OnGetDlgCode(WPARAM, LPARAM)
{
    // Without the default push button bits the dialog manager does not treat this as a push button
    // whose style it may switch as the focus moves.
    return DLGC_BUTTON;
}

void CBCGColorButton::Choose(COLORREF color)
{
    // The colour is stored before the parent is told, so its BN_CLICKED handler already reads the
    // new one from GetColor.
    SetColor(color);
    HWND hParent = ::GetParent(m_hWnd);
    if (hParent)
        ::SendMessageA(hParent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED), (LPARAM)m_hWnd);
}

void CBCGColorButton::ShowPalette()
{
    RegisterPopupClass();
    PaletteState state = {this, kNone};
    RECT rc;
    GetWindowRect(&rc);
    SIZE size = PaletteSize();
    // The geometry methods work in client pixels, so the border is added here to get the outer
    // window size.
    RECT frame = {0, 0, size.cx, size.cy};
    ::AdjustWindowRectEx(&frame, WS_POPUP | WS_BORDER, FALSE, WS_EX_TOOLWINDOW);
    HWND hPopup = ::CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, BCG_COLOR_POPUP_CLASS, "", WS_POPUP | WS_BORDER,
                                    rc.left, rc.bottom, frame.right - frame.left, frame.bottom - frame.top, m_hWnd,
                                    NULL, ::GetModuleHandleA(NULL), &state);
    if (!hPopup)
        return;
    ::ShowWindow(hPopup, SW_SHOWNOACTIVATE);
    ::SetCapture(hPopup);
    // The palette's own loop: it ends with a choice, a click outside, Escape or a lost capture.
    MSG msg;
    while (state.choice == kNone && ::GetMessageA(&msg, NULL, 0, 0))
    {
        // The popup is shown without being activated and the focus stays where it was. Keys are
        // therefore redirected, so that Escape reaches PopupProc and Space does not open a second
        // palette from the button.
        if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_CHAR)
            msg.hwnd = hPopup;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    // This loop has swallowed the quit message, so it is posted again for the outer loop. The
    // choice is still kNone then, and none of the branches below applies.
    if (msg.message == WM_QUIT)
        ::PostQuitMessage((int)msg.wParam);
    if (::GetCapture() == hPopup)
        ::ReleaseCapture();
    ::DestroyWindow(hPopup);

    // The popup is destroyed and the capture released before the choice is acted on, so the
    // parent's handler or the colour dialog runs without them.
    if (state.choice == kAutomatic)
        Choose((COLORREF)-1);
    else if (state.choice >= 0)
        Choose(m_palette[state.choice]);
    else if (state.choice == kOther)
    {
        CColorDialog dlg(m_color == (COLORREF)-1 ? m_colorAutomatic : m_color, CC_FULLOPEN, this);
        if (dlg.DoModal() == IDOK)
            Choose(dlg.GetColor());
    }
}
