// The wizard preview's panes and window.
#include "wizpreview.h"
#include "pageopt.h"
#include "msgmap.h"
#include "markup.h"
#include "quvapp.h"
#include "wizardres.h"
#include "wiztexts.h"
#include <richedit.h>
#include <algorithm>
#include <cstring>

namespace {

// The value -1 stands for "not set" in the pane colours; such a colour follows the system setting
// and is looked up at each use.
COLORREF OrSystem(COLORREF c, int nSysColor)
{
    return c == (COLORREF)-1 ? ::GetSysColor(nSysColor) : c;
}

// Opaque text output with no characters fills the rectangle with the background colour, so no
// brush has to be made. The device context keeps the changed background colour.
void FillSolid(HDC hdc, int x, int y, int w, int h, COLORREF c)
{
    RECT r = {x, y, x + w, y + h};
    ::SetBkColor(hdc, c);
    ::ExtTextOutA(hdc, 0, 0, ETO_OPAQUE, &r, "", 0, NULL);
}

// NULL and the empty string count as blank, as do texts of spaces, tabs and line ends alone.
BOOL IsBlank(const char* p)
{
    for (; p && *p; p++)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            return FALSE;
    return TRUE;
}

// Text n of a group of the version's wizard texts; empty when the group or the text is missing.
CString GroupText(CData* pVersion, int nGroup, int nIndex)
{
    if (!pVersion || nGroup < 0 || nGroup >= pVersion->m_texts.GetSize())
        return CString();
    CStringArray* pGroup = pVersion->m_texts[nGroup];
    if (!pGroup || nIndex < 0 || nIndex >= pGroup->GetSize())
        return CString();
    return pGroup->GetAt(nIndex);
}

// The builder initialises the rich-edit control at start-up; a host without the builder's
// application object counts the library as loaded when it is.
BOOL RichEditLoaded()
{
    if (CQuvApp* pApp = dynamic_cast<CQuvApp*>(AfxGetApp()))
        return pApp->m_bRichEditAvailable;
    return ::GetModuleHandleA("riched32.dll") != NULL;
}

// A range of 0 to -1 selects the whole text, which is how callers format everything at once.
void SelectRange(HWND hWnd, LONG start, LONG end)
{
    CHARRANGE r = {start, end};
    ::SendMessageA(hWnd, EM_EXSETSEL, 0, (LPARAM)&r);
}

// Only the attributes named in dwMask take effect, so callers pass 0 for the others. yHeight is in
// twips, a twentieth of a point.
void SetSelectionFormat(HWND hWnd, DWORD dwMask, DWORD dwEffects, LONG yHeight, COLORREF color)
{
    CHARFORMATA cf = {};
    cf.cbSize = sizeof cf;
    cf.dwMask = dwMask;
    cf.dwEffects = dwEffects;
    cf.yHeight = yHeight;
    cf.crTextColor = color;
    ::SendMessageA(hWnd, EM_SETCHARFORMAT, SCF_SELECTION, (LPARAM)&cf);
}

// A dialog template from the resources with its style made that of a visible child window.
std::vector<BYTE> ChildTemplate(UINT nId)
{
    std::vector<BYTE> bytes;
    HINSTANCE hInst = AfxGetResourceHandle();
    HRSRC hRes = ::FindResourceA(hInst, MAKEINTRESOURCEA(nId), (LPCSTR)RT_DIALOG);
    HGLOBAL hData = hRes ? ::LoadResource(hInst, hRes) : NULL;
    const BYTE* p = hData ? (const BYTE*)::LockResource(hData) : NULL;
    DWORD n = hRes ? ::SizeofResource(hInst, hRes) : 0;
    // An ordinary dialog template header is 18 bytes long; anything shorter has no usable style
    // field.
    if (!p || n < 18)
        return bytes;
    // The style is changed in a copy, because resource memory must not be written to.
    bytes.assign(p, p + n);
    // An extended template starts with version 1 and the signature 0xFFFF, and its style follows
    // the help id and extended style at offset 12. An ordinary template has the style at offset 0.
    const BOOL bEx = bytes[0] == 1 && bytes[2] == 0xFF && bytes[3] == 0xFF;
    DWORD* pStyle = reinterpret_cast<DWORD*>(bytes.data() + (bEx ? 12 : 0));
    DWORD style = *pStyle;
    // WS_VISIBLE is removed as well, so a new pane stays hidden until ApplySettings has placed and
    // filled it and then shows it.
    style &= ~(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE);
    style |= WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    *pStyle = style;
    return bytes;
}

// Alternating rows of 0x55 and 0xAA set every other pixel, which gives the drag bar its half-tone
// look. The pattern brush keeps its own copy of the bits, so the bitmap can be deleted at once.
HBRUSH MakeCheckerBrush()
{
    WORD rows[8];
    for (int i = 0; i < 8; i++)
        rows[i] = (i & 1) ? 0xAA : 0x55;
    HBITMAP hBmp = ::CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH hBrush = ::CreatePatternBrush(hBmp);
    ::DeleteObject(hBmp);
    return hBrush;
}

} // namespace

// ---- CWizPane ----

BEGIN_MESSAGE_MAP(CWizPane, CDlgEditSurface)
    ON_MESSAGE(WM_CTLCOLORMSGBOX, OnCtlColorMsg) // every WM_CTLCOLOR... message
    ON_MESSAGE(WM_PAINT, OnPaintMsg)
    ON_MESSAGE(WM_DESTROY, OnPaneDestroy)
    ON_MESSAGE(WM_SIZE, OnSizeMsg)
    ON_MESSAGE(WM_LBUTTONUP, OnPaneLButtonUp)
END_MESSAGE_MAP()

CWizPane::CWizPane() {}

// The window goes first, since it may still paint with the brushes and the palette that are
// deleted after it.
CWizPane::~CWizPane()
{
    if (m_hWnd)
        DestroyWindow();
    FreeBitmap();
    if (m_hBackBrush)
        ::DeleteObject(m_hBackBrush);
    if (m_hEditBrush)
        ::DeleteObject(m_hEditBrush);
}

// NULL until CreatePane has set the preview, and also while the preview has no owner; callers must
// test it.
CPageOptDlg* CWizPane::GetOwnerDlg() const
{
    return m_pPreview ? m_pPreview->m_pOwner : NULL;
}

