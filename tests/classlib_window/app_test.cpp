// The test application started on the test program's main thread and driven from a second thread
// with messages, as a user would drive it: commands, menus, accelerators, dialogs, sheets and
// controls. Message boxes are answered through the class library's hook.
#include <gtest/gtest.h>
#include <ole2.h>
#include <deque>
#include <functional>
#include <thread>
#include "guitest.h"
#include "testapp.h"

namespace {

std::string WorkFile(const char* name)
{
    char dir[MAX_PATH];
    GetCurrentDirectoryA(sizeof dir, dir);
    return std::string(dir) + "\\" + name;
}

// Message boxes: each is recorded; the answers given are taken from a queue (IDNO when empty).
std::mutex g_boxMutex;
std::vector<std::string> g_boxes;
std::deque<int> g_answers;

int AnswerBox(const char* text, UINT)
{
    std::lock_guard<std::mutex> lock(g_boxMutex);
    g_boxes.push_back(text);
    if (g_answers.empty())
        return IDNO;
    int answer = g_answers.front();
    g_answers.pop_front();
    return answer;
}

std::vector<std::string> TakeBoxes()
{
    std::lock_guard<std::mutex> lock(g_boxMutex);
    std::vector<std::string> boxes;
    boxes.swap(g_boxes);
    return boxes;
}

void PlanAnswers(std::initializer_list<int> answers)
{
    std::lock_guard<std::mutex> lock(g_boxMutex);
    g_answers.assign(answers);
}

void DeleteProfile()
{
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\" TESTAPP_REGISTRY_KEY);
}

// Runs the application's start-up and message loop on this thread while the driver runs on a
// second one with the main window. When the driver returns, the main window is closed (answering
// No to a save prompt) and the loop ends.
void RunApp(const std::function<void(HWND frame, HWND view)>& driver)
{
    g_log.Clear();
    TakeBoxes();
    AfxSetMessageBoxHook(AnswerBox);
    ASSERT_TRUE(theApp.InitInstance());
    ASSERT_NE(theApp.m_pMainWnd, nullptr);
    HWND frame = theApp.m_pMainWnd->m_hWnd;
    HWND view = GetDlgItem(frame, AFX_IDW_PANE_FIRST);
    std::thread drive([&] {
        driver(frame, view);
        PlanAnswers({});
        PostMessageA(frame, WM_COMMAND, ID_APP_EXIT, 0);
    });
    theApp.Run();
    drive.join();
    AfxSetMessageBoxHook(NULL);
}

// Sends a command as a menu item does (no control window).
void Command(HWND frame, UINT id)
{
    SendMessageA(frame, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

// Waits until the messages posted to the frame so far have been handled: a posted command behind
// them answers.
void Flush(HWND frame)
{
    g_log.Unset("doc");
    PostMessageA(frame, WM_COMMAND, ID_DUMP_DOC, 0);
    g_log.WaitFor("doc");
}

std::string DumpDoc(HWND frame)
{
    Command(frame, ID_DUMP_DOC);
    return g_log.Get("doc");
}

// The state of a menu item after the frame prepared its popup as when it opens.
UINT ItemStateAfterOpening(HWND frame, int popup, UINT id)
{
    HMENU hPopup = GetSubMenu(GetMenu(frame), popup);
    SendMessageA(frame, WM_INITMENUPOPUP, (WPARAM)hPopup, MAKELPARAM(popup, FALSE));
    return GetMenuState(hPopup, id, MF_BYCOMMAND);
}

std::string MenuText(HWND frame, int popup, int position)
{
    char text[300] = "";
    GetMenuStringA(GetSubMenu(GetMenu(frame), popup), position, text, sizeof text, MF_BYPOSITION);
    return text;
}

HWND WaitForDialog(const char* title)
{
    return guitest::WaitForWindow("#32770", title);
}

// A visible dialog owned by the window (a wizard's caption follows its pages).
HWND WaitForOwnedDialog(HWND owner)
{
    HWND found = NULL;
    guitest::WaitUntil([&] {
        for (HWND w = FindWindowExA(NULL, NULL, "#32770", NULL); w; w = FindWindowExA(NULL, w, "#32770", NULL))
            if (GetWindow(w, GW_OWNER) == owner && IsWindowVisible(w))
            {
                found = w;
                return true;
            }
        return false;
    }, 30000);
    return found;
}

// Types a full path into the open or save dialog of that title and confirms it; FALSE when the
// dialog did not appear.
bool AnswerFileDialog(const char* title, const std::string& path)
{
    HWND dlg = WaitForDialog(title);
    if (!dlg)
        return false;
    HWND name = guitest::FindControl(dlg, cmb13);
    if (!name)
        name = guitest::FindControl(dlg, edt1);
    guitest::SetText(name, path.c_str());
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(dlg, IDOK));
    guitest::WaitUntil([&] { return !IsWindow(dlg); }, 30000);
    return true;
}

// The window with the keyboard focus on the application's thread.
HWND FocusOf(HWND window)
{
    GUITHREADINFO info = {sizeof info};
    GetGUIThreadInfo(GetWindowThreadProcessId(window, NULL), &info);
    return info.hwndFocus;
}

int Width(const RECT& rc)
{
    return rc.right - rc.left;
}
int Height(const RECT& rc)
{
    return rc.bottom - rc.top;
}

} // namespace

TEST(WindowLayerApp, StartsWithNewDocumentAndTitle)
{
    DeleteProfile();
    RunApp([](HWND frame, HWND view) {
        EXPECT_TRUE(IsWindowVisible(frame));
        EXPECT_NE(view, nullptr);
        EXPECT_EQ(guitest::GetText(frame), "Layer Test - TestDoc");
        EXPECT_EQ(DumpDoc(frame), "|0|0|TestDoc|");
        Command(frame, ID_CHANGE_DOC);
        EXPECT_EQ(DumpDoc(frame), "x|1|1|TestDoc|");
    });
}

TEST(WindowLayerApp, CommandsRouteFromViewToApplication)
{
    struct Case
    {
        UINT id;
        const char* handledBy;
    } cases[] = {
        {ID_ROUTE_VIEW, "view:route"},     {ID_ROUTE_DOC, "doc:route"}, {ID_ROUTE_TEMPLATE, "template:route"},
        {ID_ROUTE_FRAME, "frame:route"},   {ID_ROUTE_APP, "app:route"},
        {ID_ROUTE_SHARED, "view:shared"}, // the view comes first
    };
    RunApp([&](HWND frame, HWND) {
        for (const Case& c : cases)
        {
            g_log.Clear();
            Command(frame, c.id);
            EXPECT_EQ(g_log.Entries(), std::vector<std::string>{c.handledBy}) << "command " << c.id;
        }
    });
}

TEST(WindowLayerApp, DisabledCommandIsRefusedFromMenuAndAccelerator)
{
    RunApp([](HWND frame, HWND) {
        // Enabled: the menu item is active, and the menu and the accelerator run the command.
        EXPECT_EQ(ItemStateAfterOpening(frame, 1, ID_LOCKED) & MF_GRAYED, 0u);
        Command(frame, ID_LOCKED);
        guitest::SendKey(frame, VK_F7);
        Flush(frame);
        EXPECT_EQ(g_log.Entries(), (std::vector<std::string>{"doc:locked", "doc:locked"}));

        // Disabled by its update handler: greyed, and refused both ways.
        g_log.Clear();
        Command(frame, ID_TOGGLE_LOCK);
        EXPECT_NE(ItemStateAfterOpening(frame, 1, ID_LOCKED) & MF_GRAYED, 0u);
        Command(frame, ID_LOCKED);
        guitest::SendKey(frame, VK_F7);
        Flush(frame);
        EXPECT_TRUE(g_log.Entries().empty());

        // A command that nobody handles is greyed too.
        EXPECT_NE(ItemStateAfterOpening(frame, 1, ID_NO_HANDLER) & MF_GRAYED, 0u);
    });
}

TEST(WindowLayerApp, SavesOpensPromptsAndRemembersRecentFiles)
{
    DeleteProfile();
    std::string path = WorkFile("first.tdc");
    DeleteFileA(path.c_str());
    RunApp([&](HWND frame, HWND) {
        Command(frame, ID_CHANGE_DOC);
        Command(frame, ID_CHANGE_DOC);

        // Save without a path asks for a name.
        PostMessageA(frame, WM_COMMAND, ID_FILE_SAVE, 0);
        ASSERT_TRUE(AnswerFileDialog("Save As", path));
        EXPECT_EQ(DumpDoc(frame), "xx|2|0|first.tdc|" + path);
        EXPECT_EQ(guitest::GetText(frame), "Layer Test - first.tdc");

        // The file holds the document's archive: the text (length byte, bytes) and the number.
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        BYTE bytes[16];
        DWORD got = 0;
        ReadFile(h, bytes, sizeof bytes, &got, NULL);
        CloseHandle(h);
        EXPECT_EQ(std::vector<BYTE>(bytes, bytes + got), (std::vector<BYTE>{2, 'x', 'x', 2, 0, 0, 0}));

        // The recent-file list shows it in place of the placeholder.
        ItemStateAfterOpening(frame, 0, ID_FILE_MRU_FILE1);
        EXPECT_EQ(MenuText(frame, 0, 5), "&1 " + path);

        // New with changes: Cancel keeps everything, No starts a new document.
        Command(frame, ID_CHANGE_DOC);
        PlanAnswers({IDCANCEL});
        Command(frame, ID_FILE_NEW);
        EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Save changes to first.tdc?"});
        EXPECT_EQ(DumpDoc(frame), "xxx|3|1|first.tdc|" + path);
        PlanAnswers({IDNO});
        Command(frame, ID_FILE_NEW);
        EXPECT_EQ(TakeBoxes().size(), 1u);
        EXPECT_EQ(DumpDoc(frame), "|0|0|TestDoc|");

        // Opening from the recent-file list reads the saved document back.
        Command(frame, ID_FILE_MRU_FILE1);
        EXPECT_EQ(DumpDoc(frame), "xx|2|0|first.tdc|" + path);
        EXPECT_TRUE(TakeBoxes().empty());
    });
    // The list outlives the run, in the profile.
    theApp.LoadStdProfileSettings(4);
    ASSERT_NE(theApp.m_pRecentFileList, nullptr);
    EXPECT_EQ((*theApp.m_pRecentFileList)[0], CString(path.c_str()));
}

TEST(WindowLayerApp, DamagedFileIsReportedAndLeavesANewDocument)
{
    std::string path = WorkFile("damaged.tdc");
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    DWORD written = 0;
    WriteFile(h, "\x05" "ab", 3, &written, NULL); // a text of 5 bytes with only 2 of them
    CloseHandle(h);
    RunApp([&](HWND frame, HWND) {
        Command(frame, ID_CHANGE_DOC);
        PlanAnswers({IDNO});
        PostMessageA(frame, WM_COMMAND, ID_FILE_OPEN, 0);
        ASSERT_TRUE(AnswerFileDialog("Open", path));
        // The save prompt, then the failure naming the file; the half-read data is dropped.
        std::vector<std::string> boxes;
        guitest::WaitUntil([&] {
            for (const std::string& b : TakeBoxes())
                boxes.push_back(b);
            return boxes.size() >= 2;
        }, 30000);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0], "Save changes to TestDoc?");
        EXPECT_NE(boxes[1].find("damaged.tdc"), std::string::npos) << boxes[1];
        EXPECT_EQ(DumpDoc(frame), "|0|0|TestDoc|");
    });
}

