/*
 * Runs a small toolbar-kit application whose handlers leave traces that another thread can read.
 * InitInstance registers the document template and processes the start-up command, which creates
 * the frame; the OnCreate handlers then build the bars and the view's controls. From there,
 * commands, edit list notifications and registered toolbar messages arrive on the window thread
 * and write text values or counts into g_kitLog. Its mutex is what lets a test thread poll the
 * same map with WaitFor. The tool and image path globals are read during start-up, so they must be
 * set before InitInstance.
 */
#include "kitapp.h"

KitLog g_kitLog;
CKitApp theKitApp;
std::string g_toolCommand, g_toolArguments;
std::string g_userImagesPath;

void KitLog::Set(const std::string& key, const std::string& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values[key] = value;
}

// Looks up with find so that asking for an unknown key does not create it. An absent key and a
// stored empty string both come back as "".
std::string KitLog::Get(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_values.find(key);
    return it == m_values.end() ? "" : it->second;
}

// Keeps the count as decimal text: an absent key becomes "1", then "2". A key counted here must
// not also receive other text through Set, because std::stoi throws when the value does not start
// with a number.
void KitLog::Add(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string& value = m_values[key];
    value = std::to_string(value.empty() ? 1 : std::stoi(value) + 1);
}

// Polls through Get, which releases the mutex before each sleep, so handlers can write in the
// meantime. Since an empty value counts as not yet set, waiting for a key that was set to "" ends
// in "<timeout>".
std::string KitLog::WaitFor(const std::string& key, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;)
    {
        std::string value = Get(key);
        if (!value.empty())
            return value;
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // it gives 32 ms.
        if (GetTickCount() - start > timeoutMs)
            return "<timeout>";
        Sleep(20);
    }
}

void KitLog::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.clear();
}

// The document template creates these three classes from their RUNTIME_CLASS, which needs the
// dynamic creation support defined here.
IMPLEMENT_DYNCREATE(CKitDoc, CDocument)
IMPLEMENT_DYNCREATE(CKitView, CView)
IMPLEMENT_DYNCREATE(CKitFrame, CBCGFrameWnd)

BEGIN_MESSAGE_MAP(CKitView, CView)
    ON_WM_CREATE()
    ON_BN_CLICKED(IDC_COLOR_BUTTON, OnColor)
END_MESSAGE_MAP()

int CKitView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CView::OnCreate(lpcs) == -1)
        return -1;
    RECT rc = {10, 10, 80, 34};
    if (!m_colorButton.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rc, this, IDC_COLOR_BUTTON))
        return -1;
    m_colorButton.EnableAutomaticButton("Default", GetSysColor(COLOR_BTNFACE));
    m_colorButton.EnableOtherButton("Other");
    m_colorButton.SetColumnsNumber(10);
    RECT rcList = {10, 50, 330, 200};
    if (!m_editList.Create("Source Directories", WS_CHILD | WS_VISIBLE, rcList, this, IDC_EDIT_LIST) ||
        !m_editList.SetStandardButtons())
        return -1;
    m_editList.EnableBrowseButton();
    return 0;
}

void CKitEditList::Record(const char* pszName, int iItem)
{
    g_kitLog.Add(pszName);
    // Row 2 holding "src" is stored as "2:src".
    g_kitLog.Set(std::string(pszName) + ".last", std::to_string(iItem) + ":" + (const char*)GetItemText(iItem));
}

void CKitEditList::OnAfterAddItem(int iItem)
{
    Record("add", iItem);
}

void CKitEditList::OnAfterRenameItem(int iItem)
{
    Record("rename", iItem);
}

BOOL CKitEditList::RemoveItem(int iItem)
{
    // Recorded before the base class removes the row, while the index still refers to the text
    // being removed.
    Record("remove", iItem);
    return CBCGEditListBox::RemoveItem(iItem);
}

void CKitEditList::OnAfterMoveItemUp(int iItem)
{
    Record("up", iItem);
}

void CKitEditList::OnAfterMoveItemDown(int iItem)
{
    Record("down", iItem);
}

void CKitEditList::OnSelectionChanged()
{
    g_kitLog.Add("selchange");
}

