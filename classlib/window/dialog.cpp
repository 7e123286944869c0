/*
 * Runs dialog boxes built from resources and moves values between their controls and C++ members.
 * Creating a dialog passes the object through the system to AfxDlgProc, which joins it to the
 * window at WM_INITDIALOG. The message map then leads to OnInitDialog, OnOK and OnCancel.
 * UpdateData drives every exchange: it calls the DoDataExchange override, whose DDX functions
 * share one CDataExchange, and a bad value leaves through an exception that UpdateData turns into
 * FALSE. Key messages for modeless and child dialogs are first sorted by AfxRouteDialogKeys.
 */
#include "dialog.h"
#include "app.h"
#include "frame.h"
#include "propsheet.h"
#include <errno.h>
#include <limits.h>
#include <stdlib.h>

IMPLEMENT_DYNAMIC(CDialog, CWnd)

// ---- data exchange ----

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
{
}

HWND CDataExchange::PrepareCtrl(int nIDC)
{
    HWND hWnd = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    // A missing control stores NULL here, so a later Fail cannot move the focus to the control of
    // an earlier exchange.
    m_hWndLastControl = hWnd;
    m_bEditLastControl = FALSE;
    return hWnd;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    HWND hWnd = PrepareCtrl(nIDC);
    // Must follow PrepareCtrl, which clears the flag.
    m_bEditLastControl = TRUE;
    return hWnd;
}

void CDataExchange::Fail()
{
    if (m_hWndLastControl)
    {
        ::SetFocus(m_hWndLastControl);
        if (m_bEditLastControl)
            ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    // The throw skips the rest of DoDataExchange, so the DDX calls after the failing one do not
    // run.
    AfxThrowUserException();
}

namespace {

CString ControlText(HWND hWnd)
{
    CString text;
    if (hWnd)
    {
        int n = ::GetWindowTextLengthA(hWnd);
        ::GetWindowTextA(hWnd, text.GetBuffer(n), n + 1);
        text.ReleaseBuffer();
    }
    return text;
}

// A whole number with optional blanks around it and an optional sign; FALSE for anything else,
// also for a value outside [minimum, maximum].
BOOL ParseInteger(const CString& text, long long minimum, long long maximum, long long& value)
{
    CString s = text;
    s.Trim();
    if (s.IsEmpty())
        return FALSE;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    long long v = strtoll(s, &end, 10);
    // The number has to use up the whole text: "12x" stops at the x and is refused, while " 12 "
    // was trimmed to "12" and gives 12.
    if (errno != 0 || !end || *end != '\0' || end == (const char*)s)
        return FALSE;
    // The comparison is made in 64 bits, before narrowing. For a UINT, "-1" and "4294967296" are
    // refused here instead of wrapping to 4294967295 and 0.
    if (v < minimum || v > maximum)
        return FALSE;
    value = v;
    return TRUE;
}

} // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = ControlText(hWnd);
    else if (hWnd)
        ::SetWindowTextA(hWnd, value);
}

namespace {

// A whole number between minimum and maximum, shown with the format; a text that is none shows
// the message and fails the exchange.
template <class T>
void ExchangeInteger(CDataExchange* pDX, int nIDC, T& value, long long minimum, long long maximum,
                     const char* pszMessage, const char* pszFormat)
{
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
    {
        long long v = 0;
        if (!ParseInteger(ControlText(hWnd), minimum, maximum, v))
        {
            // Shown before Fail because UpdateData stays silent for CUserException, and so that
            // the focus moves to the control after the box has closed.
            AfxMessageBox(pszMessage, MB_ICONEXCLAMATION);
            pDX->Fail();
        }
        value = (T)v;
    }
    else if (hWnd)
    {
        CString text;
        text.Format(pszFormat, value);
        ::SetWindowTextA(hWnd, text);
    }
}

} // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    ExchangeInteger(pDX, nIDC, value, INT_MIN, INT_MAX, "Please enter an integer.", "%d");
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    ExchangeInteger(pDX, nIDC, value, 0, UINT_MAX, "Please enter a positive integer.", "%u");
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (!hWnd)
        return;
    // Members outside 0 to 2 are shown as clear: a value of 3 sends 0. The member itself is not
    // corrected until the next save.
    if (pDX->m_bSaveAndValidate)
        value = (int)::SendMessageA(hWnd, BM_GETCHECK, 0, 0);
    else
        ::SendMessageA(hWnd, BM_SETCHECK, (WPARAM)(value < 0 || value > 2 ? 0 : value), 0);
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // DoDataExchange runs again at each UpdateData, so a control joined by the first exchange is
    // left alone, in either direction.
    if (rControl.m_hWnd)
        return;
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (!hWnd || !rControl.SubclassWindow(hWnd))
        pDX->Fail();
}

// ---- dialogs ----

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
    ON_COMMAND(ID_HELP, OnHelp)
    ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd)
{
}

INT_PTR CDialog::JoinAndInit(CWnd* pWnd, HWND hWnd, WPARAM wParam, LPARAM lParam)
{
    // After this call the window's messages reach the object, which is why WM_INITDIALOG has to be
    // sent a second time. The result travels back through AfxDlgProc to the dialog manager, where
    // TRUE lets the system set the focus.
    if (!pWnd->SubclassWindow(hWnd))
        return FALSE;
    // Through the window procedure, so that the message map (and a class's OnInitDialog) sees it.
    return (INT_PTR)::SendMessageA(hWnd, WM_INITDIALOG, wParam, lParam);
}

