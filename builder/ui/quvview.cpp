#include "quvview.h"

#include "builder.h"
#include "mainframe.h"
#include "quvapp.h"
#include "quvdoc.h"
#include "resource.h"

CInitialLayout g_initialLayout = {};

namespace {

// Set while OnSize enlarges the frame: the sizing messages it causes come back to OnSize.
BOOL g_bEnlarging = FALSE;

int Width(const RECT& r)
{
    return r.right - r.left;
}

int Height(const RECT& r)
{
    return r.bottom - r.top;
}

}  // namespace

IMPLEMENT_DYNCREATE(CQuvView, CView)

BEGIN_MESSAGE_MAP(CQuvView, CView)
    ON_WM_CREATE()        // int OnCreate(LPCREATESTRUCT)
    ON_WM_SIZE()          // void OnSize(UINT nType, int cx, int cy)
    ON_WM_CONTEXTMENU()   // void OnContextMenu(CWnd* pWnd, POINT pos)
    ON_COMMAND(ID_TOOLS_TEST_WIZARD, OnTestInstallWizard)            // void OnTestInstallWizard()
    ON_COMMAND(ID_TOOLS_BUILD, OnBuildInstallProgram)                // void OnBuildInstallProgram()
    ON_UPDATE_COMMAND_UI(ID_TOOLS_TEST_WIZARD, OnUpdateTestOrBuild)  // void (CCmdUI*)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_BUILD, OnUpdateTestOrBuild)        // void (CCmdUI*)
END_MESSAGE_MAP()

CQuvView::CQuvView()
    : m_bCommandsEnabled(TRUE), m_pRunningBuilder(NULL), m_pSheet(NULL), m_bCloseAfterBuild(FALSE),
      m_nQuestionsBeforeClose(0)
{
}

void CQuvView::RequestCloseAfterBuild()
{
    if (!m_pRunningBuilder)
        return;
    m_pRunningBuilder->m_nCancelRequest = 1;
    // A No to a question asked before this request (or still open as it comes) does not answer
    // it: its own question follows.
    m_nQuestionsBeforeClose = m_pRunningBuilder->m_nStopQuestions;
    m_bCloseAfterBuild = TRUE;
}

BOOL CQuvView::TakeCloseAfterBuild(const CBuilder& builder)
{
    BOOL bClose = m_bCloseAfterBuild && !builder.DeclinedStopAfter(m_nQuestionsBeforeClose);
    m_bCloseAfterBuild = FALSE;
    return bClose;
}

CQuvView::~CQuvView()
{
    delete m_pSheet;
}

int CQuvView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CView::OnCreate(lpcs) == -1)
        return -1;
    m_pSheet = new CQuvSheet("", this);
    m_pSheet->AddPages(static_cast<CQuvDoc*>(GetDocument()));
    if (!m_pSheet->Create(this, WS_CHILD | WS_VISIBLE, 0))
        return -1;
    return 0;
}

void CQuvView::OnDraw(CDC*)
{
    // The sheet covers the view.
}

void CQuvView::OnContextMenu(CWnd*, POINT) {}

