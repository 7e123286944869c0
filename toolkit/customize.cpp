#include "customize.h"
#include "bars.h"

namespace {
const UINT kBarsId = 100, kHelpId = 101, kCloseId = 102;
}

BEGIN_MESSAGE_MAP(CBCGToolbarCustomize, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_CLOSE()
    ON_BN_CLICKED(kCloseId, OnCloseButton)
    ON_BN_CLICKED(kHelpId, OnHelpButton)
    ON_NOTIFY(LVN_ITEMCHANGED, kBarsId, OnBarChecked)
END_MESSAGE_MAP()

CBCGToolbarCustomize::CBCGToolbarCustomize(CBCGFrameWnd* pWndParentFrame, BOOL bAutoSetFromMenus, UINT uiFlags)
    : m_pFrame(pWndParentFrame), m_bAutoSetFromMenus(bAutoSetFromMenus), m_uiFlags(uiFlags)
{
}

BOOL CBCGToolbarCustomize::Create()
{
    RECT rc;
    m_pFrame->GetWindowRect(&rc);
    return CreateEx(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, NULL, "Customize",
                    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, rc.left + 40, rc.top + 40, 320, 240,
                    m_pFrame->m_hWnd, NULL);
}

int CBCGToolbarCustomize::OnCreate(LPCREATESTRUCT)
{
    RECT client;
    GetClientRect(&client);
    HFONT hFont = (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
    RECT rcList = {8, 8, client.right - 8, client.bottom - 40};
    RECT rcHelp = {client.right - 176, client.bottom - 32, client.right - 92, client.bottom - 8};
    RECT rcClose = {client.right - 84, client.bottom - 32, client.right - 8, client.bottom - 8};
    if (!m_bars.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL, rcList, this,
                       kBarsId) ||
        !m_help.Create("&Help", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, rcHelp, this, kHelpId) ||
        !m_close.Create("Close", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, rcClose, this, kCloseId))
        return -1;
    m_bars.SetFont(hFont);
    m_help.SetFont(hFont);
    m_close.SetFont(hFont);
    m_bars.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    m_bars.InsertColumn(0, "Toolbars", LVCFMT_LEFT, rcList.right - rcList.left - 8);
    // One row per bar of the frame that has a name (its window text), checked while shown.
    m_bFilling = TRUE;
    for (HWND hChild = ::GetTopWindow(m_pFrame->m_hWnd); hChild; hChild = ::GetNextWindow(hChild, GW_HWNDNEXT))
    {
        CWnd* pWnd = FromHandlePermanent(hChild);
        if (!dynamic_cast<CBCGToolBar*>(pWnd) || pWnd->GetWindowTextLength() == 0)
            continue;
        int n = m_bars.InsertItem(m_bars.GetItemCount(), pWnd->GetWindowText());
        m_bars.SetItemData(n, (DWORD_PTR)::GetDlgCtrlID(hChild));
        m_bars.SetItemState(n, INDEXTOSTATEIMAGEMASK(pWnd->IsWindowVisible() ? 2 : 1), LVIS_STATEIMAGEMASK);
    }
    m_bFilling = FALSE;
    m_pFrame->SetCustomizeMode(TRUE);
    return 0;
}

void CBCGToolbarCustomize::OnBarChecked(NMHDR* pNMHDR, LRESULT* pResult)
{
    NMLISTVIEW* pInfo = (NMLISTVIEW*)pNMHDR;
    *pResult = 0;
    if (m_bFilling || !(pInfo->uChanged & LVIF_STATE) ||
        !((pInfo->uNewState ^ pInfo->uOldState) & LVIS_STATEIMAGEMASK))
        return;
    BOOL bShow = (pInfo->uNewState & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
    CWnd* pBar = FromHandlePermanent(::GetDlgItem(m_pFrame->m_hWnd, (int)m_bars.GetItemData(pInfo->iItem)));
    if (CBCGControlBar* pControlBar = dynamic_cast<CBCGControlBar*>(pBar))
        m_pFrame->ShowControlBar(pControlBar, bShow);
}

void CBCGToolbarCustomize::OnHelpButton()
{
    // Help about the window's one page (page 0).
    m_pFrame->SendMessage(BCGM_CUSTOMIZEHELP, 0, (LPARAM)m_hWnd);
}

void CBCGToolbarCustomize::OnCloseButton()
{
    DestroyWindow();
}

void CBCGToolbarCustomize::OnClose()
{
    DestroyWindow();
}

void CBCGToolbarCustomize::OnDestroy()
{
    m_pFrame->SetCustomizeMode(FALSE);
    Default();
}

void CBCGToolbarCustomize::PostNcDestroy()
{
    delete this;
}
