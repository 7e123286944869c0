/*
 * Gives a frame window dockable toolbars and a status bar built on the common controls, with
 * menus, prompts and saved layout. The frame's layout pass sends WM_SIZEPARENT to its bars, and
 * each visible one cuts its strip from the shared rectangle; docking changes a bar's edge bits and
 * runs that pass again. Idle time takes another path: a bar walks its buttons or panes and lets
 * the frame's command handlers set their state. A toolbar keeps a command list in which 0 is a
 * separator, and rebuilds its buttons from it after a change. Bar states travel through
 * CBCGDockState to and from the registry.
 */
#include "bars.h"
#include "app.h"
#include "workspace.h"
#include <algorithm>

// Windows hands out the same number for the same string for the rest of the session, but the
// number is known only at run time, so it cannot serve as a case label.
const UINT BCGM_TOOLBARMENU = ::RegisterWindowMessageA(BCGTOOLBAR_POPUPMENU_NAME);
const UINT BCGM_RESETTOOLBAR = ::RegisterWindowMessageA(BCGTOOLBAR_RESETTOOLBAR_NAME);
const UINT BCGM_CUSTOMIZEHELP = ::RegisterWindowMessageA(BCGTOOLBAR_CUSTOMIZEHELP_NAME);

// LoadToolBar copies these images into a bar's own image list, so they must be set before the bar
// is loaded.
CBCGToolBarImages* CBCGToolBar::s_pUserImages = nullptr;
// Read when a toolbar is created; changing it later leaves existing bars as they are.
BOOL CBCGToolBar::s_bQuickCustomize = FALSE;
std::vector<UINT> CBCGToolBar::s_basicCommands;

