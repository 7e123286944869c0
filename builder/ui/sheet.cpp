#include "sheet.h"
#include "filespage.h"
#include "quvapp.h"
#include "quvdoc.h"
#include "resource.h"
#include "optionspage.h"
#include "uninstpage.h"
#include "wizpagespage.h"
#include "winpage.h"
#include "buildpage.h"

IMPLEMENT_DYNAMIC(CBasePage, CPropertyPage)

BEGIN_MESSAGE_MAP(CBasePage, CPropertyPage)
    ON_WM_SIZE()       // void OnSize(UINT nType, int cx, int cy)
    ON_WM_HELPINFO()   // BOOL OnHelpInfo(HELPINFO*)
    ON_WM_CREATE()     // int OnCreate(LPCREATESTRUCT)
END_MESSAGE_MAP()

CBasePage::CBasePage(CQuvSheet* pSheet, UINT nIDTemplate)
    : CPropertyPage(nIDTemplate), m_bRefreshOnActivation(FALSE), m_pQuvSheet(pSheet)
{
    SetRectEmpty(&m_rcInitialClient);
}

void CBasePage::SetDocModified()
{
    if (m_pQuvSheet && m_pQuvSheet->GetDocument())
        m_pQuvSheet->GetDocument()->SetModifiedFlag(TRUE);
}

BOOL CBasePage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    BOOL bResult = OnInitPage();
    m_layout.Init(this, GetAnchorTable());
    GetClientRect(&m_rcInitialClient);
    return bResult;
}

BOOL CBasePage::OnSetActive()
{
    if (m_bRefreshOnActivation)
        UpdateFromData();
    return CPropertyPage::OnSetActive();
}

void CBasePage::OnSize(UINT, int cx, int cy)
{
    Default();
    bool recorded = m_rcInitialClient.left || m_rcInitialClient.top || m_rcInitialClient.right ||
                    m_rcInitialClient.bottom;
    if ((cx || cy) && recorded)
        m_layout.OnSize(cx, cy);
}

BOOL CBasePage::OnHelpInfo(HELPINFO*)
{
    AfxGetApp()->WinHelp(HID_BASE_RESOURCE + GetDialogId(), HELP_CONTEXT);
    return TRUE;
}

int CBasePage::OnCreate(LPCREATESTRUCT)
{
    return (int)Default();
}

IMPLEMENT_DYNAMIC(CQuvSheet, CPropertySheet)

BEGIN_MESSAGE_MAP(CQuvSheet, CPropertySheet)
    ON_WM_SIZE()       // void OnSize(UINT nType, int cx, int cy)
END_MESSAGE_MAP()

CQuvSheet::CQuvSheet(const char* pszCaption, CWnd* pParentWnd)
    : CPropertySheet(pszCaption, pParentWnd, 0), m_bCreated(FALSE), m_pDoc(NULL)
{
    for (CBasePage*& p : m_pPages)
        p = NULL;
}

CQuvSheet::~CQuvSheet()
{
    if (m_hWnd)
        DestroyWindow();
    for (CBasePage*& p : m_pPages) {
        delete p;
        p = NULL;
    }
}

void CQuvSheet::AddPages(CQuvDoc* pDoc)
{
    m_pDoc = pDoc;
    static const UINT dialogs[PAGE_COUNT] = {IDD_FILES_PAGE,   IDD_WIZARD_TEXTS_PAGE, IDD_WINDOW_PAGE,
                                             IDD_OPTIONS_PAGE, IDD_UNINSTALLER_PAGE,  IDD_BUILD_PAGE};
    for (int i = 0; i < PAGE_COUNT; ++i) {
        if (i == PAGE_FILES)
            m_pPages[i] = new CFilesPage(this);
        else if (i == PAGE_WIZARD_TEXTS)
            m_pPages[i] = new CWizardPagesPage(this);
        else if (i == PAGE_WINDOW)
            m_pPages[i] = new CWinPage(this);
        else if (i == PAGE_OPTIONS)
            m_pPages[i] = new CInstDirPage(this);
        else if (i == PAGE_UNINSTALLER)
            m_pPages[i] = new CUninstPage(this);
        else if (i == PAGE_BUILD)
            m_pPages[i] = new CBuildPage(this);
        else
            m_pPages[i] = new CPendingPage(this, dialogs[i]);
        // The Window, Options, Uninstaller and Build tabs show values that change while they are
        // hidden (the Page Options dialog of the Wizard Texts tab edits the Window tab's bitmaps):
        // they fill themselves again whenever they are shown.
        m_pPages[i]->m_bRefreshOnActivation = i != PAGE_FILES && i != PAGE_WIZARD_TEXTS;
        AddPage(m_pPages[i]);
    }
}

CDataArray* CQuvSheet::GetProject() const
{
    return m_pDoc ? &m_pDoc->m_project : NULL;
}

CData* CQuvSheet::GetCurrentData() const
{
    CDataArray* pProject = GetProject();
    return pProject ? pProject->GetCurrentData() : NULL;
}

BOOL CQuvSheet::CanBuild() const
{
    return m_pPages[PAGE_BUILD] != NULL;
}

BOOL CQuvSheet::StartBuild()
{
    SetActivePage(PAGE_BUILD);
    CBuildPage* pPage = static_cast<CBuildPage*>(m_pPages[PAGE_BUILD]);
    return pPage && pPage->RunBuild();
}

void CQuvSheet::ClearBuildOutput()
{
    if (m_pPages[PAGE_BUILD] && m_hWnd)
        static_cast<CBuildPage*>(m_pPages[PAGE_BUILD])->OnClearOutput();
}

BOOL CQuvSheet::OnInitDialog()
{
    // Tab and the dialog keys move the focus into the pages' controls.
    ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    m_bCreated = TRUE;
    return CPropertySheet::OnInitDialog();
}

void CQuvSheet::OnSize(UINT, int, int)
{
    // The view sizes the sheet, its tab control and the active page itself.
    Default();
}
