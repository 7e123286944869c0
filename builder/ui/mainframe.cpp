#include "mainframe.h"

#include <stdio.h>
#include "build_progress.h"
#include "builder.h"
#include "customize.h"
#include "document.h"
#include "quvapp.h"
#include "quvview.h"
#include "resource.h"
#include "scan.h"
#include "workspace.h"

namespace {

const char SETTINGS_SECTION[] = "Settings";
const char WINDOW_ENTRY[] = "Window";
// A window must keep this many pixels on the screen for its stored placement to be used.
const int MIN_VISIBLE = 32;
// The help-context command of the HTML help library.
const UINT HH_HELP_CONTEXT_CMD = 0x000F;
const DWORD HELP_CONTEXT_BASE = 0x20000;
// Help contexts of the kit's customisation pages start here.
const DWORD CUSTOMIZE_HELP_BASE = 504;

CMainFrame* g_pStatusFrame = NULL;

// TRUE while a close or the session's end asks whether to save the project (one main frame per
// process: the flag outlives the frame that a close deletes).
BOOL g_bSaveQuestionOpen = FALSE;

// A scan reports every file it finds; the pane shows the newest report at once, but no more
// often than this: setting and painting the pane for each of tens of thousands of files took a
// hundred times longer than the scan itself.
const DWORD SCAN_STATUS_INTERVAL_MS = 40;

void ShowScanStatus(const char* pszText)
{
    static DWORD s_lastShown = 0;
    static BOOL s_bShown = FALSE;
    if (!g_pStatusFrame || !g_pStatusFrame->m_hWnd)
        return;
    DWORD now = GetTickCount();
    if (s_bShown && now - s_lastShown < SCAN_STATUS_INTERVAL_MS)
        return;
    g_pStatusFrame->GetStatusBar().SetPaneText(0, pszText);
    g_pStatusFrame->GetStatusBar().UpdateWindow();
    s_lastShown = now;
    s_bShown = TRUE;
}

typedef HWND(WINAPI* HtmlHelpProc)(HWND, LPCSTR, UINT, DWORD_PTR);

// The HTML help library, loaded on first use; NULL when it is missing (help then does nothing).
HtmlHelpProc GetHtmlHelp()
{
    static bool s_bTried = false;
    static HtmlHelpProc s_pfn = NULL;
    if (!s_bTried) {
        s_bTried = true;
        if (HMODULE h = LoadLibraryA("hhctrl.ocx"))
            s_pfn = reinterpret_cast<HtmlHelpProc>(GetProcAddress(h, "HtmlHelpA"));
    }
    return s_pfn;
}

void ShowHtmlHelp(HWND hWnd, DWORD_PTR context)
{
    CWinApp* pApp = AfxGetApp();
    if (HtmlHelpProc pfn = GetHtmlHelp())
        pfn(hWnd, pApp ? (const char*)pApp->m_strHelpFilePath : "", HH_HELP_CONTEXT_CMD, context);
}

}  // namespace

BOOL ParseWindowPlacement(const char* pszText, int cxScreen, int cyScreen, RECT& rc, BOOL& bMaximised)
{
    int x, y, cx, cy, max = 0;
    int got = sscanf(pszText, "%d,%d,%d,%d,%d", &x, &y, &cx, &cy, &max);
    if (got < 4)
        return FALSE;
    if (x < 0 || x >= cxScreen - MIN_VISIBLE || y < 0 || y >= cyScreen - MIN_VISIBLE || x + cx < MIN_VISIBLE ||
        y + cy < MIN_VISIBLE)
        return FALSE;
    SetRect(&rc, x, y, x + cx, y + cy);
    bMaximised = max != 0;
    return TRUE;
}

CString FormatWindowPlacement(const RECT& rcNormal, POINT workOrigin, BOOL bMaximised)
{
    CString text;
    text.Format("%d,%d,%d,%d,%d", rcNormal.left + workOrigin.x, rcNormal.top + workOrigin.y,
                rcNormal.right - rcNormal.left, rcNormal.bottom - rcNormal.top, bMaximised ? 1 : 0);
    return text;
}

