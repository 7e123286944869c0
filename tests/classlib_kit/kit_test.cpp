// The toolbar kit's frame driven from a second thread: toolbar and menu commands, a disabled
// command, the status bar, the saved bar state, user tools and the toolbar's context menu.
#include <gtest/gtest.h>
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

// Lets the frame's idle processing run: a posted message behind the ones sent so far, then the
// time the queue needs to become empty.
void Idle(HWND frame)
{
    PostMessageA(frame, WM_NULL, 0, 0);
    SendMessageA(frame, WM_NULL, 0, 0);
    Sleep(150);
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

std::string PaneText(HWND status, int pane)
{
    char text[256] = "";
    SendMessageA(status, SB_GETTEXTA, pane, (LPARAM)text);
    return text;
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
            char text[64] = "";
            SendMessageA(w.toolbar, TB_GETBUTTONTEXTA, ids[i], (LPARAM)text);
            EXPECT_STREQ(text, labels[i]) << i;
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
    DeleteProfile(); // bars shown, no user tools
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
        for (int i = 0; i < 250 && content.empty(); ++i)
        {
            Sleep(20);
            std::vector<uint8_t> bytes = ReadFileBytes(record);
            content.assign(bytes.begin(), bytes.end());
        }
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

TEST(ToolbarKit, ToolbarContextMenuGoesToTheFrame)
{
    RunKit([](const KitWindows& w) {
        PostMessageA(w.toolbar, WM_CONTEXTMENU, (WPARAM)w.toolbar, MAKELPARAM(30, 40));
        EXPECT_EQ(g_kitLog.WaitFor("toolbarmenu"), "30,40");
    });
}

TEST(ToolbarKit, ColourButtonSendsTheChosenColour)
{
    DeleteProfile(); // bars shown, no user tools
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
            HWND popup = guitest::WaitForWindow(BCG_COLOR_POPUP_CLASS, NULL, 5000);
            ASSERT_NE(popup, nullptr) << c.what;
            if (count == 0)
                guitest::SaveScreenshot("toolkit_color_palette");
            clickAt(popup, c.where);
            ++count;
            for (int i = 0; i < 250 && g_kitLog.Get("colorcount") != std::to_string(count); ++i)
                Sleep(20);
            EXPECT_EQ(g_kitLog.Get("colorcount"), std::to_string(count)) << c.what;
            EXPECT_EQ(g_kitLog.Get("color"), c.color) << c.what;
        }

        // "Other" opens the colour dialog on the current colour; its OK sends that colour.
        PostMessageA(button, BM_CLICK, 0, 0);
        HWND popup = guitest::WaitForWindow(BCG_COLOR_POPUP_CLASS, NULL, 5000);
        ASSERT_NE(popup, nullptr);
        clickAt(popup, layout.OtherRect());
        HWND dialog = guitest::WaitForWindow("#32770", "Color", 5000);
        ASSERT_NE(dialog, nullptr);
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(dialog, IDOK));
        for (int i = 0; i < 250 && g_kitLog.Get("colorcount") != std::to_string(count + 1); ++i)
            Sleep(20);
        EXPECT_EQ(g_kitLog.Get("colorcount"), std::to_string(count + 1));
        EXPECT_EQ(g_kitLog.Get("color"), "0");

        // Escape closes the palette without a command.
        PostMessageA(button, BM_CLICK, 0, 0);
        popup = guitest::WaitForWindow(BCG_COLOR_POPUP_CLASS, NULL, 5000);
        ASSERT_NE(popup, nullptr);
        guitest::SendKey(popup, VK_ESCAPE);
        for (int i = 0; i < 250 && IsWindow(popup); ++i)
            Sleep(20);
        EXPECT_FALSE(IsWindow(popup));
        EXPECT_EQ(g_kitLog.Get("colorcount"), std::to_string(count + 1));
    });
}

