// The toolbar kit's frame driven from a second thread: toolbar and menu commands, a disabled
// command, the status bar, the saved bar state, user tools and the toolbar's context menu.
#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <thread>
#include "guitest.h"
#include "kitapp.h"
#include "testio.h"

namespace {

std::string WorkFile(const char* name)
{
    char dir[MAX_PATH];
    GetCurrentDirectoryA(sizeof dir, dir);
    return std::string(dir) + "\\" + name;
}

void DeleteProfile()
{
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\" KITAPP_REGISTRY_KEY);
}

struct KitWindows
{
    HWND frame, toolbar, status;
};

// Starts the frame, runs the driver on a second thread, then closes the frame.
void RunKit(const std::function<void(const KitWindows&)>& driver)
{
    g_kitLog.Clear();
    ASSERT_TRUE(theKitApp.InitInstance());
    KitWindows w;
    w.frame = theKitApp.m_pMainWnd->m_hWnd;
    w.toolbar = GetDlgItem(w.frame, AFX_IDW_TOOLBAR);
    w.status = GetDlgItem(w.frame, AFX_IDW_STATUS_BAR);
    std::thread drive([&] {
        driver(w);
        PostMessageA(w.frame, WM_COMMAND, ID_APP_EXIT, 0);
    });
    theKitApp.Run();
    drive.join();
}

// Set when the frame's thread takes the marker of Idle from its queue, and when it then starts
// its idle processing (the update of the bars' commands).
std::atomic<bool> g_markerTaken{false};
std::atomic<bool> g_idleStarted{false};
const WPARAM kIdleMarker = 0x1D1E;

LRESULT CALLBACK WatchForMarker(int code, WPARAM removal, LPARAM lParam)
{
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && removal == PM_REMOVE && msg->message == WM_NULL && msg->wParam == kIdleMarker)
        g_markerTaken = true;
    return CallNextHookEx(nullptr, code, removal, lParam);
}

LRESULT CALLBACK WatchForIdleUpdate(int code, WPARAM sent, LPARAM lParam)
{
    const CWPSTRUCT* msg = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && msg->message == WM_IDLEUPDATECMDUI && g_markerTaken)
        g_idleStarted = true;
    return CallNextHookEx(nullptr, code, sent, lParam);
}

// Lets the frame's thread handle what was posted to it so far and run its idle processing: a
// marker posted behind those messages is taken from the queue when they are done; the idle
// processing that follows sends the bars their update, seen by a hook. A message sent from here
// then is answered only when the thread looks at its queue again, after that processing: the
// processing runs on the frame's thread and takes no message from another thread meanwhile. (The
// thread may handle a paint or a timer before it is idle, so no count of messages would do.)
void Idle(HWND frame)
{
    g_markerTaken = false;
    g_idleStarted = false;
    DWORD thread = GetWindowThreadProcessId(frame, nullptr);
    HHOOK marker = SetWindowsHookExA(WH_GETMESSAGE, WatchForMarker, nullptr, thread);
    HHOOK update = SetWindowsHookExA(WH_CALLWNDPROC, WatchForIdleUpdate, nullptr, thread);
    ASSERT_NE(marker, nullptr);
    ASSERT_NE(update, nullptr);
    PostMessageA(frame, WM_NULL, kIdleMarker, 0);
    EXPECT_TRUE(guitest::WaitUntil([] { return g_idleStarted.load(); }, 30000));
    UnhookWindowsHookEx(update);
    UnhookWindowsHookEx(marker);
    SendMessageA(frame, WM_NULL, 0, 0);
}

// Clicks a toolbar button with the mouse, as the user does.
void ClickButton(HWND toolbar, UINT id)
{
    int index = (int)SendMessageA(toolbar, TB_COMMANDTOINDEX, id, 0);
    RECT rc;
    SendMessageA(toolbar, TB_GETITEMRECT, index, (LPARAM)&rc);
    LPARAM pt = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    PostMessageA(toolbar, WM_MOUSEMOVE, 0, pt);
    PostMessageA(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, pt);
    PostMessageA(toolbar, WM_LBUTTONUP, 0, pt);
    Idle(GetParent(toolbar));
}

// The text a control gives for a message that fills a buffer (a pane's, a button's).
std::string TextOf(HWND control, UINT message, WPARAM which)
{
    char text[256] = "";
    SendMessageA(control, message, which, (LPARAM)text);
    return text;
}

std::string PaneText(HWND status, int pane)
{
    return TextOf(status, SB_GETTEXTA, pane);
}

std::string ButtonText(HWND toolbar, UINT id)
{
    return TextOf(toolbar, TB_GETBUTTONTEXTA, id);
}

// Selects the row of a text in a list box of a dialog as the user does (the dialog hears of it).
void SelectRow(HWND dialog, UINT listId, const char* text)
{
    HWND list = GetDlgItem(dialog, (int)listId);
    SendMessageA(list, LB_SETCURSEL, SendMessageA(list, LB_FINDSTRINGEXACT, -1, (LPARAM)text), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(listId, LBN_SELCHANGE), (LPARAM)list);
}

} // namespace

