// Property sheets over the system's property sheet: modal (also as wizards) and modeless, also
// as captionless child windows inside another window (for example inside a page of another sheet).
// Pages are dialogs; the sheet creates each page's window when the page is first shown.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <vector>
#include "dialog.h"

class CPropertySheet;

class CPropertyPage : public CDialog
{
    DECLARE_DYNAMIC(CPropertyPage)
public:
    CPropertyPage() {}
    // The tab text is the dialog's caption, or string nIDCaption when given.
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);

    PROPSHEETPAGEA m_psp;

    // The page becomes active: the first time only the first-activation flag is cleared, later
    // the members go to the controls. FALSE keeps the page from being shown.
    virtual BOOL OnSetActive();
    // The page is left: controls to members; FALSE keeps it active.
    virtual BOOL OnKillActive();
    // OK or Apply: OnOK; FALSE keeps the sheet open.
    virtual BOOL OnApply();
    // Cancel: OnCancel.
    virtual void OnReset();
    virtual BOOL OnQueryCancel();
    // Wizard buttons: 0 goes to the sheet's next or previous page, -1 stays, a page's dialog
    // resource id goes to that page.
    virtual LRESULT OnWizardBack();
    virtual LRESULT OnWizardNext();
    // FALSE keeps the wizard open.
    virtual BOOL OnWizardFinish();
    // Pages do not end the sheet: OK and Cancel of a page only exchange data.
    void OnOK() override;
    void OnCancel() override;

    // Enables the sheet's Apply button.
    void SetModified(BOOL bChanged = TRUE);
    CPropertySheet* GetSheet() const { return m_pSheet; }

    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

protected:
    friend class CPropertySheet;
    static INT_PTR CALLBACK AfxPageDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    BOOL m_bFirstSetActive = TRUE;
    CPropertySheet* m_pSheet = NULL;
    CString m_strCaption;
};

class CPropertySheet : public CWnd
{
    DECLARE_DYNAMIC(CPropertySheet)
public:
    CPropertySheet();
    // pszCaption NULL or "": no caption (a child sheet has none anyway).
    explicit CPropertySheet(const char* pszCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);

    PROPSHEETHEADERA m_psh;

    // Pages (the caller owns them and keeps them while the sheet exists).
    void AddPage(CPropertyPage* pPage);
    void RemovePage(int nPage);
    int GetPageCount() const { return (int)m_pages.size(); }
    CPropertyPage* GetPage(int nPage) const;
    int GetPageIndex(CPropertyPage* pPage) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    BOOL SetActivePage(int nPage);
    BOOL SetActivePage(CPropertyPage* pPage);
    // The tab control (id AFX_IDC_TAB_CONTROL), or NULL before creation.
    CWnd* GetTabControl() const;
    void SetTitle(const char* pszText);

    // Wizard mode (before DoModal): Back, Next or Finish instead of OK, Cancel and Apply.
    void SetWizardMode();
    // PSWIZB_BACK, PSWIZB_NEXT, PSWIZB_FINISH (posted to the sheet).
    void SetWizardButtons(DWORD dwFlags);
    // Presses a button of the sheet (PSBTN_...).
    void PressButton(int nButton);

    // Modal: IDOK, IDCANCEL, or ID_WIZFINISH after a wizard's Finish.
    virtual INT_PTR DoModal();
    // Modeless. dwStyle -1: a popup sheet with caption; WS_CHILD | WS_VISIBLE: a child window
    // of pParentWnd without caption and buttons' frame.
    virtual BOOL Create(CWnd* pParentWnd = NULL, DWORD dwStyle = (DWORD)-1, DWORD dwExStyle = 0);
    // The sheet's initialisation (creates the first page).
    virtual BOOL OnInitDialog();

    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT HandleInitDialog(WPARAM, LPARAM);

protected:
    friend class CPropertyPage;
    // Fills the header and the page descriptions for the system's property sheet.
    void BuildPropPageArray();
    static int CALLBACK SheetCallback(HWND hWnd, UINT message, LPARAM lParam);
    std::vector<CPropertyPage*> m_pages;
    std::vector<PROPSHEETPAGEA> m_psps;
    CString m_strCaption;
    CWnd* m_pParentWnd = NULL;
    DWORD m_dwCreateStyle = 0;
    DWORD m_dwCreateExStyle = 0;
    BOOL m_bModeless = FALSE;
    BOOL m_bFinished = FALSE;
    DECLARE_MESSAGE_MAP()
};
