/*
 * Builds a modeless customising dialog in code and applies its changes to the frame's toolbars,
 * keys and user tools as they are made. Create makes an empty window from a template in memory,
 * and OnInitDialog adds the tabs and records each page's controls, which ShowPage shows or hides.
 * The Commands and Keyboard lists share m_commands, so a list index is also an index into that
 * vector. The button and image commands work on the first toolbar found, while text labels and
 * reset go to all those collected. Closing destroys the window, and the object deletes itself with
 * it, so it must be made with new.
 */
#include "customize.h"
#include "bars.h"
#include <algorithm>
#include "workspace.h"

// The dialog that is open now, or null. Create refuses to open a second one while this is set.
CBCGToolbarCustomize* CBCGToolbarCustomize::s_pActive = nullptr;

namespace {

// An empty dialog template in memory: caption, system menu, the shell dialog font; the controls
// are made by the dialog's initialisation.
std::vector<WORD> DialogTemplate(const char* pszTitle, short cx, short cy)
{
    // DLGTEMPLATE takes 18 bytes, so the vector starts with 9 zeroed words. The variable parts of
    // the template follow straight after them.
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    // This pointer goes into the vector's buffer, which a later push_back may move. The fixed
    // fields are all set before the first word is appended.
    DLGTEMPLATE* dlg = (DLGTEMPLATE*)words.data();
    dlg->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK;
    dlg->dwExtendedStyle = WS_EX_CONTROLPARENT;
    dlg->cdit = 0;
    dlg->cx = cx;
    dlg->cy = cy;
    words.push_back(0); // no menu
    words.push_back(0); // the dialog class
    // Template strings are UTF-16. Each byte is widened on its own, which is right for plain ASCII
    // text, and the BYTE cast prevents sign extension.
    auto addText = [&](const char* text) {
        for (const char* p = text; *p; ++p)
            words.push_back((WORD)(BYTE)*p);
        words.push_back(0);
    };
    addText(pszTitle);
    // DS_SETFONT makes the system expect a point size and a face name here, directly after the
    // title.
    words.push_back(8); // points
    addText("MS Shell Dlg");
    return words;
}

// Every command of a menu and its submenus, in menu order.
void CollectMenuCommands(HMENU hMenu, std::vector<UINT>& commands)
{
    // A failed count is -1, and the loop then does nothing. Commands found twice are collected
    // twice; FillCommands drops the repeats.
    int count = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < count; ++i)
    {
        if (HMENU hSub = ::GetSubMenu(hMenu, i))
            CollectMenuCommands(hSub, commands);
        else
        {
            UINT id = ::GetMenuItemID(hMenu, i);
            // A separator has the id 0, and -1 is what GetMenuItemID returns when there is no
            // command id.
            if (id != 0 && id != (UINT)-1)
                commands.push_back(id);
        }
    }
}

} // namespace

// The Tools page's list: every change goes into the user-tools manager at once.
class CBCGToolbarCustomize::CToolList : public CBCGEditListBox
{
public:
    // The selection callbacks use this pointer, so it is set before the list's window is created.
    CBCGToolbarCustomize* m_pDialog = nullptr;
    void OnAfterAddItem(int iItem) override
    {
        CBCGUserTool* pTool = g_pUserToolsManager->CreateNewTool();
        if (!pTool)
        {
            // The base version is called because the override below would go on to remove a tool
            // as well, and none was made for this item.
            CBCGEditListBox::RemoveItem(iItem); // the command range is full
            return;
        }
        pTool->m_strLabel = GetItemText(iItem);
        // The manager keeps its tools in the list's order.
        g_pUserToolsManager->MoveTool(g_pUserToolsManager->GetCount() - 1, iItem);
        // Each item carries its tool's pointer as item data. Renaming, removing and the edit
        // fields find the tool through it.
        SetItemData(iItem, (DWORD_PTR)pTool);
        m_pDialog->FillToolFields();
    }
    void OnAfterRenameItem(int iItem) override
    {
        if (CBCGUserTool* pTool = (CBCGUserTool*)GetItemData(iItem))
            pTool->m_strLabel = GetItemText(iItem);
    }
    BOOL RemoveItem(int iItem) override
    {
        // The pointer is read first because the item data goes with the item. The tool is removed
        // only after the list has let its item go, so a refused removal leaves both in place.
        CBCGUserTool* pTool = (CBCGUserTool*)GetItemData(iItem);
        if (!CBCGEditListBox::RemoveItem(iItem))
            return FALSE;
        if (pTool)
            g_pUserToolsManager->RemoveTool(pTool);
        return TRUE;
    }
    // The index is the item's new position. An item that moved up from 3 to 2 arrives as 2, so the
    // tool goes from 3 to 2; one that moved down from 2 to 3 arrives as 3.
    void OnAfterMoveItemUp(int iItem) override { g_pUserToolsManager->MoveTool(iItem + 1, iItem); }
    void OnAfterMoveItemDown(int iItem) override { g_pUserToolsManager->MoveTool(iItem - 1, iItem); }
    void OnSelectionChanged() override { m_pDialog->FillToolFields(); }
};