TEST(ToolbarKit, BarsAreLaidOutWithLabelsAndPanes)
{
    DeleteProfile();
    RunKit([](const KitWindows& w) {
        ASSERT_NE(w.toolbar, nullptr);
        ASSERT_NE(w.status, nullptr);
        EXPECT_EQ(guitest::GetText(w.toolbar), "Standard");
        // Buttons in the resource's order with their labels.
        EXPECT_EQ(SendMessageA(w.toolbar, TB_BUTTONCOUNT, 0, 0), 5);
        const UINT ids[] = {ID_FILE_NEW, ID_TOOL_A, 0, ID_LOCKED, ID_HELP};
        const char* labels[] = {"New", "Tool A", "", "Locked", "Help"};
        for (int i = 0; i < 5; ++i)
        {
            TBBUTTON button = {};
            SendMessageA(w.toolbar, TB_GETBUTTON, i, (LPARAM)&button);
            EXPECT_EQ(button.fsStyle & BTNS_SEP ? 0u : (UINT)button.idCommand, ids[i]) << i;
            if (!ids[i])
                continue;
            EXPECT_EQ(ButtonText(w.toolbar, ids[i]), labels[i]) << i;
        }
        // Toolbar along the top, status bar along the bottom, the view between them.
        RECT client, rcTool, rcStatus, rcView;
        GetClientRect(w.frame, &client);
        GetWindowRect(w.toolbar, &rcTool);
        GetWindowRect(w.status, &rcStatus);
        GetWindowRect(GetDlgItem(w.frame, AFX_IDW_PANE_FIRST), &rcView);
        MapWindowPoints(NULL, w.frame, (POINT*)&rcTool, 2);
        MapWindowPoints(NULL, w.frame, (POINT*)&rcStatus, 2);
        MapWindowPoints(NULL, w.frame, (POINT*)&rcView, 2);
        EXPECT_EQ(rcTool.top, 0);
        EXPECT_EQ(rcView.top, rcTool.bottom);
        EXPECT_EQ(rcView.bottom, rcStatus.top);
        EXPECT_EQ(rcStatus.bottom, client.bottom);
        EXPECT_EQ(SendMessageA(w.status, SB_GETPARTS, 0, 0), 4);
        guitest::SaveScreenshot("toolkit_frame");
    });
}

TEST(ToolbarKit, ToolbarAndMenuCommandsReachHandlersUnlessDisabled)
{
    RunKit([](const KitWindows& w) {
        ClickButton(w.toolbar, ID_TOOL_A);
        EXPECT_EQ(g_kitLog.Get("toolA"), "1");
        SendMessageA(w.frame, WM_COMMAND, ID_TOOL_A, 0); // as the menu sends it
        EXPECT_EQ(g_kitLog.Get("toolA"), "2");
        ClickButton(w.toolbar, ID_LOCKED);
        EXPECT_EQ(g_kitLog.Get("locked"), "1");

        // Locked: the idle update greys the button; clicks, a stale button command, the menu and
        // the accelerator are all refused.
        SendMessageA(w.frame, WM_COMMAND, ID_TOGGLE_LOCK, 0);
        Idle(w.frame);
        EXPECT_FALSE(SendMessageA(w.toolbar, TB_ISBUTTONENABLED, ID_LOCKED, 0));
        EXPECT_TRUE(SendMessageA(w.toolbar, TB_ISBUTTONENABLED, ID_TOOL_A, 0));
        HMENU tools = GetSubMenu(GetMenu(w.frame), 2);
        SendMessageA(w.frame, WM_INITMENUPOPUP, (WPARAM)tools, MAKELPARAM(2, FALSE));
        EXPECT_EQ(GetMenuState(tools, ID_LOCKED, MF_BYCOMMAND) & MF_GRAYED, (UINT)MF_GRAYED);
        EXPECT_EQ(GetMenuState(tools, ID_TOOL_A, MF_BYCOMMAND) & MF_GRAYED, 0u);
        ClickButton(w.toolbar, ID_LOCKED);
        SendMessageA(w.frame, WM_COMMAND, MAKEWPARAM(ID_LOCKED, BN_CLICKED), (LPARAM)w.toolbar);
        SendMessageA(w.frame, WM_COMMAND, ID_LOCKED, 0);
        guitest::SendKey(w.frame, VK_F7);
        Idle(w.frame);
        EXPECT_EQ(g_kitLog.Get("locked"), "1");

        SendMessageA(w.frame, WM_COMMAND, ID_TOGGLE_LOCK, 0);
        Idle(w.frame);
        EXPECT_TRUE(SendMessageA(w.toolbar, TB_ISBUTTONENABLED, ID_LOCKED, 0));
        guitest::SendKey(w.frame, VK_F7);
        Idle(w.frame);
        EXPECT_EQ(g_kitLog.Get("locked"), "2");
    });
}

TEST(ToolbarKit, StatusBarShowsPromptsAndKeyStates)
{
    RunKit([](const KitWindows& w) {
        HMENU tools = GetSubMenu(GetMenu(w.frame), 2);
        SendMessageA(w.frame, WM_MENUSELECT, MAKEWPARAM(ID_TOOL_A, MF_STRING), (LPARAM)tools);
        EXPECT_EQ(PaneText(w.status, 0), "Run tool A");
        SendMessageA(w.frame, WM_EXITMENULOOP, FALSE, 0);
        EXPECT_EQ(PaneText(w.status, 0), "");

        // A toolbar button's tool tip and its fly-by prompt.
        NMTTDISPINFOA tip = {};
        tip.hdr.hwndFrom = (HWND)SendMessageA(w.toolbar, TB_GETTOOLTIPS, 0, 0);
        tip.hdr.idFrom = ID_TOOL_A;
        tip.hdr.code = TTN_GETDISPINFOA;
        SendMessageA(w.frame, WM_NOTIFY, 0, (LPARAM)&tip);
        EXPECT_STREQ(tip.lpszText, "Tool A");
        NMTBHOTITEM hot = {};
        hot.hdr.hwndFrom = w.toolbar;
        hot.hdr.idFrom = AFX_IDW_TOOLBAR;
        hot.hdr.code = TBN_HOTITEMCHANGE;
        hot.idNew = ID_LOCKED;
        SendMessageA(w.frame, WM_NOTIFY, AFX_IDW_TOOLBAR, (LPARAM)&hot);
        EXPECT_EQ(PaneText(w.status, 0), "A command that can be locked");
        hot.dwFlags = HICF_LEAVING;
        SendMessageA(w.frame, WM_NOTIFY, AFX_IDW_TOOLBAR, (LPARAM)&hot);
        EXPECT_EQ(PaneText(w.status, 0), "");

        PostMessageA(w.frame, WM_COMMAND, ID_CAPS_ON, 0);
        Idle(w.frame);
        EXPECT_EQ(PaneText(w.status, 1), "CAP");
        PostMessageA(w.frame, WM_COMMAND, ID_CAPS_OFF, 0);
        Idle(w.frame);
        EXPECT_EQ(PaneText(w.status, 1), "");
    });
}