void CKitEditList::OnBrowse()
{
    // A row equal to the count stands for a new row: with 3 items, row 3 logs "3 of 3" and is
    // added, while row 1 is renamed. A negative row is logged and changes nothing.
    int row = GetSelItem();
    g_kitLog.Add("browse");
    g_kitLog.Set("browse.last", std::to_string(row) + " of " + std::to_string(GetCount()));
    if (row < 0)
        return;
    if (row < GetCount())
        SetItemText(row, "C:\\browsed\\");
    else
        AddItem("C:\\browsed\\", 0, row);
}

void CKitView::OnColor()
{
    // The cast to int makes a colour value of 0xFFFFFFFF read "-1" in the log instead of
    // 4294967295.
    g_kitLog.Set("color", std::to_string((long long)(int)m_colorButton.GetColor()));
    g_kitLog.Add("colorcount");
}

BEGIN_MESSAGE_MAP(CKitFrame, CBCGFrameWnd)
    ON_WM_CREATE()
    ON_COMMAND(ID_TOOL_A, OnToolA)
    ON_COMMAND(ID_LOCKED, OnLocked)
    ON_UPDATE_COMMAND_UI(ID_LOCKED, OnUpdateLocked)
    ON_COMMAND(ID_TOGGLE_LOCK, OnToggleLock)
    ON_COMMAND(ID_CAPS_ON, OnCapsOn)
    ON_COMMAND(ID_CAPS_OFF, OnCapsOff)
    ON_COMMAND(ID_HELP, OnHelp)
    ON_COMMAND(ID_VIEW_CUSTOMIZE, OnViewCustomize)
    ON_REGISTERED_MESSAGE(BCGM_TOOLBARMENU, OnToolbarContextMenu)
    ON_REGISTERED_MESSAGE(BCGM_CUSTOMIZEHELP, OnCustomizeHelp)
    ON_REGISTERED_MESSAGE(BCGM_RESETTOOLBAR, OnResetToolbar)
END_MESSAGE_MAP()

int CKitFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    if (!m_wndMenuBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP))
        return -1;
    CBCGToolBar::EnableQuickCustomization();
    CBCGToolBar::SetBasicCommands({ID_FILE_NEW, ID_TOOL_A, ID_LOCKED, ID_HELP, ID_VIEW_CUSTOMIZE});
    // An empty path or a failed load passes NULL, and start-up goes on without user images. The
    // images are a frame member, so the pointer stays valid as long as the frame.
    CBCGToolBar::SetUserImages(!g_userImagesPath.empty() && m_userImages.Load(g_userImagesPath.c_str()) ? &m_userImages
                                                                                                     : NULL);
    RECT borders = {1, 1, 1, 1};
    if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT,
                               WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY, borders,
                               AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBar(IDR_KITFRAME))
        return -1;
    m_wndToolBar.SetWindowText("Standard");
    m_wndToolBar.EnableTextLabels(TRUE);
    static const UINT indicators[] = {0, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
    if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, 4))
        return -1;
    // The bars and the frame must allow docking before DockControlBar is called for them.
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    m_wndStatusBar.EnableDocking(CBRS_ALIGN_BOTTOM);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);
    DockControlBar(&m_wndStatusBar);
    return 0;
}

BOOL CKitFrame::OnShowPopupMenu(CBCGPopupMenu* pMenuPopup)
{
    // The toolbars entry becomes the toolbar menu's items.
    if (pMenuPopup->CommandToIndex(ID_TOOLBARS_ENTRY) < 0)
        return TRUE;
    // In customize mode the popup is refused before its placeholder entry gets replaced.
    if (IsCustomizeMode())
        return FALSE;
    HMENU hMenu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_TOOLBAR_MENU));
    pMenuPopup->RemoveAllItems();
    pMenuPopup->AppendItemsOf(::GetSubMenu(hMenu, 0));
    ::DestroyMenu(hMenu);
    return TRUE;
}

void CKitFrame::OnToolA()
{
    g_kitLog.Add("toolA");
}

void CKitFrame::OnLocked()
{
    g_kitLog.Add("locked");
}