// The session's end asks the close's save question of a modified document: Cancel refuses the
// end, No lets it come; the document stays open as it was either way (another program may still
// keep the session). An unmodified document lets it end without a word.
TEST(WindowLayerApp, SessionEndAsksToSaveAModifiedDocument)
{
    RunApp([](HWND frame, HWND) {
        EXPECT_EQ(SendMessageA(frame, WM_QUERYENDSESSION, 0, 0), 1);
        EXPECT_TRUE(TakeBoxes().empty());
        Command(frame, ID_CHANGE_DOC);
        std::string changed = DumpDoc(frame);
        for (int answer : {IDCANCEL, IDNO}) {
            PlanAnswers({answer});
            EXPECT_EQ(SendMessageA(frame, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), answer == IDNO ? 1 : 0);
            EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Save changes to TestDoc?"});
            EXPECT_EQ(DumpDoc(frame), changed);
            EXPECT_TRUE(IsWindow(frame));
        }
    });
}

TEST(WindowLayerApp, ModalDialogExchangesDataAndRefusesABadNumber)
{
    RunApp([](HWND frame, HWND) {
        PostMessageA(frame, WM_COMMAND, ID_DATA_DIALOG, 0);
        HWND dlg = WaitForDialog("Data Entry");
        ASSERT_NE(dlg, nullptr);
        // Members went to the controls.
        EXPECT_EQ(guitest::GetText(GetDlgItem(dlg, IDC_NAME)), "initial");
        EXPECT_EQ(guitest::GetText(GetDlgItem(dlg, IDC_COUNT)), "7");
        EXPECT_TRUE(guitest::IsChecked(GetDlgItem(dlg, IDC_FLAG)));

        // The help key, pressed on the keyboard: the system asks the dialog for help about the control
        // with the focus (the first field).
        SetForegroundWindow(dlg);
        keybd_event(VK_F1, 0, 0, 0);
        keybd_event(VK_F1, 0, KEYEVENTF_KEYUP, 0);
        EXPECT_EQ(g_log.WaitFor("helpinfo"), std::to_string(IDC_NAME));

        // The Help button asks the frame for the dialog's context.
        guitest::Click(GetDlgItem(dlg, ID_HELP));
        EXPECT_EQ(g_log.Get("help"), std::to_string(HELP_CONTEXT) + "|" + std::to_string(HID_BASE_RESOURCE + IDD_DATA));

        struct Bad
        {
            const char* text;
        } bad[] = {{"12x"}, {""}, {"1 2"}, {"99999999999"}, {"-"}};
        for (const Bad& b : bad)
        {
            guitest::SetText(GetDlgItem(dlg, IDC_COUNT), b.text);
            guitest::Click(GetDlgItem(dlg, IDOK));
            EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Please enter an integer."}) << b.text;
            EXPECT_TRUE(IsWindow(dlg)) << b.text;
            EXPECT_EQ(FocusOf(dlg), GetDlgItem(dlg, IDC_COUNT)) << b.text;
        }
        guitest::SetText(GetDlgItem(dlg, IDC_NAME), "typed");
        guitest::SetText(GetDlgItem(dlg, IDC_COUNT), " -42 ");
        guitest::SetChecked(GetDlgItem(dlg, IDC_FLAG), false);
        guitest::Click(GetDlgItem(dlg, IDOK));
        EXPECT_EQ(g_log.WaitFor("data"), std::to_string(IDOK) + "|typed|-42|0");

        // Cancel leaves the members as they were.
        g_log.Clear();
        PostMessageA(frame, WM_COMMAND, ID_DATA_DIALOG, 0);
        dlg = WaitForDialog("Data Entry");
        ASSERT_NE(dlg, nullptr);
        guitest::SetText(GetDlgItem(dlg, IDC_COUNT), "5");
        guitest::Click(GetDlgItem(dlg, IDCANCEL));
        EXPECT_EQ(g_log.WaitFor("data"), std::to_string(IDCANCEL) + "|initial|7|1");
    });
}

