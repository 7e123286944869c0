/*
 * Edits the uninstaller's file name and icon and hosts the option sheet below them. The name
 * belongs to the current version (CData), the icon to the project (CDataArray), so the icon is
 * shared by the project's versions. UpdateFromData carries stored values into the controls; the
 * change handlers carry typed text back and mark the document modified only when it differs from
 * what is stored. The name also decides which other controls are usable, so a new name refreshes
 * the sheet's active page and the icon controls.
 */
#include "uninstpage.h"
#include "app.h"
#include "childsheet.h"
#include "data.h"
#include "dataarray.h"
#include "icons.h"
#include "quvdoc.h"
#include "winpage.h"

BEGIN_MESSAGE_MAP(CUninstPage, CBasePage)
    ON_EN_CHANGE(IDC_UNINST_NAME, OnChangeFileName)
    ON_EN_CHANGE(IDC_UNINST_ICONFILE, OnChangeIconFile)
    ON_BN_CLICKED(IDC_UNINST_BROWSE, OnBrowseIcon)
    ON_WM_SIZE() // void OnSize(UINT nType, int cx, int cy)
END_MESSAGE_MAP()

CUninstPage::CUninstPage(CQuvSheet* pSheet)
    : CBasePage(pSheet, IDD_UNINSTALLER_PAGE_ID), m_pOptSheet(NULL), m_hIcon(NULL)
{
}

CUninstPage::~CUninstPage()
{
    // The sheet destroys its own window and pages in its destructor. The icon is separate:
    // LoadImageA without LR_SHARED returns one that this page has to destroy.
    delete m_pOptSheet;
    if (m_hIcon)
        DestroyIcon(m_hIcon);
}

CAnchorItem* CUninstPage::GetAnchorTable()
{
    static CAnchorItem table[] = {{IDC_UNINST_SHEETPLACE, ANCHOR_GROW_X | ANCHOR_GROW_Y, {0, 0, 0, 0}},
                                  {0, 0, {0, 0, 0, 0}}};
    return table;
}

BOOL CUninstPage::OnInitPage()
{
    // The pages have to be in the sheet before Create builds its window. UpdateFromData comes last
    // because it also refreshes the sheet's active page.
    m_pOptSheet = new CUnOptSheet(this);
    m_pOptSheet->AddPages();
    if (m_pOptSheet->Create(this, WS_CHILD | WS_VISIBLE, 0)) {
        PlaceOptSheet();
        m_pOptSheet->ShowWindow(SW_SHOW);
    }
    UpdateFromData();
    return TRUE;
}

void CUninstPage::PlaceOptSheet()
{
    FitSheetToPlace(this, m_pOptSheet, IDC_UNINST_SHEETPLACE);
}

void CUninstPage::OnSize(UINT nType, int cx, int cy)
{
    CBasePage::OnSize(nType, cx, cy);
    PlaceOptSheet();
}

void CUninstPage::UpdateFromData()
{
    CData* pData = m_pQuvSheet ? m_pQuvSheet->GetCurrentData() : NULL;
    CDataArray* pProject = m_pQuvSheet ? m_pQuvSheet->GetProject() : NULL;
    if (!pData || !pProject || !m_hWnd)
        return;
    CString strName = pData->m_strUninstallerName, strIcon = pProject->m_strUninstallerIcon;
    // Setting a box raises its EN_CHANGE handler at once. The handler finds the text equal to the
    // stored value and returns, so loading does not mark the document modified.
    SetDlgItemText(IDC_UNINST_NAME, strName);
    SetDlgItemText(IDC_UNINST_ICONFILE, strIcon);
    ShowIcon(strIcon);
    if (m_pOptSheet)
        m_pOptSheet->RefreshActivePage();
    UpdateControls();
}

// The name box is left out on purpose: it must stay usable, since typing a name there is what
// enables the icon controls.
void CUninstPage::UpdateControls()
{
    CData* pData = m_pQuvSheet->GetCurrentData();
    BOOL bEnable = pData && CUnOptPage::HasOwnUninstaller(pData);
    if (CWnd* p = GetDlgItem(IDC_UNINST_ICONFILE))
        p->EnableWindow(bEnable);
    if (CWnd* p = GetDlgItem(IDC_UNINST_BROWSE))
        p->EnableWindow(bEnable);
}

void CUninstPage::ShowIcon(const char* pszPath)
{
    HICON hIcon;
    if (*pszPath)
        hIcon = (HICON)LoadImageA(NULL, pszPath, IMAGE_ICON, 32, 32, LR_LOADFROMFILE);
    else
        hIcon = (HICON)LoadImageA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDI_UNINSTALLER), IMAGE_ICON, 32, 32, 0);
    // The control gets the new icon before the old one is destroyed, so it is not left with a dead
    // handle. A path that cannot be loaded gives NULL, which clears the picture.
    SendDlgItemMessageA(m_hWnd, IDC_UNINST_ICON, STM_SETICON, (WPARAM)hIcon, 0);
    if (m_hIcon)
        DestroyIcon(m_hIcon);
    m_hIcon = hIcon;
}

void CUninstPage::OnChangeFileName()
{
    CData* pData = m_pQuvSheet->GetCurrentData();
    if (!pData)
        return;
    CString strText = GetDlgItemText(IDC_UNINST_NAME);
    if (strText == pData->m_strUninstallerName)
        return;
    pData->m_strUninstallerName = strText;
    if (m_pOptSheet)
        m_pOptSheet->RefreshActivePage();
    UpdateControls();
    SetDocModified();
}

void CUninstPage::OnChangeIconFile()
{
    CDataArray* pProject = m_pQuvSheet->GetProject();
    if (!pProject || !m_pQuvSheet->GetCurrentData())
        return;
    CString strText = GetDlgItemText(IDC_UNINST_ICONFILE);
    // Compared exactly: a change of the letter case alone is kept too.
    if (strText == pProject->m_strUninstallerIcon)
        return;
    pProject->m_strUninstallerIcon = strText;
    WarnIfInvalidIconFile(strText);
    ShowIcon(strText);
    SetDocModified();
}

void CUninstPage::OnBrowseIcon()
{
    CDataArray* pProject = m_pQuvSheet->GetProject();
    if (!pProject)
        return;
    CString strFilter;
    strFilter.LoadString(IDS_ICON_FILTER);
    CFileDialog dlg(TRUE, "ico", pProject->m_strUninstallerIcon, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, strFilter,
                    m_hWnd);
    if (dlg.DoModal() != IDOK)
        return;
    CString strPath = dlg.GetPathName();
    pProject->m_strUninstallerIcon = strPath;
    // The box's change handler finds the path stored and leaves it.
    SetDlgItemText(IDC_UNINST_ICONFILE, strPath);
    WarnIfInvalidIconFile(strPath);
    ShowIcon(strPath);
    SetDocModified();
}
