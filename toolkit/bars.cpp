#include "bars.h"
#include "app.h"
#include "workspace.h"

const UINT BCGM_TOOLBARMENU = ::RegisterWindowMessageA(BCGTOOLBAR_POPUPMENU_NAME);
const UINT BCGM_RESETTOOLBAR = ::RegisterWindowMessageA(BCGTOOLBAR_RESETTOOLBAR_NAME);
const UINT BCGM_CUSTOMIZEHELP = ::RegisterWindowMessageA(BCGTOOLBAR_CUSTOMIZEHELP_NAME);

CBCGToolBarImages* CBCGToolBar::s_pUserImages = nullptr;

namespace {

// The window styles of a bar's creation style: the bar's own bits go.
DWORD WindowStyleOf(DWORD dwStyle)
{
    return dwStyle & 0xFFFF0000 & ~(DWORD)CBRS_GRIPPER;
}

// The part of a command's string after its last "\n" (the button label), or the whole string.
CString LabelOf(UINT nID)
{
    CString text;
    text.LoadString(nID);
    int cut = text.ReverseFind('\n');
    return cut < 0 ? text : text.Mid(cut + 1);
}

// The user-interface element of a toolbar button.
class CToolCmdUI : public CCmdUI
{
public:
    HWND m_hToolBar = NULL;
    void Enable(BOOL bOn) override
    {
        m_bEnabled = bOn;
        m_bEnableChanged = TRUE;
        ::SendMessageA(m_hToolBar, TB_ENABLEBUTTON, m_nID, MAKELPARAM(bOn ? TRUE : FALSE, 0));
    }
    void SetCheck(int nCheck) override
    {
        ::SendMessageA(m_hToolBar, TB_CHECKBUTTON, m_nID, MAKELPARAM(nCheck ? TRUE : FALSE, 0));
    }
    void SetText(const char*) override {}
};

// The user-interface element of a status-bar pane: enabled shows the pane's string, disabled
// shows nothing.
class CPaneCmdUI : public CCmdUI
{
public:
    CBCGStatusBar* m_pBar = NULL;
    CString m_strText;
    void Enable(BOOL bOn) override
    {
        m_bEnabled = bOn;
        m_bEnableChanged = TRUE;
        m_pBar->SetPaneText((int)m_nIndex, bOn ? (const char*)m_strText : "");
    }
    void SetCheck(int) override {}
    void SetText(const char* pszText) override
    {
        m_pBar->SetPaneText((int)m_nIndex, pszText);
    }
};

} // namespace

// ---- bars ----

BEGIN_MESSAGE_MAP(CBCGControlBar, CWnd)
    ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

LRESULT CBCGControlBar::OnSizeParent(WPARAM, LPARAM lParam)
{
    AFX_SIZEPARENTPARAMS* pLayout = (AFX_SIZEPARENTPARAMS*)lParam;
    RECT& rc = pLayout->rect;
    int height = CalcHeight();
    int width = rc.right - rc.left;
    if (m_dwStyle & CBRS_ALIGN_BOTTOM)
    {
        ::MoveWindow(m_hWnd, rc.left, rc.bottom - height, width, height, TRUE);
        rc.bottom -= height;
    }
    else
    {
        ::MoveWindow(m_hWnd, rc.left, rc.top, width, height, TRUE);
        rc.top += height;
    }
    return 0;
}

LRESULT CBCGControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
    if (!IsWindowVisible())
        return 0;
    CFrameWnd* pTarget = GetParentFrame();
    if (pTarget)
        OnUpdateCmdUI(pTarget, (BOOL)wParam);
    return 0;
}

// ---- toolbar ----

BEGIN_MESSAGE_MAP(CBCGToolBar, CBCGControlBar)
    ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CBCGToolBar::~CBCGToolBar()
{
    if (m_hImages)
        ImageList_Destroy(m_hImages);
}