TEST(WindowLayerApp, NestedChildSheetsResizeWithTheFrame)
{
    RunApp([](HWND frame, HWND view) {
        // view -> sheet 1 -> page 1 -> sheet 2 -> page 2 -> sheet 3 -> page 3
        HWND inner = nullptr;
        int depth = 0;
        for (HWND parent = view; parent;)
        {
            HWND sheet = FindWindowExA(parent, NULL, "#32770", NULL);
            if (!sheet)
                break;
            HWND page = (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
            ASSERT_NE(page, nullptr);
            EXPECT_TRUE(GetWindowLongA(sheet, GWL_STYLE) & WS_CHILD);
            EXPECT_FALSE(GetWindowLongA(sheet, GWL_STYLE) & WS_CAPTION);
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(sheet, IDOK)));
            ++depth;
            inner = page;
            parent = page;
        }
        ASSERT_EQ(depth, 3);
        EXPECT_EQ(guitest::GetText(GetDlgItem(inner, IDC_PLACE)), "Level 3");
        guitest::SaveScreenshot("classlib_window_nested_sheets");

        RECT frameBefore, pageBefore;
        GetWindowRect(frame, &frameBefore);
        GetWindowRect(inner, &pageBefore);
        SetWindowPos(frame, NULL, 0, 0, Width(frameBefore) + 120, Height(frameBefore) + 80,
                     SWP_NOMOVE | SWP_NOZORDER);
        RECT pageAfter;
        GetWindowRect(inner, &pageAfter);
        EXPECT_EQ(Width(pageAfter) - Width(pageBefore), 120);
        EXPECT_EQ(Height(pageAfter) - Height(pageBefore), 80);
    });
}

