// The Page Options dialog: the editor of the wizard's look (colours, bitmaps, separators,
// borders, font, top-row height, left-column width, wizard size and the controls of every page)
// on a working copy of the project's wizard template. Above it the wizard preview shows the
// current page; the list on the left selects the pages that the option sheet's changes go to.
// OK replaces the project's template by the copy; Cancel drops the copy.
#pragma once
#include <windows.h>
#include "controls.h"
#include "dialog.h"
#include "propsheet.h"
#include "colorbutton.h"
#include "dataarray.h"
#include "instwiz.h"
#include "wizpreview.h"
#include "pageopt_ids.h"


class CPageOptDlg;
class CPageOptPage;

// Opens the Page Options dialog for the project's current version with page type nPage current
// and selected. TRUE when the author pressed OK (the project's template was replaced; the caller
// marks the document modified); FALSE after Cancel or when the project has no version.
BOOL EditPageOptions(CDataArray* pProject, int nPage, CWnd* pParent);

class CPageOptSheet : public CPropertySheet
{
    DECLARE_DYNCREATE(CPageOptSheet)
public:
    CPageOptSheet();
    CPageOptSheet(CPageOptDlg* pOwner);
    ~CPageOptSheet() override;
    void AddPages();
    BOOL OnInitDialog() override;
    BOOL OnHelpInfo(HELPINFO* pHelpInfo);

    CPageOptDlg* m_pOwner = NULL;
    CPageOptPage* m_pGlobal = NULL;
    CPageOptPage* m_pMain = NULL;
    CPageOptPage* m_pLeft = NULL;
    CPageOptPage* m_pTop = NULL;
    int m_bCreated = 0;

protected:
    DECLARE_MESSAGE_MAP()
};

class CPageOptPage : public CPropertyPage
{
    DECLARE_DYNCREATE(CPageOptPage)
public:
    CPageOptPage() {}
    CPageOptPage(CPageOptDlg* pOwner, UINT nTemplate) : CPropertyPage(nTemplate), m_pOwner(pOwner) {}
    virtual void UpdateFromData() {}
    // The page's dialog resource id (help contexts are built from it).
    virtual UINT GetDialogId() { return m_nIDTemplate; }
    BOOL OnSetActive() override;
    BOOL OnHelpInfo(HELPINFO* pHelpInfo);

    CPageOptDlg* m_pOwner = NULL;

protected:
    // Joins a colour button of the page and configures its "Default" and "Other" entries.
    void InitColorButton(CBCGColorButton& button, int nId, int nSysColor);
    DECLARE_MESSAGE_MAP()
};

class CPageOptDlg : public CDialog
{
public:
    CPageOptDlg(CDataArray* pProject, CData* pVersion, int nPage, CWnd* pParent);
    ~CPageOptDlg() override;

    // The pages' and the preview's view of the working copy.
    CInstWizPageLayout* GetCurrentLayout() { return m_template.m_pages[m_nCurrent]; }
    int GetCurrentPage() const { return m_nCurrent; }
    CData* GetVersion() const { return m_pVersion; }
    CInstWizPageLayoutArray& GetPageLayouts() { return m_template.m_pages; }
    CInstWizTemplate& GetTemplate() { return m_template; }
    BOOL IsMultiSelect() const;
    // TRUE when the list entry of page type nPage is selected.
    BOOL IsPageSelected(int nPage) const;
    BOOL HasPageFlag(DWORD dwMask) { return (GetCurrentLayout()->m_dwFlags & dwMask) != 0; }
    BOOL HasGlobalFlag(DWORD dwMask) const { return (m_template.m_dwFlags & dwMask) != 0; }
    COLORREF GetBottomBackColor() const { return m_template.m_crBar; }
    int GetBarHeight() const { return m_template.m_nBarHeight; }
    HFONT GetWizardFont();
    void GetLogFont(LOGFONTA& lf) const { lf = m_template.m_font; }

    void SetTopBackColor(COLORREF c);
    void SetTopTextColor(COLORREF c);
    void SetLeftBackColor(COLORREF c);
    void SetMainBackColor(COLORREF c);
    void SetMainTextColor(COLORREF c);
    void SetMainEditColor(COLORREF c);
    void SetBottomBackColor(COLORREF c);
    void SetPageFlag(DWORD dwMask, BOOL bOn);
    void SetGlobalFlag(DWORD dwMask, BOOL bOn);
    void SetLogFont(const LOGFONTA& lf);
    void SetLeftBitmap(const char* pszPath, BOOL bFromEdit);
    void SetTopBitmap(const char* pszPath, BOOL bFromEdit);
    void SetTopRowHeight(int h);
    void SetLeftColumnWidth(int w);
    void ShowSheetPage(int nIndex);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnSelChange();

    // The rectangle of the virtual screen (the primary screen on older systems).
    static RECT GetVirtualScreenRect();

    CWizPreviewDlg m_preview;
    CDataArray* m_pProject;
    CData* m_pVersion;
    int m_nCurrent;
    CPageOptSheet* m_pSheet = NULL;
    HFONT m_hFont = NULL;
    CInstWizTemplate m_template;
    CListBox m_list;
    // The preview's client area once the dialog had opened (empty before).
    RECT m_rcOpenedPreview = {0, 0, 0, 0};

protected:
    // Page types of the selected list entries (at most 10 read).
    int GetSelectedPages(int* pPages) const;
    // Re-creates the main pane and the top row for the current page (bEmpty: without controls).
    void ReloadPanes(BOOL bEmpty);
    // Sets a colour of every selected page and passes it to its pane.
    void SetColor(COLORREF CInstWizPageLayout::*pMember, void (CWizPreviewDlg::*pForward)(COLORREF), COLORREF c);
    void SetBitmap(CString CInstWizPageLayout::*pPath, int CInstWizPageLayout::*pSize, const char* pszPath,
                   BOOL bFromEdit);
    // The shared-size change of SetTopRowHeight and SetLeftColumnWidth.
    void SetSharedSize(int CInstWizPageLayout::*pSize, int nNew, BOOL bHeight);
    LRESULT OnDestroyMsg(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
