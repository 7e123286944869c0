// The new-project wizard: a modal wizard of thirteen pages that fills a project of its own with
// the source folder, title, texts, look, installation folder, shortcuts and End-page files of a
// new product. The document copies the project after Finish (quvdoc.cpp).
#pragma once
#include "classlib.h"
#include "dataarray.h"
#include "dialog.h"
#include "propsheet.h"
#include "newproj_ids.h"
#include "newprojlogic.h"

class CWizSheet;

// A one-colour fill of a rectangle (an opaque text output of no characters).
void FillRectColor(HDC hDC, int x, int y, int cx, int cy, COLORREF color);

// A bitmap resource painted centred and framed into the area of a dialog's control.
class CDlgBitmap
{
public:
    CDlgBitmap();
    ~CDlgBitmap();
    void Init(CWnd* pParent, int nControlId);
    // Takes the bitmap (0: none); an 8-bit one gets a palette of its colours.
    void SetBitmap(UINT nBitmapId);
    void Paint(HDC hDC);

    HPALETTE m_hPalette;
    CWnd* m_pParent;
    int m_nControlId;
    UINT m_nBitmapId;

private:
    // The control's client rectangle in the parent's client coordinates; FALSE without one.
    BOOL GetTargetRect(RECT& rc) const;
};

// The base of the wizard's pages: navigation over the pages that are shown, the side picture.
class CWizPage : public CPropertyPage
{
public:
    CWizPage(CWizSheet* pSheet, UINT nDialogId);

    virtual BOOL IsPageShown() { return TRUE; }
    // The dialog resource id that the page was made with (the navigation's page key).
    virtual UINT GetDialogId() { return m_nIDTemplate; }

    BOOL OnInitDialog() override;
    LRESULT OnWizardNext() override;
    LRESULT OnWizardBack() override;
    void OnPaint();
    void PaintSideBitmap(HDC hDC);

    CWizSheet* m_pWizSheet;
    CDataArray* m_pProject;
    CData* m_pData;
    CDlgBitmap m_sideBitmap;

protected:
    // Fetches the current version again (NULL when the index is out of range).
    void FetchVersion();
    // Posts the wizard buttons to the sheet.
    void PostButtons(DWORD dwMask);
    // Posts the mask when it differs from the last one posted (pages that follow their fields).
    void PostButtonsIfChanged(DWORD dwMask);
    // Shows the installation program's page of this type as the project would build it.
    void Preview(int nPageType);
    int m_nLastMask;
    DECLARE_MESSAGE_MAP()
};

// ---- content pages ----

class CWizWelcomePage : public CWizPage
{
public:
    explicit CWizWelcomePage(CWizSheet* pSheet) : CWizPage(pSheet, IDD_NP_WELCOME) {}
    BOOL OnSetActive() override;
    BOOL OnWizardFinish() override;
    void OnStopUsing();

protected:
    DECLARE_MESSAGE_MAP()
};

class CWizSourceDirPage : public CWizPage
{
public:
    explicit CWizSourceDirPage(CWizSheet* pSheet) : CWizPage(pSheet, IDD_NP_SOURCEDIR) {}
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardBack() override { return 0; }
    // Takes a typed folder into the version and enables Next while it exists.
    void ApplyFolder(const CString& text);
    void OnFolderChanged();
    void OnBrowse();
    void OnSubFolders();

protected:
    DECLARE_MESSAGE_MAP()
};

class CWizTitlePage : public CWizPage
{
public:
    explicit CWizTitlePage(CWizSheet* pSheet) : CWizPage(pSheet, IDD_NP_TITLE) {}
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    void OnTitleKillFocus();
    void OnLanguage();
    void OnPreview() { Preview(0); }

protected:
    // Stores the field's title and lets the sheet carry it on.
    void StoreTitle();
    DECLARE_MESSAGE_MAP()
};

// The Information and License pages: one scrolling text each.
class CWizTextPage : public CWizPage
{
public:
    CWizTextPage(CWizSheet* pSheet, UINT nDialogId, int nGroup, int nIndex, int nPageType);
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    void OnTextChanged();
    void OnPreview();

protected:
    CString GetText() const;
    void UpdatePreviewButton();
    int m_nGroup, m_nIndex, m_nPageType;
    BOOL m_bFilling;
    DECLARE_MESSAGE_MAP()
};

class CWizInfoPage : public CWizTextPage
{
public:
    explicit CWizInfoPage(CWizSheet* pSheet) : CWizTextPage(pSheet, IDD_NP_INFO, 1, 2, 1) {}
};

class CWizLicensePage : public CWizTextPage
{
public:
    explicit CWizLicensePage(CWizSheet* pSheet) : CWizTextPage(pSheet, IDD_NP_LICENSE, 2, 3, 2) {}
};

class CWizInstDirPage : public CWizPage
{
public:
    explicit CWizInstDirPage(CWizSheet* pSheet) : CWizPage(pSheet, IDD_NP_INSTDIR) {}
    BOOL OnSetActive() override;
    // Shows the version's installation folder (also after the title carried into it).
    void RefreshFolder();
    void OnFolderChanged();
    void OnMacroMenu();
    void OnMacro(UINT nId);
    void OnRegistry();
    void OnIniFile();
    void OnPreview() { Preview(3); }

protected:
    BOOL m_bFilling = FALSE;
    DECLARE_MESSAGE_MAP()
};

