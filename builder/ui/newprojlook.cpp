// The look pages of the new-project wizard: the installation program's window (with a mini
// preview), the full-screen background picture, and the wizard template with its pictures.
#include "newproj.h"
#include "filedialog.h"
#include "gdi.h"
#include "winoptsheet.h"
#include "winpage.h"

namespace {

// A bitmap file chosen through the open-file dialog; empty when cancelled.
CString AskForBitmap(const CString& initial, CWnd* pOwner)
{
    // OFN_FILEMUSTEXIST keeps the dialog open until an existing file is named, so callers need no
    // existence test of their own and treat an empty result as "change nothing".
    CFileDialog dialog(TRUE, "bmp", initial, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, LoadText(IDS_NP_BMP_FILTER),
                       pOwner->m_hWnd);
    return dialog.DoModal() == IDOK ? dialog.GetPathName() : CString();
}

void EnableControl(CWnd* pPage, int nId, BOOL bEnable)
{
    // An id that is not in the page's dialog template is skipped, so callers can pass ids without
    // testing for the control first.
    if (CWnd* p = pPage->GetDlgItem(nId))
        p->EnableWindow(bEnable);
}

}  // namespace

// ---- Window ----

BEGIN_MESSAGE_MAP(CWizWindowPage, CWizPage)
    ON_WM_PAINT()                                   // void OnPaint()
    ON_WM_DRAWITEM()                                // void OnDrawItem(int, LPDRAWITEMSTRUCT)
    ON_BN_CLICKED(IDC_NP_SMALL, OnSmall)            // void OnSmall()
    ON_BN_CLICKED(IDC_NP_FULLSCREEN, OnFullScreen)  // void OnFullScreen()
    ON_BN_CLICKED(IDC_NP_GRADIENT, OnGradient)      // void OnGradient()
    ON_BN_CLICKED(IDC_NP_COLOR1, OnColor1)          // void OnColor1()
    ON_BN_CLICKED(IDC_NP_COLOR2, OnColor2)          // void OnColor2()
    ON_EN_CHANGE(IDC_NP_BKDTITLE, OnBackgroundTitle)  // void OnBackgroundTitle()
    ON_BN_CLICKED(IDC_NP_PREVIEW, OnPreview)        // void OnPreview()
END_MESSAGE_MAP()

BOOL CWizWindowPage::OnInitDialog()
{
    CWizPage::OnInitDialog();
    // The full-screen button is addressed as IDC_NP_SMALL + 1, so the two radio button ids must
    // stay adjacent in the resources. Every mode other than WINMODE_FULLSCREEN checks the first
    // button.
    CheckDlgButton(IDC_NP_SMALL + (m_pProject->m_nWindowMode == WINMODE_FULLSCREEN ? 1 : 0), BST_CHECKED);
    RefreshBackgroundTitle();
    CheckDlgButton(IDC_NP_GRADIENT, m_pProject->m_dwWindowFlags & WF_GRADIENT ? BST_CHECKED : BST_UNCHECKED);
    EnableControls();
    return TRUE;
}

BOOL CWizWindowPage::OnSetActive()
{
    PostButtons(NPB_BACK | NPB_NEXT);
    return CWizPage::OnSetActive();
}

// Shows the project's background title in its field. Before the window exists it does nothing and
// loses nothing, because OnInitDialog calls it again once the controls are there.
void CWizWindowPage::RefreshBackgroundTitle()
{
    if (!m_hWnd)
        return;
    // Setting the text of an edit field raises EN_CHANGE at once, inside this call. The flag makes
    // OnBackgroundTitle ignore that notification, so only the user's typing is written to the
    // project.
    m_bFilling = TRUE;
    SetDlgItemText(IDC_NP_BKDTITLE, m_pProject->m_strBkdTitle);
    m_bFilling = FALSE;
}

