/*
 * Runs a frame window from its creation to the deletion of its object. LoadFrame gathers the
 * resources and creates the window, OnCreate makes the view inside it, and RecalcLayout divides
 * the client area between the bars and that view. Command routing, the caption and the save
 * question of a secondary frame start from the active view pointer. PostNcDestroy ends with delete
 * this, so a frame has to be allocated with new and must not be touched once its window is gone.
 */
#include "frame.h"
#include "app.h"
#include "doctemplate.h"
#include "document.h"
#include "view.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_QUERYENDSESSION, OnQueryEndSession)
    ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopup)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_COMMAND_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, OnBarCheck)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() {}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!cs.lpszClass)
    {
        HICON hIcon = m_nIDHelp ? ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_nIDHelp)) : NULL;
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(NULL, (LPCSTR)IDC_ARROW),
                                           (HBRUSH)(COLOR_WINDOW + 1), hIcon);
    }
    // FWS_ADDTOTITLE is the frame's own flag, no window style.
    cs.style &= ~FWS_ADDTOTITLE;
    return cs.lpszClass != NULL;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    // PreCreateWindow takes the icon from this id, so it is stored before CreateEx.
    m_nIDHelp = nIDResource;
    CString strings;
    strings.LoadString(nIDResource);
    // For a string of Editor, a newline and Text, Find gives 6 and the title becomes Editor;
    // without a newline the whole string is used.
    int end = strings.Find('\n');
    m_strTitle = end < 0 ? strings : strings.Left(end);
    HINSTANCE hInst = AfxGetResourceHandle();
    HMENU hMenu = ::FindResourceA(hInst, MAKEINTRESOURCEA(nIDResource), (LPCSTR)RT_MENU)
                      ? ::LoadMenuA(hInst, MAKEINTRESOURCEA(nIDResource))
                      : NULL;
    if (::FindResourceA(hInst, MAKEINTRESOURCEA(nIDResource), (LPCSTR)RT_ACCELERATOR))
        m_hAccelTable = ::LoadAcceleratorsA(hInst, MAKEINTRESOURCEA(nIDResource));
    m_pCreateContext = pContext;
    // The title flag stays in the style the frame reads in OnUpdateFrameTitle.
    m_bAddToTitle = (dwDefaultStyle & FWS_ADDTOTITLE) != 0;
    BOOL ok = CreateEx(0, NULL, m_strTitle, dwDefaultStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                       CW_USEDEFAULT, pParentWnd ? pParentWnd->m_hWnd : NULL, hMenu, pContext);
    if (!ok && hMenu)
        ::DestroyMenu(hMenu);
    // After a failure the object may already have been deleted by PostNcDestroy, so the member is
    // reset on success alone.
    if (ok)
        m_pCreateContext = NULL;
    return ok;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    CCreateContext* pContext = (CCreateContext*)lpcs->lpCreateParams;
    if (!OnCreateClient(lpcs, pContext))
        return -1;
    // The view was created with an empty rectangle and gets its real size here.
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    if (pContext && pContext->m_pNewViewClass)
        return CreateView(pContext, AFX_IDW_PANE_FIRST) != NULL;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    CObject* pObject = pContext->m_pNewViewClass->CreateObject();
    // The class is chosen at run time, so this check is what makes the cast below valid; delete
    // accepts the NULL of a failed CreateObject.
    if (!pObject || !pObject->IsKindOf(RUNTIME_CLASS(CWnd)))
    {
        delete pObject;
        return NULL;
    }
    CWnd* pView = static_cast<CWnd*>(pObject);
    pContext->m_pCurrentFrame = this;
    RECT rc = {0, 0, 0, 0};
    // A view that fails deletes itself with its window.
    if (!pView->Create(NULL, NULL, WS_CHILD | WS_VISIBLE, rc, this, nID, pContext))
        return NULL;
    if (pView->IsKindOf(RUNTIME_CLASS(CView)) && !m_pViewActive)
        m_pViewActive = static_cast<CView*>(pView);
    return pView;
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    // A pane that CreateView did not make is picked up here by its id, provided it is a view.
    if (!m_pViewActive)
        if (CWnd* pWnd = FromHandlePermanent(::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST)))
            if (pWnd->IsKindOf(RUNTIME_CLASS(CView)))
                m_pViewActive = static_cast<CView*>(pWnd);
    if (bMakeVisible)
    {
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
        // -1 leaves the choice to ActivateFrame, which is also what a second call for the main
        // window gets.
        int nCmdShow = -1;
        CWinApp* pApp = AfxGetApp();
        if (pApp && pApp->m_pMainWnd == this)
        {
            nCmdShow = pApp->m_nCmdShow; // the start-up's way of showing, used once
            pApp->m_nCmdShow = -1;
        }
        ActivateFrame(nCmdShow);
        if (m_pViewActive)
            m_pViewActive->SetFocus();
    }
    (void)pDoc;
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::ActivateFrame(int nCmdShow)
{
    // A minimized window still counts as visible, hence the inner test: it is restored, while one
    // open on the screen is just shown.
    if (nCmdShow == -1)
        nCmdShow = ::IsWindowVisible(m_hWnd) ? (::IsIconic(m_hWnd) ? SW_RESTORE : SW_SHOW) : SW_SHOWNORMAL;
    ShowWindow(nCmdShow);
    ::BringWindowToTop(m_hWnd);
}