// Fails if the pane already has a window or the template cannot be read. The preview pointer and
// the template members are set before creation because OnInitDialog runs inside that call and may
// need them.
BOOL CWizPane::CreatePane(UINT nTemplate, CWizPreviewDlg* pPreview)
{
    if (m_hWnd)
        return FALSE;
    m_pPreview = pPreview;
    std::vector<BYTE> tpl = ChildTemplate(nTemplate);
    if (tpl.empty())
        return FALSE;
    m_nIDTemplate = nTemplate;
    m_pParentWnd = pPreview;
    HWND hWnd = ::CreateDialogIndirectParamA(AfxGetResourceHandle(), (LPCDLGTEMPLATEA)tpl.data(), pPreview->m_hWnd,
                                             AfxDlgProc, (LPARAM)this);
    return hWnd != NULL;
}

BOOL CWizPane::OnInitDialog()
{
    CDlgEditSurface::OnInitDialog();
    // Rich texts of the layout paint as the installation program paints them.
    for (CDlgObj* pObj : m_objects)
        if (pObj->m_hWnd && pObj->GetKind() == WIZKIND_RICHTEXT)
            ::SendMessageA(pObj->m_hWnd, EM_SETBKGNDCOLOR, 0,
                           (pObj->m_dwFlags & WIZCTL_EDITBACKGROUND) ? OrSystem(m_crEdit, COLOR_WINDOW)
                                                                     : OrSystem(m_crBack, COLOR_BTNFACE));
    m_bInitialised = 1;
    // FALSE keeps the dialog manager from moving the focus into the new pane.
    return FALSE;
}

// The layout objects outlive the window, so their handles and selection marks are reset here.
// Clearing m_bSizeKnown keeps the first WM_SIZE of a later window from being taken as a resize by
// the author.
LRESULT CWizPane::OnPaneDestroy(WPARAM wParam, LPARAM lParam)
{
    LRESULT r = OnDestroyMsg(wParam, lParam);
    for (CDlgObj* pObj : m_objects)
    {
        pObj->m_hWnd = NULL;
        pObj->m_hFrame = NULL;
        pObj->m_bSelected = pObj->m_bPrimary = 0;
    }
    m_bInitialised = 0;
    m_bSizeKnown = 0;
    return r;
}

void CWizPane::OnActivatePane()
{
    if (m_pPreview)
        m_pPreview->OnPaneActivated(this);
}

// Locking also stops the strip drags of the main pane, which test m_bLocked, and disables the
// owner dialog for the same time.
void CWizPane::EnableEditing(BOOL bEnable)
{
    m_bLocked = !bEnable;
    if (CPageOptDlg* pOwner = GetOwnerDlg())
        if (pOwner->m_hWnd)
            ::EnableWindow(pOwner->m_hWnd, bEnable);
}

// Recolours the rich-edit children. With bEditOnly set, only those using the edit colour are
// touched; otherwise both kinds are brought up to date.
void CWizPane::ApplyBackground(BOOL bEditOnly)
{
    if (!m_hWnd)
        return;
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
    {
        char szClass[16] = "";
        ::GetClassNameA(h, szClass, sizeof szClass);
        if (lstrcmpiA(szClass, "RICHEDIT") != 0)
            continue;
        // The ENM_SELCHANGE bit tells the two kinds apart: controls that have it take the pane
        // colour, the others the edit colour. Code that masks the bit out for a while must
        // therefore put the old event mask back.
        BOOL bPlain = (::SendMessageA(h, EM_GETEVENTMASK, 0, 0) & ENM_SELCHANGE) != 0;
        if (bPlain && !bEditOnly)
            ::SendMessageA(h, EM_SETBKGNDCOLOR, 0, OrSystem(m_crBack, COLOR_BTNFACE));
        else if (!bPlain)
            ::SendMessageA(h, EM_SETBKGNDCOLOR, 0, OrSystem(m_crEdit, COLOR_WINDOW));
    }
    ::RedrawWindow(m_hWnd, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // The Progress page's transparent group box is drawn over what lies below it.
    if (HWND hGroup = ::GetDlgItem(m_hWnd, IDC_WIZ_PROGRESSFRAME))
    {
        ::InvalidateRect(hGroup, NULL, TRUE);
        ::UpdateWindow(hGroup);
    }
}

void CWizPane::SetBackColor(COLORREF color)
{
    m_crBack = color;
    if (m_hBackBrush)
        ::DeleteObject(m_hBackBrush);
    // A colour of -1 leaves no brush, which makes OnCtlColorMsg fall back to the default
    // background.
    m_hBackBrush = color == (COLORREF)-1 ? NULL : ::CreateSolidBrush(color);
    ApplyBackground(FALSE);
}

void CWizPane::SetEditColor(COLORREF color)
{
    m_crEdit = color;
    if (m_hEditBrush)
        ::DeleteObject(m_hEditBrush);
    // The edit brush is used for WM_CTLCOLOREDIT only; without one, edit controls get the default
    // background.
    m_hEditBrush = color == (COLORREF)-1 ? NULL : ::CreateSolidBrush(color);
    ApplyBackground(TRUE);
}

void CWizPane::SetTextColor(COLORREF color)
{
    m_crText = color;
    ApplyTextColors();
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, NULL, TRUE);
}

void CWizPane::ApplyTextColors()
{
    if (!m_hWnd)
        return;
    COLORREF c = OrSystem(m_crText, COLOR_BTNTEXT);
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
    {
        char szClass[16] = "";
        ::GetClassNameA(h, szClass, sizeof szClass);
        if (lstrcmpiA(szClass, "RICHEDIT") != 0)
            continue;
        // Formatting needs a selection, so selection-change notifications are switched off while
        // the whole text is selected and recoloured, and the old mask is restored afterwards.
        LRESULT events = ::SendMessageA(h, EM_GETEVENTMASK, 0, 0);
        ::SendMessageA(h, EM_SETEVENTMASK, 0, events & ~(LRESULT)ENM_SELCHANGE);
        SelectRange(h, 0, -1);
        SetSelectionFormat(h, CFM_COLOR, 0, 0, c);
        ::SendMessageA(h, EM_SETSEL, (WPARAM)-1, 0);
        ::SendMessageA(h, EM_SETEVENTMASK, 0, events);
    }
}

// The pane keeps the handle but never deletes it, so the font must stay valid as long as the pane
// uses it. Without a window the handle is only remembered.
void CWizPane::SetFont(HFONT hFont)
{
    m_hFont = hFont;
    if (!m_hWnd)
        return;
    ::SendMessageA(m_hWnd, WM_SETFONT, (WPARAM)hFont, TRUE);
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        ::SendMessageA(h, WM_SETFONT, (WPARAM)hFont, TRUE);
}

