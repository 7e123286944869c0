/*
 * Edits the window mode, installer icon and shared wizard bitmaps of the project, and hosts the
 * option sheet for the full-screen background. UpdateFromData carries data from the project to the
 * controls; the handlers carry it back and call SetDocModified. Filling a field also fires its
 * change handler, so m_bFilling and comparisons with the stored values stop needless writes. One
 * bitmap field stands for several page layouts, and the free functions work out which ones from
 * the template's present state.
 */
#include "winpage.h"
#include "app.h"
#include "childsheet.h"
#include "winoptsheet.h"
#include "builder.h"
#include "data.h"
#include "dataarray.h"
#include "engine_strings.h"
#include "icons.h"
#include "instwiz.h"
#include "pageopt.h"
#include "quvapp.h"
#include "uninstpage_ids.h"

namespace {

// A width or height of 0 means that the layout has no such column or row, whatever bitmap path it
// may still hold.
bool HasColumn(const CInstWizPageLayout& layout, BOOL bLeft)
{
    return bLeft ? layout.m_nLeftWidth != 0 : layout.m_nTopHeight != 0;
}

CString& BitmapOf(CInstWizPageLayout& layout, BOOL bLeft)
{
    return bLeft ? layout.m_strLeftBitmap : layout.m_strTopBitmap;
}

}  // namespace

// Layouts without a bitmap do not count as disagreeing. With "a.bmp", "" and "A.BMP" on three
// layouts that have the column, both results are TRUE; with "a.bmp" and "b.bmp", bAgree is FALSE.
// When no layout has the column, bAgree stays TRUE, so callers must test bAnyColumn too.
void GetBitmapState(const CInstWizTemplate& tpl, BOOL bLeft, BOOL& bAnyColumn, BOOL& bAgree)
{
    bAnyColumn = FALSE;
    bAgree = TRUE;
    CString strCandidate;
    for (INT_PTR i = 0; i < tpl.m_pages.GetSize(); i++) {
        CInstWizPageLayout* pLayout = tpl.m_pages.GetAt(i);
        if (!pLayout || !HasColumn(*pLayout, bLeft))
            continue;
        bAnyColumn = TRUE;
        const CString& strPath = BitmapOf(*pLayout, bLeft);
        if (strPath.IsEmpty())
            continue;
        if (strCandidate.IsEmpty())
            strCandidate = strPath;
        else if (strCandidate.CompareNoCase(strPath) != 0)
            bAgree = FALSE;
    }
}

// An empty result has two meanings: no layout has a bitmap, or two of them differ. Only
// GetBitmapState tells these apart. Otherwise the path comes back in the spelling of the first
// layout that has one.
CString GetCommonBitmap(const CInstWizTemplate& tpl, BOOL bLeft)
{
    CString strCandidate;
    for (INT_PTR i = 0; i < tpl.m_pages.GetSize(); i++) {
        CInstWizPageLayout* pLayout = tpl.m_pages.GetAt(i);
        if (!pLayout || !HasColumn(*pLayout, bLeft) || BitmapOf(*pLayout, bLeft).IsEmpty())
            continue;
        if (strCandidate.IsEmpty())
            strCandidate = BitmapOf(*pLayout, bLeft);
        else if (strCandidate.CompareNoCase(BitmapOf(*pLayout, bLeft)) != 0)
            return CString();
    }
    return strCandidate;
}

// For "a.bmp", "" and "A.BMP" the common path is "a.bmp" and the result is {0, 2}: the layout
// without a bitmap is left out. For "a.bmp", "b.bmp" and "" the common path is empty and the
// result is {2}, so a caller must first make sure through GetBitmapState that the bitmaps agree.
std::vector<int> GetBitmapTargets(const CInstWizTemplate& tpl, BOOL bLeft)
{
    CString strCommon = GetCommonBitmap(tpl, bLeft);
    std::vector<int> targets;
    for (INT_PTR i = 0; i < tpl.m_pages.GetSize(); i++) {
        CInstWizPageLayout* pLayout = tpl.m_pages.GetAt(i);
        if (pLayout && HasColumn(*pLayout, bLeft) && BitmapOf(*pLayout, bLeft).CompareNoCase(strCommon) == 0)
            targets.push_back((int)i);
    }
    return targets;
}