CString CutFileArgument(const char* pszCommand)
{
    CString command = pszCommand;
    int n = command.GetLength();
    if (n > 5 && command.Right(5) == " \"%1\"")
        command = command.Left(n - 5);
    return command;
}

IMPLEMENT_DYNCREATE(CMainFrame, CBCGFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CBCGFrameWnd)
    ON_WM_CREATE()          // int OnCreate(LPCREATESTRUCT)
    ON_WM_DESTROY()         // void OnDestroy()
    ON_WM_CLOSE()           // void OnClose()
    ON_WM_GETMINMAXINFO()   // void OnGetMinMaxInfo(MINMAXINFO*)
    ON_WM_TIMER()           // void OnTimer(UINT_PTR)
    ON_MESSAGE(WM_QUERYENDSESSION, OnQueryEndSession)                     // LRESULT (WPARAM, LPARAM)
    ON_COMMAND(ID_VIEW_CUSTOMIZE, OnViewCustomize)                        // void OnViewCustomize()
    ON_REGISTERED_MESSAGE(BCGM_TOOLBARMENU, OnToolbarContextMenu)         // LRESULT (WPARAM, LPARAM)
    ON_REGISTERED_MESSAGE(BCGM_RESETTOOLBAR, OnToolbarReset)              // LRESULT (WPARAM, LPARAM)
    ON_REGISTERED_MESSAGE(BCGM_CUSTOMIZEHELP, OnHelpCustomizeToolbars)    // LRESULT (WPARAM, LPARAM)
    ON_COMMAND(ID_HELP_FINDER, CFrameWnd::OnHelpFinder)                   // void ()
    ON_COMMAND(ID_DEFAULT_HELP, CFrameWnd::OnHelpFinder)                  // void ()
    ON_COMMAND(ID_HELP, CFrameWnd::OnHelp)                                // void ()
END_MESSAGE_MAP()

CMainFrame::CMainFrame() {}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCTA& cs)
{
    cs.style = WS_OVERLAPPEDWINDOW;
    CWinApp* pApp = AfxGetApp();
    CString stored = pApp->GetProfileString(SETTINGS_SECTION, WINDOW_ENTRY, "");
    if (stored.IsEmpty()) {
        // First start: the view then enlarges the frame to the sheet's full size.
        cs.cx = 200;
        cs.cy = 200;
    } else {
        RECT rc;
        BOOL bMax = FALSE;
        if (ParseWindowPlacement(stored, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), rc, bMax)) {
            cs.x = rc.left;
            cs.y = rc.top;
            cs.cx = rc.right - rc.left;
            cs.cy = rc.bottom - rc.top;
            if (bMax)
                cs.style |= WS_MAXIMIZE;
        }
    }
    return CBCGFrameWnd::PreCreateWindow(cs);
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CFrameWnd::OnCreate(lpcs) == -1)
        return -1;

    // Pictures the author may give to toolbar buttons, beside the program.
    char program[MAX_PATH] = "";
    GetModuleFileNameA(NULL, program, sizeof program);
    CString images = program;
    int slash = images.ReverseFind('\\');
    images = slash >= 0 ? images.Left(slash + 1) + "UserImages.bmp" : CString(".\\UserImages.bmp");
    if (m_UserImages.Load(images))
        CBCGToolBar::SetUserImages(&m_UserImages);

    CBCGToolBar::EnableQuickCustomization(TRUE);
    CBCGToolBar::SetBasicCommands({ID_VIEW_TOOLBARS_ENTRY, ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_TOOLS_BUILD,
                                   ID_TOOLS_TEST_WIZARD, ID_APP_EXIT, ID_APP_ABOUT, ID_VIEW_TOOLBAR,
                                   ID_VIEW_CUSTOMIZE});

    if (!m_wndMenuBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_HIDE_INPLACE))
        return -1;
    m_wndMenuBar.SetBarStyle(m_wndMenuBar.GetBarStyle() | CBRS_SIZE_DYNAMIC);

    HDC hdc = ::GetDC(NULL);
    int bitsPerPixel = GetDeviceCaps(hdc, BITSPIXEL);
    ::ReleaseDC(NULL, hdc);

    RECT borders = {1, 1, 1, 1};
    if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT,
                               WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY |
                                   CBRS_SIZE_DYNAMIC,
                               borders, ID_VIEW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBar(IDR_MAINFRAME, bitsPerPixel > 8 ? IDB_TOOLBAR256 : IDR_MAINFRAME))
        return -1;

    static const UINT indicators[] = {0, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, ID_VIEW_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(indicators, 4))
        return -1;

    CString title;
    title.LoadString(IDS_TOOLBAR_STANDARD);
    m_wndToolBar.SetWindowText(title);
    m_wndToolBar.EnableTextLabels(TRUE);

    m_wndMenuBar.EnableDocking(CBRS_ALIGN_ANY);
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);
    DockControlBar(&m_wndStatusBar);

    // Scans of source folders show their progress in the first pane, and so do builds (their
    // bar and percent text cover the pane while the build runs).
    g_pStatusFrame = this;
    SetScanStatusProc(ShowScanStatus);
    SetBuildStatusBar(m_wndStatusBar.m_hWnd);
    return 0;
}