void CKitFrame::OnUpdateLocked(CCmdUI* pCmdUI)
{
    // While m_bLocked is set the command is disabled; OnToggleLock flips the flag, and the next
    // update picks it up.
    pCmdUI->Enable(!m_bLocked);
}

void CKitFrame::OnToggleLock()
{
    m_bLocked = !m_bLocked;
}

namespace {
// SetKeyboardState changes the key table of the calling thread, so this has to run on the window
// thread, which is why it is reached through commands. The low bit of the VK_CAPITAL entry is the
// toggle state; reading the whole table first keeps the other keys as they were.
void SetCapsLock(bool on)
{
    BYTE keys[256];
    ::GetKeyboardState(keys);
    keys[VK_CAPITAL] = on ? 1 : 0;
    ::SetKeyboardState(keys);
}
} // namespace

void CKitFrame::OnCapsOn()
{
    SetCapsLock(true);
}

void CKitFrame::OnCapsOff()
{
    SetCapsLock(false);
}

void CKitFrame::OnHelp()
{
    g_kitLog.Add("help");
}

void CKitFrame::OnViewCustomize()
{
    CBCGToolbarCustomize* pDlg = new CBCGToolbarCustomize(this, TRUE, 15);
    // The dialog is deleted here just when creation fails; after a success this function keeps no
    // pointer to it.
    if (!pDlg->Create())
        delete pDlg;
}

LRESULT CKitFrame::OnCustomizeHelp(WPARAM wParam, LPARAM)
{
    g_kitLog.Set("customizehelp", std::to_string(wParam));
    return 0;
}

LRESULT CKitFrame::OnResetToolbar(WPARAM wParam, LPARAM)
{
    g_kitLog.Set("reset", std::to_string(wParam));
    return 0;
}

LRESULT CKitFrame::OnToolbarContextMenu(WPARAM, LPARAM lParam)
{
    // The casts to short keep screen coordinates signed: 0xFFF6 becomes -10, not 65526, as happens
    // on a monitor left of or above the primary one.
    int x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
    g_kitLog.Set("toolbarmenu", std::to_string(x) + "," + std::to_string(y));
    HMENU hMenu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_TOOLBAR_MENU));
    CBCGPopupMenu().Create(this, x, y, ::GetSubMenu(hMenu, 0));
    ::DestroyMenu(hMenu);
    return 0;
}

BEGIN_MESSAGE_MAP(CKitApp, CWinApp)
    ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
END_MESSAGE_MAP()

BOOL CKitApp::InitInstance()
{
    CWinApp::InitInstance();
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    SetRegistryKey(KITAPP_REGISTRY_KEY);
    SetRegistryBase("TBSettings");
    InitContextMenuManager();
    InitKeyboardManager();
    EnableUserTools(ID_USER_TOOLS, ID_USER_TOOL_FIRST, ID_USER_TOOL_LAST);
    // The count check keeps a repeated InitInstance on the same object from adding a second
    // template.
    if (GetDocTemplateCount() == 0)
        AddDocTemplate(new CSingleDocTemplate(IDR_KITFRAME, RUNTIME_CLASS(CKitDoc), RUNTIME_CLASS(CKitFrame),
                                              RUNTIME_CLASS(CKitView)));
    // No arguments are parsed into cmdInfo, so it keeps its default command, a new document.
    // m_nCmdShow is set first because processing that command creates and shows the frame.
    CCommandLineInfo cmdInfo;
    m_nCmdShow = SW_SHOWNORMAL;
    if (!ProcessShellCommand(cmdInfo))
        return FALSE;
    if (g_pUserToolsManager->GetCount() == 0 && !g_toolCommand.empty())
    {
        CBCGUserTool* pTool = g_pUserToolsManager->CreateNewTool();
        pTool->m_strLabel = "Recorder";
        pTool->m_strCommand = g_toolCommand.c_str();
        pTool->m_strArguments = g_toolArguments.c_str();
    }
    return TRUE;
}

int CKitApp::ExitInstance()
{
    BCGCBCleanUp();
    return CWinApp::ExitInstance();
}