void SetBitmapOn(CInstWizTemplate& tpl, const std::vector<int>& targets, BOOL bLeft, const char* pszPath)
{
    for (int i : targets)
        if (CInstWizPageLayout* pLayout = tpl.m_pages.GetAt(i))
            BitmapOf(*pLayout, bLeft) = pszPath;
}

void WarnIfInvalidIconFile(const char* pszPath)
{
    // A folder exists too ("C:" and "C:\" while a path is typed key by key), but no folder can
    // be opened as an icon: only a file is checked.
    DWORD dwAttributes = *pszPath ? GetFileAttributesA(pszPath) : INVALID_FILE_ATTRIBUTES;
    // An empty path or one that names nothing gives no message, so a half-typed path does not
    // disturb the author.
    if (dwAttributes == INVALID_FILE_ATTRIBUTES || (dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return;
    if (!IsValidIconFile(pszPath))
        AfxMessageBox(IDS_INVALID_ICON_FILE, MB_OK | MB_ICONSTOP);
}

BEGIN_MESSAGE_MAP(CWinPage, CBasePage)
    ON_BN_CLICKED(IDC_WIN_SMALL, OnSmall)
    ON_BN_CLICKED(IDC_WIN_NORMAL, OnNormal)
    ON_BN_CLICKED(IDC_WIN_MAXIMIZED, OnMaximized)
    ON_BN_CLICKED(IDC_WIN_CAPTION, OnCaption)
    ON_BN_CLICKED(IDC_WIN_BROWSEICON, OnBrowseIcon)
    ON_EN_CHANGE(IDC_WIN_ICONFILE, OnChangeIcon)
    ON_BN_CLICKED(IDC_WIN_BROWSELEFT, OnBrowseLeftBitmap)
    ON_BN_CLICKED(IDC_WIN_BROWSETOP, OnBrowseTopBitmap)
    ON_EN_CHANGE(IDC_WIN_LEFTBITMAP, OnChangeLeftBitmap)
    ON_EN_CHANGE(IDC_WIN_TOPBITMAP, OnChangeTopBitmap)
    ON_BN_CLICKED(IDC_WIN_EDITTEMPLATE, OnEditTemplate)
    ON_BN_CLICKED(IDC_WIN_PREVIEW, OnPreview)
    ON_WM_SIZE() // void OnSize(UINT nType, int cx, int cy)
END_MESSAGE_MAP()

CWinPage::CWinPage(CQuvSheet* pSheet)
    : CBasePage(pSheet, IDD_WINDOW_ID), m_pOptSheet(NULL), m_hIcon(NULL), m_bFilling(FALSE)
{
}

CWinPage::~CWinPage()
{
    // Deleting the sheet also destroys its window and its pages. The icon belongs to this class
    // too, as ShowIcon loads it unshared.
    delete m_pOptSheet;
    if (m_hIcon)
        DestroyIcon(m_hIcon);
}

CAnchorItem* CWinPage::GetAnchorTable()
{
    // The table is static because the caller gets a pointer to it.
    static CAnchorItem table[] = {{IDC_WIN_SHEETPLACE, ANCHOR_GROW_X | ANCHOR_GROW_Y, {0, 0, 0, 0}},
                                  {0, 0, {0, 0, 0, 0}}};
    return table;
}

BOOL CWinPage::OnInitPage()
{
    m_pOptSheet = new CWinOptSheet(this);
    // The pages must be in the sheet before Create. The data is filled in last, because
    // UpdateFromData also refreshes the sheet's active page.
    m_pOptSheet->AddPages(m_pQuvSheet);
    if (m_pOptSheet->Create(this, WS_CHILD | WS_VISIBLE, 0)) {
        FitSheetToPlace(this, m_pOptSheet, IDC_WIN_SHEETPLACE);
        m_pOptSheet->ShowWindow(SW_SHOW);
    }
    UpdateFromData();
    return TRUE;
}

void CWinPage::UpdateFromData()
{
    CDataArray* pProject = m_pQuvSheet->GetProject();
    if (!pProject || !m_pQuvSheet->GetCurrentData() || !m_hWnd)
        return;
    int nMode = pProject->m_nWindowMode;
    DWORD dwFlags = pProject->m_dwWindowFlags;
    CheckDlgButton(IDC_WIN_SMALL, nMode == WINMODE_SMALL ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_WIN_NORMAL, nMode == WINMODE_FULLSCREEN ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_WIN_MAXIMIZED, (dwFlags & WF_MAXIMISED) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_WIN_CAPTION, (dwFlags & WF_CAPTION) ? BST_CHECKED : BST_UNCHECKED);
    // Filling the fields runs their change handlers, which must not write the fields back: the
    // common bitmap of pages that differ only in letter case would replace their own paths.
    m_bFilling = TRUE;
    ShowIcon(TRUE);
    SetDlgItemText(IDC_WIN_LEFTBITMAP, GetCommonBitmap(pProject->m_template, TRUE));
    SetDlgItemText(IDC_WIN_TOPBITMAP, GetCommonBitmap(pProject->m_template, FALSE));
    m_bFilling = FALSE;
    UpdateControls();
    // The sheet's controls depend on the window mode, so a switch between small and full screen
    // has to reach the active page as well.
    if (m_pOptSheet)
        m_pOptSheet->RefreshActivePage();
}

void CWinPage::OnSize(UINT nType, int cx, int cy)
{
    // The base class handles the new size first; the sheet is then fitted to its placeholder.
    CBasePage::OnSize(nType, cx, cy);
    FitSheetToPlace(this, m_pOptSheet, IDC_WIN_SHEETPLACE);
}

void CWinPage::UpdateControls()
{
    CDataArray* pProject = m_pQuvSheet->GetProject();
    if (!pProject)
        return;
    BOOL bNormal = pProject->m_nWindowMode == WINMODE_FULLSCREEN;
    for (int id : {IDC_WIN_MAXIMIZED, IDC_WIN_CAPTION})
        if (CWnd* p = GetDlgItem(id))
            p->EnableWindow(bNormal);
    BOOL bAny, bAgree;
    GetBitmapState(pProject->m_template, TRUE, bAny, bAgree);
    // The field is closed when the bitmaps differ, since one text could not stand for them. It
    // stays open when no layout has a bitmap yet, so that a first one can be entered.
    for (int id : {IDC_WIN_LEFTBITMAP, IDC_WIN_BROWSELEFT})
        if (CWnd* p = GetDlgItem(id))
            p->EnableWindow(bAny && bAgree);
    GetBitmapState(pProject->m_template, FALSE, bAny, bAgree);
    for (int id : {IDC_WIN_TOPBITMAP, IDC_WIN_BROWSETOP})
        if (CWnd* p = GetDlgItem(id))
            p->EnableWindow(bAny && bAgree);
}

// Shows the project's icon, or the built-in one when no path is set. A path that cannot be loaded
// gives a NULL handle, which leaves the picture empty. Pass FALSE while the user types: rewriting
// the field would disturb the caret.
void CWinPage::ShowIcon(BOOL bRewriteText)
{
    CDataArray* pProject = m_pQuvSheet->GetProject();
    if (!pProject)
        return;
    CString strPath = pProject->m_strInstallerIcon;
    HICON hIcon;
    if (!strPath.IsEmpty())
        hIcon = (HICON)LoadImageA(NULL, strPath, IMAGE_ICON, 32, 32, LR_LOADFROMFILE);
    else
        hIcon = (HICON)LoadImageA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDI_INSTALLER), IMAGE_ICON, 32, 32, 0);
    ::SendDlgItemMessageA(m_hWnd, IDC_WIN_ICON, STM_SETICON, (WPARAM)hIcon, 0);
    // The old icon is destroyed only after the control has received the new one, so the control
    // never holds a dead handle.
    if (m_hIcon)
        DestroyIcon(m_hIcon);
    m_hIcon = hIcon;
    if (bRewriteText)
        SetDlgItemText(IDC_WIN_ICONFILE, strPath);
}