void CWizPane::FreeBitmap()
{
    if (m_hPalette)
        ::DeleteObject(m_hPalette);
    m_hPalette = NULL;
    m_dib.clear();
}

void CWizPane::LoadBitmapFile(const char* pszPath)
{
    // The old bitmap goes first, so a file that cannot be read leaves the pane without a picture
    // rather than with the previous one.
    FreeBitmap();
    if (!ReadBitmapFileForPane(pszPath, m_dib))
        return;
    // Laid out like LOGPALETTE, but with room for all 256 entries, since LOGPALETTE itself
    // declares only one.
    struct
    {
        WORD version;
        WORD count;
        PALETTEENTRY entries[256];
    } pal;
    // The bitmap stays loaded when no palette can be built for it; PaintPane then draws it without
    // one.
    if (!BuildDibPalette(m_dib, pal.entries))
        return;
    pal.version = 0x300;
    pal.count = 256;
    HDC hdc = ::GetDC(NULL);
    // On an 8-bit palette display the first and last ten entries are reserved for system colours.
    // Copying them to 0-9 and 246-255 leaves the 236 entries between for the picture.
    if (::GetDeviceCaps(hdc, PLANES) * ::GetDeviceCaps(hdc, BITSPIXEL) == 8 &&
        (::GetDeviceCaps(hdc, RASTERCAPS) & RC_PALETTE))
    {
        ::GetSystemPaletteEntries(hdc, 0, 10, pal.entries);
        ::GetSystemPaletteEntries(hdc, 246, 10, pal.entries + 246);
    }
    ::ReleaseDC(NULL, hdc);
    // Without a palette the bitmap is still shown.
    m_hPalette = ::CreatePalette(reinterpret_cast<LOGPALETTE*>(&pal));
}

SIZE CWizPane::GetBitmapSize() const
{
    const BITMAPINFOHEADER* h = DibHeader(m_dib);
    if (!h)
        return SIZE{0, 0};
    // A negative height marks a bitmap stored top-down, so -120 is returned as 120. Without a
    // bitmap the size is 0 by 0.
    return SIZE{h->biWidth, h->biHeight < 0 ? -h->biHeight : h->biHeight};
}

// Starts the tracking of size changes. Until this has run, OnSizeMsg ignores new sizes, so the
// first placement of the panes does not move the controls of the layout.
void CWizPane::RecordPaneSize()
{
    if (!m_hWnd)
        return;
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    m_nWidth = rc.right;
    m_nHeight = rc.bottom;
    m_bSizeKnown = 1;
}

LRESULT CWizPane::OnSizeMsg(WPARAM, LPARAM lParam)
{
    LRESULT r = Default();
    int cx = (short)LOWORD(lParam), cy = (short)HIWORD(lParam);
    if (m_bSizeKnown && (cx != m_nWidth || cy != m_nHeight))
    {
        // The handler gets both the change and the new size: a pane going from 300 to 320 pixels
        // wide reports dx 20 and cx 320. The new size is recorded before the call, so the next
        // message is measured from it.
        int dx = cx - m_nWidth, dy = cy - m_nHeight;
        m_nWidth = cx;
        m_nHeight = cy;
        OnPaneResized(dx, dy, cx, cy);
    }
    return r;
}

LRESULT CWizPane::OnPaneLButtonUp(WPARAM wParam, LPARAM lParam)
{
    // Only a plain click brings up the pane's settings page; releasing the button after a rubber
    // band, a move or a resize does not.
    if (!m_bRubberBand && !m_bMovePending && !m_bResizing)
        if (CPageOptDlg* pOwner = GetOwnerDlg())
            pOwner->ShowSheetPage(GetSheetPage());
    return OnLButtonUpMsg(wParam, lParam);
}

LRESULT CWizPane::OnCtlColorMsg(WPARAM wParam, LPARAM)
{
    HDC hdc = (HDC)wParam;
    const UINT message = m_current.message;
    const BOOL bEdit = message == WM_CTLCOLOREDIT;
    HBRUSH hBrush = bEdit ? m_hEditBrush : m_hBackBrush;
    COLORREF back = bEdit ? m_crEdit : m_crBack;
    // With neither a brush nor a text colour of its own, the pane has nothing to add to the
    // default colours.
    if (!hBrush && m_crText == (COLORREF)-1)
        return Default();
    if (!hBrush)
    {
        // Default handling sets a text colour of its own, so the pane's colour must be applied
        // after it.
        LRESULT r = Default();
        ::SetTextColor(hdc, m_crText);
        return r;
    }
    if (m_crText != (COLORREF)-1)
        ::SetTextColor(hdc, m_crText);
    if (back != (COLORREF)-1)
        ::SetBkColor(hdc, back);
    return (LRESULT)hBrush;
}

void CWizPane::PaintPane(HDC hdc)
{
    HPALETTE hOld = NULL;
    if (m_hPalette)
    {
        hOld = ::SelectPalette(hdc, m_hPalette, FALSE);
        ::RealizePalette(hdc);
    }
    COLORREF dark, light;
    if (m_crBack == (COLORREF)-1)
    {
        dark = ::GetSysColor(COLOR_BTNSHADOW);
        light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    }
    else
    {
        // A pane with its own colour gets a shadow of half its brightness: RGB(200, 100, 50) gives
        // RGB(100, 50, 25).
        dark = RGB(GetRValue(m_crBack) / 2, GetGValue(m_crBack) / 2, GetBValue(m_crBack) / 2);
        light = RGB(255, 255, 255);
    }
    if (const BITMAPINFOHEADER* h = DibHeader(m_dib))
    {
        SIZE size = GetBitmapSize();
        RECT r = GetBitmapRect();
        ::StretchDIBits(hdc, r.left, r.top, size.cx, size.cy, 0, 0, size.cx, size.cy, DibPixels(m_dib),
                        reinterpret_cast<const BITMAPINFO*>(h), DIB_RGB_COLORS, SRCCOPY);
        if (HasBitmapBorder())
        {
            int L = r.left, T = r.top, W = r.right - r.left, H = r.bottom - r.top;
            // The dark top and left lines stop one pixel short, leaving the shared corners to the
            // light bottom and right lines. Together they make the picture look sunken.
            FillSolid(hdc, L, T, W - 1, 1, dark);
            FillSolid(hdc, L, T, 1, H - 1, dark);
            FillSolid(hdc, L, T + H - 1, W, 1, light);
            FillSolid(hdc, L + W - 1, T, 1, H, light);
        }
    }
    if (HasSeparator())
    {
        RECT s = GetSeparatorRect();
        if (SeparatorIsVertical())
        {
            // One dark and one light line side by side look like an engraved groove, which is why
            // separator rectangles are two pixels thick.
            FillSolid(hdc, s.left, s.top, 1, s.bottom - s.top, dark);
            FillSolid(hdc, s.left + 1, s.top, 1, s.bottom - s.top, light);
        }
        else
        {
            FillSolid(hdc, s.left, s.top, s.right - s.left, 1, dark);
            FillSolid(hdc, s.left, s.top + 1, s.right - s.left, 1, light);
        }
    }
    // hOld is NULL when no palette was selected, and then there is nothing to restore.
    if (hOld)
        ::SelectPalette(hdc, hOld, TRUE);
}