namespace {

// The window styles of a bar's creation style: the bar's own bits go.
DWORD WindowStyleOf(DWORD dwStyle)
{
    // The gripper bit lies above the low word, where it would otherwise pass through the mask and
    // reach the window as a style bit.
    return dwStyle & 0xFFFF0000 & ~(DWORD)CBRS_GRIPPER;
}

// The user-interface element of a toolbar button.
class CToolCmdUI : public CCmdUI
{
public:
    // Must be set before DoUpdate, since the overrides send their results straight to this window.
    HWND m_hToolBar = NULL;
    void Enable(BOOL bOn) override
    {
        // The base class method is not called, so both members are set here; DoUpdate reads the
        // changed flag to see whether a handler has decided the state.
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
    // The string of the pane being updated. OnUpdateCmdUI sets it together with the ID and index
    // before each DoUpdate, because Enable writes it into the pane.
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
    ON_MESSAGE(WM_NCCALCSIZE, OnNcCalcSize)
    ON_MESSAGE(WM_NCPAINT, OnNcPaint)
    ON_MESSAGE(WM_NCHITTEST, OnNcHitTest)
    ON_MESSAGE(WM_NCLBUTTONDOWN, OnNcLButtonDown)
    ON_MESSAGE(WM_MOUSEMOVE, OnDragMouse)
    ON_MESSAGE(WM_LBUTTONUP, OnDragMouse)
    ON_MESSAGE(WM_CAPTURECHANGED, OnDragMouse)
END_MESSAGE_MAP()

DWORD CBCGControlBar::GetAlignment() const
{
    // The first match wins, so a style with both the top and the left bit counts as top.
    for (DWORD side : {CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM, CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT})
        if (m_dwStyle & side)
            return side;
    // A style without any edge bit is laid out along the top.
    return CBRS_ALIGN_TOP;
}

// The rectangle in lParam is what the bars before this one have left over, so the order of the
// child windows decides who gets the full width. With 800 x 600 left, a top bar 28 high takes 800
// x 28 and raises rc.top to 28; a left bar after it is then 572 high.
LRESULT CBCGControlBar::OnSizeParent(WPARAM, LPARAM lParam)
{
    // A hidden bar leaves the rectangle alone and so takes up no room.
    if (!IsWindowVisible())
        return 0;
    AFX_SIZEPARENTPARAMS* pLayout = (AFX_SIZEPARENTPARAMS*)lParam;
    RECT& rc = pLayout->rect;
    int width = rc.right - rc.left, height = rc.bottom - rc.top;
    switch (GetAlignment())
    {
    // Bottom and right bars are placed back from the far edge, and that edge moves inwards.
    case CBRS_ALIGN_BOTTOM:
        height = CalcHeight();
        ::MoveWindow(m_hWnd, rc.left, rc.bottom - height, width, height, TRUE);
        rc.bottom -= height;
        break;
    case CBRS_ALIGN_LEFT:
        width = CalcWidth();
        ::MoveWindow(m_hWnd, rc.left, rc.top, width, height, TRUE);
        rc.left += width;
        break;
    case CBRS_ALIGN_RIGHT:
        width = CalcWidth();
        ::MoveWindow(m_hWnd, rc.right - width, rc.top, width, height, TRUE);
        rc.right -= width;
        break;
    default:
        height = CalcHeight();
        ::MoveWindow(m_hWnd, rc.left, rc.top, width, height, TRUE);
        rc.top += height;
        break;
    }
    return 0;
}

LRESULT CBCGControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
    if (!IsWindowVisible())
        return 0;
    // The frame is the command target, so its own handlers and those it routes to decide the
    // state. wParam says whether commands without a handler are to be disabled.
    CFrameWnd* pTarget = GetParentFrame();
    if (pTarget)
        OnUpdateCmdUI(pTarget, (BOOL)wParam);
    return 0;
}

LRESULT CBCGControlBar::OnNcCalcSize(WPARAM, LPARAM lParam)
{
    // The control works out its client area first; the gripper is then taken from the left end of
    // a horizontal bar or the top of a vertical one. OnNcPaint and OnNcHitTest rely on the same
    // kGripper strip.
    LRESULT result = Default();
    if (m_dwStyle & CBRS_GRIPPER)
    {
        RECT* rc = (RECT*)lParam; // the first rectangle in both forms of the message
        if (IsHorizontal())
            rc->left += kGripper;
        else
            rc->top += kGripper;
    }
    return result;
}

LRESULT CBCGControlBar::OnNcPaint(WPARAM, LPARAM)
{
    LRESULT result = Default();
    if (!(m_dwStyle & CBRS_GRIPPER))
        return result;
    HDC hdc = ::GetWindowDC(m_hWnd);
    RECT rc;
    // A window DC has its origin at the window's corner, so the screen rectangle is moved to 0, 0.
    GetWindowRect(&rc);
    ::OffsetRect(&rc, -rc.left, -rc.top);
    RECT grip = rc;
    if (IsHorizontal())
        grip.right = grip.left + kGripper;
    else
        grip.bottom = grip.top + kGripper;
    ::FillRect(hdc, &grip, ::GetSysColorBrush(COLOR_BTNFACE));
    // Two raised lines across the bar.
    for (int i = 0; i < 2; ++i)
    {
        // The lines cover pixels 2 to 5 and 5 to 8 along the bar, each shortened by 3 pixels at
        // both ends.
        RECT line = grip;
        if (IsHorizontal())
        {
            line.left += 2 + 3 * i;
            line.right = line.left + 3;
            ::InflateRect(&line, 0, -3);
        }
        else
        {
            line.top += 2 + 3 * i;
            line.bottom = line.top + 3;
            ::InflateRect(&line, -3, 0);
        }
        ::DrawEdge(hdc, &line, BDR_RAISEDINNER, BF_RECT);
    }
    ::ReleaseDC(m_hWnd, hdc);
    return result;
}

LRESULT CBCGControlBar::OnNcHitTest(WPARAM, LPARAM lParam)
{
    if (m_dwStyle & CBRS_GRIPPER)
    {
        // The casts to short keep the sign: on a monitor left of or above the primary one, screen
        // coordinates are negative.
        POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
        RECT rc;
        GetWindowRect(&rc);
        if (IsHorizontal() ? pt.x < rc.left + kGripper : pt.y < rc.top + kGripper)
            return HTBORDER; // the gripper: dragged in OnNcLButtonDown
    }
    return Default();
}

LRESULT CBCGControlBar::OnNcLButtonDown(WPARAM wParam, LPARAM)
{
    // HTBORDER is the answer OnNcHitTest gives for the gripper. The gripper bit is checked too, so
    // that an ordinary border press goes to the control.
    if (wParam != HTBORDER || !(m_dwStyle & CBRS_GRIPPER))
        return Default();
    m_bDragging = TRUE;
    // With the capture, the mouse moves and the button release reach OnDragMouse even when the
    // pointer has left the bar.
    SetCapture();
    ::SetCursor(::LoadCursorA(NULL, (LPCSTR)IDC_SIZEALL));
    return 0;
}

// Handles three messages and tells them apart by m_current. Outside a drag they go on to the
// control, which needs them for its buttons.
LRESULT CBCGControlBar::OnDragMouse(WPARAM, LPARAM lParam)
{
    if (!m_bDragging)
        return Default();
    if (m_current.message == WM_CAPTURECHANGED)
    {
        // Losing the capture to another window cancels the drag, and the bar stays where it was.
        m_bDragging = FALSE;
        return 0;
    }
    if (m_current.message != WM_LBUTTONUP)
        return 0;
    // Cleared before the release, because ReleaseCapture sends WM_CAPTURECHANGED back into this
    // handler at once; it then no longer counts as a drag.
    m_bDragging = FALSE;
    ::ReleaseCapture();
    POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    ClientToScreen(&pt);
    // A side of 0 means that no edge is allowed for this bar, so nothing is docked. The release
    // position comes in client coordinates and DockSideAt expects screen ones.
    if (CBCGFrameWnd* pFrame = dynamic_cast<CBCGFrameWnd*>(GetParentFrame()))
        if (DWORD side = pFrame->DockSideAt(this, pt))
            pFrame->DockControlBar(this, side);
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
    // The bar's own bits are the low word plus the gripper, the counterpart of what WindowStyleOf
    // leaves for the window.
    m_dwStyle = dwStyle & 0xFFFF;
    if (dwStyle & CBRS_GRIPPER)
        m_dwStyle |= CBRS_GRIPPER;
    m_rcBorders = rcBorders;
    // Created empty; the first layout pass gives the bar its size.
    RECT rc = {0, 0, 0, 0};
    // The frame places the bar: the control neither sizes nor places itself.
    DWORD style = WindowStyleOf(dwStyle) | WS_CHILD | dwCtrlStyle | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
    if (dwStyle & CBRS_TOOLTIPS)
        style |= TBSTYLE_TOOLTIPS;
    if (s_bQuickCustomize)
        style |= CCS_ADJUSTABLE | TBSTYLE_ALTDRAG;
    if (!CWnd::CreateEx(0, TOOLBARCLASSNAMEA, NULL, style, rc, pParentWnd, nID))
        return FALSE;
    // The control needs the structure size before any button is added, as it tells it which
    // TBBUTTON layout the caller uses.
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    return TRUE;
}

// Reads the button resource, builds the image list from the bitmap and then fills the bar. The
// resource and the bitmap are both checked before the old images are dropped, so a FALSE leaves
// the bar's images and buttons unchanged. An images ID of 0 means that the bitmap has the
// resource's own ID.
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
    // The WORD layout has a header of 8 bytes, so three commands need at least 14 bytes. The DWORD
    // layout has 12, and three commands must give exactly 24. Its count is compared with (size -
    // 12) / 4 first, so that a huge count cannot overflow the multiplication in the second test.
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
    // The count is just the initial capacity; it includes separators, which have no image.
    m_hImages = ImageList_Create(cx, cy, ILC_COLOR24 | ILC_MASK, count, 4);
    // The images' background is light grey (the usual button face of toolbar bitmaps).
    ImageList_AddMasked(m_hImages, hBitmap, RGB(192, 192, 192));
    ::DeleteObject(hBitmap);
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(cx, cy));
    SendMessage(TB_SETIMAGELIST, 0, (LPARAM)m_hImages);