TEST(WindowLayerApp, WizardWalksBackNextAndFinish)
{
    RunApp([](HWND frame, HWND) {
        PostMessageA(frame, WM_COMMAND, ID_RUN_WIZARD, 0);
        HWND sheet = WaitForOwnedDialog(frame);
        ASSERT_NE(sheet, nullptr);
        auto page = [&] { return (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0); };
        auto press = [&](int button) {
            SendMessageA(sheet, PSM_PRESSBUTTON, button, 0);
            // The sheet's modal loop looks at its end flag after each message it takes.
            PostMessageA(sheet, WM_NULL, 0, 0);
        };
        // The pages post their button states: wait until they have arrived.
        auto buttonsBecome = [&](const std::string& expected) {
            std::string state;
            guitest::WaitUntil([&] {
                HWND next = GetDlgItem(sheet, ID_WIZNEXT), finish = GetDlgItem(sheet, ID_WIZFINISH);
                state = std::string(IsWindowEnabled(GetDlgItem(sheet, ID_WIZBACK)) ? "B" : "-") +
                        (IsWindowVisible(next) && IsWindowEnabled(next) ? "N" : "-") +
                        (IsWindowVisible(finish) && IsWindowEnabled(finish) ? "F" : "-");
                return state == expected;
            }, 30000);
            return state;
        };
        EXPECT_NE(GetDlgItem(page(), IDC_SKIP), nullptr);
        EXPECT_EQ(buttonsBecome("-N-"), "-N-");
        press(PSBTN_NEXT);
        ASSERT_NE(GetDlgItem(page(), IDC_STEPNAME), nullptr);
        EXPECT_EQ(buttonsBecome("BN-"), "BN-");
        guitest::SetText(GetDlgItem(page(), IDC_STEPNAME), "Walker");
        press(PSBTN_BACK);
        EXPECT_NE(GetDlgItem(page(), IDC_SKIP), nullptr);
        press(PSBTN_NEXT);
        press(PSBTN_NEXT);
        EXPECT_EQ(GetDlgItem(page(), IDC_STEPNAME), nullptr);
        EXPECT_EQ(buttonsBecome("B-F"), "B-F");
        guitest::WaitPainted(sheet);
        guitest::SaveScreenshot("classlib_window_wizard");
        press(PSBTN_FINISH);
        EXPECT_EQ(g_log.WaitFor("wizard"), std::to_string(ID_WIZFINISH) + "|Walker");

        // A page that returns another page's id skips the pages between, both ways.
        g_log.Clear();
        PostMessageA(frame, WM_COMMAND, ID_RUN_WIZARD, 0);
        sheet = WaitForOwnedDialog(frame);
        ASSERT_NE(sheet, nullptr) << g_log.Get("wizard");
        guitest::SetChecked(GetDlgItem(page(), IDC_SKIP), true);
        buttonsBecome("-N-");
        press(PSBTN_NEXT);
        EXPECT_EQ(GetDlgItem(page(), IDC_STEPNAME), nullptr);
        EXPECT_EQ(GetDlgItem(page(), IDC_SKIP), nullptr);
        press(PSBTN_BACK);
        EXPECT_NE(GetDlgItem(page(), IDC_SKIP), nullptr);
        press(PSBTN_CANCEL);
        EXPECT_EQ(g_log.WaitFor("wizard"), std::to_string(IDCANCEL) + "|");
    });
}