BEGIN_MESSAGE_MAP(CBCGToolbarCustomize, CDialog)
    ON_WM_DESTROY()
    ON_NOTIFY(TCN_SELCHANGE, BCG_CUSTOMIZE_TAB, OnTabChanged)
    ON_BN_CLICKED(BCG_CUSTOMIZE_HELP, OnHelpButton)
    ON_BN_CLICKED(BCG_CUSTOMIZE_TEXT_LABELS, OnTextLabels)
    ON_BN_CLICKED(BCG_CUSTOMIZE_RESET, OnReset)
    ON_BN_CLICKED(BCG_CUSTOMIZE_ADD, OnAddCommand)
    ON_BN_CLICKED(BCG_CUSTOMIZE_REMOVE, OnRemoveCommand)
    ON_LBN_SELCHANGE(BCG_CUSTOMIZE_COMMANDS, OnCommandChanged)
    ON_CBN_SELCHANGE(BCG_CUSTOMIZE_IMAGE, OnImageChanged)
    ON_LBN_SELCHANGE(BCG_CUSTOMIZE_KEY_COMMANDS, OnKeyCommandChanged)
    ON_BN_CLICKED(BCG_CUSTOMIZE_ASSIGN, OnAssignKey)
    ON_BN_CLICKED(BCG_CUSTOMIZE_REMOVE_KEY, OnRemoveKey)
    ON_BN_CLICKED(BCG_CUSTOMIZE_RESET_KEYS, OnResetKeys)
    ON_EN_CHANGE(BCG_CUSTOMIZE_TOOL_COMMAND, OnToolFieldChanged)
    ON_EN_CHANGE(BCG_CUSTOMIZE_TOOL_ARGUMENTS, OnToolFieldChanged)
    ON_EN_CHANGE(BCG_CUSTOMIZE_TOOL_DIRECTORY, OnToolFieldChanged)
END_MESSAGE_MAP()

CBCGToolbarCustomize::CBCGToolbarCustomize(CBCGFrameWnd* pWndParentFrame, BOOL bAutoSetFromMenus, UINT uiFlags)
    : m_pFrame(pWndParentFrame), m_bAutoSetFromMenus(bAutoSetFromMenus), m_uiFlags(uiFlags)
{
}

CBCGToolbarCustomize::~CBCGToolbarCustomize()
{
    // A dialog that Create refused was never the active one, so it must not clear another's entry.
    if (s_pActive == this)
        s_pActive = nullptr;
    delete m_pTools;
}

BOOL CBCGToolbarCustomize::Create()
{
    // Refused when this dialog already has a window, when it has no frame, or when another one is
    // open.
    if (m_hWnd || !m_pFrame || s_pActive)
        return FALSE;
    // The tab and hot key classes must be registered before OnInitDialog, which runs inside the
    // creation call below, makes controls of them.
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_TAB_CLASSES | ICC_HOTKEY_CLASS};
    ::InitCommonControlsEx(&icc);
    std::vector<WORD> tmpl = DialogTemplate("Customize", 260, 180);
    m_pParentWnd = m_pFrame;
    m_bModal = FALSE;
    s_pActive = this;
    HWND hWnd = ::CreateDialogIndirectParamA(::GetModuleHandleA(NULL), (const DLGTEMPLATE*)tmpl.data(),
                                             m_pFrame->m_hWnd, AfxDlgProc, (LPARAM)this);
    if (!hWnd)
    {
        s_pActive = nullptr;
        return FALSE;
    }
    // Customise mode is switched on only once the window exists. OnDestroy switches it off again.
    m_pFrame->SetCustomizeMode(TRUE);
    ShowWindow(SW_SHOW);
    return TRUE;
}