    // Image n belongs to the n-th command that is not a separator. For the commands 100, 0, 101
    // the list is 100, 101, and so 101 has image 1. This must be complete before SetCommands
    // below, since AddButtons looks images up in it.
    m_imageCommands.clear();
    for (UINT id : commands)
        if (id)
            m_imageCommands.push_back(id);
    // The user images follow the resource's images.
    if (s_pUserImages && s_pUserImages->IsValid())
    {
        // The shared bitmap stays with its holder; this bar works on a copy of the same size and
        // deletes it afterwards.
        HBITMAP hCopy = (HBITMAP)::CopyImage(s_pUserImages->GetBitmap(), IMAGE_BITMAP, 0, 0, 0);
        if (hCopy)
        {
            ImageList_AddMasked(m_hImages, hCopy, RGB(192, 192, 192));
            ::DeleteObject(hCopy);
        }
    }
    // Kept for RestoreOriginalState.
    m_original = commands;
    SetCommands(commands);
    return TRUE;
}

// Tries four sources in turn: the part of the string resource after its last newline, the menu
// item's text, the whole string, and the number itself. "Open a file\nOpen" gives "Open". The
// tooltips in OnNotify use it as well as the buttons.
CString CBCGToolBar::GetCommandLabel(UINT nID, HMENU hMenu)
{
    CString text;
    text.LoadString(nID);
    int cut = text.ReverseFind('\n');
    if (cut >= 0)
        return text.Mid(cut + 1);
    char item[256] = "";
    if (hMenu && ::GetMenuStringA(hMenu, nID, item, sizeof item, MF_BYCOMMAND) > 0)
    {
        CString label;
        // Drops the mnemonic marks and stops at the tab before the shortcut, so "&Open...\tCtrl+O"
        // becomes "Open...".
        for (const char* p = item; *p && *p != '\t'; ++p)
            if (*p != '&')
                label += *p;
        return label;
    }
    if (!text.IsEmpty())
        return text;
    char number[16];
    wsprintfA(number, "%u", nID);
    return number;
}

std::vector<UINT> CBCGToolBar::GetCommands() const
{
    // Read from the control: Alt+drag changes its buttons directly.
    if (!m_hWnd)
        return m_commands;
    // Separators come back as 0 from GetItemID, so the result can be passed to SetCommands
    // unchanged.
    std::vector<UINT> commands;
    int count = GetCount();
    for (int i = 0; i < count; ++i)
        commands.push_back(GetItemID(i));
    return commands;
}

void CBCGToolBar::SetCommands(const std::vector<UINT>& commands)
{
    // Stored first, because AddButtons builds from m_commands. The layout follows, as other labels
    // or images can change the button size and with it the bar's strip.
    m_commands = commands;
    AddButtons();
    if (CFrameWnd* pFrame = GetParentFrame())
        pFrame->RecalcLayout();
}

BOOL CBCGToolBar::InsertCommand(UINT nID)
{
    // Takes over what the user has dragged before the list is changed, or the rebuild would undo
    // it.
    m_commands = GetCommands();
    // Refuses 0, which stands for a separator, and a command that is already on the bar. A new one
    // goes to the end.
    if (!nID || std::find(m_commands.begin(), m_commands.end(), nID) != m_commands.end())
        return FALSE;
    std::vector<UINT> commands = m_commands;
    commands.push_back(nID);
    SetCommands(commands);
    return TRUE;
}

BOOL CBCGToolBar::RemoveCommand(UINT nID)
{
    m_commands = GetCommands();
    auto it = std::find(m_commands.begin(), m_commands.end(), nID);
    if (!nID || it == m_commands.end())
        return FALSE;
    std::vector<UINT> commands = m_commands;
    // The iterator belongs to m_commands, so its position is carried over to the copy as an index.
    commands.erase(commands.begin() + (it - m_commands.begin()));
    SetCommands(commands);
    return TRUE;
}

void CBCGToolBar::RestoreOriginalState()
{
    // Cleared before the rebuild, so that AddButtons finds the resource's images again. The text
    // label setting is kept.
    m_userImages.clear();
    SetCommands(m_original);
}