BOOL CBCGToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, const RECT& rcBorders, UINT nID)
{
    m_dwStyle = dwStyle & 0xFFFF;
    if (dwStyle & CBRS_GRIPPER)
        m_dwStyle |= CBRS_GRIPPER;
    m_rcBorders = rcBorders;
    RECT rc = {0, 0, 0, 0};
    // The frame places the bar: the control neither sizes nor places itself.
    DWORD style = WindowStyleOf(dwStyle) | WS_CHILD | dwCtrlStyle | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
    if (dwStyle & CBRS_TOOLTIPS)
        style |= TBSTYLE_TOOLTIPS;
    if (!CWnd::CreateEx(0, TOOLBARCLASSNAMEA, NULL, style, rc, pParentWnd, nID))
        return FALSE;
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    return TRUE;
}

BOOL CBCGToolBar::LoadToolBar(UINT uiResID, UINT uiImagesID)
{
    HINSTANCE hInst = AfxGetResourceHandle();
    HRSRC hRes = ::FindResourceA(hInst, MAKEINTRESOURCEA(uiResID), MAKEINTRESOURCEA(241)); // RT_TOOLBAR
    if (!hRes)
        return FALSE;
    const BYTE* data = (const BYTE*)::LockResource(::LoadResource(hInst, hRes));
    DWORD size = ::SizeofResource(hInst, hRes);
    // Two layouts exist: version 1 with WORD fields (width, height, count, commands), as resource
    // compilers of the platform write it, and DWORD fields without version (width, height, count,
    // commands), as the GNU resource compiler writes it.
    std::vector<UINT> commands;
    int cx = 0, cy = 0;
    const WORD* w = (const WORD*)data;
    const DWORD* d = (const DWORD*)data;
    if (data && size >= 8 && w[0] == 1 && size >= 8 + 2 * (DWORD)w[3])
    {
        cx = w[1];
        cy = w[2];
        commands.assign(w + 4, w + 4 + w[3]);
    }
    else if (data && size >= 12 && d[2] <= (size - 12) / 4 && size == 12 + 4 * d[2])
    {
        cx = (int)d[0];
        cy = (int)d[1];
        commands.assign(d + 3, d + 3 + d[2]);
    }
    else
        return FALSE;
    int count = (int)commands.size();
    HBITMAP hBitmap = ::LoadBitmapA(hInst, MAKEINTRESOURCEA(uiImagesID ? uiImagesID : uiResID));
    if (!hBitmap)
        return FALSE;
    if (m_hImages)
        ImageList_Destroy(m_hImages);
    m_hImages = ImageList_Create(cx, cy, ILC_COLOR24 | ILC_MASK, count, 4);
    // The images' background is light grey (the usual button face of toolbar bitmaps).
    ImageList_AddMasked(m_hImages, hBitmap, RGB(192, 192, 192));
    ::DeleteObject(hBitmap);
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(cx, cy));
    SendMessage(TB_SETIMAGELIST, 0, (LPARAM)m_hImages);

    m_commands = commands;
    m_labels.clear();
    for (UINT id : m_commands)
        m_labels.push_back(id ? LabelOf(id) : CString());
    AddButtons();
    return TRUE;
}

void CBCGToolBar::AddButtons()
{
    while (SendMessage(TB_BUTTONCOUNT) > 0)
        SendMessage(TB_DELETEBUTTON, 0);
    int image = 0;
    for (size_t i = 0; i < m_commands.size(); ++i)
    {
        TBBUTTON button = {};
        if (m_commands[i] == 0)
            button.fsStyle = BTNS_SEP;
        else
        {
            button.iBitmap = image++;
            button.idCommand = (int)m_commands[i];
            button.fsState = TBSTATE_ENABLED;
            button.fsStyle = BTNS_BUTTON;
            button.iString = m_bTextLabels ? (INT_PTR)(const char*)m_labels[i] : -1;
        }
        SendMessage(TB_ADDBUTTONSA, 1, (LPARAM)&button);
    }
    SendMessage(TB_AUTOSIZE);
}

void CBCGToolBar::EnableTextLabels(BOOL bEnable)
{
    m_bTextLabels = bEnable;
    // The buttons take their size from their labels when they are added.
    AddButtons();
    if (CFrameWnd* pFrame = GetParentFrame())
        pFrame->RecalcLayout();
}