TEST(ToolbarKit, BarStateIsSavedRestoredAndReset)
{
    DeleteProfile();
    RunKit([](const KitWindows& w) {
        EXPECT_TRUE(IsWindowVisible(w.toolbar));
        // The View menu's toolbar entry is replaced by the toolbar menu, whose first item toggles.
        HMENU view = GetSubMenu(GetMenu(w.frame), 1);
        HMENU toolbars = GetSubMenu(view, 0);
        SendMessageA(w.frame, WM_INITMENUPOPUP, (WPARAM)toolbars, MAKELPARAM(0, FALSE));
        EXPECT_EQ(GetMenuItemID(toolbars, 0), (UINT)ID_VIEW_TOOLBAR);
        EXPECT_EQ(GetMenuState(toolbars, 0, MF_BYPOSITION) & MF_CHECKED, (UINT)MF_CHECKED);
        SendMessageA(w.frame, WM_COMMAND, ID_VIEW_TOOLBAR, 0);
        EXPECT_FALSE(IsWindowVisible(w.toolbar));
        SendMessageA(w.frame, WM_INITMENUPOPUP, (WPARAM)toolbars, MAKELPARAM(0, FALSE));
        EXPECT_EQ(GetMenuState(toolbars, 0, MF_BYPOSITION) & MF_CHECKED, 0u);
    });
    RunKit([](const KitWindows& w) { EXPECT_FALSE(IsWindowVisible(w.toolbar)); });

    CBCGRegistry registry(FALSE, FALSE);
    EXPECT_TRUE(registry.DeleteKey("Software\\" KITAPP_REGISTRY_KEY "\\Kit Test\\TBSettings"));
    RunKit([](const KitWindows& w) { EXPECT_TRUE(IsWindowVisible(w.toolbar)); });
    EXPECT_FALSE(CBCGRegistry(FALSE, TRUE).DeleteKey("Software\\" KITAPP_REGISTRY_KEY));
}

TEST(ToolbarKit, UserToolsAreListedAndStartTheirPrograms)
{
    DeleteProfile();
    std::string record = WorkFile("tool_ran.txt");
    DeleteFileA(record.c_str());
    g_toolCommand = "\"" + guitest::BinDir() + "kit_tool_recorder.exe\"";
    g_toolArguments = "\"" + record + "\" from the tools menu";
    RunKit([&](const KitWindows& w) {
        HMENU tools = GetSubMenu(GetMenu(w.frame), 2);
        SendMessageA(w.frame, WM_INITMENUPOPUP, (WPARAM)tools, MAKELPARAM(2, FALSE));
        int count = GetMenuItemCount(tools);
        char text[64] = "";
        GetMenuStringA(tools, count - 1, text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, "Recorder");
        UINT id = GetMenuItemID(tools, count - 1);
        EXPECT_EQ(id, (UINT)ID_USER_TOOL_FIRST);
        EXPECT_EQ(GetMenuState(tools, id, MF_BYCOMMAND) & MF_GRAYED, 0u);
        SendMessageA(w.frame, WM_COMMAND, id, 0);
        std::string content;
        guitest::WaitUntil([&] {
            std::vector<uint8_t> bytes = ReadFileBytes(record);
            content.assign(bytes.begin(), bytes.end());
            return !content.empty();
        }, 30000);
        EXPECT_EQ(content, "from the tools menu");
    });
    // The tool is kept in the workspace's registry section for the next start.
    g_toolCommand.clear();
    RunKit([](const KitWindows& w) {
        HMENU tools = GetSubMenu(GetMenu(w.frame), 2);
        SendMessageA(w.frame, WM_INITMENUPOPUP, (WPARAM)tools, MAKELPARAM(2, FALSE));
        char text[64] = "";
        GetMenuStringA(tools, GetMenuItemCount(tools) - 1, text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, "Recorder");
    });
}

TEST(ToolbarKit, ToolbarContextMenuIsTheFramesAndRunsItsCommands)
{
    RunKit([](const KitWindows& w) {
        PostMessageA(w.toolbar, WM_CONTEXTMENU, (WPARAM)w.toolbar, MAKELPARAM(30, 40));
        EXPECT_EQ(g_kitLog.WaitFor("toolbarmenu"), "30,40");
        // The frame shows the toolbar menu there; its first item hides the toolbar.
        HWND menu = guitest::WaitForWindow("#32768", NULL, 30000);
        ASSERT_NE(menu, nullptr);
        RECT rc;
        GetWindowRect(menu, &rc);
        EXPECT_EQ(rc.left, 30);
        EXPECT_EQ(rc.top, 40);
        guitest::SendKey(menu, VK_DOWN);
        guitest::SendKey(menu, VK_RETURN);
        guitest::WaitUntil([&] { return !IsWindowVisible(w.toolbar); }, 30000);
        EXPECT_FALSE(IsWindowVisible(w.toolbar));
    });
    DeleteProfile(); // the next start shows the toolbar again
}