TEST(WindowLayerApp, ContextMenuCommandReachesTheView)
{
    RunApp([](HWND frame, HWND view) {
        RECT rc;
        GetWindowRect(view, &rc);
        PostMessageA(view, WM_CONTEXTMENU, (WPARAM)view, MAKELPARAM(rc.left + 40, rc.top + 40));
        ASSERT_EQ(g_log.WaitFor("context.shown"), "1");
        HWND menu = guitest::WaitForWindow("#32768", NULL, 30000);
        ASSERT_NE(menu, nullptr);
        guitest::SaveScreenshot("classlib_window_context_menu");
        guitest::SendKey(menu, VK_DOWN);
        guitest::SendKey(menu, VK_DOWN);
        guitest::SendKey(menu, VK_RETURN);
        EXPECT_EQ(g_log.WaitFor("context.command"), "second");
        (void)frame;
    });
}

TEST(WindowLayerApp, ControlsReadBackAfterBeingDriven)
{
    RunApp([](HWND frame, HWND) {
        PostMessageA(frame, WM_COMMAND, ID_CONTROLS, 0);
        ASSERT_EQ(g_log.WaitFor("controls.ready"), "1");
        HWND dlg = WaitForDialog("Controls");
        ASSERT_NE(dlg, nullptr);

        // List view: sorted by item data, multiple selection, label editing.
        CListCtrl list;
        list.Attach(GetDlgItem(dlg, IDC_LIST));
        ASSERT_EQ(list.GetItemCount(), 3);
        EXPECT_STREQ(list.GetItemText(0, 0), "A.txt");
        EXPECT_STREQ(list.GetItemText(1, 0), "b.txt");
        EXPECT_STREQ(list.GetItemText(2, 0), "c.txt");
        EXPECT_EQ(list.GetItemData(2), 3u);
        list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
        EXPECT_EQ(list.GetSelectedCount(), 2u);
        int first = list.GetNextItem(-1, LVNI_SELECTED);
        EXPECT_EQ(first, 0);
        EXPECT_EQ(list.GetNextItem(first, LVNI_SELECTED), 2);
        EXPECT_NE(g_log.Get("list.changes"), "");
        EXPECT_EQ(list.EditLabel(2), nullptr); // refused by the dialog
        HWND edit = list.EditLabel(1);
        ASSERT_NE(edit, nullptr);
        guitest::SetText(edit, "renamed.txt");
        guitest::SendKey(edit, VK_RETURN);
        EXPECT_EQ(g_log.WaitFor("list.renamed"), "1:renamed.txt");
        EXPECT_STREQ(list.GetItemText(1, 0), "renamed.txt");
        list.Detach();

        // Owner-drawn list: the dialog painted every row.
        CListCtrl drawn;
        drawn.Attach(GetDlgItem(dlg, IDC_DRAWN));
        drawn.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
        UpdateWindow(drawn.m_hWnd);
        RECT row;
        drawn.GetItemRect(1, &row, LVIR_BOUNDS);
        MapWindowPoints(drawn.m_hWnd, NULL, (POINT*)&row, 2);
        RECT other;
        drawn.GetItemRect(0, &other, LVIR_BOUNDS);
        MapWindowPoints(drawn.m_hWnd, NULL, (POINT*)&other, 2);
        // The screen shows the painting a moment after the dialog's thread has done it.
        COLORREF selectedRow = 0, otherRow = 0;
        guitest::WaitUntil([&] {
            selectedRow = guitest::ScreenPixel(row.left + 20, (row.top + row.bottom) / 2);
            otherRow = guitest::ScreenPixel(other.left + 20, (other.top + other.bottom) / 2);
            return selectedRow == RGB(0, 128, 0) && otherRow == RGB(200, 0, 0);
        }, 30000);
        EXPECT_EQ(selectedRow, RGB(0, 128, 0));
        EXPECT_EQ(otherRow, RGB(200, 0, 0));
        drawn.Detach();

        // List box with extended selection.
        CListBox listBox;
        listBox.Attach(GetDlgItem(dlg, IDC_LISTBOX));
        listBox.SetSel(1);
        listBox.SetSel(3);
        EXPECT_EQ(listBox.GetSelCount(), 2);
        int selected[4] = {-1, -1, -1, -1};
        EXPECT_EQ(listBox.GetSelItems(4, selected), 2);
        EXPECT_EQ(selected[0], 1);
        EXPECT_EQ(selected[1], 3);
        CString text;
        listBox.GetText(3, text);
        EXPECT_STREQ(text, "four");
        listBox.Detach();

        // Combo box.
        CComboBox combo;
        combo.Attach(GetDlgItem(dlg, IDC_COMBO));
        EXPECT_EQ(combo.SetCurSel(2), 2);
        EXPECT_EQ(combo.GetCurSel(), 2);
        combo.GetLBText(2, text);
        EXPECT_STREQ(text, "Gamma");
        EXPECT_EQ(combo.GetItemData(2), 30u);
        EXPECT_EQ(combo.FindStringExact(-1, "Beta"), 1);
        combo.Detach();

        // Edit.
        CEdit editBox;
        editBox.Attach(GetDlgItem(dlg, IDC_EDIT));
        editBox.SetWindowText("hello");
        editBox.SetSel(1, 3);
        int start = -1, end = -1;
        editBox.GetSel(start, end);
        EXPECT_EQ(start, 1);
        EXPECT_EQ(end, 3);
        editBox.ReplaceSel("XY");
        EXPECT_STREQ(editBox.GetWindowText(), "hXYlo");
        editBox.Detach();

        // Rich edit: a character format on a selection.
        CRichEditCtrl rich;
        rich.Attach(GetDlgItem(dlg, IDC_RICH));
        rich.SetWindowText("bold text");
        EXPECT_EQ(rich.GetTextLength(), 9);
        rich.SetSel(0, 4);
        CHARFORMATA cf = {};
        cf.dwMask = CFM_BOLD;
        cf.dwEffects = CFE_BOLD;
        EXPECT_TRUE(rich.SetSelectionCharFormat(cf));
        rich.SetSel(1, 2);
        CHARFORMATA got = {};
        rich.GetSelectionCharFormat(got);
        EXPECT_TRUE(got.dwEffects & CFE_BOLD);
        rich.SetSel(6, 8);
        rich.GetSelectionCharFormat(got);
        EXPECT_FALSE(got.dwEffects & CFE_BOLD);
        rich.Detach();

        // Check box, with its click notification.
        CButton check;
        check.Attach(GetDlgItem(dlg, IDC_CHECK));
        guitest::Click(check.m_hWnd);
        EXPECT_EQ(check.GetCheck(), BST_CHECKED);
        check.SetCheck(BST_UNCHECKED);
        EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
        check.Detach();
        auto entries = g_log.Entries();
        EXPECT_EQ(std::count(entries.begin(), entries.end(), "check:clicked"), 1);
        EXPECT_GT(std::count(entries.begin(), entries.end(), "draw:1"), 0);

        // Static, tab control, progress bar.
        CStatic label;
        label.Attach(GetDlgItem(dlg, IDC_STATIC_TEXT));
        label.SetWindowText("Changed");
        EXPECT_STREQ(label.GetWindowText(), "Changed");
        // The dialog's WM_CTLCOLOR handler paints it yellow.
        UpdateWindow(label.m_hWnd);
        RECT rcLabel;
        label.GetWindowRect(&rcLabel);
        COLORREF labelPixel = 0;
        guitest::WaitUntil([&] {
            return (labelPixel = guitest::ScreenPixel(rcLabel.right - 2, rcLabel.bottom - 2)) == RGB(255, 255, 0);
        }, 30000);
        EXPECT_EQ(labelPixel, RGB(255, 255, 0));
        label.Detach();
        CTabCtrl tab;
        tab.Attach(GetDlgItem(dlg, IDC_TAB));
        EXPECT_EQ(tab.GetItemCount(), 3);
        tab.SetCurSel(2);
        EXPECT_EQ(tab.GetCurSel(), 2);
        tab.Detach();
        CProgressCtrl progress;
        progress.Attach(GetDlgItem(dlg, IDC_PROGRESS));
        progress.SetRange32(0, 50);
        progress.SetPos(20);
        EXPECT_EQ(progress.OffsetPos(5), 20);
        EXPECT_EQ(progress.GetPos(), 25);
        int lower = -1, upper = -1;
        progress.GetRange(lower, upper);
        EXPECT_EQ(lower, 0);
        EXPECT_EQ(upper, 50);
        progress.Detach();

        guitest::SaveScreenshot("classlib_window_controls");
        guitest::Click(GetDlgItem(dlg, IDOK));
        EXPECT_EQ(g_log.WaitFor("controls.closed"), "1");
    });
}