// Derives the enabled state from the project, not from the check boxes, so each handler must store
// its change before calling this. The second colour needs both full-screen mode and the gradient
// flag. The flag itself survives a switch to the small window, so the gradient returns when full
// screen is chosen again.
void CWizWindowPage::EnableControls()
{
    BOOL bFull = m_pProject->m_nWindowMode == WINMODE_FULLSCREEN;
    BOOL bGradient = bFull && (m_pProject->m_dwWindowFlags & WF_GRADIENT);
    EnableControl(this, IDC_NP_BKDTITLE, bFull);
    EnableControl(this, IDC_NP_COLOR1, bFull);
    EnableControl(this, IDC_NP_GRADIENT, bFull);
    EnableControl(this, IDC_NP_TO, bGradient);
    EnableControl(this, IDC_NP_COLOR2, bGradient);
    EnableControl(this, IDC_NP_PREVIEW, TRUE);
}

void CWizWindowPage::OnSmall()
{
    m_pProject->m_nWindowMode = WINMODE_SMALL;
    EnableControls();
    // The mini preview is not a control of its own but is drawn in OnPaint from the project's
    // fields, so a changed mode shows only after the page is invalidated.
    Invalidate(TRUE);
}

void CWizWindowPage::OnFullScreen()
{
    m_pProject->m_nWindowMode = WINMODE_FULLSCREEN;
    EnableControls();
    Invalidate(TRUE);
}

void CWizWindowPage::OnGradient()
{
    if (IsDlgButtonChecked(IDC_NP_GRADIENT))
        m_pProject->m_dwWindowFlags |= WF_GRADIENT;
    else
        m_pProject->m_dwWindowFlags &= ~WF_GRADIENT;
    EnableControls();
    Invalidate(TRUE);
}

// Takes the colour by reference, so that PickColor works directly on the project's field and one
// routine serves both buttons. The page is repainted only when PickColor reports success.
void CWizWindowPage::PickBackground(COLORREF& color)
{
    if (PickColor(this, color))
        Invalidate(TRUE);
}

void CWizWindowPage::OnColor1()
{
    PickBackground(m_pProject->m_crBack1);
}

void CWizWindowPage::OnColor2()
{
    PickBackground(m_pProject->m_crBack2);
}

void CWizWindowPage::OnBackgroundTitle()
{
    if (!m_bFilling)
        m_pProject->m_strBkdTitle = GetDlgItemText(IDC_NP_BKDTITLE);
}

void CWizWindowPage::OnPreview()
{
    if (m_pProject->GetCurrentData())
        Preview(0);
}

