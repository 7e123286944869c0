/*
 * Runs the builder's main window inside the test's own thread and drives it with window messages.
 * SetUp creates the application, frame and document, the helpers act on the pages, and TearDown
 * closes everything again. Sent messages have taken effect when a helper returns, while posted
 * ones wait for Pump. File dialogs and pop-up menus hold the test thread in a loop of their own,
 * so a second thread finds and answers them, and is joined before its results are read.
 */
#include "page_fixture.h"

#include <commctrl.h>

#include <thread>

#include <dlgs.h>

#include "doctemplate.h"
#include "guitest.h"
#include "frame.h"
#include "mainframe.h"
#include "resource.h"
#include "testio.h"

// The list of texts is shared by all recorders, so a new one starts by emptying it, even while
// another still exists. The previous hook is put back on destruction, so nested recorders must end
// in reverse order.
BoxRecorder::BoxRecorder()
{
    Texts().clear();
    m_previous = AfxSetMessageBoxHook(Record);
}

BoxRecorder::~BoxRecorder()
{
    AfxSetMessageBoxHook(m_previous);
}

// Static because the hook is a plain function with no object to refer to. The texts stay readable
// after the recorder is gone, until the next one is created.
std::vector<std::string>& BoxRecorder::Texts()
{
    static std::vector<std::string> texts;
    return texts;
}

int BoxRecorder::Record(const char* text, UINT)
{
    Texts().push_back(text);
    return IDOK;
}

void AnswerDialog(const char* caption, std::function<void(HWND)> answer, std::string& outcome)
{
    // "#32770" is the window class of system dialogs, so other windows with the same caption do
    // not match.
    HWND dlg = guitest::WaitForWindow("#32770", caption);
    if (!dlg) {
        outcome = std::string("no \"") + caption + "\" dialog";
        return;
    }
    answer(dlg);
}

void PressOk(HWND dlg)
{
    // Posted, so this thread does not wait while the dialog handles OK; the dialog's own message
    // loop picks the command up.
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(dlg, IDOK));
}

void TypeFileName(HWND dlg, const std::string& path)
{
    // The combo box of the explorer style, else the edit box.
    for (int id : {cmb13, edt1}) {
        if (HWND box = GetDlgItem(dlg, id)) {
            SetWindowTextA(box, path.c_str());
            return;
        }
    }
}

std::string RunChoosingFile(const char* caption, const std::string& path, const std::function<void()>& run)
{
    std::string outcome;
    // Started before run, because run does not return until the dialog is closed. The thread uses
    // this function's locals by reference, so it must be joined before they go away or outcome is
    // read.
    std::thread answer([&] {
        AnswerDialog(caption,
                     [&](HWND dlg) {
                         TypeFileName(dlg, path);
                         PressOk(dlg);
                     },
                     outcome);
    });
    run();
    answer.join();
    return outcome;
}

void PageTest::SetUp()
{
    m_pApp = new CWinApp("page_test");
    // No WinMain has started this application, so the instance handle is set by hand, before the
    // template and windows that need it.
    m_pApp->m_hInstance = GetModuleHandleA(NULL);
    m_pApp->SetRegistryKey("Borvane tests");
    m_pApp->m_strProfileName = "page_test";
    auto* pTemplate = new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CQuvDoc), RUNTIME_CLASS(CMainFrame),
                                             RUNTIME_CLASS(CQuvView));
    m_pApp->AddDocTemplate(pTemplate);
    // A NULL name opens a new, empty document together with its frame and view. Each pointer below
    // is reached through the one before it. A failed assertion leaves SetUp early, and the test
    // body is then skipped, but TearDown still runs.
    ASSERT_NE(pTemplate->OpenDocumentFile(NULL), nullptr);
    m_pFrame = dynamic_cast<CFrameWnd*>(m_pApp->m_pMainWnd);
    ASSERT_NE(m_pFrame, nullptr);
    m_pView = dynamic_cast<CQuvView*>(m_pFrame->GetActiveView());
    ASSERT_NE(m_pView, nullptr);
    m_pSheet = m_pView->GetSheet();
    ASSERT_NE(m_pSheet, nullptr);
    m_pDoc = m_pSheet->GetDocument();
    ASSERT_NE(m_pDoc, nullptr);
    ASSERT_NE(Version(), nullptr);
}

void PageTest::TearDown()
{
    if (m_pFrame && IsWindow(m_pFrame->m_hWnd)) {
        HWND frame = m_pFrame->m_hWnd;
        // A modified document would make closing ask whether to save, and that question would
        // block the test.
        m_pDoc->SetModifiedFlag(FALSE);
        SendMessageA(frame, WM_CLOSE, 0, 0);
        Pump();
        EXPECT_FALSE(IsWindow(frame));
    }
    delete m_pApp;
    // Comes last, so settings written while the window closes are removed too.
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Borvane tests");
}

HWND PageTest::ShowPage(int nTab)
{
    m_pSheet->SetActivePage(nTab);
    Pump();
    CBasePage* pPage = m_pSheet->GetBasePage(nTab);
    return pPage ? pPage->m_hWnd : NULL;
}

void PageTest::Type(HWND page, int id, const char* text)
{
    SetWindowTextA(GetDlgItem(page, id), text);
}