TEST(WindowLayerApp, ChildDialogLivesInItsParentUntilEnded)
{
    RunApp([](HWND frame, HWND view) {
        Command(frame, ID_CHILD_DIALOG);
        HWND child = (HWND)(UINT_PTR)std::stoull(g_log.Get("child.created"));
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(GetParent(child), view);
        EXPECT_TRUE(GetWindowLongA(child, GWL_STYLE) & WS_CHILD);
        EXPECT_NE(GetDlgItem(child, IDC_PLACE), nullptr); // made from its template
        // A modeless dialog ends by losing its window.
        Command(frame, ID_END_CHILD_DIALOG);
        EXPECT_FALSE(IsWindow(child));
        EXPECT_EQ(g_log.Get("child.destroyed"), "1");
    });
}

TEST(WindowLayerShell, DocumentTypeIsRegisteredWithoutTakingAnotherTypesExtension)
{
    auto value = [](const char* key) {
        char text[512] = "";
        LONG size = sizeof text;
        return RegQueryValueA(HKEY_CLASSES_ROOT, key, text, &size) == ERROR_SUCCESS ? std::string(text)
                                                                                    : std::string("<none>");
    };
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "BorvaneLayerTest.Document");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ".tdc");
    RunApp([](HWND, HWND) {}); // the document template is registered

    std::string exe = guitest::BinDir() + "classlib_window_test.exe";
    theApp.RegisterShellFileTypes();
    EXPECT_EQ(value("BorvaneLayerTest.Document"), "Layer Test Document");
    EXPECT_STRCASEEQ(value("BorvaneLayerTest.Document\\shell\\open\\command").c_str(),
                     ("\"" + exe + "\" \"%1\"").c_str());
    EXPECT_STRCASEEQ(value("BorvaneLayerTest.Document\\DefaultIcon").c_str(), (exe + ",0").c_str());
    EXPECT_EQ(value(".tdc"), "BorvaneLayerTest.Document");

    // An extension that names another program's type keeps it.
    RegSetValueA(HKEY_CLASSES_ROOT, ".tdc", REG_SZ, "Other.Type", 10);
    theApp.RegisterShellFileTypes();
    EXPECT_EQ(value(".tdc"), "Other.Type");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "BorvaneLayerTest.Document");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ".tdc");
}