void CWinPage::OnSmall()
{
    CDataArray* pProject = m_pQuvSheet->GetProject();
    if (!pProject || !m_pQuvSheet->GetCurrentData())
        return;
    // The mode is stored before UpdateFromData, which sets both mode buttons and the enabled
    // states from the project.
    pProject->m_nWindowMode = WINMODE_SMALL;
    UpdateFromData();
    SetDocModified();
}

void CWinPage::OnNormal()
{
    CDataArray* pProject = m_pQuvSheet->GetProject();
    if (!pProject || !m_pQuvSheet->GetCurrentData())
        return;
    // "Normal" in the names of this handler and its button stands for the full-screen mode.
    pProject->m_nWindowMode = WINMODE_FULLSCREEN;
    UpdateFromData();
    SetDocModified();
}

// Copies one check box into its flag bit and leaves the other bits alone. The enabled states on
// this tab do not depend on these flags, so no UpdateControls is needed.
void CWinPage::SetWindowFlag(int nBox, DWORD dwFlag)
{
    CDataArray* pProject = m_pQuvSheet->GetProject();
    if (!pProject || !m_pQuvSheet->GetCurrentData())
        return;
    if (IsDlgButtonChecked(nBox) == BST_CHECKED)
        pProject->m_dwWindowFlags |= dwFlag;
    else
        pProject->m_dwWindowFlags &= ~dwFlag;
    SetDocModified();
}