void CFrameWnd::SetActiveView(CView* pViewNew)
{
    m_pViewActive = pViewNew;
}

CDocument* CFrameWnd::GetActiveDocument()
{
    return m_pViewActive ? m_pViewActive->GetDocument() : NULL;
}

void CFrameWnd::RecalcLayout(BOOL)
{
    if (!m_hWnd)
        return;
    AFX_SIZEPARENTPARAMS layout;
    layout.hDWP = NULL;
    ::GetClientRect(m_hWnd, &layout.rect);
    HWND hView = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST);
    // Bars are asked in z-order, and one that takes space cuts it off layout.rect before the next
    // is asked. In a client area of 800 by 600, a toolbar of 28 and a status bar of 20 leave the
    // view from 28 to 580, 552 high. Hidden bars are passed over, so their space goes to the view.
    for (HWND hChild = ::GetTopWindow(m_hWnd); hChild; hChild = ::GetNextWindow(hChild, GW_HWNDNEXT))
        if (hChild != hView && ::IsWindowVisible(hChild))
            ::SendMessageA(hChild, WM_SIZEPARENT, 0, (LPARAM)&layout);
    if (hView)
    {
        // If the bars use up more than there is, a negative width or height becomes 0.
        RECT& rc = layout.rect;
        ::MoveWindow(hView, rc.left, rc.top, rc.right > rc.left ? rc.right - rc.left : 0,
                     rc.bottom > rc.top ? rc.bottom - rc.top : 0, TRUE);
    }
}

void CFrameWnd::OnSize(UINT nType, int, int)
{
    Default();
    // A minimized frame has no client area worth dividing, so the children keep their sizes.
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    CString text = m_strTitle;
    CDocument* pDoc = GetActiveDocument();
    // With the title Editor and a document Notes the caption reads Editor - Notes; an untitled
    // document adds no dangling dash.
    if (bAddToTitle && m_bAddToTitle && pDoc && !pDoc->GetTitle().IsEmpty())
        text += " - " + pDoc->GetTitle();
    UpdateFrameTitleForDocument(text);
}

void CFrameWnd::UpdateFrameTitleForDocument(const char* pszText)
{
    // Setting an unchanged caption would only make it flicker.
    if (GetWindowText() != pszText)
        SetWindowText(pszText);
}

void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const
{
    CString text;
    text.LoadString(nID);
    int end = text.Find('\n');
    rMessage = end < 0 ? text : text.Left(end);
}