TEST(WindowLayerApp, ColourAndFontDialogsReturnTheirChoice)
{
    RunApp([](HWND frame, HWND) {
        PostMessageA(frame, WM_COMMAND, ID_PICK_COLOR, 0);
        HWND color = WaitForDialog("Color");
        ASSERT_NE(color, nullptr);
        PostMessageA(color, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(color, IDOK));
        EXPECT_EQ(g_log.WaitFor("color"), std::to_string(IDOK) + "|" + std::to_string(RGB(10, 20, 30)));

        PostMessageA(frame, WM_COMMAND, ID_PICK_FONT, 0);
        HWND font = WaitForDialog("Font");
        ASSERT_NE(font, nullptr);
        PostMessageA(font, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(font, IDOK));
        EXPECT_EQ(g_log.WaitFor("font"), std::to_string(IDOK) + "|Arial|700");
    });
}

TEST(WindowLayerCommandLine, SwitchesAndFileNameReachTheParser)
{
    struct Recorder : CCommandLineInfo
    {
        std::vector<std::string> seen;
        void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) override
        {
            seen.push_back(std::string(bFlag ? "flag:" : "param:") + pszParam + (bLast ? ":last" : ""));
            CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
        }
    };
    struct Case
    {
        std::vector<const char*> args;
        std::vector<std::string> seen;
        int command;
        const char* file;
    } cases[] = {
        {{"prog"}, {}, CCommandLineInfo::FileNew, ""},
        {{"prog", "a.tdc"}, {"param:a.tdc:last"}, CCommandLineInfo::FileOpen, "a.tdc"},
        {{"prog", "/B", "-x", "b.tdc"}, {"flag:B", "flag:x", "param:b.tdc:last"}, CCommandLineInfo::FileOpen, "b.tdc"},
        {{"prog", "a", "/Z"}, {"param:a", "flag:Z:last"}, CCommandLineInfo::FileOpen, "a"},
    };
    for (Case& c : cases)
    {
        Recorder info;
        theApp.ParseCommandLine(info, (int)c.args.size(), const_cast<char**>(c.args.data()));
        EXPECT_EQ(info.seen, c.seen);
        EXPECT_EQ(info.m_nShellCommand, c.command);
        EXPECT_STREQ(info.m_strFileName, c.file);
    }
}