BOOL CMainFrame::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    if (!CBCGFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext))
        return FALSE;
    if (g_pUserToolsManager && g_pUserToolsManager->GetCount() == 0) {
        static const char* const defaults[][2] = {
            {"Windows Explorer", "explorer.exe"}, {"Notepad", "notepad.exe"}, {"Calculator", "calc.exe"}};
        for (const auto& d : defaults)
            if (CBCGUserTool* pTool = g_pUserToolsManager->CreateNewTool()) {
                pTool->m_strLabel = d[0];
                pTool->m_strCommand = d[1];
            }
        static const char* const optional[][2] = {{"Mendrake.Settings\\shell\\open\\command", "Mendrake"},
                                                  {"TesvCmdList\\shell\\open\\command", "Tessivo"}};
        for (const auto& o : optional) {
            char command[520] = "";
            LONG size = sizeof command;
            if (RegQueryValueA(HKEY_CLASSES_ROOT, o[0], command, &size) != ERROR_SUCCESS || !command[0])
                continue;
            command[sizeof command - 1] = '\0';
            if (CBCGUserTool* pTool = g_pUserToolsManager->CreateNewTool()) {
                pTool->m_strLabel = o[1];
                pTool->m_strCommand = CutFileArgument(command);
            }
        }
    }
    return TRUE;
}

void CMainFrame::OnDestroy()
{
    WINDOWPLACEMENT wp = {sizeof wp};
    if (GetWindowPlacement(m_hWnd, &wp)) {
        // The placement's rectangle is in workspace coordinates; store screen coordinates.
        RECT work = {0, 0, 0, 0};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        POINT origin = {work.left, work.top};
        AfxGetApp()->WriteProfileString(SETTINGS_SECTION, WINDOW_ENTRY,
                                        FormatWindowPlacement(wp.rcNormalPosition, origin, IsZoomed(m_hWnd)));
    }
    if (g_pStatusFrame == this) {
        SetScanStatusProc(NULL);
        g_pStatusFrame = NULL;
    }
    if (GetBuildStatusBar() == m_wndStatusBar.m_hWnd)
        SetBuildStatusBar(NULL);
    CBCGFrameWnd::OnDestroy();
}

void CMainFrame::EnableToolBar(BOOL bEnable)
{
    if (m_wndToolBar.m_hWnd)
        m_wndToolBar.EnableWindow(bEnable);
}

BOOL CMainFrame::IsBuildRunning() const
{
    CQuvView* pView = dynamic_cast<CQuvView*>(GetActiveView());
    return pView && !pView->m_bCommandsEnabled;
}

BOOL CMainFrame::RefuseCloseDuringBuild()
{
    if (!IsBuildRunning())
        return FALSE;
    // Nothing is destroyed under a running build: it is asked to stop, and the frame stays. The
    // Build page closes the frame again once a build stopped for this request has ended.
    static_cast<CQuvView*>(GetActiveView())->RequestCloseAfterBuild();
    // The question comes over the frame: a minimized frame would keep it out of sight.
    if (::IsIconic(m_hWnd))
        ::ShowWindow(m_hWnd, SW_RESTORE);
    return TRUE;
}