class CWizShellPage : public CWizPage
{
public:
    explicit CWizShellPage(CWizSheet* pSheet) : CWizPage(pSheet, IDD_NP_SHELL) {}
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    void OnProgramChanged();
    void OnShortcutChanged();
    void OnIconChanged();
    void OnDesktop();
    void OnProgramBrowse();
    void OnIconBrowse();
    // The buttons and the enabled fields for the current answers.
    void ApplyRule();

protected:
    BOOL m_bFilling = FALSE;
    DECLARE_MESSAGE_MAP()
};

class CWizEndOptionsPage : public CWizPage
{
public:
    explicit CWizEndOptionsPage(CWizSheet* pSheet) : CWizPage(pSheet, IDD_NP_ENDOPTIONS) {}
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    void OnViewChanged();
    void OnRunChanged();
    void OnViewBrowse();
    void OnRunBrowse();
    void ApplyRule();

protected:
    BOOL m_bFilling = FALSE;
    DECLARE_MESSAGE_MAP()
};

class CWizUninstPage : public CWizPage
{
public:
    explicit CWizUninstPage(CWizSheet* pSheet) : CWizPage(pSheet, IDD_NP_UNINST) {}
    BOOL OnSetActive() override;
    void OnUninstaller();

protected:
    DECLARE_MESSAGE_MAP()
};

class CWizEndPage : public CWizPage
{
public:
    explicit CWizEndPage(CWizSheet* pSheet) : CWizPage(pSheet, IDD_NP_END) {}
    BOOL OnSetActive() override;
    BOOL OnWizardFinish() override;
};

// ---- look pages ----

class CWizWindowPage : public CWizPage
{
public:
    explicit CWizWindowPage(CWizSheet* pSheet) : CWizPage(pSheet, IDD_NP_WINDOW) {}
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    // Shows the project's background title (the title propagation calls it).
    void RefreshBackgroundTitle();
    void OnSmall();
    void OnFullScreen();
    void OnGradient();
    void OnColor1();
    void OnColor2();
    void OnBackgroundTitle();
    void OnPreview();
    void OnPaint();
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    // Paints the mini preview of the window into R (the marked frame's place).
    void PaintMiniPreview(HDC hDC, const RECT& r);

protected:
    void EnableControls();
    void PickBackground(COLORREF& color);
    BOOL m_bFilling = FALSE;
    DECLARE_MESSAGE_MAP()
};

class CWizBitmapPage : public CWizPage
{
public:
    explicit CWizBitmapPage(CWizSheet* pSheet) : CWizPage(pSheet, IDD_NP_BITMAPS) {}
    BOOL IsPageShown() override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    void OnStretch();
    void OnPattern();
    void OnHAlign();
    void OnVAlign();
    void OnPathChanged();
    void OnBrowse();
    void OnPreview() { Preview(0); }

protected:
    void EnableControls();
    BOOL m_bFilling = FALSE;
    DECLARE_MESSAGE_MAP()
};

class CWizTemplatePage : public CWizPage
{
public:
    explicit CWizTemplatePage(CWizSheet* pSheet) : CWizPage(pSheet, IDD_NP_TEMPLATE) {}
    BOOL IsPageShown() override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    void OnTemplate();
    void OnLeftChanged() { ChangeBitmap(TRUE, IDC_NP_LEFTBITMAP); }
    void OnTopChanged() { ChangeBitmap(FALSE, IDC_NP_TOPBITMAP); }
    void OnLeftBrowse() { BrowseBitmap(TRUE, IDC_NP_LEFTBITMAP); }
    void OnTopBrowse() { BrowseBitmap(FALSE, IDC_NP_TOPBITMAP); }
    void OnPreview() { Preview(0); }
    void OnLeftPreview() { PreviewBitmap(TRUE); }
    void OnTopPreview() { PreviewBitmap(FALSE); }

protected:
    // The left (bLeft) or top picture typed into its field, chosen through "...", previewed.
    void ChangeBitmap(BOOL bLeft, int nField);
    void BrowseBitmap(BOOL bLeft, int nField);
    void PreviewBitmap(BOOL bLeft);
    // Shows the common pictures and enables their groups.
    void RefreshFields();
    BOOL m_bFilling = FALSE;
    DECLARE_MESSAGE_MAP()
};

#define WIZ_PAGE_COUNT 13

class CWizSheet : public CPropertySheet
{
    DECLARE_DYNAMIC(CWizSheet)
public:
    CWizSheet(const char* pszCaption, CWnd* pParentWnd, UINT iSelectPage);
    ~CWizSheet() override;

    // Makes the wizard's project with one default version, and the thirteen pages.
    void AddPages();
    // The product title changed from oldTitle: the background title and the installation
    // folder follow it where they still carry the old one.
    void OnTitleChanged(const CString& oldTitle);

    CWizPage* m_pages[WIZ_PAGE_COUNT];
    CDataArray* m_pProject;
    int m_bKeepUsing;
};