void CQuvView::OnSize(UINT, int cx, int cy)
{
    Default();
    if (!m_pSheet || !m_pSheet->m_hWnd)
        return;
    CWnd* pTab = m_pSheet->GetTabControl();
    if (Width(g_initialLayout.rcSheet) == 0 && pTab) {
        m_pSheet->GetWindowRect(&g_initialLayout.rcSheet);
        pTab->GetWindowRect(&g_initialLayout.rcTab);
        if (CPropertyPage* pPage = m_pSheet->GetActivePage())
            if (pPage->m_hWnd)
                pPage->GetWindowRect(&g_initialLayout.rcPage);
    }
    BOOL bTooSmall = FALSE;
    if (cx && cy) {
        if (cx < Width(g_initialLayout.rcSheet)) {
            cx = Width(g_initialLayout.rcSheet);
            bTooSmall = TRUE;
        }
        if (cy < Height(g_initialLayout.rcSheet)) {
            cy = Height(g_initialLayout.rcSheet);
            bTooSmall = TRUE;
        }
    }
    m_pSheet->SetWindowPos(NULL, 0, 0, cx, cy < 0 ? 0 : cy, SWP_NOZORDER | SWP_NOACTIVATE);
    if (cx && cy && pTab && Width(g_initialLayout.rcTab) && Width(g_initialLayout.rcSheet)) {
        int tabW = cx - (Width(g_initialLayout.rcSheet) - Width(g_initialLayout.rcTab));
        int tabH = cy - (Height(g_initialLayout.rcSheet) - Height(g_initialLayout.rcTab));
        pTab->SetWindowPos(NULL, 0, 0, tabW, tabH, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
        CPropertyPage* pPage = m_pSheet->GetActivePage();
        if (pPage && pPage->m_hWnd)
            pPage->SetWindowPos(NULL, 0, 0, Width(g_initialLayout.rcPage) + tabW - Width(g_initialLayout.rcTab),
                                Height(g_initialLayout.rcPage) + tabH - Height(g_initialLayout.rcTab),
                                SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    }
    CMainFrame* pFrame = dynamic_cast<CMainFrame*>(GetParentFrame());
    if (bTooSmall && !g_bEnlarging && pFrame) {
        g_bEnlarging = TRUE;
        RECT rcView, rcSheet, rcFrame;
        GetWindowRect(&rcView);
        m_pSheet->GetWindowRect(&rcSheet);
        pFrame->GetWindowRect(&rcFrame);
        SetWindowPos(NULL, 0, 0, Width(rcSheet), Height(rcSheet), SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
        CBCGDockState state;
        pFrame->GetDockState(state);
        pFrame->RecalcLayout();
        pFrame->SetWindowPos(NULL, 0, 0, Width(rcFrame) + (Width(rcSheet) - Width(rcView)),
                             Height(rcFrame) + (Height(rcSheet) - Height(rcView)),
                             SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        pFrame->SetDockState(state);
        pFrame->RecalcLayout();
        g_bEnlarging = FALSE;
    }
}

BOOL CQuvView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // During a build every command's update disables it; menus, buttons and accelerators then
    // refuse it. The view comes first in the frame's routing, so this covers every command.
    if (nCode == (int)CN_UPDATE_COMMAND_UI && !m_bCommandsEnabled && pExtra) {
        static_cast<CCmdUI*>(pExtra)->Enable(FALSE);
        return TRUE;
    }
    return CView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CQuvView::OnTestInstallWizard()
{
    if (CWnd* pMain = AfxGetMainWnd())
        pMain->SetFocus();
    CQuvApp* pApp = GetQuvApp();
    CQuvDoc* pDoc = static_cast<CQuvDoc*>(GetDocument());
    if (!pApp || !pDoc)
        return;
    CBuilder* pBuilder = new CBuilder;
    pBuilder->Preview(&pDoc->m_project, pApp->m_strPreviewFile, -1);
    delete pBuilder;
}

void CQuvView::OnBuildInstallProgram()
{
    if (m_pSheet)
        m_pSheet->StartBuild();
}

void CQuvView::OnUpdateTestOrBuild(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}

void CQuvView::ForEachCreatedPage(void (CBasePage::*pfn)())
{
    // A page's window exists only once its tab has been shown.
    for (int i = 0; m_pSheet && i < PAGE_COUNT; i++) {
        CBasePage* pPage = m_pSheet->GetBasePage(i);
        if (pPage && pPage->m_hWnd)
            (pPage->*pfn)();
    }
}

void CQuvView::RefreshPages()
{
    if (!m_pSheet)
        return;
    ForEachCreatedPage(&CBasePage::UpdateFromData);
    m_pSheet->ClearBuildOutput();
}

void CQuvView::OnPreferencesChanged()
{
    ForEachCreatedPage(&CBasePage::OnPreferencesChanged);
}
