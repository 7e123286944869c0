// Dialog boxes from dialog resources, modal (DoModal) or modeless (Create, also as a child window
// when the template has the child style), and the exchange of member data with their controls.
//
// One static dialog procedure joins the object to the window at WM_INITDIALOG; from then on the
// window's messages go through the message map like those of any other window. Modal and modeless
// dialogs differ only in how they end: EndDialog ends the modal loop or destroys the window.
#pragma once
#include <windows.h>
#include "window.h"
#include "window_ids.h"

// One data exchange: controls to members (m_bSaveAndValidate TRUE) or members to controls.
class CDataExchange
{
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;

    // The control of the id (remembered as the one a failure points at).
    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC);
    // A value could not be taken: the focus goes to the last control (an edit gets its text
    // selected) and CUserException ends the exchange.
    [[noreturn]] void Fail();

    HWND m_hWndLastControl = NULL;
    BOOL m_bEditLastControl = FALSE;
};

// Text of an edit or other control.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// A whole number in an edit: when saving, blanks around it are allowed; anything else shows
// "Please enter an integer." (or, for UINT, "Please enter a positive integer.") and fails.
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
// A check box: 0 clear, 1 checked, 2 indeterminate.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// Joins a control object to the control (once) so that it can be used as a member.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

// TRUE when a dialog or property sheet of this layer contains the window (within its top-level
// window): the keys of nested dialogs are handled by the outermost one.
BOOL AfxHasDialogAncestor(HWND hWnd);

// Who handles a key message that reaches a modeless dialog or sheet: not this one (no key, or a
// dialog containing it handles the keys of nested ones), the frame's accelerators did, or this one.
enum
{
    AFX_KEYS_NOT_MINE,
    AFX_KEYS_TRANSLATED,
    AFX_KEYS_MINE
};
int AfxRouteDialogKeys(CWnd* pWnd, MSG* pMsg);

class CDialog : public CWnd
{
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog() {}
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = NULL);

    // Modeless (also a child dialog, by its template's style). FALSE when the window was not made.
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = NULL);
    // Modal: the result given to EndDialog, or -1 when the dialog could not be made.
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);

    // Initialisation: members to controls. The result says whether the system sets the focus.
    virtual BOOL OnInitDialog();
    // OK: controls to members, then EndDialog(IDOK); nothing when the exchange fails.
    virtual void OnOK();
    virtual void OnCancel();
    // Help button (ID_HELP): the help of context HID_BASE_RESOURCE + the template id.
    void OnHelp();

    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* pDX);
    void GotoDlgCtrl(CWnd* pWndCtrl);

    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT HandleInitDialog(WPARAM, LPARAM);

    UINT m_nIDHelp = 0;
    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = NULL;

protected:
    // The dialog procedure of every dialog (lParam of WM_INITDIALOG: the object).
    static INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Joins the object and sends WM_INITDIALOG through its message map.
    static INT_PTR JoinAndInit(CWnd* pWnd, HWND hWnd, WPARAM wParam, LPARAM lParam);
    BOOL m_bModal = FALSE;
    DECLARE_MESSAGE_MAP()
};
