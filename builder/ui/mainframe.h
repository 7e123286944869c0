// The main window: menu bar, toolbar and status bar of the kit, the saved placement, the default
// user tools, the caption with the document's title and modified mark, HTML help, the toolbar's
// customisation messages, a close that never destroys a running build, and a session's end that
// asks to save the project as a close does.
#pragma once
#include "bars.h"

class CMainFrame : public CBCGFrameWnd
{
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();

    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT) override;
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = NULL, CCreateContext* pContext = NULL) override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    BOOL OnShowPopupMenu(CBCGPopupMenu* pMenuPopup) override;

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnDestroy();
    void OnClose();
    void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    void OnTimer(UINT_PTR nIDEvent);
    LRESULT OnQueryEndSession(WPARAM wParam, LPARAM lParam);
    void OnViewCustomize();
    LRESULT OnToolbarContextMenu(WPARAM wParam, LPARAM lParam);
    LRESULT OnToolbarReset(WPARAM wParam, LPARAM lParam);
    LRESULT OnHelpCustomizeToolbars(WPARAM wParam, LPARAM lParam);

    CBCGStatusBar& GetStatusBar() { return m_wndStatusBar; }
    // The toolbar is disabled while a build runs.
    void EnableToolBar(BOOL bEnable);

protected:
    CBCGMenuBar m_wndMenuBar;
    CBCGStatusBar m_wndStatusBar;
    CBCGToolBar m_wndToolBar;
    CBCGToolBarImages m_UserImages;
    // TRUE while a build runs in the view: the frame must not be closed.
    BOOL IsBuildRunning() const;
    BOOL RefuseCloseDuringBuild();
    DECLARE_MESSAGE_MAP()
};

// The stored placement "left,top,width,height,maximised" read back: FALSE when the text does not
// hold five numbers or the window would lie off a screen of the given size.
BOOL ParseWindowPlacement(const char* pszText, int cxScreen, int cyScreen, RECT& rc, BOOL& bMaximised);
// The text stored for a window whose restored rectangle is rcNormal in workspace coordinates
// (those of GetWindowPlacement) and whose work area starts at workOrigin: the rectangle is
// stored in screen coordinates, the ones window creation takes, so that it comes back where it
// was wherever the taskbar lies.
CString FormatWindowPlacement(const RECT& rcNormal, POINT workOrigin, BOOL bMaximised);
// A command read from the shell's open command of a file type with its trailing ' "%1"' cut.
CString CutFileArgument(const char* pszCommand);