void CWinPage::OnMaximized()
{
    SetWindowFlag(IDC_WIN_MAXIMIZED, WF_MAXIMISED);
}

void CWinPage::OnCaption()
{
    SetWindowFlag(IDC_WIN_CAPTION, WF_CAPTION);
}

void CWinPage::OnBrowseIcon()
{
    CDataArray* pProject = m_pQuvSheet->GetProject();
    if (!pProject || !m_pQuvSheet->GetCurrentData())
        return;
    CString strFilter;
    strFilter.LoadString(IDS_ICON_FILTER);
    CFileDialog dlg(TRUE, "ico", pProject->m_strInstallerIcon, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, strFilter,
                    m_hWnd);
    if (dlg.DoModal() != IDOK)
        return;
    // The path is stored before ShowIcon writes it into the field. OnChangeIcon then finds the
    // same text and returns, so the file is not checked a second time.
    pProject->m_strInstallerIcon = dlg.GetPathName();
    WarnIfInvalidIconFile(pProject->m_strInstallerIcon);
    ShowIcon(TRUE);
    SetDocModified();
}

void CWinPage::OnChangeIcon()
{
    CDataArray* pProject = m_pQuvSheet->GetProject();
    if (m_bFilling || !pProject || !m_pQuvSheet->GetCurrentData())
        return;
    CString strText = GetDlgItemText(IDC_WIN_ICONFILE);
    // Compared exactly: a change of the letter case alone is kept too.
    if (strText == pProject->m_strInstallerIcon)
        return;
    pProject->m_strInstallerIcon = strText;
    // While the author types, a path is checked once its extension is complete.
    if (strText.GetLength() >= 4 && strText.Right(4).CompareNoCase(".ico") == 0)
        WarnIfInvalidIconFile(strText);
    ShowIcon(FALSE);
    SetDocModified();
}