int CBCGToolBar::ImageOf(UINT nID) const
{
    // A user image given to the command, else the resource's image of the command, else none.
    auto user = m_userImages.find(nID);
    // User images lie behind the resource's: with 10 resource images, user image 2 is image 12 of
    // the list. A stored number that is too large for the present list falls back to the
    // resource's image.
    if (user != m_userImages.end() && user->second < GetUserImageCount())
        return (int)m_imageCommands.size() + user->second;
    auto image = std::find(m_imageCommands.begin(), m_imageCommands.end(), nID);
    return image != m_imageCommands.end() ? (int)(image - m_imageCommands.begin()) : I_IMAGENONE;
}

int CBCGToolBar::GetUserImageCount() const
{
    // What is left after one image for each entry of m_imageCommands. This needs a resource bitmap
    // with exactly one image per command, separators not counted.
    return m_hImages ? ImageList_GetImageCount(m_hImages) - (int)m_imageCommands.size() : 0;
}

int CBCGToolBar::GetUserImage(UINT nID) const
{
    auto user = m_userImages.find(nID);
    return user != m_userImages.end() ? user->second : -1;
}

// A negative number takes the user image away again; a number beyond the loaded images is refused.
// The image is set even if the command is not on the bar now, and shows once it is added.
BOOL CBCGToolBar::SetUserImage(UINT nID, int nUserImage)
{
    if (!nID || nUserImage >= GetUserImageCount())
        return FALSE;
    if (nUserImage < 0)
        m_userImages.erase(nID);
    else
        m_userImages[nID] = nUserImage;
    m_commands = GetCommands();
    AddButtons();
    if (CFrameWnd* pFrame = GetParentFrame())
        pFrame->RecalcLayout();
    return TRUE;
}

// Deletes all buttons and adds them again from m_commands. Callers that did not just set the list
// must first refresh it with GetCommands, or buttons moved by dragging jump back.
void CBCGToolBar::AddButtons()
{
    if (!m_hWnd)
        return;
    while (SendMessage(TB_BUTTONCOUNT) > 0)
        SendMessage(TB_DELETEBUTTON, 0);
    // The buttons' iString pointers refer to these strings, so the list is filled completely
    // before the second loop takes any pointer.
    m_labels.clear();
    CFrameWnd* pFrame = GetParentFrame();
    HMENU hMenu = pFrame ? pFrame->GetMenu() : NULL;
    BOOL anyText = m_bTextLabels;
    for (UINT id : m_commands)
    {
        m_labels.push_back(id ? GetCommandLabel(id, hMenu) : CString());
        // A command without an image shows its label even when labels are off, as its button would
        // otherwise be blank.
        if (id && ImageOf(id) == I_IMAGENONE)
            anyText = TRUE;
    }
    // No text row at all while no button shows a label, so that the buttons shrink to the images.
    SendMessage(TB_SETMAXTEXTROWS, anyText ? 1 : 0);
    // Along a left or right edge every button begins a row of its own.
    BYTE wrap = IsHorizontal() ? 0 : TBSTATE_WRAP;
    for (size_t i = 0; i < m_commands.size(); ++i)
    {
        TBBUTTON button = {};
        if (m_commands[i] == 0)
        {
            button.fsStyle = BTNS_SEP;
            button.fsState = wrap;
        }
        else
        {
            button.iBitmap = ImageOf(m_commands[i]);
            button.idCommand = (int)m_commands[i];
            button.fsState = TBSTATE_ENABLED | wrap;
            button.fsStyle = BTNS_BUTTON;
            // -1 leaves the button without a string.
            button.iString = m_bTextLabels || button.iBitmap == I_IMAGENONE ? (INT_PTR)(const char*)m_labels[i] : -1;
        }
        SendMessage(TB_ADDBUTTONSA, 1, (LPARAM)&button);
    }
    SendMessage(TB_AUTOSIZE);
}

// The docking code sets the new edge bits before this call, so IsHorizontal already answers for
// the new edge. The buttons are added again because the wrap state is given to each one when it is
// added.
void CBCGToolBar::OnAlignmentChanged()
{
    DWORD vertical = IsHorizontal() ? 0 : CCS_VERT;
    ModifyStyle(CCS_VERT, vertical, SWP_FRAMECHANGED);
    m_commands = GetCommands();
    AddButtons();
}

int CBCGToolBar::CalcWidth()
{
    // The low word is the button width and the high word the height. One button's width is enough,
    // since a vertical bar has one button per row: a button 24 wide without borders gives 28.
    DWORD size = (DWORD)SendMessage(TB_GETBUTTONSIZE);
    return LOWORD(size) + m_rcBorders.left + m_rcBorders.right + 4;
}

void CBCGToolBar::EnableTextLabels(BOOL bEnable)
{
    m_bTextLabels = bEnable;
    m_commands = GetCommands();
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
    // An index out of range gives 0, the same answer as a separator.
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
    // One row of buttons high, with the borders and 4 pixels to spare.
    DWORD size = (DWORD)SendMessage(TB_GETBUTTONSIZE);
    return HIWORD(size) + m_rcBorders.top + m_rcBorders.bottom + 4;
}

void CBCGToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHandler)
{
    // One object serves all buttons; its ID and index are set anew for each. Separators are
    // skipped, as they have no command to ask about.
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
    // The new file is loaded before the old bitmap is deleted, so a failed load keeps the present
    // images.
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
    // Rounds down: a bitmap 650 pixels wide counts as 40 images.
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

// Stores the IDs and loads each pane's string; an ID of 0 gets an empty one. m_ids and m_texts
// stay the same length and share their index. The strings only set the pane widths here; they
// appear when a handler enables the pane in OnUpdateCmdUI.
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
    // The range is that of m_ids, so nothing can be written before SetIndicators. A null text
    // counts as empty.
    if (nIndex < 0 || nIndex >= (int)m_ids.size())
        return FALSE;
    if (GetPaneText(nIndex) == (pszText ? pszText : ""))
        return TRUE; // unchanged: no flicker
    return (BOOL)SendMessage(SB_SETTEXTA, (WPARAM)nIndex, (LPARAM)(pszText ? pszText : ""));
}

CString CBCGStatusBar::GetPaneText(int nIndex) const
{
    CString text;
    // The low word is the length without the terminator; the high word says how the text is drawn
    // and must be cut off.
    int n = LOWORD(SendMessage(SB_GETTEXTLENGTHA, (WPARAM)nIndex));
    SendMessage(SB_GETTEXTA, (WPARAM)nIndex, (LPARAM)text.GetBuffer(n));
    text.ReleaseBuffer(n);
    return text;
}

// Works from the right edge to the left and gives the rest to pane 0. With a client width of 400,
// a scroll bar width of 17 and key texts 20 and 24 wide, the edge starts at 383, goes to 347 and
// then to 315, so the parts are 315, 347 and -1.
void CBCGStatusBar::SetParts()
{
    if (!m_hWnd || m_ids.empty())
        return;
    RECT rc;
    GetClientRect(&rc);
    HDC hdc = ::GetDC(m_hWnd);
    // The text is measured in the bar's own font, or the widths would not fit what is drawn. The
    // old font goes back before the DC is released.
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
    // With a single pane this replaces the value just set, and the pane fills the whole bar.
    rights.back() = -1; // the last pane reaches the edge
    ::SelectObject(hdc, old);
    ::ReleaseDC(m_hWnd, hdc);
    SendMessage(SB_SETPARTS, (WPARAM)rights.size(), (LPARAM)rights.data());
}

void CBCGStatusBar::OnSize(UINT, int, int)
{
    // The control takes its new size first, as the pane edges are computed from the client width.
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
    // The text height plus 8 pixels for borders and margins: a font 13 high gives a bar of 21.
    return tm.tmHeight + 8;
}

void CBCGStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL)
{
    CPaneCmdUI state;
    state.m_pBar = this;
    // Pane 0 is left out because it shows the frame's messages, see SetMessageText. FALSE keeps
    // panes without a handler as they are.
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
    // No window is created: the object stands for the frame's own menu, and creation fails if the
    // frame has none. The frame must outlive it.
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
    // Looks at this level only. Submenus report -1 as their ID and separators 0, so a search for a
    // real command passes over them.
    for (int i = 0; i < count; ++i)
        if (::GetMenuItemID(m_hMenu, i) == nID)
            return i;
    return -1;
}

BOOL CBCGPopupMenu::Create(CWnd* pWndOwner, int x, int y, HMENU hMenuPopup)
{
    if (!pWndOwner || !hMenuPopup)
        return FALSE;
    // A copy, so that the frame may change it before it opens (WM_INITMENUPOPUP reaches the
    // frame's OnShowPopupMenu and the commands' update handlers when the frame owns it).
    m_hMenu = ::CreatePopupMenu();
    AppendItemsOf(hMenuPopup);
    // Returns after the menu has closed. The chosen command goes to the owner as WM_COMMAND; the
    // result only says whether the menu could be shown. Destroying the menu also destroys the
    // copied submenus in it.
    BOOL result = ::TrackPopupMenu(m_hMenu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, 0, pWndOwner->m_hWnd, NULL);
    ::DestroyMenu(m_hMenu);
    m_hMenu = NULL;
    return result;
}

void CBCGPopupMenu::RemoveAllItems()
{
    // The items move up after each deletion, so position 0 is deleted until none is left.
    // DeleteMenu destroys an item's submenu along with it.
    while (::GetMenuItemCount(m_hMenu) > 0)
        ::DeleteMenu(m_hMenu, 0, MF_BYPOSITION);
}