TEST(ToolbarKit, ColourButtonSendsTheChosenColour)
{
    RunKit([](const KitWindows& w) {
        HWND view = GetDlgItem(w.frame, AFX_IDW_PANE_FIRST);
        HWND button = GetDlgItem(view, IDC_COLOR_BUTTON);
        ASSERT_NE(button, nullptr);
        // The palette's geometry, as the button lays it out (10 columns, both extra rows).
        CBCGColorButton layout;
        layout.EnableAutomaticButton("Default", 0);
        layout.EnableOtherButton("Other");
        layout.SetColumnsNumber(10);
        auto clickAt = [](HWND popup, const RECT& rc) {
            LPARAM pt = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
            PostMessageA(popup, WM_LBUTTONDOWN, MK_LBUTTON, pt);
            PostMessageA(popup, WM_LBUTTONUP, 0, pt);
        };
        struct Case
        {
            const char* what;
            RECT where;
            std::string color;
        } cases[] = {
            {"palette entry 13", layout.CellRect(13), std::to_string((long long)RGB(0, 0, 255))},
            {"automatic entry", layout.AutomaticRect(), "-1"},
            {"palette entry 0", layout.CellRect(0), "0"},
        };
        int count = 0;
        for (const Case& c : cases)
        {
            PostMessageA(button, BM_CLICK, 0, 0);
            HWND popup = guitest::WaitForWindow(BCG_COLOR_POPUP_CLASS, NULL, 30000);
            ASSERT_NE(popup, nullptr) << c.what;
            if (count == 0)
                guitest::SaveScreenshot("toolkit_color_palette");
            clickAt(popup, c.where);
            ++count;
            guitest::WaitUntil([&] { return g_kitLog.Get("colorcount") == std::to_string(count); }, 30000);
            EXPECT_EQ(g_kitLog.Get("colorcount"), std::to_string(count)) << c.what;
            EXPECT_EQ(g_kitLog.Get("color"), c.color) << c.what;
        }

        // "Other" opens the colour dialog on the current colour; its OK sends that colour.
        PostMessageA(button, BM_CLICK, 0, 0);
        HWND popup = guitest::WaitForWindow(BCG_COLOR_POPUP_CLASS, NULL, 30000);
        ASSERT_NE(popup, nullptr);
        clickAt(popup, layout.OtherRect());
        HWND dialog = guitest::WaitForWindow("#32770", "Color", 30000);
        ASSERT_NE(dialog, nullptr);
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(dialog, IDOK));
        guitest::WaitUntil([&] { return g_kitLog.Get("colorcount") == std::to_string(count + 1); }, 30000);
        EXPECT_EQ(g_kitLog.Get("colorcount"), std::to_string(count + 1));
        EXPECT_EQ(g_kitLog.Get("color"), "0");

        // Escape closes the palette without a command.
        PostMessageA(button, BM_CLICK, 0, 0);
        popup = guitest::WaitForWindow(BCG_COLOR_POPUP_CLASS, NULL, 30000);
        ASSERT_NE(popup, nullptr);
        guitest::SendKey(popup, VK_ESCAPE);
        guitest::WaitUntil([&] { return !IsWindow(popup); }, 30000);
        EXPECT_FALSE(IsWindow(popup));
        EXPECT_EQ(g_kitLog.Get("colorcount"), std::to_string(count + 1));
    });
}

namespace {

// Waits until the condition holds, with the deadline of a busy machine.
bool WaitUntil(const std::function<bool()>& condition)
{
    return guitest::WaitUntil(condition, 30000);
}

std::vector<std::string> ListRows(HWND list)
{
    std::vector<std::string> rows;
    int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i)
    {
        char text[256] = "";
        SendMessageA(list, LB_GETTEXT, i, (LPARAM)text);
        rows.push_back(text);
    }
    return rows;
}

// The parts of an edit list, and the user's actions on it.
struct EditListDriver
{
    HWND frame, control, list;
    HWND Button(UINT flag) const { return GetDlgItem(control, BCG_EDITLIST_BUTTON_ID(flag)); }
    HWND Edit() const { return GetDlgItem(list, BCG_EDITLIST_EDIT_ID); }
    void Press(UINT flag) const
    {
        PostMessageA(Button(flag), BM_CLICK, 0, 0);
        Idle(frame);
    }
    void Key(UINT vk, bool alt = false) const
    {
        PostMessageA(list, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, alt ? (1 << 29) : 0);
        Idle(frame);
    }
    void Select(int row) const
    {
        SendMessageA(list, LB_SETCURSEL, row, 0);
        SendMessageA(control, WM_COMMAND, MAKEWPARAM(BCG_EDITLIST_LIST_ID, LBN_SELCHANGE), (LPARAM)list);
    }
    // Types into the open in-place edit and ends it with a key. The key only asks the list to end
    // the edit (by a message posted behind the key), so the edit goes a moment after the frame's
    // thread has handled the key: wait for it, then let the list finish what the end started.
    bool Type(const char* text, UINT endKey) const
    {
        HWND edit = NULL;
        if (!WaitUntil([&] { return (edit = Edit()) != NULL; }))
            return false;
        SendMessageA(edit, WM_SETTEXT, 0, (LPARAM)text);
        PostMessageA(edit, WM_KEYDOWN, endKey, 0);
        bool ended = WaitUntil([&] { return Edit() == NULL; });
        Idle(frame);
        return ended;
    }
    // Presses the browse button beside the in-place edit; like the end of an edit, the browse
    // runs on a message that the press posts. Waits until the list has browsed once more.
    bool Browse() const
    {
        std::string before = g_kitLog.Get("browse");
        PostMessageA(GetDlgItem(list, BCG_EDITLIST_BROWSE_ID), BM_CLICK, 0, 0);
        bool browsed = WaitUntil([&] { return g_kitLog.Get("browse") != before; });
        Idle(frame);
        return browsed;
    }
};

} // namespace