LRESULT CWizPane::OnPaintMsg(WPARAM, LPARAM)
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    PaintPane(hdc);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

// Shows marked-up text in a control. A control that is missing is skipped, and markup that cannot
// be parsed leaves the old text in place. Plain controls get the text without tags, while
// rich-edit controls also get the formatting runs.
void CWizPane::SetMarkupText(int nId, const char* pszText)
{
    HWND hCtl = m_hWnd ? ::GetDlgItem(m_hWnd, nId) : NULL;
    if (!hCtl)
        return;
    CString text = pszText ? pszText : "";
    // NULL and blank texts are replaced by the placeholder from the string table, so the author
    // can still see where the control lies.
    if (IsBlank(text))
        text.LoadString(IDS_EMPTY_TEXT);
    ParsedMarkup parsed;
    if (!ParseMarkup(text, &parsed))
        return;
    ::SetWindowTextA(hCtl, parsed.plain);
    if (RichEditLoaded() && IsRichTextControl(hCtl))
    {
        LRESULT events = ::SendMessageA(hCtl, EM_GETEVENTMASK, 0, 0);
        ::SendMessageA(hCtl, EM_SETEVENTMASK, 0, events & ~(LRESULT)ENM_SELCHANGE);
        SelectRange(hCtl, 0, -1);
        // The base colour covers the whole text first, so that the colours of the runs applied
        // below stay on top of it.
        SetSelectionFormat(hCtl, CFM_COLOR, 0, 0, OrSystem(m_crText, COLOR_BTNTEXT));
        // Runs come closed pairs first, then the kinds left open in tag order: a colour formatted
        // later covers an earlier one.
        for (uint32_t i = 0; i < parsed.runCount; i++)
        {
            const MarkupRun& run = parsed.runs[i];
            const MarkupFormat& f = kMarkupFormats[run.row];
            SelectRange(hCtl, (LONG)run.start, (LONG)run.end);
            // Run sizes are in points and the control wants twips: 12 points become 240.
            SetSelectionFormat(hCtl, f.mask, f.effects, (LONG)(run.size * 20), f.colour);
        }
        ::SendMessageA(hCtl, EM_SETSEL, (WPARAM)-1, 0);
        ::SendMessageA(hCtl, EM_SETEVENTMASK, 0, events);
    }
    FreeParsedMarkup(&parsed);
}

// ---- the four panes ----

BOOL CWizPane::HasCurrentPageFlag(DWORD dwMask) const
{
    CPageOptDlg* p = GetOwnerDlg();
    return p && p->HasPageFlag(dwMask);
}

DWORD CWizPane::GetCurrentPageFlags() const
{
    CPageOptDlg* p = GetOwnerDlg();
    // Without an owner no flag is set, so the bitmap placement works with 0.
    return p ? p->GetCurrentLayout()->m_dwFlags : 0;
}

SIZE CWizPane::GetClientSize() const
{
    RECT rc = {0, 0, 0, 0};
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &rc);
    return SIZE{rc.right, rc.bottom};
}

BOOL CWizLeftPane::HasSeparator() { return HasCurrentPageFlag(WIZPAGE_LEFTSEPARATOR); }
BOOL CWizLeftPane::HasBitmapBorder() { return HasCurrentPageFlag(WIZPAGE_LEFTBORDER); }

RECT CWizLeftPane::GetSeparatorRect()
{
    SIZE c = GetClientSize();
    // The separator takes the last two pixel columns: in a pane 150 wide it covers 148 and 149.
    return RECT{c.cx - 2, 0, c.cx, c.cy};
}

RECT CWizLeftPane::GetBitmapRect()
{
    SIZE c = GetClientSize(), s = GetBitmapSize();
    return GetLeftBitmapRect(s.cx, s.cy, c.cx, c.cy, GetCurrentPageFlags());
}

BOOL CWizTopPane::HasSeparator() { return HasCurrentPageFlag(WIZPAGE_TOPSEPARATOR); }
BOOL CWizTopPane::HasBitmapBorder() { return HasCurrentPageFlag(WIZPAGE_TOPBORDER); }

RECT CWizTopPane::GetSeparatorRect()
{
    SIZE c = GetClientSize();
    // Here the separator lies in the last two pixel rows, along the border with the main pane.
    return RECT{0, c.cy - 2, c.cx, c.cy};
}

RECT CWizTopPane::GetBitmapRect()
{
    SIZE c = GetClientSize(), s = GetBitmapSize();
    return GetTopBitmapRect(s.cx, s.cy, c.cx, c.cy, GetCurrentPageFlags());
}

// SetMarkupText applies the base colour and then the runs, so refilling the texts changes the
// colour without losing colours given in the markup.
void CWizTopPane::ApplyTextColors()
{
    FillTexts();
}

void CWizTopPane::FillTexts()
{
    CPageOptDlg* p = GetOwnerDlg();
    // With several pages selected there is no single page whose texts could be shown, so the
    // present ones stay.
    if (!p || !m_hWnd || p->IsMultiSelect())
        return;
    // The page number is also the text group number; texts 0 and 1 of the group are the header's
    // title and subtitle.
    const int t = p->GetCurrentPage();
    CString title = GroupText(p->GetVersion(), t, 0);
    CString subtitle = GroupText(p->GetVersion(), t, 1);
    if (IsBlank(title))
        title.LoadString(IDS_EMPTY_TEXT);
    // A title that does not begin with a tag is shown bold, so "Welcome" becomes "<b>Welcome</b>".
    // One that begins with a tag keeps the author's own formatting.
    if (title.IsEmpty() || title[0] != '<')
        title = "<b>" + title + "</b>";
    SetMarkupText(IDC_WIZ_HEADERTITLE, title);
    SetMarkupText(IDC_WIZ_HEADERTEXT, subtitle);
}