// Draws the two owner-drawn colour buttons. A pure focus change (ODA_FOCUS alone) draws nothing,
// as these buttons show no focus mark. Both buttons and other control ids then go on to Default.
void CWizWindowPage::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT pDraw)
{
    if ((nIDCtl == IDC_NP_COLOR1 || nIDCtl == IDC_NP_COLOR2) && (pDraw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        // The disabled state is tested first and hides the chosen colour behind the shadow colour.
        // CLR_INVALID is no colour that can be painted, so the button face stands in for it.
        COLORREF color = nIDCtl == IDC_NP_COLOR1 ? m_pProject->m_crBack1 : m_pProject->m_crBack2;
        if (pDraw->itemState & ODS_DISABLED)
            color = GetSysColor(COLOR_BTNSHADOW);
        else if (color == CLR_INVALID)
            color = GetSysColor(COLOR_BTNFACE);
        BOOL bPressed = (pDraw->itemState & ODS_SELECTED) != 0;
        RECT item = pDraw->rcItem;
        FillRect(pDraw->hDC, &item, GetSysColorBrush(COLOR_BTNFACE));
        // The colour field is the button less 4 pixels on each side: a 40 by 20 button at 0,0 gets
        // a field from 4,4 to 36,16, which is 32 by 12. While pressed it moves one pixel right and
        // down, so that it appears to sink with the edge.
        RECT inner = item;
        InflateRect(&inner, -4, -4);
        if (bPressed)
            OffsetRect(&inner, 1, 1);
        DrawEdge(pDraw->hDC, &item, bPressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        FillRectColor(pDraw->hDC, inner.left, inner.top, inner.right - inner.left, inner.bottom - inner.top, color);
    }
    Default();
}

// Paints from back to front: the background for the chosen mode, two light dashes in full-screen
// mode, the mini dialog, and the frame last, so that nothing covers the border.
void CWizWindowPage::PaintMiniPreview(HDC hDC, const RECT& r)
{
    int w = r.right - r.left, h = r.bottom - r.top;
    if (m_pProject->m_nWindowMode != WINMODE_FULLSCREEN) {
        // The desktop with a task bar along its bottom.
        FillRectColor(hDC, r.left, r.top, w, h, GetSysColor(COLOR_BACKGROUND));
        // The bar takes the lowest 6 rows; the next call paints over its top 2 rows with the
        // highlight colour, which leaves 4 rows of button face.
        FillRectColor(hDC, r.left, r.bottom - 6, w, 6, GetSysColor(COLOR_BTNFACE));
        FillRectColor(hDC, r.left, r.bottom - 6, w, 2, GetSysColor(COLOR_BTNHIGHLIGHT));
    } else if (m_pProject->m_dwWindowFlags & WF_GRADIENT) {
        // One brush is kept for as long as neighbouring rows have the same colour, which saves
        // creating a GDI object for each row. The test for a missing brush makes the first row
        // create one and lets a later row try again after a failed creation.
        COLORREF previous = CLR_INVALID;
        HBRUSH hBrush = NULL;
        for (int i = 0; i < h; i++) {
            COLORREF color = GradientRowColor(m_pProject->m_crBack1, m_pProject->m_crBack2, i, h);
            if (color != previous || !hBrush) {
                if (hBrush)
                    DeleteObject(hBrush);
                hBrush = CreateSolidBrush(color);
                previous = color;
            }
            // The bottom and right of a RECT are exclusive, so top + i to top + i + 1 is exactly
            // one row of pixels.
            RECT row = {r.left, r.top + i, r.right, r.top + i + 1};
            FillRect(hDC, &row, hBrush);
        }
        // The loop frees a brush only when it replaces it, so the last one is still held here. It
        // is NULL when the area has no height and the loop never ran.
        if (hBrush)
            DeleteObject(hBrush);
    } else {
        FillRectColor(hDC, r.left, r.top, w, h, m_pProject->m_crBack1);
    }
    if (m_pProject->m_nWindowMode == WINMODE_FULLSCREEN) {
        FillRectColor(hDC, r.left + 6, r.top + 4, 4, 2, GetSysColor(COLOR_BTNHIGHLIGHT));
        FillRectColor(hDC, r.left + 16, r.top + 4, 4, 2, GetSysColor(COLOR_BTNHIGHLIGHT));
    }
    // The mini dialog, centred and clipped to R, then a sunken frame on R's border.
    HBITMAP hBitmap = (HBITMAP)LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDB_NP_MINIDIALOG), IMAGE_BITMAP,
                                          0, 0, LR_CREATEDIBSECTION);
    // If the picture cannot be loaded, the background and the frame are still drawn. Each object
    // made in this block is released in it, since the function runs again with every repaint of
    // the area.
    if (hBitmap) {
        BITMAP bm;
        GetObject(hBitmap, sizeof bm, &bm);
        HDC hMem = CreateCompatibleDC(hDC);
        HGDIOBJ hOld = SelectObject(hMem, hBitmap);
        // The centred position falls outside the area when the bitmap is larger than it. With an
        // area 100 wide and a bitmap 140 wide, x is r.left - 20; the tests below turn that into sx
        // = 20 and x = r.left, and cx is 100, so columns 20 to 119 of the bitmap are shown.
        int x = r.left + (w - bm.bmWidth) / 2, y = r.top + (h - bm.bmHeight) / 2;
        int cx = bm.bmWidth < w ? bm.bmWidth : w, cy = bm.bmHeight < h ? bm.bmHeight : h;
        int sx = 0, sy = 0;
        if (x < r.left) {
            sx = r.left - x;
            x = r.left;
        }
        if (y < r.top) {
            sy = r.top - y;
            y = r.top;
        }
        BitBlt(hDC, x, y, cx, cy, hMem, sx, sy, SRCCOPY);
        // The old bitmap goes back into the memory DC first, because GDI does not delete a bitmap
        // that is still selected into a device context.
        SelectObject(hMem, hOld);
        DeleteDC(hMem);
        DeleteObject(hBitmap);
    }
    HPEN hShadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HPEN hLight = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    // LineTo leaves out its end point, hence the mix of r.right and r.right - 1. The shadow pen
    // draws the left and top edges; the light pen then takes the right and bottom edges, including
    // the top right corner. The bottom left pixel stays in shadow, as the last line stops just
    // short of it.
    HGDIOBJ hOldPen = SelectObject(hDC, hShadow);
    MoveToEx(hDC, r.left, r.bottom - 1, NULL);
    LineTo(hDC, r.left, r.top);
    LineTo(hDC, r.right, r.top);
    SelectObject(hDC, hLight);
    MoveToEx(hDC, r.right - 1, r.top, NULL);
    LineTo(hDC, r.right - 1, r.bottom - 1);
    LineTo(hDC, r.left, r.bottom - 1);
    // A pen must not be deleted while it is selected, so the DC gets its own pen back before the
    // two are freed.
    SelectObject(hDC, hOldPen);
    DeleteObject(hShadow);
    DeleteObject(hLight);
}