int CBCGToolBar::GetCount() const
{
    return (int)SendMessage(TB_BUTTONCOUNT);
}

UINT CBCGToolBar::GetItemID(int nIndex) const
{
    TBBUTTON button = {};
    if (!SendMessage(TB_GETBUTTON, (WPARAM)nIndex, (LPARAM)&button))
        return 0;
    return button.fsStyle & BTNS_SEP ? 0 : (UINT)button.idCommand;
}

int CBCGToolBar::CommandToIndex(UINT nID) const
{
    return (int)SendMessage(TB_COMMANDTOINDEX, nID);
}

BOOL CBCGToolBar::IsButtonEnabled(UINT nID) const
{
    return (BOOL)SendMessage(TB_ISBUTTONENABLED, nID);
}

int CBCGToolBar::CalcHeight()
{
    DWORD size = (DWORD)SendMessage(TB_GETBUTTONSIZE);
    return HIWORD(size) + m_rcBorders.top + m_rcBorders.bottom + 4;
}

void CBCGToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHandler)
{
    CToolCmdUI state;
    state.m_hToolBar = m_hWnd;
    int count = GetCount();
    for (int i = 0; i < count; ++i)
    {
        UINT id = GetItemID(i);
        if (!id)
            continue;
        state.m_nID = id;
        state.m_nIndex = (UINT)i;
        state.DoUpdate(pTarget, bDisableIfNoHandler);
    }
}

void CBCGToolBar::OnContextMenu(CWnd*, POINT pos)
{
    // The frame decides which menu a toolbar offers.
    if (CFrameWnd* pFrame = GetParentFrame())
        pFrame->SendMessage(BCGM_TOOLBARMENU, (WPARAM)m_hWnd, MAKELPARAM(pos.x, pos.y));
}

CBCGToolBarImages::~CBCGToolBarImages()
{
    if (m_hBitmap)
        ::DeleteObject(m_hBitmap);
}

BOOL CBCGToolBarImages::Load(const char* pszBmpFileName)
{
    HBITMAP hBitmap = (HBITMAP)::LoadImageA(NULL, pszBmpFileName, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    if (!hBitmap)
        return FALSE;
    if (m_hBitmap)
        ::DeleteObject(m_hBitmap);
    m_hBitmap = hBitmap;
    return TRUE;
}

int CBCGToolBarImages::GetCount() const
{
    BITMAP bm;
    if (!m_hBitmap || !::GetObjectA(m_hBitmap, sizeof bm, &bm))
        return 0;
    return bm.bmWidth / 16; // images of 16 x 15 pixels side by side
}

// ---- status bar ----

BEGIN_MESSAGE_MAP(CBCGStatusBar, CBCGControlBar)
    ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CBCGStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    m_dwStyle = dwStyle & 0xFFFF;
    RECT rc = {0, 0, 0, 0};
    return CWnd::CreateEx(0, STATUSCLASSNAMEA, NULL,
                          WindowStyleOf(dwStyle) | WS_CHILD | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER, rc,
                          pParentWnd, nID);
}

BOOL CBCGStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    m_ids.assign(lpIDArray, lpIDArray + nIDCount);
    m_texts.clear();
    for (UINT id : m_ids)
    {
        CString text;
        if (id)
            text.LoadString(id);
        m_texts.push_back(text);
    }
    SetParts();
    return TRUE;
}

int CBCGStatusBar::CommandToIndex(UINT nID) const
{
    for (size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == nID)
            return (int)i;
    return -1;
}

BOOL CBCGStatusBar::SetPaneText(int nIndex, const char* pszText)
{
    if (nIndex < 0 || nIndex >= (int)m_ids.size())
        return FALSE;
    if (GetPaneText(nIndex) == (pszText ? pszText : ""))
        return TRUE; // unchanged: no flicker
    return (BOOL)SendMessage(SB_SETTEXTA, (WPARAM)nIndex, (LPARAM)(pszText ? pszText : ""));
}

