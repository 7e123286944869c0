// The project sheet that fills the view: six tabs (Files, Wizard Texts, Window, Options,
// Uninstaller, Build), and the base of its pages with the refresh, preference, help and resize
// hooks they share.
#pragma once
#include "propsheet.h"
#include "anchor.h"

class CQuvDoc;
class CQuvSheet;
class CDataArray;
class CData;

class CBasePage : public CPropertyPage
{
    DECLARE_DYNAMIC(CBasePage)
public:
    // The tab's caption comes from the dialog.
    CBasePage(CQuvSheet* pSheet, UINT nIDTemplate);

    // Fills the controls from the current version and project.
    virtual void UpdateFromData() {}
    // The preferences were changed.
    virtual void OnPreferencesChanged() {}
    // The dialog's resource id (help contexts are built from it).
    virtual UINT GetDialogId() { return 0; }
    // The page's own part of the dialog initialisation; its result is the initialisation's.
    virtual BOOL OnInitPage() { return TRUE; }
    // The page's anchor table, or NULL.
    virtual CAnchorItem* GetAnchorTable() { return NULL; }

    // Marks the document modified; every change a page writes into the project calls it.
    void SetDocModified();
    CQuvSheet* GetQuvSheet() const { return m_pQuvSheet; }

    BOOL OnInitDialog() override;
    // With the refresh on activation, fills the controls from the project before the usual
    // activation: the project may have changed while another tab was active (the Page Options
    // dialog opened from the Wizard Texts tab, say).
    BOOL OnSetActive() override;
    void OnSize(UINT nType, int cx, int cy);
    BOOL OnHelpInfo(HELPINFO* pHelpInfo);
    int OnCreate(LPCREATESTRUCT lpcs);

    // Set by the sheet for the tabs that show values other tabs can change.
    BOOL m_bRefreshOnActivation;

protected:
    CQuvSheet* m_pQuvSheet;
    RECT m_rcInitialClient;
    CAnchorLayout m_layout;
    DECLARE_MESSAGE_MAP()
};

// A tab whose page is not part of the program yet: an empty page of the page's dialog.
class CPendingPage : public CBasePage
{
public:
    CPendingPage(CQuvSheet* pSheet, UINT nIDTemplate) : CBasePage(pSheet, nIDTemplate), m_nId(nIDTemplate) {}
    UINT GetDialogId() override { return m_nId; }

private:
    UINT m_nId;
};

// Tab positions.
enum
{
    PAGE_FILES,
    PAGE_WIZARD_TEXTS,
    PAGE_WINDOW,
    PAGE_OPTIONS,
    PAGE_UNINSTALLER,
    PAGE_BUILD,
    PAGE_COUNT
};

class CQuvSheet : public CPropertySheet
{
    DECLARE_DYNAMIC(CQuvSheet)
public:
    // No caption; the view is the parent. Opens on the first tab.
    CQuvSheet(const char* pszCaption, CWnd* pParentWnd);
    ~CQuvSheet() override;

    // Stores the document, creates the six pages and adds them in tab order.
    void AddPages(CQuvDoc* pDoc);

    CQuvDoc* GetDocument() const { return m_pDoc; }
    CDataArray* GetProject() const;
    // The current version, or NULL when the current index is out of range.
    CData* GetCurrentData() const;
    CBasePage* GetBasePage(int nTab) const { return m_pPages[nTab]; }

    // Whether the Build page can run a build in this program.
    BOOL CanBuild() const;
    // Makes the Build tab active and runs its build command; TRUE when the build wrote its output.
    BOOL StartBuild();
    // Clears the Build page's output list (once the sheet's window exists).
    void ClearBuildOutput();

    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy);

    BOOL m_bCreated;

protected:
    CBasePage* m_pPages[PAGE_COUNT];
    CQuvDoc* m_pDoc;
    DECLARE_MESSAGE_MAP()
};