TEST(WindowLayerOle, InitialisesOnceUntilTheExit)
{
    EXPECT_TRUE(AfxOleInit());
    EXPECT_TRUE(AfxOleInit()); // a second call finds it done
    // The thread is in a single-threaded apartment now: it cannot become multithreaded.
    HRESULT hr = CoInitializeEx(NULL, COINIT_MULTITHREADED);
    EXPECT_EQ(hr, RPC_E_CHANGED_MODE);
    if (SUCCEEDED(hr))
        CoUninitialize();
}

TEST(WindowLayerProfile, ValuesLiveUnderTheRegistryKey)
{
    DeleteProfile();
    theApp.SetRegistryKey(TESTAPP_REGISTRY_KEY);
    EXPECT_EQ(theApp.GetProfileInt("General", "tbver", 5), 5u);
    EXPECT_TRUE(theApp.WriteProfileInt("General", "tbver", 67698689));
    EXPECT_EQ(theApp.GetProfileInt("General", "tbver", 0), 67698689u);
    EXPECT_STREQ(theApp.GetProfileString("Settings", "Window", "none"), "none");
    EXPECT_TRUE(theApp.WriteProfileString("Settings", "Window", "1,2,3,4,0"));
    EXPECT_STREQ(theApp.GetProfileString("Settings", "Window"), "1,2,3,4,0");
    HKEY hKey;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\" TESTAPP_REGISTRY_KEY "\\Layer Test\\Settings", 0,
                            KEY_READ, &hKey),
              ERROR_SUCCESS);
    RegCloseKey(hKey);
    DeleteProfile();
}
