#include "childsheet.h"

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
        pTab->SendMessage(TCM_ADJUSTRECT, FALSE, (LPARAM)&rcPage);
        pActive->SetWindowPos(NULL, rcPage.left, rcPage.top, rcPage.right - rcPage.left, rcPage.bottom - rcPage.top,
                              SWP_NOZORDER | SWP_NOACTIVATE);
    }
}