void PageTest::TypeKeys(HWND page, int id, const char* keys)
{
    HWND edit = GetDlgItem(page, id);
    for (const char* k = keys; *k; ++k) {
        // Measured again for each key, since the page may change the text in answer to the key
        // before.
        int end = GetWindowTextLengthA(edit);
        SendMessageA(edit, EM_SETSEL, (WPARAM)end, (LPARAM)end); // the caret at the end
        // The cast keeps characters above 127 positive: 0xE4 in a signed char would otherwise
        // arrive as a huge sign-extended value.
        SendMessageA(edit, WM_CHAR, (WPARAM)(unsigned char)*k, 1);
        Pump();
    }
}

void PageTest::Choose(HWND page, int id, int index)
{
    HWND combo = GetDlgItem(page, id);
    SendMessageA(combo, CB_SETCURSEL, index, 0);
    // CB_SETCURSEL does not notify the parent, so the message a user's choice would cause is sent
    // by hand.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)combo);
}

void PageTest::Command(HWND window, UINT id)
{
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

void PageTest::EditRow(HWND list, int row, const char* text, bool accept)
{
    HWND edit = (HWND)SendMessageA(list, LVM_EDITLABELA, row, 0);
    // A failed assertion here leaves only this helper; the calling test carries on.
    ASSERT_NE(edit, nullptr);
    EditOpen(list, edit, text, accept);
}

void PageTest::EditOpen(HWND list, HWND edit, const char* text, bool accept)
{
    SetWindowTextA(edit, text);
    if (accept)
        SetFocus(list); // losing the focus accepts the edit
    else
        SendMessageA(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    Pump();
}

std::string PageTest::RowText(HWND list, int row)
{
    char text[512] = "";
    LVITEMA item = {};
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, row, (LPARAM)&item);
    return text;
}

void PageTest::SelectRow(HWND list, int row)
{
    LVITEMA item = {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // Row -1 addresses all rows, and the empty state under this mask clears selection and focus
    // everywhere. Without it, a list with multiple selection would keep its earlier rows.
    SendMessageA(list, LVM_SETITEMSTATE, -1, (LPARAM)&item);
    if (row < 0)
        return;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, row, (LPARAM)&item);
}

void PageTest::RightClick(HWND page, int id)
{
    NMHDR hdr = {};
    hdr.hwndFrom = GetDlgItem(page, id);
    hdr.idFrom = (UINT_PTR)id;
    hdr.code = NM_RCLICK;
    // The page handles the notification before this returns, so a menu it opens blocks here. Call
    // it inside the function given to MenuShownBy.
    SendMessageA(page, WM_NOTIFY, (WPARAM)id, (LPARAM)&hdr);
}

namespace {

void ReadMenu(HMENU menu, int depth, std::vector<ShownMenuItem>& items)
{
    for (int i = 0; i < GetMenuItemCount(menu); i++) {
        char text[128] = "";
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_FTYPE | MIIM_STRING;
        info.dwTypeData = text;
        // GetMenuItemInfoA overwrites this with the text's length, so it is set afresh for each
        // item. Longer texts are cut at 127 characters.
        info.cch = sizeof text;
        GetMenuItemInfoA(menu, i, TRUE, &info);
        bool separator = (info.fType & MFT_SEPARATOR) != 0;
        UINT id = info.hSubMenu ? (UINT)-1 : separator ? 0 : info.wID;
        // A separator is never chosen: whether it counts as grey says nothing.
        items.push_back({id, text, !separator && (info.fState & MFS_GRAYED) != 0, depth});
        if (info.hSubMenu)
            ReadMenu(info.hSubMenu, depth + 1, items);
    }
}

}  // namespace

std::vector<ShownMenuItem> PageTest::MenuShownBy(const std::function<void()>& open)
{
    std::vector<ShownMenuItem> items;
    std::thread watcher([&items] {
        guitest::WaitUntil([&items] {
            HWND menu = FindWindowA("#32768", NULL);
            DWORD pid = 0;
            if (menu)
                GetWindowThreadProcessId(menu, &pid);
            // Menus share one window class across the system, so a menu of another process is
            // passed over and the search goes on.
            if (!menu || !IsWindowVisible(menu) || pid != GetCurrentProcessId())
                return false;
            // Read before the Escape keys are posted, because the menu's window goes away once
            // they are handled.
            ReadMenu((HMENU)SendMessageA(menu, MN_GETHMENU, 0, 0), 0, items);
            PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
            PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
            return true;
        }, 30000);
    });
    open();
    watcher.join();
    Pump();
    return items;
}

void PageTest::Pump()
{
    MSG msg;
    // Does not wait for messages: it ends when the queue is empty. A WM_QUIT is removed like any
    // other message, so it cannot reach the next test.
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

std::string PageTest::Folder(const char* name)
{
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    std::string folder = std::string(cwd) + "\\" + name + "\\";
    // Deletes whatever an earlier run left under this name, so each test needs a name of its own.
    // In C:\work, "options_page" gives C:\work\options_page\.
    RemoveTree(folder);
    CreateDirectoryA(folder.c_str(), NULL);
    return folder;
}