// Handles WM_PAINT for the whole page. The CPaintDC must be created even when nothing of the
// preview needs drawing, because its construction validates the update region; without it Windows
// would keep sending WM_PAINT.
void CWizWindowPage::OnPaint()
{
    CPaintDC dc(this);
    RECT r, meet;
    // A control of the dialog template marks the place of the preview, so the layout can be
    // changed in the resources alone. Its screen rectangle is converted to client coordinates, and
    // the preview is skipped when it lies outside the part to be repainted.
    if (HWND hArea = ::GetDlgItem(m_hWnd, IDC_NP_MINIAREA)) {
        ::GetWindowRect(hArea, &r);
        ScreenToClient(&r);
        if (IntersectRect(&meet, &r, &dc.m_ps.rcPaint))
            PaintMiniPreview(dc, r);
    }
    PaintSideBitmap(dc);
}

// ---- Bitmaps ----

BEGIN_MESSAGE_MAP(CWizBitmapPage, CWizPage)
    ON_BN_CLICKED(IDC_NP_STRETCH, OnStretch)             // void OnStretch()
    ON_BN_CLICKED(IDC_NP_PATTERN, OnPattern)             // void OnPattern()
    ON_CBN_SELCHANGE(IDC_NP_HALIGN, OnHAlign)            // void OnHAlign()
    ON_CBN_SELCHANGE(IDC_NP_VALIGN, OnVAlign)            // void OnVAlign()
    ON_EN_CHANGE(IDC_NP_BITMAPPATH, OnPathChanged)       // void OnPathChanged()
    ON_BN_CLICKED(IDC_NP_BITMAPBROWSE, OnBrowse)         // void OnBrowse()
    ON_BN_CLICKED(IDC_NP_PREVIEW, OnPreview)             // void OnPreview()
END_MESSAGE_MAP()

BOOL CWizBitmapPage::IsPageShown()
{
    // The answer follows the mode that the Window page stores, so it can change while the wizard
    // is open.
    return m_pProject->m_nWindowMode == WINMODE_FULLSCREEN;
}

BOOL CWizBitmapPage::OnInitDialog()
{
    CWizPage::OnInitDialog();
    // The order of these names is part of the data: the index in the box is what OnHAlign and
    // OnVAlign shift into the window flags. The boxes must therefore not sort; a sorted vertical
    // box would put "Bottom" at index 0, where "Top" belongs.
    static const char* const horizontal[] = {"Left", "Center", "Right"};
    static const char* const vertical[] = {"Top", "Center", "Bottom"};
    for (const char* p : horizontal)
        SendDlgItemMessageA(m_hWnd, IDC_NP_HALIGN, CB_ADDSTRING, 0, (LPARAM)p);
    for (const char* p : vertical)
        SendDlgItemMessageA(m_hWnd, IDC_NP_VALIGN, CB_ADDSTRING, 0, (LPARAM)p);
    return TRUE;
}