TEST(ToolbarKit, EditListAddsRenamesMovesBrowsesAndDeletesWithOneNotificationEach)
{
    RunKit([](const KitWindows& w) {
        HWND view = GetDlgItem(w.frame, AFX_IDW_PANE_FIRST);
        EditListDriver el;
        el.frame = w.frame;
        el.control = GetDlgItem(view, IDC_EDIT_LIST);
        ASSERT_NE(el.control, nullptr);
        el.list = GetDlgItem(el.control, BCG_EDITLIST_LIST_ID);
        ASSERT_NE(el.list, nullptr);
        using Rows = std::vector<std::string>;

        // New: a row exists once it has a text; Escape and an empty text add nothing.
        el.Press(BGCEDITLISTBOX_BTN_NEW);
        ASSERT_TRUE(el.Type("C:\\one", VK_RETURN));
        el.Key(VK_INSERT);
        ASSERT_TRUE(el.Type("  C:\\two ", VK_RETURN));
        EXPECT_EQ(g_kitLog.Get("add"), "2");
        EXPECT_EQ(g_kitLog.Get("add.last"), "1:C:\\two");
        el.Press(BGCEDITLISTBOX_BTN_NEW);
        ASSERT_TRUE(el.Type("dropped", VK_ESCAPE));
        el.Press(BGCEDITLISTBOX_BTN_NEW);
        ASSERT_TRUE(el.Type("", VK_RETURN));
        EXPECT_EQ(ListRows(el.list), (Rows{"C:\\one", "C:\\two"}));
        EXPECT_EQ(g_kitLog.Get("add"), "2");

        // Renaming in place; an unchanged or cancelled text is no rename.
        el.Select(0);
        el.Key(VK_F2);
        ASSERT_TRUE(el.Type("C:\\uno", VK_RETURN));
        EXPECT_EQ(g_kitLog.Get("rename"), "1");
        EXPECT_EQ(g_kitLog.Get("rename.last"), "0:C:\\uno");
        el.Key(VK_F2);
        ASSERT_TRUE(el.Type("C:\\uno", VK_RETURN));
        el.Key(VK_F2);
        ASSERT_TRUE(el.Type("C:\\other", VK_ESCAPE));
        EXPECT_EQ(g_kitLog.Get("rename"), "1");
        EXPECT_EQ(ListRows(el.list), (Rows{"C:\\uno", "C:\\two"}));

        // Moving: Up is off on the first row, Down on the last; Alt+arrows act like the buttons.
        el.Select(0);
        EXPECT_FALSE(IsWindowEnabled(el.Button(BGCEDITLISTBOX_BTN_UP)));
        EXPECT_TRUE(IsWindowEnabled(el.Button(BGCEDITLISTBOX_BTN_DOWN)));
        el.Key(VK_DOWN, true);
        EXPECT_EQ(ListRows(el.list), (Rows{"C:\\two", "C:\\uno"}));
        EXPECT_EQ(g_kitLog.Get("down.last"), "1:C:\\uno");
        EXPECT_FALSE(IsWindowEnabled(el.Button(BGCEDITLISTBOX_BTN_DOWN)));
        el.Key(VK_DOWN, true); // already last: nothing
        el.Press(BGCEDITLISTBOX_BTN_UP);
        EXPECT_EQ(ListRows(el.list), (Rows{"C:\\uno", "C:\\two"}));
        EXPECT_EQ(g_kitLog.Get("down"), "1");
        EXPECT_EQ(g_kitLog.Get("up"), "1");
        EXPECT_EQ(g_kitLog.Get("up.last"), "0:C:\\uno");

        // Browse on a row being renamed sees that row; on a new row, the place it would take.
        el.Select(1);
        el.Key(VK_F2);
        ASSERT_TRUE(WaitUntil([&] { return el.Edit() != NULL; }));
        guitest::SaveScreenshot("toolkit_edit_list");
        ASSERT_NE(GetDlgItem(el.list, BCG_EDITLIST_BROWSE_ID), nullptr);
        ASSERT_TRUE(el.Browse());
        EXPECT_EQ(g_kitLog.Get("browse.last"), "1 of 2");
        EXPECT_EQ(el.Edit(), nullptr);
        el.Press(BGCEDITLISTBOX_BTN_NEW);
        ASSERT_TRUE(WaitUntil([&] { return el.Edit() != NULL; }));
        ASSERT_TRUE(el.Browse());
        EXPECT_EQ(g_kitLog.Get("browse"), "2");
        EXPECT_EQ(g_kitLog.Get("browse.last"), "2 of 2");
        EXPECT_EQ(ListRows(el.list), (Rows{"C:\\uno", "C:\\browsed\\", "C:\\browsed\\"}));
        EXPECT_EQ(g_kitLog.Get("add"), "2");
        EXPECT_EQ(g_kitLog.Get("rename"), "1");

        // Delete (key and button) removes the selected row; nothing is selected: nothing happens.
        el.Select(2);
        el.Key(VK_DELETE);
        EXPECT_EQ(g_kitLog.Get("remove.last"), "2:C:\\browsed\\");
        el.Select(0);
        el.Press(BGCEDITLISTBOX_BTN_DELETE);
        EXPECT_EQ(g_kitLog.Get("remove.last"), "0:C:\\uno");
        el.Select(-1);
        el.Key(VK_DELETE);
        EXPECT_EQ(g_kitLog.Get("remove"), "2");
        EXPECT_EQ(ListRows(el.list), (Rows{"C:\\browsed\\"}));
    });
}

namespace {

HWND FindCustomizeDialog(HWND after = NULL)
{
    return FindWindowExA(NULL, after, "#32770", "Customize");
}

void ShowCustomizePage(HWND dialog, int page)
{
    HWND tab = GetDlgItem(dialog, BCG_CUSTOMIZE_TAB);
    SendMessageA(tab, TCM_SETCURSEL, page, 0);
    NMHDR hdr = {tab, (UINT_PTR)BCG_CUSTOMIZE_TAB, (UINT)TCN_SELCHANGE};
    SendMessageA(dialog, WM_NOTIFY, BCG_CUSTOMIZE_TAB, (LPARAM)&hdr);
}

} // namespace

