// The view: it hosts the project sheet, keeps it filling the view (never smaller than at its
// first display: the frame grows instead), routes the Test and Build commands, refreshes the
// pages when the project changes and disables every command while a build runs.
#pragma once
#include <stdint.h>
#include "view.h"
#include "sheet.h"

class CBuilder;

// Rectangles (screen coordinates) of the sheet, its tab control and its active page at their
// first display; recorded once, shared by the view and the frame.
struct CInitialLayout
{
    RECT rcSheet;
    RECT rcTab;
    RECT rcPage;
};
extern CInitialLayout g_initialLayout;

class CQuvView : public CView
{
    DECLARE_DYNCREATE(CQuvView)
public:
    CQuvView();
    ~CQuvView() override;

    CQuvSheet* GetSheet() const { return m_pSheet; }
    // Every created page fills itself from the project again; the build output is cleared.
    void RefreshPages();
    // Every created page hears that the preferences changed.
    void OnPreferencesChanged();

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void OnDraw(CDC* pDC) override;

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnSize(UINT nType, int cx, int cy);
    void OnContextMenu(CWnd* pWnd, POINT pos);
    void OnTestInstallWizard();
    void OnBuildInstallProgram();
    void OnUpdateTestOrBuild(CCmdUI* pCmdUI);

    // 0 while a build runs: every command is disabled.
    BOOL m_bCommandsEnabled;
    // The builder of the running build (set by the Build page for the build's duration), so
    // that a close of the frame can ask it to stop.
    CBuilder* m_pRunningBuilder;

    // The application is to close (the frame's close, the session's end) while a build runs:
    // the build is asked to stop, and the close goes on once it has ended, unless the author
    // answers No to a stop question asked after this request.
    void RequestCloseAfterBuild();
    // After the build of the builder: TRUE when a close asked during it is to go on. The request
    // is forgotten either way.
    BOOL TakeCloseAfterBuild(const CBuilder& builder);

protected:
    CQuvSheet* m_pSheet;
    BOOL m_bCloseAfterBuild;
    uint32_t m_nQuestionsBeforeClose; // the stop questions the build had asked at the last request
    void ForEachCreatedPage(void (CBasePage::*pfn)());
    DECLARE_MESSAGE_MAP()
};