CString CBCGStatusBar::GetPaneText(int nIndex) const
{
    CString text;
    int n = LOWORD(SendMessage(SB_GETTEXTLENGTHA, (WPARAM)nIndex));
    SendMessage(SB_GETTEXTA, (WPARAM)nIndex, (LPARAM)text.GetBuffer(n));
    text.ReleaseBuffer(n);
    return text;
}

void CBCGStatusBar::SetParts()
{
    if (!m_hWnd || m_ids.empty())
        return;
    RECT rc;
    GetClientRect(&rc);
    HDC hdc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(hdc, (HGDIOBJ)SendMessage(WM_GETFONT));
    // Right edges from the right: each key pane as wide as its text and a margin.
    std::vector<int> rights(m_ids.size());
    int right = rc.right - ::GetSystemMetrics(SM_CXVSCROLL); // room for the size grip
    for (size_t i = m_ids.size(); i-- > 1;)
    {
        rights[i] = right;
        SIZE size = {0, 0};
        ::GetTextExtentPoint32A(hdc, m_texts[i], m_texts[i].GetLength(), &size);
        right -= size.cx + 12;
    }
    rights[0] = right;
    rights.back() = -1; // the last pane reaches the edge
    ::SelectObject(hdc, old);
    ::ReleaseDC(m_hWnd, hdc);
    SendMessage(SB_SETPARTS, (WPARAM)rights.size(), (LPARAM)rights.data());
}

void CBCGStatusBar::OnSize(UINT, int, int)
{
    Default();
    SetParts();
}

int CBCGStatusBar::CalcHeight()
{
    HDC hdc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(hdc, (HGDIOBJ)SendMessage(WM_GETFONT));
    TEXTMETRICA tm;
    ::GetTextMetricsA(hdc, &tm);
    ::SelectObject(hdc, old);
    ::ReleaseDC(m_hWnd, hdc);
    return tm.tmHeight + 8;
}

void CBCGStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL)
{
    CPaneCmdUI state;
    state.m_pBar = this;
    for (size_t i = 1; i < m_ids.size(); ++i)
    {
        state.m_nID = m_ids[i];
        state.m_nIndex = (UINT)i;
        state.m_strText = m_texts[i];
        state.DoUpdate(pTarget, FALSE);
    }
}

// ---- menu bar and popup menus ----

BOOL CBCGMenuBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT)
{
    m_pFrame = pParentWnd;
    m_dwStyle = dwStyle & 0xFFFF;
    return pParentWnd && pParentWnd->GetMenu() != NULL;
}

HMENU CBCGMenuBar::GetMenu() const
{
    return m_pFrame ? m_pFrame->GetMenu() : NULL;
}

int CBCGPopupMenu::CommandToIndex(UINT nID) const
{
    int count = ::GetMenuItemCount(m_hMenu);
    for (int i = 0; i < count; ++i)
        if (::GetMenuItemID(m_hMenu, i) == nID)
            return i;
    return -1;
}

void CBCGPopupMenu::RemoveAllItems()
{
    while (::GetMenuItemCount(m_hMenu) > 0)
        ::DeleteMenu(m_hMenu, 0, MF_BYPOSITION);
}

void CBCGPopupMenu::AppendItemsOf(HMENU hSource)
{
    int count = ::GetMenuItemCount(hSource);
    for (int i = 0; i < count; ++i)
    {
        char text[256] = "";
        ::GetMenuStringA(hSource, i, text, sizeof text, MF_BYPOSITION);
        UINT state = ::GetMenuState(hSource, i, MF_BYPOSITION);
        if (HMENU hSub = ::GetSubMenu(hSource, i))
        {
            HMENU hCopy = ::CreatePopupMenu();
            CBCGPopupMenu(hCopy).AppendItemsOf(hSub);
            ::AppendMenuA(m_hMenu, MF_POPUP | MF_STRING, (UINT_PTR)hCopy, text);
        }
        else if (state & MF_SEPARATOR)
            ::AppendMenuA(m_hMenu, MF_SEPARATOR, 0, NULL);
        else
            ::AppendMenuA(m_hMenu, MF_STRING | (state & (MF_GRAYED | MF_CHECKED)), ::GetMenuItemID(hSource, i), text);
    }
}