// The top controls of each page layout follow the resize, not just those of the page on show. The
// current page is stored first, because the anchors work on the layouts and would otherwise miss
// positions changed in the pane.
void CWizTopPane::OnPaneResized(int dx, int dy, int cx, int cy)
{
    CPageOptDlg* p = GetOwnerDlg();
    if (!p)
        return;
    CInstWizPageLayout* pCur = p->GetCurrentLayout();
    StoreLayout(pCur->m_topControls, TRUE);
    CInstWizPageLayoutArray& pages = p->GetPageLayouts();
    for (INT_PTR i = 0; i < pages.GetSize(); i++)
        ApplyAnchors(pages[i]->m_topControls, GetTopAnchorTable(), dx, dy, cx, cy);
    StoreLayout(pCur->m_topControls, FALSE);
}

// The anchors depend on the current page, so the table has to be fetched again after a page
// change.
const CAnchorItem* CWizMainPane::GetAnchorTable()
{
    CPageOptDlg* p = GetOwnerDlg();
    return p ? GetMainAnchorTable(p->GetCurrentPage()) : NULL;
}

void CWizMainPane::ApplyTextColors()
{
    FillSampleTexts();
}

void CWizMainPane::FillSampleTexts()
{
    CPageOptDlg* p = GetOwnerDlg();
    if (!p || !m_hWnd || p->IsMultiSelect())
        return;
    const int t = p->GetCurrentPage();
    CData* v = p->GetVersion();
    // Texts 2 to 5 go to four consecutive control ids starting at IDC_WIZ_TEXT1, as texts 0 and 1
    // belong to the top pane. A text missing from the group leaves its control unchanged.
    for (int i = 0; i < 4; i++)
        if (v && t < v->m_texts.GetSize() && v->m_texts[t] && 2 + i < v->m_texts[t]->GetSize())
            SetMarkupText(IDC_WIZ_TEXT1 + i, GroupText(v, t, 2 + i));
    CString empty;
    empty.LoadString(IDS_EMPTY_TEXT);
    switch (t)
    {
    case WIZPAGE_DIRECTORY:
        ::SetDlgItemTextA(m_hWnd, IDC_WIZ_BROWSE, "...");
        // Text 8 serves as the sample for both the needed and the free space, while texts 6 and 7
        // are their labels.
        SetMarkupText(IDC_WIZ_NEEDEDLABEL, GroupText(v, t, 6));
        SetMarkupText(IDC_WIZ_SPACENEEDED, GroupText(v, t, 8));
        SetMarkupText(IDC_WIZ_FREELABEL, GroupText(v, t, 7));
        SetMarkupText(IDC_WIZ_SPACEFREE, GroupText(v, t, 8));
        break;
    case WIZPAGE_INSTALLING:
        ::SetDlgItemTextA(m_hWnd, IDC_WIZ_FILENAME, "c:\\Program Files\\Company\\MyProduct.exe");
        ::SetDlgItemTextA(m_hWnd, IDC_WIZ_PERCENT, "100%");
        break;
    case WIZPAGE_END:
        // Texts 3 and 4 are set again without the loop's size test, so a missing one shows the
        // placeholder. The fourth control, which the loop may have filled with text 5, ends up
        // with the placeholder too.
        SetMarkupText(IDC_WIZ_TEXT2, GroupText(v, t, 3));
        SetMarkupText(IDC_WIZ_TEXT3, GroupText(v, t, 4));
        ::SetDlgItemTextA(m_hWnd, IDC_WIZ_VIEW, GroupText(v, t, 6));
        ::SetDlgItemTextA(m_hWnd, IDC_WIZ_LAUNCH, GroupText(v, t, 7));
        ::SetDlgItemTextA(m_hWnd, IDC_WIZ_TEXT4, empty);
        break;
    }
}

void CWizMainPane::OnPaneResized(int dx, int dy, int cx, int cy)
{
    CPageOptDlg* p = GetOwnerDlg();
    if (!p)
        return;
    CInstWizPageLayout* pCur = p->GetCurrentLayout();
    StoreLayout(pCur->m_controls, TRUE);
    CInstWizPageLayoutArray& pages = p->GetPageLayouts();
    // The pane size is converted for each page. With a current left column of 100 and a pane 400
    // wide, a page whose column is 150 gets 400 + (100 - 150) = 350.
    for (INT_PTR i = 0; i < pages.GetSize(); i++)
    {
        CInstWizPageLayout* pPage = pages[i];
        const CAnchorItem* pTable = GetMainAnchorTable((int)i);
        // A page without an anchor table keeps its controls where they are.
        if (!pTable)
            continue;
        // Each page's own main pane differs from the current one by its own column and row.
        ApplyAnchors(pPage->m_controls, pTable, dx, dy, cx + (pCur->m_nLeftWidth - pPage->m_nLeftWidth),
                     cy + (pCur->m_nTopHeight - pPage->m_nTopHeight));
    }
    StoreLayout(pCur->m_controls, FALSE);
}

BEGIN_MESSAGE_MAP(CWizMainPane, CWizPane)
    ON_MESSAGE(WM_PAINT, OnMainPaint)
    ON_MESSAGE(WM_SETCURSOR, OnMainSetCursor)
    ON_MESSAGE(WM_LBUTTONDOWN, OnMainLButtonDown)
    ON_MESSAGE(WM_MOUSEMOVE, OnMainMouseMove)
    ON_MESSAGE(WM_LBUTTONUP, OnMainLButtonUp)
    ON_MESSAGE(WM_CAPTURECHANGED, OnMainCaptureChanged)
END_MESSAGE_MAP()

const int kStrip = 5;

// Returns 1 for the strip that sets the top row height, 2 for the one that sets the left column
// width and 0 elsewhere. m_nSplitMode uses the same values. The top strip is tested first, so the
// shared corner at (2, 2) gives 1.
int CWizMainPane::HitTestStrips(POINT pt) const
{
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    RECT top = {0, 0, rc.right, kStrip}, left = {0, 0, kStrip, rc.bottom};
    if (::PtInRect(&top, pt))
        return 1;
    if (::PtInRect(&left, pt))
        return 2;
    return 0;
}

