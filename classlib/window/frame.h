// The frame window: the main window of a document with its menu, accelerators, title, bars and
// the view filling the rest of its client area. Commands go to the active view (and so its
// document and template) first, then to the frame, then to the application.
#pragma once
#include <windows.h>
#include "window.h"

class CView;
class CDocument;
struct CCreateContext;

// Sent by a frame to all its descendants when it is first shown with a document.
#define WM_INITIALUPDATE 0x0364
// Sent by the application's idle processing to the main window's descendants, so that bars can
// update their buttons through CCmdUI. wParam: TRUE to disable buttons without handler.
#define WM_IDLEUPDATECMDUI 0x0363

// Frame style: the document's title goes into the caption.
#define FWS_ADDTOTITLE 0x00008000L

class CFrameWnd : public CWnd
{
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();

    CString m_strTitle;           // the first part of the document strings
    HACCEL m_hAccelTable = NULL;
    UINT m_nIDHelp = 0;
    BOOL m_bAutoMenuEnable = TRUE; // menu items without handler are greyed

    // Creates the window from the resources of id nIDResource: title (first part of the string),
    // menu, accelerators and icon, each when present.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = NULL, CCreateContext* pContext = NULL);
    // Makes the view of the context (id AFX_IDW_PANE_FIRST).
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
    // First display with a document: WM_INITIALUPDATE to the views, the title, then showing.
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    virtual void ActivateFrame(int nCmdShow = -1);

    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* pViewNew);
    virtual CDocument* GetActiveDocument();

    // Lays out the bars (WM_SIZEPARENT) and gives the view the rest of the client area.
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    // Caption: the title, " - " and the document's title (when FWS_ADDTOTITLE and bAddToTitle);
    // set only when it differs from the current text.
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    void UpdateFrameTitleForDocument(const char* pszDocName);

    // The status-bar text of a command: the first line of its string.
    virtual void GetMessageString(UINT nID, CString& rMessage) const;
    // Help from the application's help file (WinHelp); frames of programs with another kind of help
    // override it.
    void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT) override;

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // The frame's accelerators; TRUE when one was translated.
    BOOL TranslateAccel(MSG* pMsg);
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    void PostNcDestroy() override;

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnSize(UINT nType, int cx, int cy);
    void OnClose();
    // The end of the session (log-off, shut-down) as the main window hears it: every modified
    // document is saved or dropped as the author answers the close's save question; Cancel, or
    // a save that fails, refuses the end (FALSE). Other frames let it end.
    LRESULT OnQueryEndSession(WPARAM wParam, LPARAM lParam);
    void OnDestroy();
    LRESULT OnInitMenuPopup(WPARAM wParam, LPARAM lParam);
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    // Commands: show or hide the bar of that id; check mark when it is visible.
    void OnBarCheck(UINT nID);
    void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
    // Help commands: contents and index of the help file.
    void OnHelp();
    void OnHelpFinder();

protected:
    CView* m_pViewActive = NULL;
    CCreateContext* m_pCreateContext = NULL; // during creation only
    BOOL m_bAddToTitle = TRUE;                // FWS_ADDTOTITLE was given
    DECLARE_MESSAGE_MAP()
};
