/*
 * Wraps the system's property sheet so that the sheet and its pages are window objects with
 * virtual handlers. BuildPropPageArray turns the page list into the descriptions that
 * PropertySheetA reads, each carrying its page object, and AfxPageDlgProc uses that pointer to
 * join a page to its window. The sheet's own window is joined by the creation hook that DoModal
 * and Create set just before the system call. After that the sheet's notifications arrive in the
 * page's OnNotify, which turns the handlers' answers into the results the system expects.
 */
#include "propsheet.h"
#include "app.h"
#include "frame.h"

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

namespace {
// The sheet whose window is being made on this thread (its template gets the sheet's style).
thread_local CPropertySheet* t_pSheetInit = nullptr;
} // namespace

// ---- pages ----

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CDialog(nIDTemplate)
{
    memset(&m_psp, 0, sizeof m_psp);
    m_psp.dwSize = sizeof m_psp;
    m_psp.dwFlags = PSP_DEFAULT;
    m_psp.pszTemplate = MAKEINTRESOURCEA(nIDTemplate);
    if (nIDCaption)
        m_strCaption.LoadString(nIDCaption);
}

INT_PTR CALLBACK CPropertyPage::AfxPageDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only WM_INITDIALOG of a window without an object is handled here; after the join, FALSE
    // leaves the messages to the system's dialog handling.
    if (message != WM_INITDIALOG || FromHandlePermanent(hWnd))
        return FALSE;
    // The page's description, whose lParam is the page object.
    PROPSHEETPAGEA* psp = (PROPSHEETPAGEA*)lParam;
    return JoinAndInit((CWnd*)psp->lParam, hWnd, wParam, lParam);
}

BOOL CPropertyPage::OnSetActive()
{
    // The first activation follows the initialisation, which filled the controls already.
    if (m_bFirstSetActive)
        m_bFirstSetActive = FALSE;
    else
        UpdateData(FALSE);
    return TRUE;
}

BOOL CPropertyPage::OnKillActive()
{
    return UpdateData(TRUE);
}

// The sheet sends PSN_KILLACTIVE to the active page before PSN_APPLY, so with the base handlers
// the members are filled already and OnOK has nothing left to move.
BOOL CPropertyPage::OnApply()
{
    OnOK();
    return TRUE;
}

void CPropertyPage::OnReset()
{
    OnCancel();
}

BOOL CPropertyPage::OnQueryCancel()
{
    return TRUE;
}

LRESULT CPropertyPage::OnWizardBack()
{
    return 0;
}

LRESULT CPropertyPage::OnWizardNext()
{
    return 0;
}

BOOL CPropertyPage::OnWizardFinish()
{
    return TRUE;
}

void CPropertyPage::OnOK() {}

void CPropertyPage::OnCancel() {}

// Passes the page's window so that the sheet can track changes page by page. Before the page has a
// window, GetParent gives NULL and nothing is sent.
void CPropertyPage::SetModified(BOOL bChanged)
{
    HWND hSheet = ::GetParent(m_hWnd);
    if (hSheet)
        ::SendMessageA(hSheet, bChanged ? PSM_CHANGED : PSM_UNCHANGED, (WPARAM)m_hWnd, 0);
}

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* pNMHDR = (NMHDR*)lParam;
    UINT code = pNMHDR->code;
    // The codes are negative numbers kept as unsigned and count down from PSN_FIRST, so the
    // sheet's range runs from PSN_LAST up to PSN_FIRST: -203 lies inside, -2 (NM_CLICK) above it.
    // The sender must be the sheet too, or the notification is left to CDialog.
    if (code > PSN_FIRST || code < PSN_LAST || pNMHDR->hwndFrom != ::GetParent(m_hWnd))
        return CDialog::OnNotify(wParam, lParam, pResult);
    switch (code)
    {
    case PSN_SETACTIVE:
        *pResult = OnSetActive() ? 0 : -1;
        break;
    case PSN_KILLACTIVE:
        *pResult = !OnKillActive();
        break;
    case PSN_APPLY:
        *pResult = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
        break;
    case PSN_RESET:
        OnReset();
        break;
    case PSN_QUERYCANCEL:
        *pResult = !OnQueryCancel();
        break;
    case PSN_WIZBACK:
        *pResult = OnWizardBack();
        break;
    case PSN_WIZNEXT:
        *pResult = OnWizardNext();
        break;
    case PSN_WIZFINISH:
    {
        BOOL bFinish = OnWizardFinish();
        // Recorded in the sheet because a positive result of PropertySheetA alone does not tell
        // DoModal that a wizard was finished.
        if (bFinish && m_pSheet)
            m_pSheet->m_bFinished = TRUE;
        *pResult = !bFinish;
        break;
    }
    case PSN_HELP:
        SendMessage(WM_COMMAND, ID_HELP);
        break;
    // A sheet code without a case goes on to default processing; the message map is not searched
    // for it.
    default:
        return FALSE;
    }
    return TRUE;
}