// Reloads the controls from the project each time the page is entered. Only the path needs the
// m_bFilling guard: CheckDlgButton and CB_SETCURSEL send no click or selection notification, while
// setting the edit text raises EN_CHANGE.
BOOL CWizBitmapPage::OnSetActive()
{
    DWORD flags = m_pProject->m_dwWindowFlags;
    m_bFilling = TRUE;
    SetDlgItemText(IDC_NP_BITMAPPATH, m_pProject->m_bitmaps.GetSize() ? m_pProject->m_bitmaps[0]->m_strPath : CString());
    m_bFilling = FALSE;
    CheckDlgButton(IDC_NP_STRETCH, flags & WF_STRETCH ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_NP_PATTERN, flags & WF_TILED ? BST_CHECKED : BST_UNCHECKED);
    SendDlgItemMessageA(m_hWnd, IDC_NP_HALIGN, CB_SETCURSEL, (flags & WF_HALIGNMASK) >> WF_HALIGNSHIFT, 0);
    SendDlgItemMessageA(m_hWnd, IDC_NP_VALIGN, CB_SETCURSEL, (flags & WF_VALIGNMASK) >> WF_VALIGNSHIFT, 0);
    EnableControls();
    PostButtons(NPB_BACK | NPB_NEXT);
    return CWizPage::OnSetActive();
}

// Alignment is offered only while the picture is neither stretched nor tiled. The alignment bits
// are kept in the flags meanwhile and apply again when both boxes are cleared.
void CWizBitmapPage::EnableControls()
{
    BOOL bAlign = !(m_pProject->m_dwWindowFlags & (WF_STRETCH | WF_TILED));
    EnableControl(this, IDC_NP_HALIGN, bAlign);
    EnableControl(this, IDC_NP_VALIGN, bAlign);
}

// Stretching and tiling exclude each other: setting one clears the other's flag and its check box.
// CheckDlgButton raises no BN_CLICKED, so OnPattern is not entered from here.
void CWizBitmapPage::OnStretch()
{
    m_pProject->m_dwWindowFlags &= ~WF_STRETCH;
    if (IsDlgButtonChecked(IDC_NP_STRETCH)) {
        m_pProject->m_dwWindowFlags = (m_pProject->m_dwWindowFlags & ~WF_TILED) | WF_STRETCH;
        CheckDlgButton(IDC_NP_PATTERN, BST_UNCHECKED);
    }
    EnableControls();
}

void CWizBitmapPage::OnPattern()
{
    m_pProject->m_dwWindowFlags &= ~WF_TILED;
    if (IsDlgButtonChecked(IDC_NP_PATTERN)) {
        m_pProject->m_dwWindowFlags = (m_pProject->m_dwWindowFlags & ~WF_STRETCH) | WF_TILED;
        CheckDlgButton(IDC_NP_STRETCH, BST_UNCHECKED);
    }
    EnableControls();
}