HWND CBCGToolbarCustomize::AddControl(int nPage, const char* pszClass, const char* pszText, DWORD dwStyle, int x,
                                      int y, int cx, int cy, UINT nID)
{
    // Positions are in dialog units and scaled to the dialog's font. Both corners are mapped, and
    // the pixel size is taken from their difference.
    RECT rc = {x, y, x + cx, y + cy};
    ::MapDialogRect(m_hWnd, &rc);
    HWND hWnd = ::CreateWindowExA(0, pszClass, pszText, WS_CHILD | dwStyle, rc.left, rc.top, rc.right - rc.left,
                                  rc.bottom - rc.top, m_hWnd, (HMENU)(UINT_PTR)nID, ::GetModuleHandleA(NULL), NULL);
    ::SendMessageA(hWnd, WM_SETFONT, (WPARAM)GetFont(), FALSE);
    // A page's control is created hidden and recorded so that ShowPage can show it. Page -1 means
    // a control that belongs to no page, and its caller passes WS_VISIBLE itself.
    if (nPage >= 0)
        m_pages[nPage].push_back(hWnd);
    return hWnd;
}

CBCGToolBar* CBCGToolbarCustomize::FirstToolBar() const
{
    return m_toolbars.empty() ? nullptr : m_toolbars[0];
}

