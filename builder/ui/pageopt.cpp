// The Page Options dialog: the page list, the working copy of the wizard template and the
// setters that the option sheet and the preview's panes call.
#include "pageopt.h"
#include "app.h"
#include "msgmap.h"
#include "wizardres.h"
#include "wiztexts_ids.h"
#include <algorithm>

// Runs the dialog that edits the wizard pages' look beside a live preview. The constructor copies
// the project's template, and the setters change that copy for the pages selected in the list and
// pass the result to the preview. The controls of the shown page live in the preview's panes, so
// StoreLayouts has to run before another page is loaded or the copy is saved. OnOK writes the copy
// back to the project; leaving in another way drops it. An unknown page, or one without a dialog,
// opens the welcome page instead.
BOOL EditPageOptions(CDataArray* pProject, int nPage, CWnd* pParent)
{
    if (!pProject)
        return FALSE;
    CData* pVersion = pProject->GetCurrentData();
    if (!pVersion)
        return FALSE;
    if (nPage < 0 || nPage >= WIZPAGE_COUNT || !GetPageDialogId(nPage))
        nPage = WIZPAGE_WELCOME;
    CPageOptDlg dlg(pProject, pVersion, nPage, pParent);
    return dlg.DoModal() == IDOK;
}

BEGIN_MESSAGE_MAP(CPageOptDlg, CDialog)
    ON_LBN_SELCHANGE(IDC_PAGEOPT_LIST, OnSelChange)
    ON_MESSAGE(WM_DESTROY, OnDestroyMsg)
END_MESSAGE_MAP()

CPageOptDlg::CPageOptDlg(CDataArray* pProject, CData* pVersion, int nPage, CWnd* pParent)
    : CDialog(IDD_PAGE_OPTIONS, pParent), m_pProject(pProject), m_pVersion(pVersion), m_nCurrent(nPage),
      m_template(pProject->m_template)
{
    // m_nCurrent is used as an index into m_template.m_pages, so it must fit the array of this
    // template and not just the range of known pages.
    if (m_nCurrent < 0 || m_nCurrent >= m_template.m_pages.GetSize())
        m_nCurrent = 0;
}

CPageOptDlg::~CPageOptDlg()
{
    // Normally already deleted and set to NULL by OnDestroyMsg; this covers a sheet left over when
    // that handler did not run.
    delete m_pSheet;
    if (m_hFont)
        ::DeleteObject(m_hFont);
}

HFONT CPageOptDlg::GetWizardFont()
{
    // Created on first use and kept. SetLogFont sets the handle to NULL so that the next call
    // builds the new font.
    if (!m_hFont)
        m_hFont = ::CreateFontIndirectA(&m_template.m_font);
    return m_hFont;
}

BOOL CPageOptDlg::IsMultiSelect() const
{
    return m_list.m_hWnd && m_list.GetSelCount() > 1;
}

BOOL CPageOptDlg::IsPageSelected(int nPage) const
{
    if (!m_list.m_hWnd)
        return nPage == m_nCurrent;
    // List rows and page numbers can differ, as pages without a dialog get no row; the page number
    // is looked up in the item data.
    for (int i = 0; i < m_list.GetCount(); i++)
        if ((int)m_list.GetItemData(i) == nPage)
            return m_list.GetSel(i) > 0;
    return FALSE;
}

int CPageOptDlg::GetSelectedPages(int* pPages) const
{
    // Before the list is attached, the current page counts as the selection, so setters called
    // early still have a target.
    if (!m_list.m_hWnd)
    {
        pPages[0] = m_nCurrent;
        return 1;
    }
    // Callers pass arrays of 10 entries, the same limit as here. LB_ERR comes back as a negative
    // count and is returned as 0 pages.
    int items[10];
    int n = m_list.GetSelItems(10, items);
    for (int i = 0; i < n; i++)
        pPages[i] = (int)m_list.GetItemData(items[i]);
    return n < 0 ? 0 : n;
}