void CWizBitmapPage::OnHAlign()
{
    int n = (int)SendDlgItemMessageA(m_hWnd, IDC_NP_HALIGN, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 when nothing is selected. Shifted into the flags, that value would set
    // bits well outside the alignment field.
    if (n >= 0)
        m_pProject->m_dwWindowFlags = (m_pProject->m_dwWindowFlags & ~WF_HALIGNMASK) | ((DWORD)n << WF_HALIGNSHIFT);
}

void CWizBitmapPage::OnVAlign()
{
    int n = (int)SendDlgItemMessageA(m_hWnd, IDC_NP_VALIGN, CB_GETCURSEL, 0, 0);
    if (n >= 0)
        m_pProject->m_dwWindowFlags = (m_pProject->m_dwWindowFlags & ~WF_VALIGNMASK) | ((DWORD)n << WF_VALIGNSHIFT);
}

// Keeps the first entry of the bitmap list in step with the typed path. The first character typed
// into an empty field creates the entry and later ones change its path; an emptied field removes
// the whole list, not just the first entry.
void CWizBitmapPage::OnPathChanged()
{
    if (m_bFilling)
        return;
    CString text = GetDlgItemText(IDC_NP_BITMAPPATH);
    CBkdBitmapArray& bitmaps = m_pProject->m_bitmaps;
    if (bitmaps.GetSize()) {
        if (text.IsEmpty())
            bitmaps.RemoveAll();
        else if (text != bitmaps[0]->m_strPath)
            bitmaps[0]->m_strPath = text;
    } else if (!text.IsEmpty()) {
        // The file is not opened while its path is being typed, so a new entry starts with 640 by
        // 480. OnBrowse is the place where the sizes are worked out from the bitmap itself.
        bitmaps.Add(new CBkdBitmap(text, 640, 480));
    }
}

void CWizBitmapPage::OnBrowse()
{
    CBkdBitmapArray& bitmaps = m_pProject->m_bitmaps;
    CString path = AskForBitmap(bitmaps.GetSize() ? bitmaps[0]->m_strPath : CString(), this);
    if (path.IsEmpty())
        return;
    SIZE size;
    BOOL bFileError = FALSE;
    // Both kinds of failure leave the project and the field untouched. The invalid-bitmap message
    // is kept for a file that failed for a reason other than a file error.
    if (!ReadBitmapSize(path, size, bFileError)) {
        if (!bFileError)
            AfxMessageBox(IDS_INVALID_BITMAP, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The entry stores the resolution that ChooseScreenResolution picks for the bitmap, not the
    // bitmap's own width and height.
    SIZE screen = ChooseScreenResolution(size.cx, size.cy);
    if (bitmaps.GetSize()) {
        bitmaps[0]->m_strPath = path;
        bitmaps[0]->m_nWidth = screen.cx;
        bitmaps[0]->m_nHeight = screen.cy;
    } else {
        bitmaps.Add(new CBkdBitmap(path, screen.cx, screen.cy));
    }
    // The entry is already complete, so OnPathChanged has nothing to add and is kept out while the
    // field is filled.
    m_bFilling = TRUE;
    SetDlgItemText(IDC_NP_BITMAPPATH, path);
    m_bFilling = FALSE;
}

// ---- Wizard Template ----

BEGIN_MESSAGE_MAP(CWizTemplatePage, CWizPage)
    ON_CBN_SELCHANGE(IDC_NP_TEMPLATES, OnTemplate)        // void OnTemplate()
    ON_EN_CHANGE(IDC_NP_LEFTBITMAP, OnLeftChanged)        // void OnLeftChanged()
    ON_EN_CHANGE(IDC_NP_TOPBITMAP, OnTopChanged)          // void OnTopChanged()
    ON_BN_CLICKED(IDC_NP_LEFTBROWSE, OnLeftBrowse)        // void OnLeftBrowse()
    ON_BN_CLICKED(IDC_NP_TOPBROWSE, OnTopBrowse)          // void OnTopBrowse()
    ON_BN_CLICKED(IDC_NP_PREVIEW, OnPreview)              // void OnPreview()
    ON_BN_CLICKED(IDC_NP_LEFTPREVIEW, OnLeftPreview)      // void OnLeftPreview()
    ON_BN_CLICKED(IDC_NP_TOPPREVIEW, OnTopPreview)        // void OnTopPreview()
END_MESSAGE_MAP()

namespace {
const char kDefaultTemplate[] = "Default";
}

BOOL CWizTemplatePage::IsPageShown()
{
    return m_pProject->m_nWindowMode != 2;
}

BOOL CWizTemplatePage::OnInitDialog()
{
    CWizPage::OnInitDialog();
    CString folder = GetTemplateFolder();
    CStringArray titles;
    ListFileTitles(folder + "*.qtm", titles);
    // A template file named Default, in any case, is loaded at once and left out of the list. The
    // name is added by hand after the loop, so it appears once whether or not such a file exists.
    for (int i = 0; i < titles.GetSize(); i++) {
        if (titles[i].CompareNoCase(kDefaultTemplate) == 0)
            m_pProject->LoadTemplate(folder + titles[i] + ".qtm");
        else
            SendDlgItemMessageA(m_hWnd, IDC_NP_TEMPLATES, CB_ADDSTRING, 0, (LPARAM)(const char*)titles[i]);
    }
    SendDlgItemMessageA(m_hWnd, IDC_NP_TEMPLATES, CB_ADDSTRING, 0, (LPARAM)kDefaultTemplate);
    // CB_SELECTSTRING sends no CBN_SELCHANGE, so OnTemplate does not run for this first selection.
    // That is why the loop above has to load the default template itself.
    SendDlgItemMessageA(m_hWnd, IDC_NP_TEMPLATES, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)kDefaultTemplate);
    return TRUE;
}

BOOL CWizTemplatePage::OnSetActive()
{
    RefreshFields();
    PostButtons(NPB_BACK | NPB_NEXT);
    return CWizPage::OnSetActive();
}

// Shows one path for each side of the wizard template and enables the controls of a side only if
// some page has a picture there and the pages agree on it. A single field could not stand for
// several different pictures, and an edit replaces the common one.
void CWizTemplatePage::RefreshFields()
{
    const CInstWizTemplate& t = m_pProject->m_template;
    m_bFilling = TRUE;
    SetDlgItemText(IDC_NP_LEFTBITMAP, GetCommonBitmap(t, TRUE));
    SetDlgItemText(IDC_NP_TOPBITMAP, GetCommonBitmap(t, FALSE));
    m_bFilling = FALSE;
    BOOL bAnyLeft, bLeftAgree, bAnyTop, bTopAgree;
    GetBitmapState(t, TRUE, bAnyLeft, bLeftAgree);
    GetBitmapState(t, FALSE, bAnyTop, bTopAgree);
    BOOL bLeft = bAnyLeft && bLeftAgree, bTop = bAnyTop && bTopAgree;
    for (int id : {IDC_NP_LEFTBITMAP, IDC_NP_LEFTBROWSE, IDC_NP_LEFTPREVIEW})
        EnableControl(this, id, bLeft);
    for (int id : {IDC_NP_TOPBITMAP, IDC_NP_TOPBROWSE, IDC_NP_TOPPREVIEW})
        EnableControl(this, id, bTop);
}

void CWizTemplatePage::OnTemplate()
{
    // The pages are reset before the file is looked for, so a choice without a readable file, such
    // as Default with no file behind it, ends with the reset template and not with the previous
    // one.
    m_pProject->m_template.ResetPages();
    int n = (int)SendDlgItemMessageA(m_hWnd, IDC_NP_TEMPLATES, CB_GETCURSEL, 0, 0);
    char name[MAX_PATH] = "";
    // CB_GETLBTEXTLEN does not count the terminating zero, so the length must be strictly below
    // the buffer size: with 260 bytes, a name of 259 characters still fits.
    if (n >= 0 && SendDlgItemMessageA(m_hWnd, IDC_NP_TEMPLATES, CB_GETLBTEXTLEN, n, 0) < (LRESULT)sizeof name) {
        SendDlgItemMessageA(m_hWnd, IDC_NP_TEMPLATES, CB_GETLBTEXT, n, (LPARAM)name);
        CString path = GetTemplateFolder() + name + ".qtm";
        if (FileReadable(path))
            m_pProject->LoadTemplate(path);
    }
    RefreshFields();
}

void CWizTemplatePage::ChangeBitmap(BOOL bLeft, int nField)
{
    if (m_bFilling)
        return;
    CString text = GetDlgItemText(nField);
    CString common = GetCommonBitmap(m_pProject->m_template, bLeft);
    if (text.CompareNoCase(common) != 0)
        ReplaceWizardBitmap(m_pProject->m_template, bLeft, common, text);
}

void CWizTemplatePage::BrowseBitmap(BOOL bLeft, int nField)
{
    CString common = GetCommonBitmap(m_pProject->m_template, bLeft);
    CString path = AskForBitmap(common, this);
    if (path.IsEmpty())
        return;
    // The guard keeps ChangeBitmap from acting on the new text, so the replacement is made once,
    // below, with the old path that was read before the dialog opened.
    m_bFilling = TRUE;
    SetDlgItemText(nField, path);
    m_bFilling = FALSE;
    ReplaceWizardBitmap(m_pProject->m_template, bLeft, common, path);
}

void CWizTemplatePage::PreviewBitmap(BOOL bLeft)
{
    int n = FirstWizardBitmapPage(m_pProject->m_template, bLeft);
    // A negative page number means that there is no page to show for this side, and the button
    // then does nothing.
    if (n >= 0)
        Preview(n);
}