// ---- frame ----

IMPLEMENT_DYNCREATE(CBCGFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CBCGFrameWnd, CFrameWnd)
    ON_WM_DESTROY()
    ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopup)
    ON_MESSAGE(WM_MENUSELECT, OnMenuSelect)
    ON_MESSAGE(WM_EXITMENULOOP, OnExitMenuLoop)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_CAPS, OnUpdateKeyIndicator)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_NUM, OnUpdateKeyIndicator)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
END_MESSAGE_MAP()

BOOL CBCGFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    if (!CFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext))
        return FALSE;
    if (CBCGWorkspace* pWorkspace = BCGGetWorkspace())
        pWorkspace->LoadState(this);
    RecalcLayout();
    return TRUE;
}

void CBCGFrameWnd::OnDestroy()
{
    if (CBCGWorkspace* pWorkspace = BCGGetWorkspace())
        pWorkspace->SaveState(this);
    CFrameWnd::OnDestroy();
}

void CBCGFrameWnd::DockControlBar(CBCGControlBar* pBar)
{
    DWORD allowed = pBar->GetEnabledAlignment() & m_dwDockStyle;
    // A bar lies on its own edge when that is allowed, else on the first allowed edge.
    if (!(pBar->GetBarStyle() & allowed & CBRS_ALIGN_ANY) && allowed)
    {
        DWORD side = allowed & CBRS_ALIGN_TOP ? CBRS_ALIGN_TOP : CBRS_ALIGN_BOTTOM;
        pBar->SetBarStyle((pBar->GetBarStyle() & ~CBRS_ALIGN_ANY) | side);
    }
    RecalcLayout();
}

void CBCGFrameWnd::ShowControlBar(CBCGControlBar* pBar, BOOL bShow, BOOL)
{
    pBar->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
    RecalcLayout();
}

namespace {

// The frame's bars, each with the name of its registry value: "Bar-<id>" (1 shown, 0 hidden).
std::vector<std::pair<HWND, CString>> BarsOf(HWND hFrame)
{
    std::vector<std::pair<HWND, CString>> bars;
    for (HWND hChild = ::GetTopWindow(hFrame); hChild; hChild = ::GetNextWindow(hChild, GW_HWNDNEXT))
        if (dynamic_cast<CBCGControlBar*>(CWnd::FromHandlePermanent(hChild)))
        {
            CString name;
            name.Format("Bar-%d", ::GetDlgCtrlID(hChild));
            bars.push_back({hChild, name});
        }
    return bars;
}

} // namespace

BOOL CBCGFrameWnd::LoadBarState(const char* pszRegPath)
{
    HKEY hKey;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, pszRegPath, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return FALSE;
    for (const auto& bar : BarsOf(m_hWnd))
    {
        DWORD visible = 1, size = sizeof visible, type = 0;
        if (::RegQueryValueExA(hKey, bar.second, NULL, &type, (BYTE*)&visible, &size) == ERROR_SUCCESS &&
            type == REG_DWORD)
            ::ShowWindow(bar.first, visible ? SW_SHOW : SW_HIDE);
    }
    ::RegCloseKey(hKey);
    RecalcLayout();
    return TRUE;
}

BOOL CBCGFrameWnd::SaveBarState(const char* pszRegPath) const
{
    HKEY hKey;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, pszRegPath, 0, NULL, 0, KEY_WRITE, NULL, &hKey, NULL) != ERROR_SUCCESS)
        return FALSE;
    for (const auto& bar : BarsOf(m_hWnd))
    {
        DWORD visible = (::GetWindowLongA(bar.first, GWL_STYLE) & WS_VISIBLE) ? 1 : 0;
        ::RegSetValueExA(hKey, bar.second, 0, REG_DWORD, (const BYTE*)&visible, sizeof visible);
    }
    ::RegCloseKey(hKey);
    return TRUE;
}