// Gives the field's text to the layouts it stands for. With "a.bmp", "A.bmp" and "" on three
// layouts and "b.bmp" typed, the first two become "b.bmp" and the third stays empty.
void CWinPage::OnChangeBitmap(BOOL bLeft)
{
    CDataArray* pProject = m_pQuvSheet->GetProject();
    if (m_bFilling || !pProject || !m_pQuvSheet->GetCurrentData())
        return;
    CString strText = GetDlgItemText(bLeft ? IDC_WIN_LEFTBITMAP : IDC_WIN_TOPBITMAP);
    // The pages the field stands for are taken from the template as it is now, never from when
    // the field was filled: the Page Options dialog may have changed them since. Pages whose
    // bitmaps differ have no common one that the field could stand for: it changes none of them.
    BOOL bAny, bAgree;
    GetBitmapState(pProject->m_template, bLeft, bAny, bAgree);
    if (!bAny || !bAgree)
        return;
    // The targets must be worked out before anything is written, because they are found by the
    // path they hold now. They cannot be empty here: either some layout holds the common bitmap,
    // or all those with the column have none.
    std::vector<int> targets = GetBitmapTargets(pProject->m_template, bLeft);
    bool changed = false;
    for (int i : targets) {
        CInstWizPageLayout* pLayout = pProject->m_template.m_pages.GetAt(i);
        // Compared exactly: a change of the letter case alone is kept too.
        if (pLayout && BitmapOf(*pLayout, bLeft) != strText)
            changed = true;
    }
    if (!changed)
        return;
    SetBitmapOn(pProject->m_template, targets, bLeft, strText);
    SetDocModified();
}

void CWinPage::OnChangeLeftBitmap()
{
    OnChangeBitmap(TRUE);
}

void CWinPage::OnChangeTopBitmap()
{
    OnChangeBitmap(FALSE);
}

void CWinPage::OnBrowseBitmap(BOOL bLeft)
{
    CDataArray* pProject = m_pQuvSheet->GetProject();
    if (!pProject || !m_pQuvSheet->GetCurrentData())
        return;
    CString strFilter;
    strFilter.LoadString(IDS_BITMAP_FILTER);
    // The dialog starts at the common bitmap, or without a file name when there is none.
    CFileDialog dlg(TRUE, "bmp", GetCommonBitmap(pProject->m_template, bLeft), OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                    strFilter, m_hWnd);
    if (dlg.DoModal() != IDOK)
        return;
    // The field's change handler gives the path to the pages the field stands for.
    SetDlgItemText(bLeft ? IDC_WIN_LEFTBITMAP : IDC_WIN_TOPBITMAP, dlg.GetPathName());
    SetDocModified();
}

void CWinPage::OnBrowseLeftBitmap()
{
    OnBrowseBitmap(TRUE);
}

void CWinPage::OnBrowseTopBitmap()
{
    OnBrowseBitmap(FALSE);
}

void CWinPage::OnEditTemplate()
{
    // Without a current version the editor is not opened. A FALSE from it leaves the document
    // unmarked and the fields as they are.
    if (!m_pQuvSheet->GetCurrentData() || !RunPageLayoutEditor(0))
        return;
    SetDocModified();
    // The dialog may have given the pages bitmaps of their own, or columns they had not.
    UpdateFromData();
}

// Being virtual, this lets a derived class put something else in place of the dialog.
BOOL CWinPage::RunPageLayoutEditor(int nPage)
{
    return EditPageOptions(m_pQuvSheet->GetProject(), nPage, this);
}

void CWinPage::OnPreview()
{
    CQuvApp* pApp = GetQuvApp();
    if (!m_pQuvSheet->GetCurrentData() || !pApp)
        return;
    // The builder lives only for this call. The preview is written from the project as it stands
    // in memory, and the document is not marked as modified here.
    CBuilder builder;
    builder.Preview(m_pQuvSheet->GetProject(), pApp->m_strPreviewFile, 0);
}
