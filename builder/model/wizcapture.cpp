// The built-in wizard layouts, taken from the builder's dialog resources at run time.
#include "instwiz.h"

#include <commctrl.h>
#include "wizardres.h"

static_assert(sizeof(LOGFONTA) == 60, "the stored LOGFONT is 60 bytes");

namespace {

HWND g_hCaptureOwner = NULL;

INT_PTR CALLBACK CaptureDialogProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

// Creates a dialog resource without showing it; NULL when it cannot be created.
HWND CreateHiddenDialog(UINT nDialogId)
{
    static bool s_bCommonControls = false;
    if (!s_bCommonControls) {
        // The progress bar's window class must be registered before a dialog can hold one.
        INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&icc);
        s_bCommonControls = true;
    }
    HWND hOwner = g_hCaptureOwner && IsWindow(g_hCaptureOwner) ? g_hCaptureOwner : NULL;
    return CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nDialogId), hOwner,
                              CaptureDialogProc, 0);
}

}  // namespace

void SetCaptureOwner(HWND hWnd)
{
    g_hCaptureOwner = hWnd;
}

void ClassifyCapturedControl(CInstWizControl& ctl, const char* pszClass, UINT nDialogId)
{
    if (lstrcmpiA(pszClass, "Static") == 0) {
        ctl.m_wKind = WIZKIND_STATIC;
        DWORD align = ctl.m_dwStyle & 0x1F;
        if (align < 3) {
            // Left, centred or right-aligned text becomes a read-only multi-line rich-text box
            // with the same alignment.
            ctl.m_wKind = WIZKIND_RICHTEXT;
            ctl.m_dwStyle = (ctl.m_dwStyle & 0x50000000) | ES_READONLY | ES_MULTILINE;
            if (align == SS_CENTER)
                ctl.m_dwStyle |= ES_CENTER;
            else if (align == SS_RIGHT)
                ctl.m_dwStyle |= ES_RIGHT;
        }
    } else if (lstrcmpiA(pszClass, "Button") == 0) {
        switch (ctl.m_dwStyle & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
            ctl.m_wKind = WIZKIND_CHECKBOX;
            break;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            ctl.m_wKind = WIZKIND_RADIO;
            break;
        case BS_GROUPBOX:
            ctl.m_wKind = WIZKIND_GROUPBOX;
            break;
        default:
            ctl.m_wKind = WIZKIND_BUTTON;
            break;
        }
    } else if (lstrcmpiA(pszClass, "Edit") == 0) {
        ctl.m_wKind = WIZKIND_EDIT;
        // The long texts of the Information and License pages are shown as rich text on the
        // edit-box background.
        if (nDialogId == IDD_WIZ_INFORMATION || nDialogId == IDD_WIZ_LICENSE) {
            ctl.m_wKind = WIZKIND_RICHTEXT;
            ctl.m_dwFlags |= WIZCTL_EDITBACKGROUND;
        }
    } else if (lstrcmpiA(pszClass, PROGRESS_CLASSA) == 0) {
        ctl.m_wKind = WIZKIND_PROGRESS;
    } else {
        ctl.m_wKind = WIZKIND_UNKNOWN;
    }
}

void CaptureDialogControls(CInstWizControlArray& arr, UINT nDialogId)
{
    arr.RemoveAll();
    if (nDialogId == 0)
        return;
    HWND hDlg = CreateHiddenDialog(nDialogId);
    if (!hDlg)
        return;
    for (HWND hChild = GetWindow(hDlg, GW_CHILD); hChild; hChild = GetWindow(hChild, GW_HWNDNEXT)) {
        CInstWizControl* pCtl = arr.AddNew();
        pCtl->m_wId = (WORD)GetDlgCtrlID(hChild);
        pCtl->m_dwStyle = (DWORD)GetWindowLongA(hChild, GWL_STYLE);
        pCtl->m_dwExStyle = (DWORD)GetWindowLongA(hChild, GWL_EXSTYLE);
        pCtl->m_dwFlags = 0;
        GetWindowRect(hChild, &pCtl->m_rect);
        MapWindowPoints(NULL, hDlg, reinterpret_cast<POINT*>(&pCtl->m_rect), 2);
        char cls[64] = "";
        GetClassNameA(hChild, cls, sizeof cls);
        ClassifyCapturedControl(*pCtl, cls, nDialogId);
    }
    DestroyWindow(hDlg);
}

BOOL GetDialogSize(UINT nDialogId, SIZE& size)
{
    HWND hDlg = CreateHiddenDialog(nDialogId);
    if (!hDlg)
        return FALSE;
    RECT rc;
    GetClientRect(hDlg, &rc);
    size.cx = rc.right - rc.left;
    size.cy = rc.bottom - rc.top;
    DestroyWindow(hDlg);
    return TRUE;
}