void CBCGPopupMenu::AppendItemsOf(HMENU hSource)
{
    // Copies at the end of this menu, so items already there stay. Texts are cut to 255
    // characters.
    int count = ::GetMenuItemCount(hSource);
    for (int i = 0; i < count; ++i)
    {
        char text[256] = "";
        ::GetMenuStringA(hSource, i, text, sizeof text, MF_BYPOSITION);
        UINT state = ::GetMenuState(hSource, i, MF_BYPOSITION);
        // Submenus must be tested before separators: for them the state's high byte is the number
        // of items, and 8 items give 0x0800, which is the separator flag.
        if (HMENU hSub = ::GetSubMenu(hSource, i))
        {
            // The copy is filled by a recursive call and then belongs to the menu it is appended
            // to.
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
    m_nIDResource = nIDResource;
    if (!CFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext))
        return FALSE;
    // Done once the window exists and its WM_CREATE handlers have run, so bars created there can
    // be found. The layout is computed after that.
    if (CBCGWorkspace* pWorkspace = BCGGetWorkspace())
        pWorkspace->LoadState(this);
    RecalcLayout();
    return TRUE;
}

void CBCGFrameWnd::OnDestroy()
{
    // Saved before the base class handles the message, while the child windows still exist and can
    // be asked for their state.
    if (CBCGWorkspace* pWorkspace = BCGGetWorkspace())
        pWorkspace->SaveState(this);
    CFrameWnd::OnDestroy();
}

// An edge must be allowed by both the bar and the frame. A side of 0 asks for a default. If the
// edge is refused, the bar keeps its old one, the layout is still renewed and the result is FALSE.
BOOL CBCGFrameWnd::DockControlBar(CBCGControlBar* pBar, DWORD dwSide)
{
    DWORD allowed = pBar->GetEnabledAlignment() & m_dwDockStyle & CBRS_ALIGN_ANY;
    if (!dwSide)
    {
        // Its own edge when that is allowed, else the first allowed edge.
        dwSide = pBar->GetAlignment();
        if (!(dwSide & allowed) && allowed)
            dwSide = allowed & CBRS_ALIGN_TOP ? CBRS_ALIGN_TOP : allowed & CBRS_ALIGN_BOTTOM ? CBRS_ALIGN_BOTTOM
                     : allowed & CBRS_ALIGN_LEFT                                             ? CBRS_ALIGN_LEFT
                                                                                             : CBRS_ALIGN_RIGHT;
    }
    if (!(dwSide & allowed))
    {
        RecalcLayout();
        return FALSE;
    }
    DWORD old = pBar->GetAlignment();
    // The new edge is stored before OnAlignmentChanged, which reads it. The frame change after
    // that makes the window compute its client area again, moving the gripper between the left end
    // and the top.
    pBar->SetBarStyle((pBar->GetBarStyle() & ~CBRS_ALIGN_ANY) | dwSide);
    if (old != dwSide)
    {
        pBar->OnAlignmentChanged();
        ::SetWindowPos(pBar->m_hWnd, NULL, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
    RecalcLayout();
    return TRUE;
}

// Picks the allowed edge nearest to the point, or 0 if none is allowed. In a client area of 800 x
// 600 the point 30, 200 is 200 from the top, 400 from the bottom, 30 from the left and 770 from
// the right, so the bar goes left; if just top and bottom are allowed, it goes to the top.
DWORD CBCGFrameWnd::DockSideAt(CBCGControlBar* pBar, POINT ptScreen) const
{
    DWORD allowed = pBar->GetEnabledAlignment() & m_dwDockStyle & CBRS_ALIGN_ANY;
    RECT rc;
    GetClientRect(&rc);
    POINT pt = ptScreen;
    ScreenToClient(&pt);
    // Distances turn negative beyond an edge, so a drop outside the frame favours the edge it
    // crossed. On a tie the earlier entry wins.
    struct
    {
        DWORD side;
        int distance;
    } edges[4] = {{CBRS_ALIGN_TOP, pt.y - rc.top},
                  {CBRS_ALIGN_BOTTOM, rc.bottom - pt.y},
                  {CBRS_ALIGN_LEFT, pt.x - rc.left},
                  {CBRS_ALIGN_RIGHT, rc.right - pt.x}};
    DWORD best = 0;
    int bestDistance = 0;
    for (const auto& edge : edges)
        if ((edge.side & allowed) && (!best || edge.distance < bestDistance))
        {
            best = edge.side;
            bestDistance = edge.distance;
        }
    return best;
}

namespace {
// The frame's bars, in their order as children.
std::vector<CBCGControlBar*> BarsOf(HWND hFrame)
{
    // The permanent map holds just windows with a lasting C++ object, so other children are passed
    // over and no temporary objects are made.
    std::vector<CBCGControlBar*> bars;
    for (HWND hChild = ::GetTopWindow(hFrame); hChild; hChild = ::GetNextWindow(hChild, GW_HWNDNEXT))
        if (CBCGControlBar* pBar = dynamic_cast<CBCGControlBar*>(CWnd::FromHandlePermanent(hChild)))
            bars.push_back(pBar);
    return bars;
}

DWORD ReadDword(HKEY hKey, const char* pszName, DWORD dwDefault)
{
    DWORD value = 0, size = sizeof value, type = 0;
    // The default is also returned for a value of another type or one too long for the buffer.
    if (::RegQueryValueExA(hKey, pszName, NULL, &type, (BYTE*)&value, &size) != ERROR_SUCCESS || type != REG_DWORD)
        return dwDefault;
    return value;
}

void WriteDword(HKEY hKey, const char* pszName, DWORD value)
{
    ::RegSetValueExA(hKey, pszName, 0, REG_DWORD, (const BYTE*)&value, sizeof value);
}

// A list of u32 values stored as one binary value (at most 1024 of them).
bool ReadDwords(HKEY hKey, const char* pszName, std::vector<DWORD>& values)
{
    // The first query asks for type and size, so that the list can be sized before the data is
    // read. A stored empty list counts as success, which lets callers tell an emptied toolbar from
    // a missing value.
    DWORD type = 0, size = 0;
    if (::RegQueryValueExA(hKey, pszName, NULL, &type, NULL, &size) != ERROR_SUCCESS || type != REG_BINARY ||
        size % 4 != 0 || size > 4096)
        return false;
    values.assign(size / 4, 0);
    return size == 0 || ::RegQueryValueExA(hKey, pszName, NULL, &type, (BYTE*)values.data(), &size) == ERROR_SUCCESS;
}

void WriteDwords(HKEY hKey, const char* pszName, const std::vector<DWORD>& values)
{
    ::RegSetValueExA(hKey, pszName, 0, REG_BINARY, (const BYTE*)values.data(), (DWORD)(values.size() * 4));
}
} // namespace

void CBCGFrameWnd::GetDockState(CBCGDockState& state) const
{
    state.clear();
    for (CBCGControlBar* pBar : BarsOf(m_hWnd))
    {
        CBCGBarState bar;
        bar.nID = (UINT)pBar->GetDlgCtrlID();
        bar.dwSide = pBar->GetAlignment();
        // Takes the bar's own style bit. IsWindowVisible would also be false while the frame
        // itself is hidden, and bars would be recorded as hidden then.
        bar.bVisible = (pBar->GetStyle() & WS_VISIBLE) != 0;
        if (CBCGToolBar* pToolBar = dynamic_cast<CBCGToolBar*>(pBar))
        {
            bar.bToolBar = TRUE;
            bar.buttons = pToolBar->GetCommands();
            bar.bTextLabels = pToolBar->AreTextLabels();
            bar.userImages = pToolBar->GetButtonUserImages();
        }
        state.push_back(bar);
    }
}

// Finds each bar by its ID and skips entries whose bar does not exist. Bars that the state does
// not mention keep their settings.
void CBCGFrameWnd::SetDockState(const CBCGDockState& state)
{
    for (const CBCGBarState& bar : state)
    {
        CBCGControlBar* pBar = dynamic_cast<CBCGControlBar*>(FromHandlePermanent(::GetDlgItem(m_hWnd, (int)bar.nID)));
        if (!pBar)
            continue;
        CBCGToolBar* pToolBar = dynamic_cast<CBCGToolBar*>(pBar);
        if (pToolBar && bar.bToolBar)
        {
            // The settings are compared first, since applying one rebuilds the buttons.
            if (pToolBar->AreTextLabels() != bar.bTextLabels)
                pToolBar->EnableTextLabels(bar.bTextLabels);
            if (pToolBar->GetButtonUserImages() != bar.userImages)
                pToolBar->SetButtonUserImages(bar.userImages);
            if (pToolBar->GetCommands() != bar.buttons)
                pToolBar->SetCommands(bar.buttons);
        }
        // If the stored edge is not allowed for the bar, the call refuses it and the bar stays
        // where it is.
        DockControlBar(pBar, bar.dwSide);
        pBar->ShowWindow(bar.bVisible ? SW_SHOW : SW_HIDE);
    }
    RecalcLayout();
}

void CBCGFrameWnd::ShowControlBar(CBCGControlBar* pBar, BOOL bShow, BOOL)
{
    pBar->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
    RecalcLayout();
}

// One value per bar and item: "Bar-<id>" (1 shown, 0 hidden), "Side-<id>" (its edge),
// "Buttons-<id>" (the toolbar's commands, a u32 each, 0 for a separator) and "Labels-<id>".
BOOL CBCGFrameWnd::LoadBarState(const char* pszRegPath)
{
    HKEY hKey;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, pszRegPath, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return FALSE;
    CBCGDockState state;
    // Starts from the bars as they are now, so a value missing in the registry leaves that setting
    // unchanged.
    GetDockState(state);
    for (CBCGBarState& bar : state)
    {
        char name[32];
        wsprintfA(name, "Bar-%u", bar.nID);
        bar.bVisible = ReadDword(hKey, name, bar.bVisible) != 0;
        wsprintfA(name, "Side-%u", bar.nID);
        DWORD side = ReadDword(hKey, name, bar.dwSide);
        // Accepts exactly one edge; a combination of bits or any other number is ignored.
        if (side == CBRS_ALIGN_TOP || side == CBRS_ALIGN_BOTTOM || side == CBRS_ALIGN_LEFT || side == CBRS_ALIGN_RIGHT)
            bar.dwSide = side;
        if (!bar.bToolBar)
            continue;
        wsprintfA(name, "Labels-%u", bar.nID);
        bar.bTextLabels = ReadDword(hKey, name, bar.bTextLabels) != 0;
        wsprintfA(name, "Buttons-%u", bar.nID);
        std::vector<DWORD> values;
        if (ReadDwords(hKey, name, values))
            bar.buttons.assign(values.begin(), values.end());
        wsprintfA(name, "UserImages-%u", bar.nID);
        // "UserImages-<id>" holds pairs of command and image number: 100, 2, 101, 0 gives command
        // 100 image 2 and command 101 image 0. An odd count is ignored as a whole.
        if (ReadDwords(hKey, name, values) && values.size() % 2 == 0)
        {
            bar.userImages.clear();
            for (size_t i = 0; i < values.size(); i += 2)
                bar.userImages[values[i]] = (int)values[i + 1];
        }
    }
    ::RegCloseKey(hKey);
    SetDockState(state);
    return TRUE;
}

BOOL CBCGFrameWnd::SaveBarState(const char* pszRegPath) const
{
    HKEY hKey;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, pszRegPath, 0, NULL, 0, KEY_WRITE, NULL, &hKey, NULL) != ERROR_SUCCESS)
        return FALSE;
    CBCGDockState state;
    GetDockState(state);
    for (const CBCGBarState& bar : state)
    {
        char name[32];
        wsprintfA(name, "Bar-%u", bar.nID);
        WriteDword(hKey, name, bar.bVisible ? 1 : 0);
        wsprintfA(name, "Side-%u", bar.nID);
        WriteDword(hKey, name, bar.dwSide);
        if (!bar.bToolBar)
            continue;
        wsprintfA(name, "Labels-%u", bar.nID);
        WriteDword(hKey, name, bar.bTextLabels ? 1 : 0);
        wsprintfA(name, "Buttons-%u", bar.nID);
        // An empty list is written as well, so that a toolbar without buttons comes back empty.
        WriteDwords(hKey, name, std::vector<DWORD>(bar.buttons.begin(), bar.buttons.end()));
        std::vector<DWORD> pairs;
        // The order within a pair must match what LoadBarState reads.
        for (const auto& image : bar.userImages)
        {
            pairs.push_back(image.first);
            pairs.push_back((DWORD)image.second);
        }
        wsprintfA(name, "UserImages-%u", bar.nID);
        WriteDwords(hKey, name, pairs);
    }
    ::RegCloseKey(hKey);
    return TRUE;
}

BOOL CBCGFrameWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* pHdr = (NMHDR*)lParam;
    // Null when the sender is not one of the toolbars, which leaves its notifications to the base
    // class.
    CBCGToolBar* pToolBar = dynamic_cast<CBCGToolBar*>(FromHandlePermanent(pHdr->hwndFrom));
    // Alt+drag of toolbar buttons: any button may move or go.
    if ((pHdr->code == TBN_QUERYINSERT || pHdr->code == TBN_QUERYDELETE) && pToolBar)
    {
        *pResult = TRUE;
        return TRUE;
    }
    if (pHdr->code == TTN_GETDISPINFOA)
    {
        NMTTDISPINFOA* pInfo = (NMTTDISPINFOA*)pHdr;
        // With this flag idFrom is a window handle and not a command, so it cannot be looked up as
        // a label.
        if (!(pInfo->uFlags & TTF_IDISHWND))
        {
            // Copied into the notification's own buffer, since the label is a temporary string.
            // Longer labels are cut to fit.
            lstrcpynA(pInfo->szText, CBCGToolBar::GetCommandLabel((UINT)pHdr->idFrom, GetMenu()),
                      sizeof pInfo->szText);
            pInfo->lpszText = pInfo->szText;
            *pResult = 0;
            return TRUE;
        }
    }
    if (pHdr->code == TBN_HOTITEMCHANGE && pToolBar)
    {
        if (pToolBar->GetBarStyle() & CBRS_FLYBY)
        {
            NMTBHOTITEM* pHot = (NMTBHOTITEM*)pHdr;
            CString prompt;
            // When the mouse leaves the buttons the prompt stays empty, which clears the message
            // pane.
            if (!(pHot->dwFlags & HICF_LEAVING))
                GetMessageString((UINT)pHot->idNew, prompt);
            SetMessageText(prompt);
        }
        *pResult = 0;
        return TRUE;
    }
    return CFrameWnd::OnNotify(wParam, lParam, pResult);
}