TEST(ToolbarKit, CustomizingDialogShowsHidesLabelsAddsButtonsAndEditsTools)
{
    DeleteProfile();
    RunKit([](const KitWindows& w) {
        HMENU view = GetSubMenu(GetMenu(w.frame), 1);
        HMENU toolbars = GetSubMenu(view, 0);
        PostMessageA(w.frame, WM_COMMAND, ID_VIEW_CUSTOMIZE, 0);
        HWND dialog = guitest::WaitForWindow("#32770", "Customize", 30000);
        ASSERT_NE(dialog, nullptr);
        // Modeless, one at a time.
        PostMessageA(w.frame, WM_COMMAND, ID_VIEW_CUSTOMIZE, 0);
        Idle(w.frame);
        EXPECT_EQ(FindCustomizeDialog(dialog), nullptr);
        EXPECT_TRUE(IsWindowEnabled(w.frame));
        EXPECT_EQ(SendMessageA(GetDlgItem(dialog, BCG_CUSTOMIZE_TAB), TCM_GETITEMCOUNT, 0, 0), 4);
        guitest::SaveScreenshot("toolkit_customize");
        // In customisation mode the View menu's toolbar entry stays as it is.
        SendMessageA(w.frame, WM_INITMENUPOPUP, (WPARAM)toolbars, MAKELPARAM(0, FALSE));
        EXPECT_EQ(GetMenuItemID(toolbars, 0), (UINT)ID_TOOLBARS_ENTRY);

        // Toolbars page: the toolbar's check box shows and hides it; text labels go and come.
        HWND barCheck = GetDlgItem(dialog, BCG_CUSTOMIZE_BAR_FIRST);
        EXPECT_EQ(guitest::GetText(barCheck), "Standard");
        EXPECT_TRUE(guitest::IsChecked(barCheck));
        guitest::Click(barCheck);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(w.toolbar); }));
        guitest::Click(barCheck);
        EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(w.toolbar) != FALSE; }));
        RECT withLabels;
        GetWindowRect(w.toolbar, &withLabels);
        guitest::Click(GetDlgItem(dialog, BCG_CUSTOMIZE_TEXT_LABELS));
        Idle(w.frame);
        RECT withoutLabels;
        GetWindowRect(w.toolbar, &withoutLabels);
        EXPECT_EQ(ButtonText(w.toolbar, ID_TOOL_A), "");
        EXPECT_LT(withoutLabels.bottom - withoutLabels.top, withLabels.bottom - withLabels.top);
        guitest::Click(GetDlgItem(dialog, BCG_CUSTOMIZE_TEXT_LABELS));
        Idle(w.frame);
        EXPECT_EQ(ButtonText(w.toolbar, ID_TOOL_A), "Tool A");

        // Commands page: the basic commands and the menu's (not the kit's entries) become buttons.
        ShowCustomizePage(dialog, 1);
        HWND commands = GetDlgItem(dialog, BCG_CUSTOMIZE_COMMANDS);
        EXPECT_TRUE(IsWindowVisible(commands));
        EXPECT_EQ(SendMessageA(commands, LB_FINDSTRINGEXACT, -1, (LPARAM) "<User-defined tools"), LB_ERR);
        ASSERT_NE(SendMessageA(commands, LB_FINDSTRINGEXACT, -1, (LPARAM) "Toggle lock"), LB_ERR);
        SelectRow(dialog, BCG_CUSTOMIZE_COMMANDS, "Toggle lock");
        guitest::Click(GetDlgItem(dialog, BCG_CUSTOMIZE_ADD));
        Idle(w.frame);
        EXPECT_GE(SendMessageA(w.toolbar, TB_COMMANDTOINDEX, ID_TOGGLE_LOCK, 0), 0);
        EXPECT_EQ(ButtonText(w.toolbar, ID_TOGGLE_LOCK), "Toggle lock");
        guitest::Click(GetDlgItem(dialog, BCG_CUSTOMIZE_REMOVE));
        Idle(w.frame);
        EXPECT_EQ(SendMessageA(w.toolbar, TB_COMMANDTOINDEX, ID_TOGGLE_LOCK, 0), -1);
        guitest::Click(GetDlgItem(dialog, BCG_CUSTOMIZE_ADD));
        Idle(w.frame);
        ShowCustomizePage(dialog, 0);
        guitest::Click(GetDlgItem(dialog, BCG_CUSTOMIZE_RESET));
        Idle(w.frame);
        EXPECT_EQ(SendMessageA(w.toolbar, TB_COMMANDTOINDEX, ID_TOGGLE_LOCK, 0), -1);
        EXPECT_EQ(SendMessageA(w.toolbar, TB_BUTTONCOUNT, 0, 0), 5);
        EXPECT_EQ(g_kitLog.Get("reset"), std::to_string(AFX_IDW_TOOLBAR));

        // Help tells the frame which page is shown.
        ShowCustomizePage(dialog, 1);
        guitest::Click(GetDlgItem(dialog, BCG_CUSTOMIZE_HELP));
        EXPECT_EQ(g_kitLog.WaitFor("customizehelp"), "1");

        // Tools page: a new tool with its command.
        ShowCustomizePage(dialog, 3);
        EditListDriver el;
        el.frame = w.frame;
        el.control = GetDlgItem(dialog, BCG_CUSTOMIZE_TOOLS);
        el.list = GetDlgItem(el.control, BCG_EDITLIST_LIST_ID);
        ASSERT_NE(el.list, nullptr);
        el.Press(BGCEDITLISTBOX_BTN_NEW);
        ASSERT_TRUE(el.Type("Editor", VK_RETURN));
        HWND command = GetDlgItem(dialog, BCG_CUSTOMIZE_TOOL_COMMAND);
        EXPECT_TRUE(IsWindowEnabled(command));
        SendMessageA(command, WM_SETTEXT, 0, (LPARAM) "notepad.exe");
        Idle(w.frame);

        guitest::Click(GetDlgItem(dialog, IDCANCEL));
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
        HMENU tools = GetSubMenu(GetMenu(w.frame), 2);
        SendMessageA(w.frame, WM_INITMENUPOPUP, (WPARAM)tools, MAKELPARAM(2, FALSE));
        char text[64] = "";
        GetMenuStringA(tools, GetMenuItemCount(tools) - 1, text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, "Editor");
        CBCGUserTool* tool = g_pUserToolsManager->FindTool(GetMenuItemID(tools, GetMenuItemCount(tools) - 1));
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(std::string(tool->m_strCommand), "notepad.exe");
        // Out of customisation mode the toolbar entry becomes the toolbar menu again.
        SendMessageA(w.frame, WM_INITMENUPOPUP, (WPARAM)toolbars, MAKELPARAM(0, FALSE));
        EXPECT_EQ(GetMenuItemID(toolbars, 0), (UINT)ID_VIEW_TOOLBAR);
    });
}

