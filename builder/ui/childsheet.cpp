/*
 * Fits a property sheet over a placeholder control of a page, and gives embedded pages their
 * common behaviour. A page is first initialised, then its layout is recorded, and only after that
 * do size messages move its controls. Its data is refreshed each time it becomes active.
 */
#include "childsheet.h"
#include "app.h"

void FitSheetToPlace(CWnd* pPage, CPropertySheet* pSheet, int nPlaceId)
{
    CWnd* pPlace = pPage->GetDlgItem(nPlaceId);
    if (!pSheet || !pSheet->m_hWnd || !pPlace)
        return;
    RECT rc;
    pPlace->GetWindowRect(&rc);
    pPage->ScreenToClient(&rc);
    int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    pSheet->SetWindowPos(NULL, rc.left, rc.top, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    CWnd* pTab = pSheet->GetTabControl();
    if (!pTab)
        return;
    pTab->SetWindowPos(NULL, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    CPropertyPage* pActive = pSheet->GetActivePage();
    if (pActive && pActive->m_hWnd) {
        RECT rcPage = {0, 0, cx, cy};
        // Shrinks the tab control's rectangle to the area its tabs leave for a page. The tab
        // control sits at 0, 0 of the sheet, so the result serves as sheet coordinates too.
        pTab->SendMessage(TCM_ADJUSTRECT, FALSE, (LPARAM)&rcPage);
        pActive->SetWindowPos(NULL, rcPage.left, rcPage.top, rcPage.right - rcPage.left, rcPage.bottom - rcPage.top,
                              SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

BEGIN_MESSAGE_MAP(CEmbeddedOptPage, CPropertyPage)
    ON_WM_SIZE()     // void OnSize(UINT nType, int cx, int cy)
    ON_WM_HELPINFO() // BOOL OnHelpInfo(HELPINFO*)
END_MESSAGE_MAP()

CEmbeddedOptPage::CEmbeddedOptPage(UINT nIDTemplate)
    : CPropertyPage(nIDTemplate), m_bInitialised(FALSE)
{
}

BOOL CEmbeddedOptPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    BOOL bResult = OnInitPage();
    // Runs after OnInitPage so that controls moved or created there are recorded where they ended
    // up.
    m_layout.Init(this, GetAnchorTable());
    m_bInitialised = TRUE;
    return bResult;
}

BOOL CEmbeddedOptPage::OnSetActive()
{
    // A page shown again follows what changed while another page was in front.
    UpdateFromData();
    return CPropertyPage::OnSetActive();
}

void CEmbeddedOptPage::OnSize(UINT, int cx, int cy)
{
    Default();
    if (m_bInitialised && (cx || cy))
        m_layout.OnSize(cx, cy);
}

BOOL CEmbeddedOptPage::OnHelpInfo(HELPINFO*)
{
    AfxGetApp()->WinHelp(HID_BASE_RESOURCE + GetDialogId(), HELP_CONTEXT);
    return TRUE;
}