BOOL CBCGFrameWnd::OnShowPopupMenu(CBCGPopupMenu*)
{
    // Overrides may change the menu here; returning FALSE keeps it from opening.
    return TRUE;
}

LRESULT CBCGFrameWnd::OnInitMenuPopup(WPARAM wParam, LPARAM lParam)
{
    // The high word marks the window menu, which gets neither tools nor update handlers.
    if (HIWORD(lParam))
        return Default();
    HMENU hPopup = (HMENU)wParam;
    // The tools' items go in first, so that OnShowPopupMenu sees them and the base class then
    // updates their state like that of other items.
    if (g_pUserToolsManager)
        g_pUserToolsManager->UpdateMenu(hPopup);
    // Wraps the menu that is about to open, not a copy, so changes made by OnShowPopupMenu show at
    // once.
    CBCGPopupMenu popup(hPopup);
    if (!OnShowPopupMenu(&popup))
    {
        ::EndMenu();
        return 0;
    }
    return CFrameWnd::OnInitMenuPopup(wParam, lParam);
}

// Tool commands are answered before the normal routing. An ID in the tools' range without a tool
// falls through to the base class, and so do other notification codes.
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
            // With pHandlerInfo set, the caller only asks whether a handler exists, so the program
            // must not be started.
            if (!pHandlerInfo)
                g_pUserToolsManager->InvokeTool(nID);
            return TRUE;
        }
    }
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CBCGFrameWnd::SetMessageText(const char* pszText)
{
    // Without a status bar under the standard ID the text is dropped.
    if (CWnd* pBar = FromHandlePermanent(::GetDlgItem(m_hWnd, AFX_IDW_STATUS_BAR)))
        if (CBCGStatusBar* pStatus = dynamic_cast<CBCGStatusBar*>(pBar))
            pStatus->SetPaneText(0, pszText);
}

LRESULT CBCGFrameWnd::OnMenuSelect(WPARAM wParam, LPARAM lParam)
{
    UINT nID = LOWORD(wParam), flags = HIWORD(wParam);
    // lParam is 0 when the menu closes. For a submenu the low word is a position and not a
    // command, so it must not be looked up; the last prompt then stays.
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
    // Removes the prompt that OnMenuSelect left in the pane.
    SetMessageText("");
    return 0;
}

void CBCGFrameWnd::OnUpdateKeyIndicator(CCmdUI* pCmdUI)
{
    int vk = pCmdUI->m_nID == ID_INDICATOR_CAPS ? VK_CAPITAL : pCmdUI->m_nID == ID_INDICATOR_NUM ? VK_NUMLOCK : VK_SCROLL;
    // The low bit of the key state is the toggle, the high bit says whether the key is down. With
    // Caps Lock on the bit is 1, and enabling the pane shows its string; otherwise the pane is
    // emptied.
    pCmdUI->Enable((::GetKeyState(vk) & 1) != 0);
}