TEST(ToolbarKit, ToolbarDocksByItsGripperAndKeepsItsPlaceAndButtons)
{
    DeleteProfile();
    // Drags the toolbar's gripper to a point of the frame's client area.
    auto dragTo = [](const KitWindows& w, int x, int y) {
        RECT rc;
        GetWindowRect(w.toolbar, &rc);
        SendMessageA(w.toolbar, WM_NCLBUTTONDOWN, HTBORDER, MAKELPARAM(rc.left + 3, rc.top + 3));
        POINT pt = {x, y};
        ClientToScreen(w.frame, &pt);
        ScreenToClient(w.toolbar, &pt);
        PostMessageA(w.toolbar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        PostMessageA(w.toolbar, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
        Idle(w.frame);
    };
    auto placeOf = [](const KitWindows& w, HWND child) {
        RECT rc;
        GetWindowRect(child, &rc);
        MapWindowPoints(NULL, w.frame, (POINT*)&rc, 2);
        return rc;
    };
    RunKit([&](const KitWindows& w) {
        RECT client;
        GetClientRect(w.frame, &client);
        dragTo(w, 4, client.bottom / 2);
        RECT tool = placeOf(w, w.toolbar);
        RECT view = placeOf(w, GetDlgItem(w.frame, AFX_IDW_PANE_FIRST));
        EXPECT_EQ(tool.left, 0);
        EXPECT_EQ(tool.top, 0);
        EXPECT_GT(tool.bottom - tool.top, tool.right - tool.left);
        EXPECT_EQ(view.left, tool.right);
        EXPECT_EQ(view.top, 0);
        // The buttons lie one below the other.
        RECT first, second;
        SendMessageA(w.toolbar, TB_GETITEMRECT, 0, (LPARAM)&first);
        SendMessageA(w.toolbar, TB_GETITEMRECT, 1, (LPARAM)&second);
        EXPECT_GE(second.top, first.bottom);
        guitest::SaveScreenshot("toolkit_frame_docked_left");
        // A button dragged off with Alt is gone (the frame lets any button go).
        NMTOOLBARA query = {};
        query.hdr.hwndFrom = w.toolbar;
        query.hdr.idFrom = AFX_IDW_TOOLBAR;
        query.hdr.code = TBN_QUERYDELETE;
        EXPECT_TRUE(SendMessageA(w.frame, WM_NOTIFY, AFX_IDW_TOOLBAR, (LPARAM)&query));
        SendMessageA(w.toolbar, TB_DELETEBUTTON, SendMessageA(w.toolbar, TB_COMMANDTOINDEX, ID_HELP, 0), 0);
    });
    RunKit([&](const KitWindows& w) {
        RECT tool = placeOf(w, w.toolbar);
        EXPECT_EQ(tool.left, 0);
        EXPECT_GT(tool.bottom - tool.top, tool.right - tool.left);
        EXPECT_EQ(SendMessageA(w.toolbar, TB_COMMANDTOINDEX, ID_HELP, 0), -1);
        EXPECT_EQ(SendMessageA(w.toolbar, TB_BUTTONCOUNT, 0, 0), 4);
        // Back to the top, full width, above the view.
        RECT client;
        GetClientRect(w.frame, &client);
        dragTo(w, client.right / 2, 4);
        tool = placeOf(w, w.toolbar);
        EXPECT_EQ(tool.top, 0);
        EXPECT_EQ(tool.right - tool.left, client.right);
        EXPECT_EQ(placeOf(w, GetDlgItem(w.frame, AFX_IDW_PANE_FIRST)).top, tool.bottom);
    });
}

TEST(ToolbarKit, ShortcutKeyNames)
{
    struct
    {
        BYTE fVirt;
        WORD key;
        const char* name;
    } cases[] = {
        {FVIRTKEY, VK_F8, "F8"},
        {FVIRTKEY | FCONTROL | FSHIFT, VK_F8, "Ctrl+Shift+F8"},
        {FVIRTKEY | FALT, 'X', "Alt+X"},
        {FCONTROL, 'q', "Ctrl+q"}, // a character, not a key
    };
    for (const auto& c : cases)
    {
        ACCEL key = {c.fVirt, c.key, 1};
        EXPECT_EQ(std::string(CBCGKeyboardManager::KeyName(key)), c.name);
    }
}

namespace {

// Opens the customising dialog on its Keyboard page with a command selected.
HWND OpenKeyboardPage(const KitWindows& w, const char* command)
{
    PostMessageA(w.frame, WM_COMMAND, ID_VIEW_CUSTOMIZE, 0);
    HWND dialog = guitest::WaitForWindow("#32770", "Customize", 30000);
    if (!dialog)
        return NULL;
    ShowCustomizePage(dialog, 2);
    SelectRow(dialog, BCG_CUSTOMIZE_KEY_COMMANDS, command);
    return dialog;
}

void CloseDialog(HWND dialog)
{
    guitest::Click(GetDlgItem(dialog, IDCANCEL));
    WaitUntil([&] { return !IsWindow(dialog); });
}

// Presses keys at the frame and gives back how often Tool A and Locked ran.
std::string PressKeys(HWND frame, std::initializer_list<UINT> keys)
{
    for (UINT vk : keys)
        guitest::SendKey(frame, vk);
    Idle(frame);
    return "toolA " + g_kitLog.Get("toolA") + ", locked " + g_kitLog.Get("locked");
}

} // namespace

TEST(ToolbarKit, ShortcutKeysAreAssignedRemovedKeptAndReset)
{
    DeleteProfile();
    RunKit([](const KitWindows& w) {
        HWND dialog = OpenKeyboardPage(w, "Tool A");
        ASSERT_NE(dialog, nullptr);
        HWND keys = GetDlgItem(dialog, BCG_CUSTOMIZE_KEYS);
        EXPECT_EQ(ListRows(keys), std::vector<std::string>{});
        SendMessageA(GetDlgItem(dialog, BCG_CUSTOMIZE_NEW_KEY), HKM_SETHOTKEY, VK_F8, 0);
        guitest::Click(GetDlgItem(dialog, BCG_CUSTOMIZE_ASSIGN));
        EXPECT_EQ(ListRows(keys), std::vector<std::string>{"F8"});
        Idle(w.frame);
        guitest::SaveScreenshot("toolkit_customize_keyboard");
        // Locked loses its key F7.
        SelectRow(dialog, BCG_CUSTOMIZE_KEY_COMMANDS, "Locked");
        EXPECT_EQ(ListRows(keys), std::vector<std::string>{"F7"});
        SendMessageA(keys, LB_SETCURSEL, 0, 0);
        guitest::Click(GetDlgItem(dialog, BCG_CUSTOMIZE_REMOVE_KEY));
        EXPECT_EQ(ListRows(keys), std::vector<std::string>{});
        CloseDialog(dialog);
        EXPECT_EQ(PressKeys(w.frame, {VK_F8, VK_F7}), "toolA 1, locked ");
    });
    // Kept for the next start, until the saved state is reset.
    RunKit([](const KitWindows& w) { EXPECT_EQ(PressKeys(w.frame, {VK_F8, VK_F7}), "toolA 1, locked "); });
    EXPECT_TRUE(CBCGRegistry(FALSE, FALSE).DeleteKey("Software\\" KITAPP_REGISTRY_KEY "\\Kit Test\\TBSettings"));
    RunKit([](const KitWindows& w) {
        EXPECT_EQ(PressKeys(w.frame, {VK_F8, VK_F7}), "toolA , locked 1");
        // "Reset All" gives back the keys of the resource.
        HWND dialog = OpenKeyboardPage(w, "Tool A");
        ASSERT_NE(dialog, nullptr);
        SendMessageA(GetDlgItem(dialog, BCG_CUSTOMIZE_NEW_KEY), HKM_SETHOTKEY, VK_F8, 0);
        guitest::Click(GetDlgItem(dialog, BCG_CUSTOMIZE_ASSIGN));
        EXPECT_EQ(ListRows(GetDlgItem(dialog, BCG_CUSTOMIZE_KEYS)), std::vector<std::string>{"F8"});
        guitest::Click(GetDlgItem(dialog, BCG_CUSTOMIZE_RESET_KEYS));
        EXPECT_EQ(ListRows(GetDlgItem(dialog, BCG_CUSTOMIZE_KEYS)), std::vector<std::string>{});
        CloseDialog(dialog);
        EXPECT_EQ(PressKeys(w.frame, {VK_F8, VK_F7}), "toolA , locked 2");
    });
}

namespace {

// A bitmap file of 16 x 15 images side by side, each of one colour (24 bits per pixel).
void WriteImagesBitmap(const std::string& path, const std::vector<COLORREF>& colors)
{
    int width = 16 * (int)colors.size(), height = 15;
    int stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biSizeImage = (DWORD)(stride * height);
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + info.biSizeImage;
    std::vector<uint8_t> bytes((const uint8_t*)&file, (const uint8_t*)&file + sizeof file);
    bytes.insert(bytes.end(), (const uint8_t*)&info, (const uint8_t*)&info + sizeof info);
    for (int y = 0; y < height; ++y)
    {
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < width; ++x)
        {
            COLORREF c = colors[x / 16];
            row[3 * x] = GetBValue(c);
            row[3 * x + 1] = GetGValue(c);
            row[3 * x + 2] = GetRValue(c);
        }
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    WriteFileBytes(path, bytes);
}

int ButtonImage(HWND toolbar, UINT id)
{
    TBBUTTON button = {};
    SendMessageA(toolbar, TB_GETBUTTON, SendMessageA(toolbar, TB_COMMANDTOINDEX, id, 0), (LPARAM)&button);
    return button.iBitmap;
}

} // namespace

TEST(ToolbarKit, UserImagesAreGivenToButtonsAndKept)
{
    DeleteProfile();
    g_userImagesPath = WorkFile("UserImages.bmp");
    WriteImagesBitmap(g_userImagesPath, {RGB(255, 0, 0), RGB(0, 0, 255)});
    RunKit([](const KitWindows& w) {
        // The four images of the resource, then the two user images.
        HIMAGELIST images = (HIMAGELIST)SendMessageA(w.toolbar, TB_GETIMAGELIST, 0, 0);
        EXPECT_EQ(ImageList_GetImageCount(images), 6);
        EXPECT_EQ(ButtonImage(w.toolbar, ID_TOOL_A), 1);
        PostMessageA(w.frame, WM_COMMAND, ID_VIEW_CUSTOMIZE, 0);
        HWND dialog = guitest::WaitForWindow("#32770", "Customize", 30000);
        ASSERT_NE(dialog, nullptr);
        ShowCustomizePage(dialog, 1);
        SelectRow(dialog, BCG_CUSTOMIZE_COMMANDS, "Tool A");
        HWND image = GetDlgItem(dialog, BCG_CUSTOMIZE_IMAGE);
        EXPECT_EQ(SendMessageA(image, CB_GETCOUNT, 0, 0), 3);
        EXPECT_EQ(SendMessageA(image, CB_GETCURSEL, 0, 0), 0);
        SendMessageA(image, CB_SETCURSEL, 2, 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(BCG_CUSTOMIZE_IMAGE, CBN_SELCHANGE), (LPARAM)image);
        EXPECT_EQ(ButtonImage(w.toolbar, ID_TOOL_A), 5);
        CloseDialog(dialog);
    });
    RunKit([](const KitWindows& w) {
        EXPECT_EQ(ButtonImage(w.toolbar, ID_TOOL_A), 5);
        // Reset gives the button its own image again.
        PostMessageA(w.frame, WM_COMMAND, ID_VIEW_CUSTOMIZE, 0);
        HWND dialog = guitest::WaitForWindow("#32770", "Customize", 30000);
        ASSERT_NE(dialog, nullptr);
        guitest::Click(GetDlgItem(dialog, BCG_CUSTOMIZE_RESET));
        EXPECT_EQ(ButtonImage(w.toolbar, ID_TOOL_A), 1);
        CloseDialog(dialog);
    });
    g_userImagesPath.clear();
    DeleteProfile();
}