// ---- sheets ----

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
    ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet() : CPropertySheet(NULL) {}

CPropertySheet::CPropertySheet(const char* pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_strCaption(pszCaption), m_pParentWnd(pParentWnd)
{
    memset(&m_psh, 0, sizeof m_psh);
    m_psh.dwSize = sizeof m_psh;
    m_psh.dwFlags = PSH_PROPSHEETPAGE;
    m_psh.nStartPage = iSelectPage;
}

// The page enters the list before the rebuild, so m_psps.back() describes it; a sheet that exists
// already is sent only this new page.
void CPropertySheet::AddPage(CPropertyPage* pPage)
{
    m_pages.push_back(pPage);
    pPage->m_pSheet = this;
    if (m_hWnd)
    {
        BuildPropPageArray();
        HPROPSHEETPAGE hPage = ::CreatePropertySheetPageA(&m_psps.back());
        if (hPage)
            SendMessage(PSM_ADDPAGE, 0, (LPARAM)hPage);
    }
}

void CPropertySheet::RemovePage(int nPage)
{
    if (nPage < 0 || nPage >= GetPageCount())
        return;
    if (m_hWnd)
        SendMessage(PSM_REMOVEPAGE, (WPARAM)nPage, 0);
    m_pages.erase(m_pages.begin() + nPage);
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const
{
    return nPage >= 0 && nPage < GetPageCount() ? m_pages[nPage] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) const
{
    for (int i = 0; i < GetPageCount(); ++i)
        if (m_pages[i] == pPage)
            return i;
    return -1;
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    if (!m_hWnd)
        return GetPage((int)m_psh.nStartPage);
    HWND hPage = (HWND)SendMessage(PSM_GETCURRENTPAGEHWND);
    // A page that was not shown yet has no window; without the first test it would match a NULL
    // answer from the sheet.
    for (CPropertyPage* pPage : m_pages)
        if (pPage->m_hWnd && pPage->m_hWnd == hPage)
            return pPage;
    return nullptr;
}

int CPropertySheet::GetActiveIndex() const
{
    if (!m_hWnd)
        return (int)m_psh.nStartPage;
    return GetPageIndex(GetActivePage());
}

BOOL CPropertySheet::SetActivePage(int nPage)
{
    if (!m_hWnd)
    {
        m_psh.nStartPage = (UINT)nPage;
        return TRUE;
    }
    return (BOOL)SendMessage(PSM_SETCURSEL, (WPARAM)nPage, 0);
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage)
{
    int n = GetPageIndex(pPage);
    return n >= 0 && SetActivePage(n);
}

CWnd* CPropertySheet::GetTabControl() const
{
    return m_hWnd ? FromHandle((HWND)SendMessage(PSM_GETTABCONTROL)) : nullptr;
}

void CPropertySheet::SetTitle(const char* pszText)
{
    m_strCaption = pszText;
    if (m_hWnd)
        SendMessage(PSM_SETTITLEA, 0, (LPARAM)(const char*)m_strCaption);
}

void CPropertySheet::SetWizardMode()
{
    m_psh.dwFlags |= PSH_WIZARD;
}

// Posted, so that a call from OnSetActive takes effect after the sheet has finished changing
// pages.
void CPropertySheet::SetWizardButtons(DWORD dwFlags)
{
    PostMessage(PSM_SETWIZBUTTONS, 0, (LPARAM)dwFlags);
}

void CPropertySheet::PressButton(int nButton)
{
    PostMessage(PSM_PRESSBUTTON, (WPARAM)nButton, 0);
}

// The descriptions point into the pages' caption strings, and the header points into m_psps and
// m_strCaption, so none of these may change between this call and PropertySheetA.
void CPropertySheet::BuildPropPageArray()
{
    m_psps.clear();
    for (CPropertyPage* pPage : m_pages)
    {
        PROPSHEETPAGEA psp = pPage->m_psp;
        psp.dwSize = sizeof psp;
        psp.hInstance = AfxGetResourceHandle();
        psp.pfnDlgProc = CPropertyPage::AfxPageDlgProc;
        psp.lParam = (LPARAM)pPage;
        if (!pPage->m_strCaption.IsEmpty())
        {
            psp.dwFlags |= PSP_USETITLE;
            psp.pszTitle = pPage->m_strCaption;
        }
        pPage->m_pSheet = this;
        m_psps.push_back(psp);
    }
    m_psh.dwSize = sizeof m_psh;
    m_psh.dwFlags |= PSH_PROPSHEETPAGE | PSH_USECALLBACK;
    m_psh.pfnCallback = SheetCallback;
    m_psh.hInstance = AfxGetResourceHandle();
    m_psh.pszCaption = m_strCaption;
    m_psh.nPages = (UINT)m_psps.size();
    m_psh.ppsp = m_psps.empty() ? nullptr : m_psps.data();
}

// Runs inside PropertySheetA and has no user pointer, so t_pSheetInit tells it which sheet is
// being made. Modal sheets keep the system's template.
int CALLBACK CPropertySheet::SheetCallback(HWND, UINT message, LPARAM lParam)
{
    CPropertySheet* pSheet = t_pSheetInit;
    if (message != PSCB_PRECREATE || !pSheet || !pSheet->m_bModeless || !lParam)
        return 0;
    // The sheet's dialog template gets the style asked for (a child sheet has no caption and no
    // frame); its font bits stay, since the template's layout depends on them.
    WORD* pTemplate = (WORD*)lParam;
    DWORD* pExStyle;
    DWORD* pStyle;
    // In a plain template the second word is the high half of the style; 0xFFFF there marks the
    // extended form. Two words and a DWORD come first in that one, so the ex style is at word 4
    // and the style at word 6.
    if (pTemplate[1] == 0xFFFF) // extended template: version, signature, help id, ex style, style
    {
        pExStyle = (DWORD*)(pTemplate + 4);
        pStyle = (DWORD*)(pTemplate + 6);
    }
    else
    {
        pStyle = &((DLGTEMPLATE*)lParam)->style;
        pExStyle = &((DLGTEMPLATE*)lParam)->dwExtendedStyle;
    }
    const DWORD keep = DS_SETFONT | DS_FIXEDSYS | DS_3DLOOK | DS_LOCALEDIT;
    *pStyle = (*pStyle & keep) | pSheet->m_dwCreateStyle;
    *pExStyle = pSheet->m_dwCreateExStyle;
    return 0;
}

INT_PTR CPropertySheet::DoModal()
{
    if (m_hWnd)
        return -1;
    m_bModeless = FALSE;
    m_bFinished = FALSE;
    BuildPropPageArray();
    m_psh.dwFlags &= ~PSH_MODELESS;
    CWnd* pParent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    // The system disables a modal sheet's owner, so the owner has to be the top-level window even
    // when the parent given is a child.
    m_psh.hwndParent = pParent && pParent->m_hWnd ? ::GetAncestor(pParent->m_hWnd, GA_ROOT) : NULL;
    for (CPropertyPage* pPage : m_pages)
        pPage->m_bFirstSetActive = TRUE;
    t_pSheetInit = this;
    HookWindowCreate();
    INT_PTR result = ::PropertySheetA(&m_psh);
    UnhookWindowCreate();
    t_pSheetInit = nullptr;
    if (m_bFinished)
        return ID_WIZFINISH;
    // Zero (cancelled) and -1 (failure) both become IDCANCEL.
    return result > 0 ? IDOK : IDCANCEL;
}

BOOL CPropertySheet::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle)
{
    if (m_hWnd)
        return FALSE;
    m_bModeless = TRUE;
    m_dwCreateStyle = dwStyle != (DWORD)-1
                          ? dwStyle
                          : WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CONTEXTHELP | WS_VISIBLE;
    m_dwCreateExStyle = dwExStyle;
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    BuildPropPageArray();
    m_psh.dwFlags |= PSH_MODELESS;
    // Unlike in DoModal the parent is taken as it is, so that a WS_CHILD sheet lies inside exactly
    // that window.
    m_psh.hwndParent = m_pParentWnd ? m_pParentWnd->m_hWnd : NULL;
    for (CPropertyPage* pPage : m_pages)
        pPage->m_bFirstSetActive = TRUE;
    t_pSheetInit = this;
    HookWindowCreate();
    HWND hWnd = (HWND)::PropertySheetA(&m_psh);
    UnhookWindowCreate();
    t_pSheetInit = nullptr;
    // -1 is the system's failure value; the last test confirms that the hook joined this object to
    // the sheet's window.
    return hWnd && hWnd != (HWND)(INT_PTR)-1 && m_hWnd == hWnd;
}

LRESULT CPropertySheet::HandleInitDialog(WPARAM, LPARAM)
{
    return OnInitDialog();
}

BOOL CPropertySheet::OnInitDialog()
{
    // The system's own initialisation must come first, since the code below measures the layout it
    // leaves.
    BOOL bResult = (BOOL)Default();
    if (m_bModeless && !(m_psh.dwFlags & PSH_WIZARD))
    {
        // A modeless sheet has no OK, Cancel, Apply or Help: the buttons go and the sheet ends
        // below its tab control with the same margin as on its other sides.
        static const int buttons[] = {IDOK, IDCANCEL, 0x3021 /* Apply */, IDHELP};
        for (int id : buttons)
            if (HWND hButton = ::GetDlgItem(m_hWnd, id))
            {
                ::ShowWindow(hButton, SW_HIDE);
                ::EnableWindow(hButton, FALSE);
            }
        HWND hTab = (HWND)SendMessage(PSM_GETTABCONTROL);
        if (hTab)
        {
            RECT rcTab, rcClient, rcWindow;
            ::GetWindowRect(hTab, &rcTab);
            ScreenToClient(&rcTab);
            GetClientRect(&rcClient);
            GetWindowRect(&rcWindow);
            // With the tab control ending at client y 300, a left margin of 7 and 30 pixels of
            // caption and borders, the new height is 300 + 7 + 30 = 337.
            int nonClient = (rcWindow.bottom - rcWindow.top) - (rcClient.bottom - rcClient.top);
            int height = rcTab.bottom + rcTab.left + nonClient;
            SetWindowPos(NULL, 0, 0, rcWindow.right - rcWindow.left, height,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    return bResult;
}

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg)
{
    if (!m_bModeless)
        return FALSE; // modal sheets run the system's own loop
    switch (AfxRouteDialogKeys(this, pMsg))
    {
    case AFX_KEYS_NOT_MINE:
        return FALSE;
    case AFX_KEYS_TRANSLATED:
        return TRUE;
    default:
        // The sheet itself is asked about the remaining keys, since a modeless sheet has no system
        // loop to do it.
        return (BOOL)SendMessage(PSM_ISDIALOGMESSAGE, 0, (LPARAM)pMsg);
    }
}