INT_PTR CALLBACK CDialog::AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Once joined, the window procedure handles everything; this procedure only answers "not
    // handled" so that the dialog manager does its default processing.
    if (message != WM_INITDIALOG || FromHandlePermanent(hWnd))
        return FALSE;
    // lParam is the pointer given to CreateDialogParamA or DialogBoxParamA. It was stored as a
    // CDialog* and is read back as a CWnd*, so CWnd must stay the first base of CDialog.
    return JoinAndInit((CWnd*)lParam, hWnd, wParam, lParam);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM)
{
    return OnInitDialog();
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    if (m_hWnd)
        return FALSE;
    m_nIDTemplate = nIDTemplate;
    // A help id set beforehand is kept; only a zero one follows the template.
    if (!m_nIDHelp)
        m_nIDHelp = nIDTemplate;
    m_pParentWnd = pParentWnd;
    // Set before the window exists, because OnInitDialog runs inside the creation call and may
    // already call EndDialog, which chooses by this flag.
    m_bModal = FALSE;
    HWND hWnd = ::CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDTemplate),
                                     pParentWnd ? pParentWnd->m_hWnd : NULL, AfxDlgProc, (LPARAM)this);
    return hWnd != NULL;
}

INT_PTR CDialog::DoModal()
{
    m_bModal = TRUE;
    CWnd* pParent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    HWND hParent = pParent ? pParent->m_hWnd : NULL;
    // The system disables the owner during the modal loop. Taking the top-level window blocks all
    // of it, not just a child pane.
    if (hParent)
        hParent = ::GetAncestor(hParent, GA_ROOT);
    return ::DialogBoxParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_nIDTemplate), hParent, AfxDlgProc,
                             (LPARAM)this);
}

void CDialog::EndDialog(int nResult)
{
    if (!m_hWnd)
        return;
    // A modal window must be ended through the system call, which makes DialogBoxParamA return
    // nResult. For a modeless dialog nResult is dropped.
    if (m_bModal)
        ::EndDialog(m_hWnd, nResult);
    else
        DestroyWindow();
}

BOOL CDialog::OnInitDialog()
{
    // This first exchange also joins the DDX_Control members, so an override should call the base
    // before it uses them.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::OnHelp()
{
    WinHelp(HID_BASE_RESOURCE + m_nIDHelp, HELP_CONTEXT);
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    try
    {
        DoDataExchange(&dx);
    }
    catch (CException* e)
    {
        // A CUserException was already shown to the user by the code that raised it. Members taken
        // before the failure keep their new values; nothing is rolled back.
        if (!e->IsKindOf(RUNTIME_CLASS(CUserException)))
            e->ReportError();
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl)
{
    // Unlike a plain SetFocus, this message also keeps the default button up to date. TRUE says
    // that the first argument is a window handle, not a direction.
    SendMessage(WM_NEXTDLGCTL, (WPARAM)pWndCtrl->m_hWnd, TRUE);
}

BOOL AfxHasDialogAncestor(HWND hChild)
{
    // For a popup GetParent returns the owner, so a window without WS_CHILD must not start the
    // climb.
    if (!(::GetWindowLongA(hChild, GWL_STYLE) & WS_CHILD))
        return FALSE;
    for (HWND hWnd = ::GetParent(hChild); hWnd; hWnd = ::GetParent(hWnd))
    {
        CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
        if (pWnd && (pWnd->IsKindOf(RUNTIME_CLASS(CDialog)) || pWnd->IsKindOf(RUNTIME_CLASS(CPropertySheet))))
            return TRUE;
        // A top-level window is itself tested above before the climb ends; its owner is not looked
        // at.
        if (!(::GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD))
            break;
    }
    return FALSE;
}

int AfxRouteDialogKeys(CWnd* pWnd, MSG* pMsg)
{
    if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST)
        return AFX_KEYS_NOT_MINE;
    if (pWnd->GetStyle() & WS_CHILD)
    {
        // The outermost dialog inside a frame handles the keys of all the dialogs in it, after the
        // frame's accelerators.
        if (AfxHasDialogAncestor(pWnd->m_hWnd))
            return AFX_KEYS_NOT_MINE;
        // Only a child dialog asks the frame. Accelerators come first because IsDialogMessageA
        // would otherwise consume the key.
        if (CFrameWnd* pFrame = pWnd->GetParentFrame())
            if (pFrame->TranslateAccel(pMsg))
                return AFX_KEYS_TRANSLATED;
    }
    return AFX_KEYS_MINE;
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    // Modal dialogs run the system's own loop; this serves modeless and child dialogs.
    switch (AfxRouteDialogKeys(this, pMsg))
    {
    case AFX_KEYS_NOT_MINE:
        return FALSE;
    case AFX_KEYS_TRANSLATED:
        return TRUE;
    default:
        // A nonzero result means the message has already been dispatched, so the caller must not
        // dispatch it again.
        return ::IsDialogMessageA(m_hWnd, pMsg);
    }
}