// Replaces the base painting in this pane: just the two hatched strips are drawn, which show where
// the top row and the left column can be dragged.
LRESULT CWizMainPane::OnMainPaint(WPARAM, LPARAM)
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    HBRUSH hHatch = ::CreateHatchBrush(HS_BDIAGONAL, ::GetSysColor(COLOR_HIGHLIGHT));
    ::SetBkMode(hdc, OPAQUE);
    ::SetBkColor(hdc, ::GetSysColor(COLOR_WINDOW));
    RECT top = {0, 0, rc.right, kStrip}, left = {0, 0, kStrip, rc.bottom};
    ::FillRect(hdc, &top, hHatch);
    ::FillRect(hdc, &left, hHatch);
    ::DeleteObject(hHatch);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT CWizMainPane::OnMainSetCursor(WPARAM wParam, LPARAM lParam)
{
    // The low word is the hit-test code; borders and other non-client parts keep the base class's
    // cursors.
    if (LOWORD(lParam) != HTCLIENT)
        return OnSetCursorMsg(wParam, lParam);
    int nMode = m_nSplitMode;
    if (!nMode)
    {
        POINT pt;
        ::GetCursorPos(&pt);
        ::ScreenToClient(m_hWnd, &pt);
        nMode = HitTestStrips(pt);
    }
    HCURSOR hCursor = NULL;
    if (nMode)
    {
        hCursor = ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nMode == 1 ? IDC_SPLIT_TOPROW : IDC_SPLIT_LEFTCOLUMN));
        // Falls back to the standard sizing arrows when the program's own split cursor cannot be
        // loaded.
        if (!hCursor)
            hCursor = ::LoadCursorA(NULL, nMode == 1 ? IDC_SIZENS : IDC_SIZEWE);
    }
    ::SetCursor(hCursor ? hCursor : ::LoadCursorA(NULL, IDC_ARROW));
    return TRUE;
}