BOOL CBCGToolbarCustomize::OnInitDialog()
{
    CDialog::OnInitDialog();
    HWND hTab = AddControl(-1, WC_TABCONTROLA, "", WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, 4, 4, 252, 150,
                           BCG_CUSTOMIZE_TAB);
    auto addTab = [&](const char* text) {
        TCITEMA item = {};
        item.mask = TCIF_TEXT;
        item.pszText = (LPSTR)text;
        // The new tab's index is the number of tabs so far, and m_pages grows with it, so a page
        // number equals its tab index even when an optional page is left out. Without a keyboard
        // manager, Tools gets 2 instead of 3.
        int index = (int)::SendMessageA(hTab, TCM_GETITEMCOUNT, 0, 0);
        ::SendMessageA(hTab, TCM_INSERTITEMA, index, (LPARAM)&item);
        m_pages.emplace_back();
        return index;
    };

    // Toolbars.
    int page = addTab("Toolbars");
    // Walks the frame's children in z-order. Windows without a permanent CWnd object give null,
    // which the cast passes on, so only the toolbars are kept. The list is taken once, when the
    // dialog opens.
    for (HWND hChild = ::GetTopWindow(m_pFrame->m_hWnd); hChild; hChild = ::GetNextWindow(hChild, GW_HWNDNEXT))
        if (CBCGToolBar* pBar = dynamic_cast<CBCGToolBar*>(CWnd::FromHandlePermanent(hChild)))
            m_toolbars.push_back(pBar);
    AddControl(page, "STATIC", "Toolbars:", 0, 12, 24, 150, 9, (UINT)-1);
    for (size_t i = 0; i < m_toolbars.size(); ++i)
    {
        // The check box id encodes the toolbar's index in m_toolbars, and OnCommand subtracts the
        // base id to find the bar again.
        HWND hCheck = AddControl(page, "BUTTON", m_toolbars[i]->GetWindowText(), WS_TABSTOP | BS_AUTOCHECKBOX, 12,
                                 36 + 12 * (int)i, 150, 10, BCG_CUSTOMIZE_BAR_FIRST + (UINT)i);
        ::SendMessageA(hCheck, BM_SETCHECK, m_toolbars[i]->IsWindowVisible() ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    if (m_uiFlags & BCGCUSTOMIZE_RESET)
        AddControl(page, "BUTTON", "&Reset", WS_TABSTOP | BS_PUSHBUTTON, 190, 34, 56, 14, BCG_CUSTOMIZE_RESET);
    if (m_uiFlags & BCGCUSTOMIZE_TEXT_LABELS)
    {
        HWND hCheck = AddControl(page, "BUTTON", "Show text &labels", WS_TABSTOP | BS_AUTOCHECKBOX, 12, 136, 150, 10,
                                 BCG_CUSTOMIZE_TEXT_LABELS);
        // The box shows the first toolbar's state, though clicking it sets the labels of all the
        // collected toolbars.
        BOOL labels = FirstToolBar() && FirstToolBar()->AreTextLabels();
        ::SendMessageA(hCheck, BM_SETCHECK, labels ? BST_CHECKED : BST_UNCHECKED, 0);
    }

    // Commands.
    page = addTab("Commands");
    AddControl(page, "STATIC", "Commands:", 0, 12, 24, 150, 9, (UINT)-1);
    AddControl(page, "LISTBOX", "", WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 12, 36,
               170, 110, BCG_CUSTOMIZE_COMMANDS);
    AddControl(page, "BUTTON", "&Add", WS_TABSTOP | BS_PUSHBUTTON, 190, 36, 56, 14, BCG_CUSTOMIZE_ADD);
    AddControl(page, "BUTTON", "Re&move", WS_TABSTOP | BS_PUSHBUTTON, 190, 54, 56, 14, BCG_CUSTOMIZE_REMOVE);
    AddControl(page, "STATIC", "&Image:", 0, 190, 80, 56, 9, (UINT)-1);
    HWND hImage = AddControl(page, "COMBOBOX", "", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 190, 92, 56, 80,
                             BCG_CUSTOMIZE_IMAGE);
    ::SendMessageA(hImage, CB_ADDSTRING, 0, (LPARAM) "Own");
    // Entry 0 is the command's own image, and user image i is entry i + 1. User image 2 is thus
    // entry 3, shown as "User 3".
    int userImages = FirstToolBar() ? FirstToolBar()->GetUserImageCount() : 0;
    for (int i = 0; i < userImages; ++i)
    {
        char text[32];
        wsprintfA(text, "User %d", i + 1);
        ::SendMessageA(hImage, CB_ADDSTRING, 0, (LPARAM)text);
    }
    // This must come before the Keyboard page, which fills its list from m_commands. Neither list
    // is sorted, so their indexes stay those of the vector.
    FillCommands();
    OnCommandChanged();

    // Keyboard.
    if (g_pKeyboardManager)
    {
        page = addTab("Keyboard");
        AddControl(page, "STATIC", "Commands:", 0, 12, 24, 110, 9, (UINT)-1);
        HWND hList = AddControl(page, "LISTBOX", "", WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY |
                                                         LBS_NOINTEGRALHEIGHT,
                                12, 36, 110, 110, BCG_CUSTOMIZE_KEY_COMMANDS);
        for (UINT id : m_commands)
            ::SendMessageA(hList, LB_ADDSTRING, 0,
                           (LPARAM)(const char*)CBCGToolBar::GetCommandLabel(id, m_pFrame->GetMenu()));
        AddControl(page, "STATIC", "Current keys:", 0, 130, 24, 118, 9, (UINT)-1);
        AddControl(page, "LISTBOX", "", WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 130,
                   36, 118, 40, BCG_CUSTOMIZE_KEYS);
        AddControl(page, "BUTTON", "Remo&ve", WS_TABSTOP | BS_PUSHBUTTON, 130, 80, 56, 14, BCG_CUSTOMIZE_REMOVE_KEY);
        AddControl(page, "BUTTON", "Reset &All", WS_TABSTOP | BS_PUSHBUTTON, 192, 80, 56, 14,
                   BCG_CUSTOMIZE_RESET_KEYS);
        AddControl(page, "STATIC", "Press &new shortcut key:", 0, 130, 102, 118, 9, (UINT)-1);
        AddControl(page, HOTKEY_CLASSA, "", WS_TABSTOP | WS_BORDER, 130, 114, 118, 12, BCG_CUSTOMIZE_NEW_KEY);
        AddControl(page, "BUTTON", "A&ssign", WS_TABSTOP | BS_PUSHBUTTON, 192, 130, 56, 14, BCG_CUSTOMIZE_ASSIGN);
        FillKeys();
    }

    // Tools.
    if ((m_uiFlags & BCGCUSTOMIZE_USER_TOOLS) && g_pUserToolsManager)
    {
        page = addTab("Tools");
        m_pTools = new CToolList;
        m_pTools->m_pDialog = this;
        RECT rc = {12, 24, 248, 84};
        ::MapDialogRect(m_hWnd, &rc);
        m_pTools->Create("Menu contents:", WS_CHILD, rc, this, BCG_CUSTOMIZE_TOOLS);
        m_pTools->SetFont(GetFont(), FALSE);
        m_pTools->SetStandardButtons();
        // The list creates its own window instead of going through AddControl, so it is added to
        // the page by hand.
        m_pages[page].push_back(m_pTools->m_hWnd);
        const char* labels[3] = {"&Command:", "A&rguments:", "&Initial directory:"};
        for (int i = 0; i < 3; ++i)
        {
            AddControl(page, "STATIC", labels[i], 0, 12, 92 + 18 * i, 60, 9, (UINT)-1);
            // The edit ids count up from the command field's id, so the ids for command, arguments
            // and directory must stay consecutive in this order.
            HWND hEdit = AddControl(page, "EDIT", "", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 76, 90 + 18 * i, 172,
                                    12, BCG_CUSTOMIZE_TOOL_COMMAND + (UINT)i);
            ::SetWindowLongA(hEdit, GWL_EXSTYLE, ::GetWindowLongA(hEdit, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
        }
        // Filled last because selecting a tool writes to the edit fields, which must exist by
        // then.
        FillTools();
    }

    AddControl(-1, "BUTTON", "Close", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 200, 160, 56, 14,
               BCG_CUSTOMIZE_CLOSE);
    if (m_uiFlags & BCGCUSTOMIZE_HELP)
        AddControl(-1, "BUTTON", "&Help", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 140, 160, 56, 14,
                   BCG_CUSTOMIZE_HELP);
    // The pages' controls lie above the tab control.
    for (auto& controls : m_pages)
        for (HWND hWnd : controls)
            ::SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Until this call the pages' controls are all hidden.
    ShowPage(0);
    CenterWindow(m_pFrame);
    return TRUE;
}

void CBCGToolbarCustomize::ShowPage(int nPage)
{
    if (nPage < 0 || nPage >= (int)m_pages.size())
        return;
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so calling this from OnTabChanged does not loop back.
    m_nPage = nPage;
    ::SendMessageA(::GetDlgItem(m_hWnd, BCG_CUSTOMIZE_TAB), TCM_SETCURSEL, nPage, 0);
    for (int i = 0; i < (int)m_pages.size(); ++i)
        for (HWND hWnd : m_pages[i])
            ::ShowWindow(hWnd, i == nPage ? SW_SHOW : SW_HIDE);
}

void CBCGToolbarCustomize::OnTabChanged(NMHDR*, LRESULT* pResult)
{
    ShowPage((int)::SendMessageA(::GetDlgItem(m_hWnd, BCG_CUSTOMIZE_TAB), TCM_GETCURSEL, 0, 0));
    *pResult = 0;
}

BOOL CBCGToolbarCustomize::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The toolbars' check boxes: show or hide the bar at once.
    UINT id = LOWORD(wParam);
    // The number of check boxes depends on the frame's toolbars, so their ids are handled as a
    // range here and not in the message map.
    if (HIWORD(wParam) == BN_CLICKED && id >= BCG_CUSTOMIZE_BAR_FIRST &&
        id < BCG_CUSTOMIZE_BAR_FIRST + (UINT)m_toolbars.size())
    {
        // An automatic check box has already toggled when it sends its click, so this reads the
        // new state.
        BOOL show = ::SendMessageA((HWND)lParam, BM_GETCHECK, 0, 0) == BST_CHECKED;
        m_pFrame->ShowControlBar(m_toolbars[id - BCG_CUSTOMIZE_BAR_FIRST], show);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CBCGToolbarCustomize::OnHelpButton()
{
    // The page is sent as its tab index, which shifts when an optional page before it is absent.
    m_pFrame->SendMessage(BCGM_CUSTOMIZEHELP, (WPARAM)m_nPage, (LPARAM)this);
}

void CBCGToolbarCustomize::OnTextLabels()
{
    BOOL on = IsDlgButtonChecked(BCG_CUSTOMIZE_TEXT_LABELS) == BST_CHECKED;
    for (CBCGToolBar* pBar : m_toolbars)
        pBar->EnableTextLabels(on);
}

void CBCGToolbarCustomize::OnReset()
{
    for (CBCGToolBar* pBar : m_toolbars)
    {
        pBar->RestoreOriginalState();
        // Sent after the bar is restored and before the next one is touched, so the frame's
        // handler finds the resource's buttons in place.
        m_pFrame->SendMessage(BCGM_RESETTOOLBAR, (WPARAM)pBar->GetDlgCtrlID(), 0);
    }
    OnCommandChanged(); // the user images went with the buttons
    // The layout is done once, after all the bars have changed their buttons.
    m_pFrame->RecalcLayout();
}

void CBCGToolbarCustomize::FillCommands()
{
    // The basic commands come first in their given order. Menu commands follow in menu order, each
    // added only if it is not in the list yet.
    m_commands = CBCGToolBar::GetBasicCommands();
    HMENU hMenu = m_pFrame->GetMenu();
    if (m_bAutoSetFromMenus && hMenu)
    {
        std::vector<UINT> fromMenu;
        CollectMenuCommands(hMenu, fromMenu);
        for (UINT id : fromMenu)
            if (std::find(m_commands.begin(), m_commands.end(), id) == m_commands.end())
                m_commands.push_back(id);
    }
    // Entries of the kit (the toolbars' entry, the user tools) are not toolbar buttons, and a
    // command known only by its number means nothing to the user.
    std::vector<UINT> kept;
    for (UINT id : m_commands)
    {
        char number[16];
        wsprintfA(number, "%u", id);
        CString label = CBCGToolBar::GetCommandLabel(id, hMenu);
        // GetCommandLabel falls back to the number when a command has neither string nor menu
        // text. Command 32771 would then be labelled "32771", which equals the number formatted
        // above, and is dropped.
        if (!(g_pUserToolsManager &&
              (g_pUserToolsManager->IsUserToolCmd(id) || id == g_pUserToolsManager->GetToolsEntryCmd())) &&
            !label.IsEmpty() && label != number)
            kept.push_back(id);
    }
    m_commands = kept;
    HWND hList = ::GetDlgItem(m_hWnd, BCG_CUSTOMIZE_COMMANDS);
    ::SendMessageA(hList, LB_RESETCONTENT, 0, 0);
    for (UINT id : m_commands)
        ::SendMessageA(hList, LB_ADDSTRING, 0, (LPARAM)(const char*)CBCGToolBar::GetCommandLabel(id, hMenu));
}

void CBCGToolbarCustomize::OnAddCommand()
{
    UINT nCmd = SelectedCommand(BCG_CUSTOMIZE_COMMANDS);
    if (nCmd && FirstToolBar())
        FirstToolBar()->InsertCommand(nCmd);
}

void CBCGToolbarCustomize::OnRemoveCommand()
{
    UINT nCmd = SelectedCommand(BCG_CUSTOMIZE_COMMANDS);
    if (nCmd && FirstToolBar())
        FirstToolBar()->RemoveCommand(nCmd);
}

UINT CBCGToolbarCustomize::SelectedCommand(UINT nListID) const
{
    int sel = (int)::SendMessageA(::GetDlgItem(m_hWnd, nListID), LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL gives -1 when nothing is selected, which becomes 0 here. Callers take 0 as no
    // command. The method serves both command lists because they share m_commands.
    return sel >= 0 && sel < (int)m_commands.size() ? m_commands[sel] : 0;
}

void CBCGToolbarCustomize::FillKeys()
{
    HWND hKeys = ::GetDlgItem(m_hWnd, BCG_CUSTOMIZE_KEYS);
    ::SendMessageA(hKeys, LB_RESETCONTENT, 0, 0);
    UINT nCmd = SelectedCommand(BCG_CUSTOMIZE_KEY_COMMANDS);
    // m_keys holds the keys in the order of the list box, so OnRemoveKey can use the selected
    // index directly. It must be refilled after each change to the keys, or the indexes would no
    // longer match.
    m_keys = nCmd && g_pKeyboardManager ? g_pKeyboardManager->GetKeys(m_pFrame, nCmd) : std::vector<ACCEL>();
    for (const ACCEL& key : m_keys)
        ::SendMessageA(hKeys, LB_ADDSTRING, 0, (LPARAM)(const char*)CBCGKeyboardManager::KeyName(key));
    ::EnableWindow(::GetDlgItem(m_hWnd, BCG_CUSTOMIZE_ASSIGN), nCmd != 0);
}

void CBCGToolbarCustomize::OnKeyCommandChanged()
{
    FillKeys();
}

void CBCGToolbarCustomize::OnAssignKey()
{
    UINT nCmd = SelectedCommand(BCG_CUSTOMIZE_KEY_COMMANDS);
    HWND hHotKey = ::GetDlgItem(m_hWnd, BCG_CUSTOMIZE_NEW_KEY);
    WORD hotKey = (WORD)::SendMessageA(hHotKey, HKM_GETHOTKEY, 0, 0);
    // The low byte is the virtual key. It is 0 while the field holds no key, and then nothing is
    // assigned.
    if (!nCmd || !LOBYTE(hotKey))
        return;
    ACCEL key = {};
    BYTE modifiers = HIBYTE(hotKey);
    // The hot key control and ACCEL use different bits for the modifiers, so each is translated.
    // Ctrl+S arrives as 0x0253, control being 2 in the high byte, and becomes FVIRTKEY | FCONTROL
    // = 9 with key 0x53.
    key.fVirt = FVIRTKEY | (modifiers & HOTKEYF_CONTROL ? FCONTROL : 0) | (modifiers & HOTKEYF_SHIFT ? FSHIFT : 0) |
                (modifiers & HOTKEYF_ALT ? FALT : 0);
    key.key = LOBYTE(hotKey);
    key.cmd = (WORD)nCmd;
    g_pKeyboardManager->AssignKey(m_pFrame, key);
    ::SendMessageA(hHotKey, HKM_SETHOTKEY, 0, 0);
    FillKeys();
}

void CBCGToolbarCustomize::OnRemoveKey()
{
    int sel = (int)::SendMessageA(::GetDlgItem(m_hWnd, BCG_CUSTOMIZE_KEYS), LB_GETCURSEL, 0, 0);
    // With no key selected the index is -1, and nothing is removed.
    if (sel >= 0 && sel < (int)m_keys.size())
        g_pKeyboardManager->RemoveKey(m_pFrame, m_keys[sel]);
    FillKeys();
}

void CBCGToolbarCustomize::OnResetKeys()
{
    g_pKeyboardManager->ResetAll(m_pFrame, m_pFrame->GetResourceID());
    // The keys in m_keys were read before the reset, so the list is read again.
    FillKeys();
}

void CBCGToolbarCustomize::OnCommandChanged()
{
    UINT nCmd = SelectedCommand(BCG_CUSTOMIZE_COMMANDS);
    HWND hImage = ::GetDlgItem(m_hWnd, BCG_CUSTOMIZE_IMAGE);
    // With no command or no toolbar the image is -1, which selects entry 0, "Own". The box is
    // enabled only for a selected command and when there is at least one user image besides that
    // entry.
    int image = nCmd && FirstToolBar() ? FirstToolBar()->GetUserImage(nCmd) : -1;
    ::SendMessageA(hImage, CB_SETCURSEL, image + 1, 0);
    ::EnableWindow(hImage, nCmd && ::SendMessageA(hImage, CB_GETCOUNT, 0, 0) > 1);
}

void CBCGToolbarCustomize::OnImageChanged()
{
    UINT nCmd = SelectedCommand(BCG_CUSTOMIZE_COMMANDS);
    int sel = (int)::SendMessageA(::GetDlgItem(m_hWnd, BCG_CUSTOMIZE_IMAGE), CB_GETCURSEL, 0, 0);
    // Reverses the shift by one: entry 0 passes -1 and gives the command its own image back.
    if (nCmd && sel >= 0 && FirstToolBar())
        FirstToolBar()->SetUserImage(nCmd, sel - 1);
}

void CBCGToolbarCustomize::FillTools()
{
    // The base version empties the list alone. The override would remove the tools from the
    // manager too.
    while (m_pTools->GetCount() > 0)
        m_pTools->CBCGEditListBox::RemoveItem(0);
    for (int i = 0; i < g_pUserToolsManager->GetCount(); ++i)
    {
        CBCGUserTool* pTool = g_pUserToolsManager->GetTool(i);
        m_pTools->AddItem(pTool->m_strLabel, (DWORD_PTR)pTool);
    }
    // An empty list gets the selection -1, meaning none.
    m_pTools->SelectItem(m_pTools->GetCount() > 0 ? 0 : -1);
    FillToolFields();
}

void CBCGToolbarCustomize::FillToolFields()
{
    // The Tools page may not have been made, and then there is no list to read.
    if (!m_pTools)
        return;
    CBCGUserTool* pTool = (CBCGUserTool*)m_pTools->GetItemData(m_pTools->GetSelItem());
    // Setting an edit's text sends EN_CHANGE at once. Without this flag, setting the command would
    // run OnToolFieldChanged, which would copy the previous tool's arguments and directory, still
    // in the other fields, into the newly selected tool.
    m_bFilling = TRUE;
    SetDlgItemText(BCG_CUSTOMIZE_TOOL_COMMAND, pTool ? (const char*)pTool->m_strCommand : "");
    SetDlgItemText(BCG_CUSTOMIZE_TOOL_ARGUMENTS, pTool ? (const char*)pTool->m_strArguments : "");
    SetDlgItemText(BCG_CUSTOMIZE_TOOL_DIRECTORY, pTool ? (const char*)pTool->m_strInitialDirectory : "");
    // With no tool selected the fields are empty and disabled, so nothing can be typed that has no
    // tool to go to.
    for (UINT id = BCG_CUSTOMIZE_TOOL_COMMAND; id <= BCG_CUSTOMIZE_TOOL_DIRECTORY; ++id)
        ::EnableWindow(::GetDlgItem(m_hWnd, id), pTool != nullptr);
    m_bFilling = FALSE;
}

void CBCGToolbarCustomize::OnToolFieldChanged()
{
    if (m_bFilling || !m_pTools)
        return;
    CBCGUserTool* pTool = (CBCGUserTool*)m_pTools->GetItemData(m_pTools->GetSelItem());
    if (!pTool)
        return;
    // The three edits share this handler, so all three values are copied whichever one changed.
    pTool->m_strCommand = GetDlgItemText(BCG_CUSTOMIZE_TOOL_COMMAND);
    pTool->m_strArguments = GetDlgItemText(BCG_CUSTOMIZE_TOOL_ARGUMENTS);
    pTool->m_strInitialDirectory = GetDlgItemText(BCG_CUSTOMIZE_TOOL_DIRECTORY);
}

void CBCGToolbarCustomize::OnOK()
{
    // Enter in the dialog: the default button, Close.
    OnCancel();
}

void CBCGToolbarCustomize::OnCancel()
{
    // The dialog is modeless, so its window is destroyed directly. This runs OnDestroy and then
    // PostNcDestroy, which deletes the object, so no member may be used after this call.
    DestroyWindow();
}

void CBCGToolbarCustomize::OnDestroy()
{
    m_pFrame->SetCustomizeMode(FALSE);
    // Cleared as the window goes, so that a new dialog can be opened from then on.
    if (s_pActive == this)
        s_pActive = nullptr;
    CDialog::OnDestroy();
}

void CBCGToolbarCustomize::PostNcDestroy()
{
    // Made with new by the frame's customise command; gone with its window.
    delete this;
}