void CFrameWnd::WinHelp(DWORD_PTR dwData, UINT nCmd)
{
    CWinApp* pApp = AfxGetApp();
    ::WinHelpA(m_hWnd, pApp ? (const char*)pApp->m_strHelpFilePath : "", nCmd, dwData);
}

// The first target that returns TRUE ends the search, so a view can take over a command the frame
// handles as well.
BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The active view (and through it its document and template) first, then the frame, then the
    // application.
    if (m_pViewActive && m_pViewActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp* pApp = AfxGetApp();
    return pApp && pApp->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::TranslateAccel(MSG* pMsg)
{
    return m_hAccelTable && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST &&
           ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    return TranslateAccel(pMsg);
}

LRESULT CFrameWnd::OnInitMenuPopup(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(lParam)) // the window menu
        return Default();
    HMENU hMenu = (HMENU)wParam;
    CCmdUI state;
    state.m_pMenu = hMenu;
    // The count is read again in each round because an update handler may add or remove items.
    for (state.m_nIndex = 0; state.m_nIndex < (UINT)::GetMenuItemCount(hMenu); ++state.m_nIndex)
    {
        UINT nID = ::GetMenuItemID(hMenu, (int)state.m_nIndex);
        if (nID == 0 || nID == (UINT)-1)
            continue; // separator or submenu
        state.m_nID = nID;
        // System commands and the ones without any handler are not greyed automatically.
        state.DoUpdate(this, m_bAutoMenuEnable && nID < 0xF000);
    }
    return 0;
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    return 0;
}

void CFrameWnd::OnClose()
{
    CWinApp* pApp = AfxGetApp();
    if (pApp && pApp->m_pMainWnd == this)
    {
        if (!pApp->SaveAllModified())
            return;
        // Closing the documents destroys their frames, this one among them.
        pApp->CloseAllDocuments(FALSE);
        // PostNcDestroy clears m_pMainWnd just before it deletes the object. NULL here means this
        // frame is gone, so the test goes through the local pApp and returns without touching a
        // member.
        if (!pApp->m_pMainWnd)
            return;
    }
    else if (CDocument* pDoc = GetActiveDocument())
    {
        if (!pDoc->SaveModified())
            return;
    }
    DestroyWindow();
}

LRESULT CFrameWnd::OnQueryEndSession(WPARAM, LPARAM)
{
    // The documents stay open: the session may still be kept by another program, and one that
    // ends takes the process with it.
    CWinApp* pApp = AfxGetApp();
    if (pApp && pApp->m_pMainWnd == this)
        return pApp->SaveAllModified();
    return TRUE;
}

void CFrameWnd::OnDestroy()
{
    // Windows destroys the child windows after the parent's WM_DESTROY, so the pointer is dropped
    // while the view still exists and later commands cannot reach a deleted one.
    m_pViewActive = NULL;
    Default();
}

void CFrameWnd::PostNcDestroy()
{
    CWinApp* pApp = AfxGetApp();
    if (pApp && pApp->m_pMainWnd == this)
    {
        // OnClose reads this to learn that the frame has gone; the posted quit then ends the
        // message loop.
        pApp->m_pMainWnd = NULL;
        ::PostQuitMessage(0);
    }
    delete this;
}

void CFrameWnd::OnBarCheck(UINT nID)
{
    // The command id is also the child window id of the bar it switches.
    HWND hBar = ::GetDlgItem(m_hWnd, (int)nID);
    if (!hBar)
        return;
    ::ShowWindow(hBar, ::IsWindowVisible(hBar) ? SW_HIDE : SW_SHOW);
    RecalcLayout();
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI)
{
    HWND hBar = ::GetDlgItem(m_hWnd, (int)pCmdUI->m_nID);
    pCmdUI->Enable(hBar != NULL);
    pCmdUI->SetCheck(hBar && ::IsWindowVisible(hBar));
}

void CFrameWnd::OnHelp()
{
    WinHelp(0, HELP_CONTENTS);
}

void CFrameWnd::OnHelpFinder()
{
    WinHelp(0, HELP_FINDER);
}