// Inverts the pixels under the bar, so a second call at the same place removes it. Each move must
// therefore draw once at the old position and once at the new one. The bar is drawn on the preview
// window so that it can extend over the other panes.
void CWizMainPane::DrawBar()
{
    if (!m_pPreview || !m_pPreview->m_hWnd || !m_hBarBrush)
        return;
    RECT r = m_rcBar;
    ::MapWindowPoints(m_hWnd, m_pPreview->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    HDC hdc = ::GetDCEx(m_pPreview->m_hWnd, NULL, DCX_CACHE | DCX_LOCKWINDOWUPDATE);
    HBRUSH hOld = (HBRUSH)::SelectObject(hdc, m_hBarBrush);
    ::PatBlt(hdc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATINVERT);
    ::SelectObject(hdc, hOld);
    ::ReleaseDC(m_pPreview->m_hWnd, hdc);
}

// Keeps the bar inside the preview's client area, working in preview coordinates and converting
// back at the end. In a client area 600 wide, a bar whose right edge reaches 610 is put at 595 to
// 600.
void CWizMainPane::ClampBar()
{
    RECT client;
    ::GetClientRect(m_pPreview->m_hWnd, &client);
    RECT r = m_rcBar;
    ::MapWindowPoints(m_hWnd, m_pPreview->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    if (m_nSplitMode == 2)
    {
        if (r.left < 0)
            r.left = 0, r.right = kStrip;
        if (r.right > client.right)
            r.right = client.right, r.left = client.right - kStrip;
    }
    else
    {
        // The top row ends above the button bar: the main pane never gets a negative height.
        CPageOptDlg* p = GetOwnerDlg();
        // With a client height of 400 and a button bar of 40, the bar may reach down to 360, so
        // its top is at most 355.
        int nLimit = client.bottom - (p ? p->GetBarHeight() : 0);
        if (nLimit < kStrip)
            nLimit = kStrip;
        if (r.top < 0)
            r.top = 0, r.bottom = kStrip;
        if (r.bottom > nLimit)
            r.bottom = nLimit, r.top = nLimit - kStrip;
    }
    ::MapWindowPoints(m_pPreview->m_hWnd, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    m_rcBar = r;
}

LRESULT CWizMainPane::OnMainLButtonDown(WPARAM wParam, LPARAM lParam)
{
    POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    // A locked pane never starts a split drag; the press goes to the layout editing of the base
    // class instead.
    int nMode = m_bLocked ? 0 : HitTestStrips(pt);
    if (!nMode)
        return OnLButtonDownMsg(wParam, lParam);
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    m_nSplitMode = nMode;
    // Remembers where in the strip the button went down, so the bar does not jump to the pointer:
    // a press at y 3 followed by a move to y 50 puts its top at 47.
    m_nPressOffset = nMode == 1 ? pt.y : pt.x;
    m_rcBar = nMode == 1 ? RECT{0, 0, rc.right, kStrip} : RECT{0, 0, kStrip, rc.bottom};
    if (m_hBarBrush)
        ::DeleteObject(m_hBarBrush);
    m_hBarBrush = MakeCheckerBrush();
    ::SetCapture(m_hWnd);
    // The first drawing makes the bar visible; from here on each DrawBar call either removes or
    // shows it, so the calls must stay in pairs.
    DrawBar();
    return 0;
}

LRESULT CWizMainPane::OnMainMouseMove(WPARAM wParam, LPARAM lParam)
{
    if (!m_nSplitMode)
        return OnMouseMoveMsg(wParam, lParam);
    POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    // Removes the bar at its old position, which must happen before m_rcBar changes.
    DrawBar();
    if (m_nSplitMode == 2)
    {
        m_rcBar.left = pt.x - m_nPressOffset;
        m_rcBar.right = m_rcBar.left + kStrip;
    }
    else
    {
        m_rcBar.top = pt.y - m_nPressOffset;
        m_rcBar.bottom = m_rcBar.top + kStrip;
    }
    ClampBar();
    DrawBar();
    return 0;
}

// Call this only after the bar has been drawn away: without the brush DrawBar does nothing, and
// the inverted pixels would stay on the screen.
void CWizMainPane::EndSplitDrag()
{
    m_nSplitMode = 0;
    if (m_hBarBrush)
        ::DeleteObject(m_hBarBrush);
    m_hBarBrush = NULL;
}

LRESULT CWizMainPane::OnMainLButtonUp(WPARAM wParam, LPARAM lParam)
{
    if (!m_nSplitMode)
    {
        // A plain click in the main pane selects sheet page 1, the same one that OnPaneActivated
        // uses for this pane.
        if (!m_bRubberBand && !m_bMovePending && !m_bResizing)
            if (CPageOptDlg* p = GetOwnerDlg())
                p->ShowSheetPage(1);
        return OnLButtonUpMsg(wParam, lParam);
    }
    const int nMode = m_nSplitMode;
    // The mode ends first: releasing the capture must not cancel the drop.
    m_nSplitMode = 0;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    m_nSplitMode = nMode;
    // Removes the bar while m_rcBar still holds its last place, before the panes are laid out
    // again.
    DrawBar();
    m_nSplitMode = 0;
    // In preview coordinates the bar's left edge is the new column width and its top the new row
    // height, since the left and top panes start at 0.
    RECT r = m_rcBar;
    ::MapWindowPoints(m_hWnd, m_pPreview->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    CPageOptDlg* p = GetOwnerDlg();
    if (p)
    {
        CInstWizPageLayout* pCur = p->GetCurrentLayout();
        // The old size is read before the setter changes the layout, because the Ctrl case below
        // needs the difference.
        const int nOld = nMode == 2 ? pCur->m_nLeftWidth : pCur->m_nTopHeight;
        const int nNew = nMode == 2 ? r.left : r.top;
        const BOOL bCurrentSelected = p->IsPageSelected(p->GetCurrentPage());
        if (nMode == 2)
            p->SetLeftColumnWidth(nNew);
        else
            p->SetTopRowHeight(nNew);
        // With Ctrl the window grows by the change so that the main pane keeps its size (only
        // when the current page's own size changed).
        if ((wParam & MK_CONTROL) && bCurrentSelected && nNew != nOld)
        {
            // Widening the left column from 100 to 130 with Ctrl held makes a window 600 wide grow
            // to 630. Moving the split back by the same amount shrinks it again.
            RECT wr;
            ::GetWindowRect(m_pPreview->m_hWnd, &wr);
            int w = wr.right - wr.left, h = wr.bottom - wr.top;
            if (nMode == 2)
                w += nNew - nOld;
            else
                h += nNew - nOld;
            ::SetWindowPos(m_pPreview->m_hWnd, NULL, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        // Lays out the panes from the new sizes and refreshes their contents.
        m_pPreview->ApplySettings();
    }
    EndSplitDrag();
    return 0;
}

LRESULT CWizMainPane::OnMainCaptureChanged(WPARAM, LPARAM)
{
    LRESULT r = Default();
    // A drag that loses the capture is cancelled: the bar is removed and no size changes. After a
    // normal drop the mode is already 0, so nothing happens here.
    if (m_nSplitMode)
    {
        DrawBar();
        EndSplitDrag();
    }
    return r;
}

// The button bar is shared by all pages, so its separator follows a flag of the whole template and
// not one of the current page.
BOOL CWizBottomPane::HasSeparator()
{
    CPageOptDlg* p = GetOwnerDlg();
    return p && p->HasGlobalFlag(WIZTPL_SEPARATOR);
}

RECT CWizBottomPane::GetSeparatorRect()
{
    return RECT{0, 0, GetClientSize().cx, 2};
}

void CWizBottomPane::ApplyTextColors()
{
    FillTexts();
}

void CWizBottomPane::FillTexts()
{
    CPageOptDlg* p = GetOwnerDlg();
    if (!p || !m_hWnd)
        return;
    CData* v = p->GetVersion();
    ::SetDlgItemTextA(m_hWnd, IDC_WIZ_BACK, GroupText(v, kButtonGroup, 0));
    ::SetDlgItemTextA(m_hWnd, IDOK, GroupText(v, kButtonGroup, 1));
    ::SetDlgItemTextA(m_hWnd, IDCANCEL, GroupText(v, kButtonGroup, 2));
    // The Information page may name its own Next button in text 3. After trimming, an empty text
    // or "<None>" in any case keeps the general caption set above.
    if (p->GetCurrentPage() == WIZPAGE_INFORMATION)
    {
        CString next = GroupText(v, WIZPAGE_INFORMATION, 3);
        next.Trim();
        if (!next.IsEmpty() && next.CompareNoCase("<None>") != 0)
            ::SetDlgItemTextA(m_hWnd, IDOK, next);
    }
}

// The template has one set of bar controls, so there is no loop over the pages as in the top and
// main panes.
void CWizBottomPane::OnPaneResized(int dx, int dy, int cx, int cy)
{
    CPageOptDlg* p = GetOwnerDlg();
    if (!p)
        return;
    CInstWizControlArray& bar = p->GetTemplate().m_barControls;
    StoreLayout(bar, TRUE);
    ApplyAnchors(bar, GetBottomAnchorTable(), dx, dy, cx, cy);
    StoreLayout(bar, FALSE);
}

// ---- CWizPreviewDlg ----

BEGIN_MESSAGE_MAP(CWizPreviewDlg, CDialog)
    ON_MESSAGE(WM_SIZE, OnSizeMsg)
    ON_MESSAGE(WM_GETMINMAXINFO, OnMinMaxMsg)
END_MESSAGE_MAP()

CWizPreviewDlg::CWizPreviewDlg() {}

BOOL CWizPreviewDlg::CreatePreview(CPageOptDlg* pOwner)
{
    // Set before Create, because OnInitDialog runs during that call and reads the owner's layout.
    m_pOwner = pOwner;
    return Create(IDD_WIZ_PREVIEW, pOwner);
}

BOOL CWizPreviewDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // When no owner was set beforehand, the parent window is used if it is a CPageOptDlg;
    // otherwise the preview stays without panes.
    if (!m_pOwner)
        m_pOwner = dynamic_cast<CPageOptDlg*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd)));
    if (!m_pOwner)
        return TRUE;
    CInstWizPageLayout* pCur = m_pOwner->GetCurrentLayout();
    HFONT hFont = m_pOwner->GetWizardFont();
    // The font is put in place before the panes have windows, so it is known while they are being
    // created.
    for (CWizPane* p : {(CWizPane*)&m_left, (CWizPane*)&m_top, (CWizPane*)&m_main, (CWizPane*)&m_bottom})
        p->m_hFont = hFont;
    m_left.CreatePane(IDD_WIZ_LEFTPANE, this);
    // The controls are loaded before the pane is created, because its OnInitDialog goes through
    // the objects. The left pane has none to load.
    m_top.LoadLayout(pCur->m_topControls);
    m_top.CreatePane(IDD_WIZ_PAGESIZE, this);
    m_main.LoadLayout(pCur->m_controls);
    m_main.CreatePane(IDD_WIZ_PAGESIZE, this);
    m_bottom.LoadLayout(m_pOwner->GetTemplate().m_barControls);
    m_bottom.CreatePane(IDD_WIZ_BARSIZE, this);
    // The template stores the size of the client area; the frame and caption are added here to get
    // the window size.
    RECT rc = {0, 0, m_pOwner->GetTemplate().m_nWidth, m_pOwner->GetTemplate().m_nHeight};
    ::AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    ::SetWindowPos(m_hWnd, NULL, 0, 0, rc.right - rc.left, rc.bottom - rc.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    LayoutPanes(client.right, client.bottom);
    // Recorded only after LayoutPanes has given the panes their real sizes; earlier, that first
    // placement would count as a resize and shift the anchored controls. The left pane is not
    // recorded and so gets no resize handling.
    m_top.RecordPaneSize();
    m_bottom.RecordPaneSize();
    m_main.RecordPaneSize();
    ApplySettings();
    return TRUE;
}

// The sizes are limited to the window for display, without changing the stored ones. The button
// bar takes its height first and the top row what is left. With 600 by 400, a column of 120, a row
// of 60 and a bar of 40, the main pane is 480 by 300 at (120, 60).
void CWizPreviewDlg::LayoutPanes(int W, int H)
{
    if (!m_pOwner)
        return;
    CInstWizPageLayout* pCur = m_pOwner->GetCurrentLayout();
    const int L = std::max(0, std::min(pCur->m_nLeftWidth, W));
    const int B = std::max(0, std::min(m_pOwner->GetBarHeight(), H));
    const int T = std::max(0, std::min(pCur->m_nTopHeight, H - B));
    struct
    {
        CWizPane* pane;
        int x, y, w, h;
    } places[] = {{&m_left, 0, 0, L, H - B}, {&m_top, L, 0, W - L, T}, {&m_main, L, T, W - L, H - B - T}, {&m_bottom, 0, H - B, W, B}};
    for (auto& p : places)
        if (p.pane->m_hWnd)
        {
            ::MoveWindow(p.pane->m_hWnd, p.x, p.y, std::max(0, p.w), std::max(0, p.h), TRUE);
            ::InvalidateRect(p.pane->m_hWnd, NULL, TRUE);
        }
}

// Brings the whole preview in line with the current page and the template. It can be called again
// after any change, as it replaces brushes, bitmaps and texts and reads the bitmap files anew.
void CWizPreviewDlg::ApplySettings()
{
    if (!m_pOwner || !m_hWnd)
        return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    LayoutPanes(client.right, client.bottom);
    CInstWizPageLayout* pCur = m_pOwner->GetCurrentLayout();
    m_left.SetBackColor(pCur->m_crLeft);
    m_left.LoadBitmapFile(pCur->m_strLeftBitmap);
    m_top.SetBackColor(pCur->m_crTop);
    m_top.SetTextColor(pCur->m_crTopText);
    m_top.LoadBitmapFile(pCur->m_strTopBitmap);
    m_bottom.SetBackColor(m_pOwner->GetBottomBackColor());
    m_main.SetBackColor(pCur->m_crBack);
    m_main.SetTextColor(pCur->m_crText);
    m_main.SetEditColor(pCur->m_crEditBack);
    HFONT hFont = m_pOwner->GetWizardFont();
    m_top.SetFont(hFont);
    m_main.SetFont(hFont);
    m_bottom.SetFont(hFont);
    // The texts come after the fonts, because WM_SETFONT also reaches the rich-edit controls and
    // could disturb formatting already applied.
    m_top.FillTexts();
    m_main.FillSampleTexts();
    m_bottom.FillTexts();
    // The panes are created hidden, so this is where they first appear. SW_SHOWNA shows them
    // without taking the activation from the window in use.
    for (CWizPane* p : {(CWizPane*)&m_left, (CWizPane*)&m_top, (CWizPane*)&m_main, (CWizPane*)&m_bottom})
        if (p->m_hWnd)
        {
            ::ShowWindow(p->m_hWnd, SW_SHOWNA);
            ::InvalidateRect(p->m_hWnd, NULL, TRUE);
        }
}

// Copies the controls of the main, top and bottom panes back to the layouts. The first two belong
// to the current page, so this has to run before another page becomes current.
void CWizPreviewDlg::StoreLayouts()
{
    if (!m_pOwner)
        return;
    CInstWizPageLayout* pCur = m_pOwner->GetCurrentLayout();
    m_main.StoreLayout(pCur->m_controls, TRUE);
    m_top.StoreLayout(pCur->m_topControls, TRUE);
    m_bottom.StoreLayout(m_pOwner->GetTemplate().m_barControls, TRUE);
}

void CWizPreviewDlg::OnPaneActivated(CWizPane* pPane)
{
    // Only one pane may hold selected controls at a time, so the others drop theirs.
    for (CWizPane* p : {(CWizPane*)&m_left, (CWizPane*)&m_top, (CWizPane*)&m_main, (CWizPane*)&m_bottom})
        if (p != pPane)
            p->DeselectAll();
    // The sheet pages are numbered 0 for the button bar, 1 for the main pane, 2 for the left and 3
    // for the top.
    int nPage = pPane == &m_left ? 2 : pPane == &m_top ? 3 : pPane == &m_main ? 1 : 0;
    if (m_pOwner)
        m_pOwner->ShowSheetPage(nPage);
}

LRESULT CWizPreviewDlg::OnSizeMsg(WPARAM, LPARAM lParam)
{
    LRESULT r = Default();
    int cx = (short)LOWORD(lParam), cy = (short)HIWORD(lParam);
    // A minimised window reports 0 by 0; laying out for that would squeeze the panes to nothing
    // and move their anchored controls.
    if ((cx || cy) && m_pOwner)
        LayoutPanes(cx, cy);
    return r;
}

LRESULT CWizPreviewDlg::OnMinMaxMsg(WPARAM, LPARAM lParam)
{
    LRESULT r = Default();
    MINMAXINFO* pInfo = reinterpret_cast<MINMAXINFO*>(lParam);
    // The limits apply to the whole window with its frame, so the client area can be somewhat
    // smaller than 320 by 240.
    pInfo->ptMinTrackSize.x = 320;
    pInfo->ptMinTrackSize.y = 240;
    return r;
}