RECT CPageOptDlg::GetVirtualScreenRect()
{
    OSVERSIONINFOA vi = {sizeof vi};
    ::GetVersionExA(&vi);
    // The virtual screen metrics exist from Windows 2000 (NT 5) and Windows 98 (4.10) on. NT 4 and
    // Windows 95 (4.0) take the branch with the size of the primary screen.
    BOOL bVirtual = vi.dwPlatformId == VER_PLATFORM_WIN32_NT ? vi.dwMajorVersion > 4 : vi.dwMinorVersion != 0;
    if (bVirtual)
    {
        int x = ::GetSystemMetrics(SM_XVIRTUALSCREEN), y = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
        return RECT{x, y, x + ::GetSystemMetrics(SM_CXVIRTUALSCREEN), y + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    }
    HDC hdc = ::GetDC(NULL);
    RECT r = {0, 0, ::GetDeviceCaps(hdc, HORZRES) - 1, ::GetDeviceCaps(hdc, VERTRES) - 1};
    ::ReleaseDC(NULL, hdc);
    return r;
}

BOOL CPageOptDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_list.SubclassDlgItem(IDC_PAGEOPT_LIST, this);
    static const UINT kNames[7] = {IDS_PAGE_PRESENTATION, IDS_PAGE_INFORMATION, IDS_PAGE_LICENSE, IDS_PAGE_DIRECTORY,
                                   IDS_PAGE_CONFIRMATION, IDS_PAGE_PROGRESS,    IDS_PAGE_END};
    for (int nPage = 0; nPage < WIZPAGE_COUNT; nPage++)
    {
        // kNames has seven entries and is indexed by page number, so larger numbers are skipped
        // along with pages that have no dialog.
        if (!GetPageDialogId(nPage) || nPage >= 7)
            continue;
        CString name;
        name.LoadString(kNames[nPage]);
        int i = m_list.AddString(name);
        // The other methods get the page from this value and not from the row position.
        m_list.SetItemData(i, (DWORD_PTR)nPage);
        if (nPage == m_nCurrent)
            m_list.SetSel(i, TRUE);
    }
    m_pSheet = new CPageOptSheet(this);
    m_pSheet->AddPages();
    if (m_pSheet->Create(this, WS_CHILD | WS_VISIBLE, 0))
    {
        RECT rc;
        // The placeholder control marks where the sheet goes. Its screen rectangle is converted to
        // client coordinates, because the sheet is a child of this dialog.
        if (CWnd* pPlace = GetDlgItem(IDC_PAGEOPT_SHEET))
        {
            pPlace->GetWindowRect(&rc);
            ScreenToClient(&rc);
            m_pSheet->SetWindowPos(NULL, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                                   SWP_NOZORDER | SWP_NOACTIVATE);
        }
        m_pSheet->ShowWindow(SW_SHOW);
    }
    m_preview.CreatePreview(this);
    // The preview, 8 pixels and the dialog, centred together on the virtual screen.
    RECT screen = GetVirtualScreenRect(), pr, dr;
    ::GetWindowRect(m_preview.m_hWnd, &pr);
    GetWindowRect(&dr);
    int pw = pr.right - pr.left, ph = pr.bottom - pr.top, dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    // Both windows are centred within the wider one's width. On a 1920 by 1080 screen, a 500 by
    // 400 preview and a 600 by 300 dialog give W 600, x0 660 and y0 186: the preview goes to 710,
    // 186 and the dialog to 660, 594.
    int W = std::max(pw, dw);
    int x0 = screen.left + (screen.right - screen.left - W) / 2;
    int y0 = screen.top + (screen.bottom - screen.top - ph - dh - 8) / 2;
    ::SetWindowPos(m_preview.m_hWnd, NULL, x0 + (W - pw) / 2, y0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(NULL, x0 + (W - dw) / 2, y0 + ph + 8, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    m_preview.ShowWindow(SW_SHOWNA);
    // The system keeps a window within the screen's size, so a wizard larger than the screen
    // gets a smaller preview: only what the author changes of it is the wizard's change.
    if (m_preview.m_hWnd)
        ::GetClientRect(m_preview.m_hWnd, &m_rcOpenedPreview);
    return TRUE;
}

LRESULT CPageOptDlg::OnDestroyMsg(WPARAM, LPARAM)
{
    // The preview and the sheet go while the dialog's window still exists. Setting m_pSheet to
    // NULL keeps the destructor from deleting it a second time.
    if (m_preview.m_hWnd)
        m_preview.DestroyWindow();
    if (m_pSheet)
    {
        delete m_pSheet;
        m_pSheet = NULL;
    }
    return Default();
}

void CPageOptDlg::ReloadPanes(BOOL bEmpty)
{
    // Rebuilds both panes from the current page's layout. With bEmpty they are created without
    // controls, which is how several selected pages are shown, and OnSelChange later recognises
    // that state by the missing child window.
    CInstWizPageLayout* pCur = GetCurrentLayout();
    struct
    {
        CWizPane* pane;
        CInstWizControlArray* layout;
    } panes[] = {{&m_preview.m_main, &pCur->m_controls}, {&m_preview.m_top, &pCur->m_topControls}};
    for (auto& p : panes)
    {
        if (p.pane->m_hWnd)
            p.pane->DestroyWindow();
        p.pane->RemoveAllObjects();
        if (!bEmpty)
            p.pane->LoadLayout(*p.layout);
        // The font is set before the pane's window is created, so it is in place when CreatePane
        // runs.
        p.pane->m_hFont = GetWizardFont();
        p.pane->CreatePane(IDD_WIZ_PAGESIZE, &m_preview);
    }
    m_preview.ApplySettings();
}

void CPageOptDlg::OnSelChange()
{
    // TRUE while the main pane holds the controls of a single page. It keeps an empty pane from
    // being stored over a page's layout.
    const BOOL bControls = m_preview.m_main.m_hWnd && ::GetWindow(m_preview.m_main.m_hWnd, GW_CHILD);
    int nCount = m_list.GetSelCount();
    if (nCount > 1)
    {
        if (bControls)
        {
            // Must come before the reload, which destroys the controls and with them any changes
            // not yet stored.
            m_preview.StoreLayouts();
            ReloadPanes(TRUE);
        }
    }
    else
    {
        // Deselecting the last row selects the current page again, so the setters keep a page to
        // work on.
        if (nCount <= 0)
            for (int i = 0; i < m_list.GetCount(); i++)
                if ((int)m_list.GetItemData(i) == m_nCurrent)
                    m_list.SetSel(i, TRUE);
        // The caret row is the one clicked last, but a Ctrl click may have just deselected it. If
        // row 4 was switched off and row 2 remains, the caret is 4 and GetSelItems supplies 2.
        int nCaret = (int)::SendMessageA(m_list.m_hWnd, LB_GETCARETINDEX, 0, 0);
        if (nCount <= 0 || nCaret < 0 || !m_list.GetSel(nCaret))
        {
            int items[1];
            nCaret = m_list.GetSelItems(1, items) == 1 ? items[0] : -1;
        }
        int b = nCaret >= 0 ? (int)m_list.GetItemData(nCaret) : m_nCurrent;
        // The same page is loaded again when the panes are empty, as after a multiple selection
        // shrinks back to it.
        if (b != m_nCurrent || !bControls)
        {
            // Stored while m_nCurrent still names the old page; ReloadPanes then loads the layout
            // of the new one.
            if (bControls)
                m_preview.StoreLayouts();
            m_nCurrent = b;
            ReloadPanes(FALSE);
        }
    }
    m_preview.m_main.RecordPaneSize();
    m_preview.m_top.RecordPaneSize();
    if (m_pSheet && m_pSheet->m_hWnd)
        if (CPageOptPage* pPage = dynamic_cast<CPageOptPage*>(m_pSheet->GetActivePage()))
            if (pPage->m_hWnd)
                pPage->UpdateFromData();
}

void CPageOptDlg::OnOK()
{
    // Brings the controls' latest state into m_template before it is copied to the project below.
    m_preview.StoreLayouts();
    RECT rc = {0, 0, 0, 0};
    if (m_preview.m_hWnd)
        ::GetClientRect(m_preview.m_hWnd, &rc);
    // Without a usable size now and at opening, the wizard's size stays unchanged. As an example,
    // a template width of 500 with a preview opened at 480 and now 520 wide becomes 540.
    if (rc.right > 0 && rc.bottom > 0 && m_rcOpenedPreview.right > 0 && m_rcOpenedPreview.bottom > 0)
    {
        // The wizard changes by as much as the author resized the preview: the pages' layouts
        // were anchored by that change, and a preview that the screen made smaller than the
        // wizard leaves the wizard's size as it was.
        m_template.m_nWidth += rc.right - m_rcOpenedPreview.right;
        m_template.m_nHeight += rc.bottom - m_rcOpenedPreview.bottom;
    }
    m_pProject->m_template = m_template;
    EndDialog(IDOK);
}

void CPageOptDlg::SetColor(COLORREF CInstWizPageLayout::*pMember, void (CWizPreviewDlg::*pForward)(COLORREF), COLORREF c)
{
    // One routine serves the six page colours through the member pointers. The field is set in
    // each selected page, but the preview is told once, as it shows a single set of colours.
    int pages[10];
    int n = GetSelectedPages(pages);
    for (int i = 0; i < n; i++)
        m_template.m_pages[pages[i]]->*pMember = c;
    (m_preview.*pForward)(c);
}

void CPageOptDlg::SetTopBackColor(COLORREF c) { SetColor(&CInstWizPageLayout::m_crTop, &CWizPreviewDlg::SetTopBackColor, c); }
void CPageOptDlg::SetTopTextColor(COLORREF c) { SetColor(&CInstWizPageLayout::m_crTopText, &CWizPreviewDlg::SetTopTextColor, c); }
void CPageOptDlg::SetLeftBackColor(COLORREF c) { SetColor(&CInstWizPageLayout::m_crLeft, &CWizPreviewDlg::SetLeftBackColor, c); }
void CPageOptDlg::SetMainBackColor(COLORREF c) { SetColor(&CInstWizPageLayout::m_crBack, &CWizPreviewDlg::SetMainBackColor, c); }
void CPageOptDlg::SetMainTextColor(COLORREF c) { SetColor(&CInstWizPageLayout::m_crText, &CWizPreviewDlg::SetMainTextColor, c); }
void CPageOptDlg::SetMainEditColor(COLORREF c)
{
    SetColor(&CInstWizPageLayout::m_crEditBack, &CWizPreviewDlg::SetMainEditColor, c);
}

void CPageOptDlg::SetBottomBackColor(COLORREF c)
{
    // The bottom bar's colour belongs to the whole template, so the page selection plays no part.
    m_template.m_crBar = c;
    m_preview.SetBottomBackColor(c);
}

void CPageOptDlg::SetPageFlag(DWORD dwMask, BOOL bOn)
{
    int pages[10];
    int n = GetSelectedPages(pages);
    for (int i = 0; i < n; i++)
    {
        // A reference, so the assignment below changes the page's flags in the working copy.
        DWORD& flags = m_template.m_pages[pages[i]]->m_dwFlags;
        flags = bOn ? (flags | dwMask) : (flags & ~dwMask);
    }
    m_preview.ApplySettings();
}

void CPageOptDlg::SetGlobalFlag(DWORD dwMask, BOOL bOn)
{
    m_template.m_dwFlags = bOn ? (m_template.m_dwFlags | dwMask) : (m_template.m_dwFlags & ~dwMask);
    m_preview.ApplySettings();
}

void CPageOptDlg::SetLogFont(const LOGFONTA& lf)
{
    m_template.m_font = lf;
    HFONT hOld = m_hFont;
    // Makes GetWizardFont create a font from the new description. The old handle is kept in hOld,
    // because windows may still use it until ApplySettings has run.
    m_hFont = NULL;
    m_preview.ApplySettings();
    // The panes hold the new font now.
    if (hOld)
        ::DeleteObject(hOld);
}

void CPageOptDlg::SetBitmap(CString CInstWizPageLayout::*pPath, int CInstWizPageLayout::*pSize, const char* pszPath,
                            BOOL bFromEdit)
{
    int pages[10];
    int n = GetSelectedPages(pages);
    const BOOL bEmpty = !pszPath || !*pszPath;
    for (int i = 0; i < n; i++)
    {
        CInstWizPageLayout* p = m_template.m_pages[pages[i]];
        // A size of 0 means the page has no such area. With widths 100 and 0 selected, a path goes
        // into the first page only. An empty path clears both when it comes from the edit field,
        // otherwise just the second.
        if (bEmpty)
        {
            if (bFromEdit || p->*pSize == 0)
                (p->*pPath).Empty();
        }
        else if (p->*pSize != 0)
            p->*pPath = pszPath;
    }
    m_preview.ApplySettings();
}

void CPageOptDlg::SetLeftBitmap(const char* pszPath, BOOL bFromEdit)
{
    SetBitmap(&CInstWizPageLayout::m_strLeftBitmap, &CInstWizPageLayout::m_nLeftWidth, pszPath, bFromEdit);
}

void CPageOptDlg::SetTopBitmap(const char* pszPath, BOOL bFromEdit)
{
    SetBitmap(&CInstWizPageLayout::m_strTopBitmap, &CInstWizPageLayout::m_nTopHeight, pszPath, bFromEdit);
}

void CPageOptDlg::SetSharedSize(int CInstWizPageLayout::*pSize, int nNew, BOOL bHeight)
{
    // Read before the last loop overwrites it, as the shifts are worked out from the old and the
    // new size.
    const int nOld = GetCurrentLayout()->*pSize;
    const BOOL bCurrentSelected = IsPageSelected(m_nCurrent);
    for (int i = 0; i < m_list.GetCount(); i++)
    {
        int nPage = (int)m_list.GetItemData(i);
        // The current page's stored controls are not shifted here; it only takes the new size
        // below, if selected.
        if (nPage == m_nCurrent)
            continue;
        CInstWizPageLayout* p = m_template.m_pages[nPage];
        // The page's own size must still be the old one here, so all shifts come before the loop
        // that stores nNew. A result of 0 leaves the page's controls in place.
        int d = SharedSizePreShift(bCurrentSelected, m_list.GetSel(i) > 0, p->*pSize, nOld, nNew);
        if (!d)
            continue;
        // A height change moves controls vertically and a width change horizontally, never both.
        int dx = bHeight ? 0 : d, dy = bHeight ? d : 0;
        ApplyAnchors(p->m_controls, GetMainAnchorTable(nPage), dx, dy, 0, 0);
        ApplyAnchors(p->m_topControls, GetTopAnchorTable(), dx, dy, 0, 0);
    }
    int pages[10];
    int n = GetSelectedPages(pages);
    for (int i = 0; i < n; i++)
        m_template.m_pages[pages[i]]->*pSize = nNew;
}

void CPageOptDlg::SetTopRowHeight(int h)
{
    // Negative heights are stored as 0, the value that SetBitmap treats as no top area.
    SetSharedSize(&CInstWizPageLayout::m_nTopHeight, std::max(0, h), TRUE);
}

void CPageOptDlg::SetLeftColumnWidth(int w)
{
    SetSharedSize(&CInstWizPageLayout::m_nLeftWidth, std::max(0, w), FALSE);
}

void CPageOptDlg::ShowSheetPage(int nIndex)
{
    // Calls before the sheet's window exists, or with an index outside its pages, do nothing.
    if (m_pSheet && m_pSheet->m_hWnd && nIndex >= 0 && nIndex < m_pSheet->GetPageCount())
        m_pSheet->SetActivePage(nIndex);
}