TEST(ToolbarKit, EditListNotifiesEachChangeOnce)
{
    DeleteProfile(); // bars shown, no user tools
    RunKit([](const KitWindows& w) {
        HWND view = GetDlgItem(w.frame, AFX_IDW_PANE_FIRST);
        HWND box = GetDlgItem(view, IDC_EDIT_LIST);
        ASSERT_NE(box, nullptr);
        HWND list = FindWindowExA(box, NULL, WC_LISTVIEWA, NULL);
        ASSERT_NE(list, nullptr);
        auto button = [&](const char* text) { return FindWindowExA(box, NULL, "Button", text); };
        auto rows = [&] {
            std::string all;
            int n = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
            for (int i = 0; i < n; ++i)
            {
                char text[64] = "";
                LVITEMA item = {};
                item.pszText = text;
                item.cchTextMax = sizeof text;
                SendMessageA(list, LVM_GETITEMTEXTA, i, (LPARAM)&item);
                all += (i ? "," : "") + std::string(text);
            }
            return all;
        };
        auto typeIntoEdit = [&](const char* text) {
            HWND edit = NULL;
            for (int i = 0; i < 100 && !(edit = (HWND)SendMessageA(list, LVM_GETEDITCONTROL, 0, 0)); ++i)
                Sleep(20);
            if (!edit)
                return false;
            guitest::SetText(edit, text);
            guitest::SendKey(edit, VK_RETURN);
            Idle(w.frame);
            return true;
        };
        auto select = [&](int row) {
            LVITEMA item = {};
            item.state = item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
            SendMessageA(list, LVM_SETITEMSTATE, row, (LPARAM)&item);
        };

        PostMessageA(button("New"), BM_CLICK, 0, 0);
        ASSERT_TRUE(typeIntoEdit("alpha"));
        PostMessageA(button("New"), BM_CLICK, 0, 0);
        ASSERT_TRUE(typeIntoEdit("beta"));
        PostMessageA(button("New"), BM_CLICK, 0, 0);
        ASSERT_TRUE(typeIntoEdit("")); // left empty: dropped without a notification
        EXPECT_EQ(rows(), "alpha,beta");
        EXPECT_EQ(g_kitLog.Get("events"), "add:0=alpha;add:1=beta");

        g_kitLog.Set("events", "");
        PostMessageA(list, LVM_EDITLABELA, 0, 0);
        ASSERT_TRUE(typeIntoEdit("gamma"));
        PostMessageA(list, LVM_EDITLABELA, 0, 0);
        ASSERT_TRUE(typeIntoEdit("gamma")); // unchanged: no notification
        select(1);
        guitest::Click(button("Up"));
        EXPECT_EQ(rows(), "beta,gamma");
        guitest::Click(button("Down"));
        EXPECT_EQ(rows(), "gamma,beta");
        Idle(w.frame);
        EXPECT_EQ(g_kitLog.Get("events"), "rename:0=gamma;up:0;down:1");

        // The same by keys: Alt+Up and Alt+Down move, Insert adds.
        g_kitLog.Set("events", "");
        select(1);
        PostMessageA(list, WM_SYSKEYDOWN, VK_UP, 1 | (1 << 29));
        Idle(w.frame);
        EXPECT_EQ(rows(), "beta,gamma");
        PostMessageA(list, WM_SYSKEYDOWN, VK_DOWN, 1 | (1 << 29));
        Idle(w.frame);
        EXPECT_EQ(rows(), "gamma,beta");
        PostMessageA(list, WM_KEYDOWN, VK_INSERT, 1);
        ASSERT_TRUE(typeIntoEdit("delta"));
        EXPECT_EQ(rows(), "gamma,beta,delta");
        EXPECT_EQ(g_kitLog.Get("events"), "up:0;down:1;add:2=delta");

        g_kitLog.Set("events", "");
        select(0);
        PostMessageA(list, LVM_EDITLABELA, 0, 0);
        HWND browse = button("...");
        for (int i = 0; i < 100 && !IsWindowVisible(browse); ++i)
            Sleep(20);
        EXPECT_TRUE(IsWindowVisible(browse));
        guitest::SaveScreenshot("toolkit_edit_list");
        PostMessageA(browse, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        PostMessageA(browse, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        Idle(w.frame);
        guitest::Click(button("Delete"));
        Idle(w.frame);
        EXPECT_EQ(rows(), "beta,delta");
        EXPECT_EQ(g_kitLog.Get("events"), "browse:0;before-remove:0;remove:0");
        // The Delete key removes the selected row the same way.
        g_kitLog.Set("events", "");
        select(1);
        PostMessageA(list, WM_KEYDOWN, VK_DELETE, 1);
        Idle(w.frame);
        EXPECT_EQ(rows(), "beta");
        EXPECT_EQ(g_kitLog.Get("events"), "before-remove:1;remove:1");
    });
}

TEST(ToolbarKit, CustomiseWindowShowsBarsAndEndsCustomisationMode)
{
    DeleteProfile(); // bars shown, no user tools
    RunKit([](const KitWindows& w) {
        HMENU view = GetSubMenu(GetMenu(w.frame), 1);
        HMENU toolbars = GetSubMenu(view, 0);
        PostMessageA(w.frame, WM_COMMAND, ID_VIEW_CUSTOMIZE, 0);
        HWND custom = guitest::WaitForWindow(NULL, "Customize", 5000);
        ASSERT_NE(custom, nullptr);
        // In customisation mode the toolbars entry of the View menu is not replaced.
        SendMessageA(w.frame, WM_INITMENUPOPUP, (WPARAM)toolbars, MAKELPARAM(0, FALSE));
        EXPECT_EQ(GetMenuItemID(toolbars, 0), (UINT)ID_TOOLBARS_ENTRY);

        HWND list = FindWindowExA(custom, NULL, WC_LISTVIEWA, NULL);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 1);
        char text[64] = "";
        LVITEMA item = {};
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(list, LVM_GETITEMTEXTA, 0, (LPARAM)&item);
        EXPECT_STREQ(text, "Standard");
        EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
        guitest::SaveScreenshot("toolkit_customize");

        // Unchecking the bar hides it.
        item.stateMask = LVIS_STATEIMAGEMASK;
        item.state = INDEXTOSTATEIMAGEMASK(1);
        SendMessageA(list, LVM_SETITEMSTATE, 0, (LPARAM)&item);
        EXPECT_FALSE(IsWindowVisible(w.toolbar));

        guitest::Click(FindWindowExA(custom, NULL, "Button", "&Help"));
        EXPECT_EQ(g_kitLog.Get("customizehelp"), "0");
        guitest::Click(FindWindowExA(custom, NULL, "Button", "Close"));
        EXPECT_FALSE(IsWindow(custom));
        SendMessageA(w.frame, WM_INITMENUPOPUP, (WPARAM)toolbars, MAKELPARAM(0, FALSE));
        EXPECT_EQ(GetMenuItemID(toolbars, 0), (UINT)ID_VIEW_TOOLBAR);
    });
}