void CMainFrame::OnClose()
{
    // A close that comes while the save question of an earlier one is open (a close repeated,
    // or the one the Build page makes after a build that a close stopped) is that same close:
    // a second question inside the first would destroy the frame under it.
    if (RefuseCloseDuringBuild() || g_bSaveQuestionOpen)
        return;
    g_bSaveQuestionOpen = TRUE;
    // The frame is gone once the close went through.
    CFrameWnd::OnClose();
    g_bSaveQuestionOpen = FALSE;
}

LRESULT CMainFrame::OnQueryEndSession(WPARAM wParam, LPARAM lParam)
{
    // The session's end during a build: refused, the build asked to stop as by a close. With a
    // save question already open the author has not decided yet: refused too.
    if (RefuseCloseDuringBuild() || g_bSaveQuestionOpen)
        return FALSE;
    g_bSaveQuestionOpen = TRUE;
    LRESULT result = CBCGFrameWnd::OnQueryEndSession(wParam, lParam);
    g_bSaveQuestionOpen = FALSE;
    return result;
}

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* lpMMI)
{
    CQuvView* pView = dynamic_cast<CQuvView*>(GetActiveView());
    const RECT& initial = g_initialLayout.rcSheet;
    if (pView && pView->GetSheet() && pView->GetSheet()->m_hWnd && initial.right - initial.left) {
        RECT rcFrame, rcSheet;
        GetWindowRect(&rcFrame);
        pView->GetSheet()->GetWindowRect(&rcSheet);
        lpMMI->ptMinTrackSize.x =
            (initial.right - initial.left) + ((rcFrame.right - rcFrame.left) - (rcSheet.right - rcSheet.left));
        lpMMI->ptMinTrackSize.y =
            (initial.bottom - initial.top) + ((rcFrame.bottom - rcFrame.top) - (rcSheet.bottom - rcSheet.top));
        return;
    }
    Default();
}

void CMainFrame::OnTimer(UINT_PTR)
{
    Default();
}

void CMainFrame::OnViewCustomize()
{
    CBCGToolbarCustomize* pDlg = new CBCGToolbarCustomize(this, TRUE, 15);
    if (!pDlg->Create())
        delete pDlg;
}

LRESULT CMainFrame::OnToolbarContextMenu(WPARAM, LPARAM lParam)
{
    int x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
    HMENU hMenu = LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_TOOLBAR_MENU));
    if (hMenu) {
        CBCGPopupMenu popup;
        popup.Create(this, x, y, GetSubMenu(hMenu, 0));
        DestroyMenu(hMenu);
    }
    return 0;
}

LRESULT CMainFrame::OnToolbarReset(WPARAM, LPARAM)
{
    return 0;
}

LRESULT CMainFrame::OnHelpCustomizeToolbars(WPARAM wParam, LPARAM)
{
    ShowHtmlHelp(m_hWnd, ((DWORD)wParam + CUSTOMIZE_HELP_BASE) | HELP_CONTEXT_BASE);
    return 0;
}

BOOL CMainFrame::OnShowPopupMenu(CBCGPopupMenu* pMenuPopup)
{
    if (!pMenuPopup || pMenuPopup->CommandToIndex(ID_VIEW_TOOLBARS_ENTRY) < 0)
        return TRUE;
    if (IsCustomizeMode())
        return FALSE;
    HMENU hMenu = LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_TOOLBAR_MENU));
    pMenuPopup->RemoveAllItems();
    if (hMenu) {
        pMenuPopup->AppendItemsOf(GetSubMenu(hMenu, 0));
        DestroyMenu(hMenu);
    }
    return TRUE;
}

void CMainFrame::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    CDocument* pDoc = GetActiveDocument();
    if (!bAddToTitle || !pDoc)
        return;
    CString caption = m_strTitle;
    if (!pDoc->GetTitle().IsEmpty())
        caption += " - " + pDoc->GetTitle();
    if (pDoc->IsModified())
        caption += "*";
    if (GetWindowText() != caption)
        SetWindowText(caption);
}

void CMainFrame::WinHelp(DWORD_PTR dwData, UINT nCmd)
{
    ShowHtmlHelp(m_hWnd, nCmd == HELP_CONTEXT ? dwData : 0);
}