BOOL CBCGFrameWnd::OnShowPopupMenu(CBCGPopupMenu*)
{
    return TRUE;
}

LRESULT CBCGFrameWnd::OnInitMenuPopup(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(lParam))
        return Default();
    HMENU hPopup = (HMENU)wParam;
    if (g_pUserToolsManager)
        g_pUserToolsManager->UpdateMenu(hPopup);
    CBCGPopupMenu popup(hPopup);
    if (!OnShowPopupMenu(&popup))
    {
        ::EndMenu();
        return 0;
    }
    return CFrameWnd::OnInitMenuPopup(wParam, lParam);
}

BOOL CBCGFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The user tools' commands: enabled while their tool exists, each starts its program.
    if (g_pUserToolsManager && g_pUserToolsManager->IsUserToolCmd(nID) && g_pUserToolsManager->FindTool(nID))
    {
        if (nCode == (int)CN_UPDATE_COMMAND_UI)
        {
            ((CCmdUI*)pExtra)->Enable(TRUE);
            return TRUE;
        }
        if (nCode == CN_COMMAND)
        {
            if (!pHandlerInfo)
                g_pUserToolsManager->InvokeTool(nID);
            return TRUE;
        }
    }
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CBCGFrameWnd::SetMessageText(const char* pszText)
{
    if (CWnd* pBar = FromHandlePermanent(::GetDlgItem(m_hWnd, AFX_IDW_STATUS_BAR)))
        if (CBCGStatusBar* pStatus = dynamic_cast<CBCGStatusBar*>(pBar))
            pStatus->SetPaneText(0, pszText);
}

BOOL CBCGFrameWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* pNMHDR = (NMHDR*)lParam;
    if (pNMHDR->code == TTN_GETDISPINFOA)
    {
        NMTTDISPINFOA* pInfo = (NMTTDISPINFOA*)pNMHDR;
        if (!(pInfo->uFlags & TTF_IDISHWND))
        {
            lstrcpynA(pInfo->szText, LabelOf((UINT)pNMHDR->idFrom), sizeof pInfo->szText);
            pInfo->lpszText = pInfo->szText;
            *pResult = 0;
            return TRUE;
        }
    }
    if (pNMHDR->code == TBN_HOTITEMCHANGE)
    {
        CWnd* pBar = FromHandlePermanent(pNMHDR->hwndFrom);
        CBCGToolBar* pToolBar = dynamic_cast<CBCGToolBar*>(pBar);
        if (pToolBar && (pToolBar->GetBarStyle() & CBRS_FLYBY))
        {
            NMTBHOTITEM* pHot = (NMTBHOTITEM*)pNMHDR;
            CString prompt;
            if (!(pHot->dwFlags & HICF_LEAVING))
                GetMessageString((UINT)pHot->idNew, prompt);
            SetMessageText(prompt);
        }
        *pResult = 0;
        return TRUE;
    }
    return CFrameWnd::OnNotify(wParam, lParam, pResult);
}

LRESULT CBCGFrameWnd::OnMenuSelect(WPARAM wParam, LPARAM lParam)
{
    UINT nID = LOWORD(wParam), flags = HIWORD(wParam);
    if (lParam && !(flags & (MF_POPUP | MF_SEPARATOR)) && nID)
    {
        CString prompt;
        GetMessageString(nID, prompt);
        SetMessageText(prompt);
    }
    return 0;
}

LRESULT CBCGFrameWnd::OnExitMenuLoop(WPARAM, LPARAM)
{
    SetMessageText("");
    return 0;
}

void CBCGFrameWnd::OnUpdateKeyIndicator(CCmdUI* pCmdUI)
{
    int vk = pCmdUI->m_nID == ID_INDICATOR_CAPS ? VK_CAPITAL : pCmdUI->m_nID == ID_INDICATOR_NUM ? VK_NUMLOCK : VK_SCROLL;
    pCmdUI->Enable((::GetKeyState(vk) & 1) != 0);
}
