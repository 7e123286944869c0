// The new-project wizard in this process: the sheet runs modally on the test's thread while a
// second thread presses its buttons and types into its pages as an author would; the wizard's
// project is checked afterwards.
#include <gtest/gtest.h>
#include <windows.h>

#include <prsht.h>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "appsupport.h"
#include "guitest.h"
#include "instwiz.h"
#include "newproj.h"
#include "testio.h"

namespace {

const int ID_BACK = 0x3023, ID_NEXT = 0x3024, ID_FINISH = 0x3025;

std::mutex g_messagesLock;
std::vector<std::string> g_messages;

int RecordMessage(const char* pszText, UINT)
{
    std::lock_guard<std::mutex> lock(g_messagesLock);
    g_messages.push_back(pszText);
    return IDOK;
}

bool HasMessages()
{
    std::lock_guard<std::mutex> lock(g_messagesLock);
    return !g_messages.empty();
}

std::vector<std::string> TakeMessages()
{
    std::lock_guard<std::mutex> lock(g_messagesLock);
    std::vector<std::string> m;
    m.swap(g_messages);
    return m;
}

std::string Here()
{
    char buf[MAX_PATH];
    GetCurrentDirectoryA(sizeof buf, buf);
    std::string s = buf;
    return s.back() == '\\' ? s : s + "\\";
}

// The wizard's window as the driver sees it.
struct Wizard
{
    HWND sheet = NULL;

    HWND Page() const { return (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0); }
    std::string Caption() const { return guitest::GetText(Page()); }
    HWND Control(int id) const { return GetDlgItem(Page(), id); }
    // Waits until the page with this caption is shown; returns the caption last seen.
    std::string WaitForPage(const std::string& caption) const
    {
        std::string seen;
        guitest::WaitUntil([&] { return (seen = Caption()) == caption; }, 30000);
        return seen;
    }
    // The buttons are posted: waits until the sheet's button has the state, returns the state.
    bool WaitEnabled(int id, bool enabled) const
    {
        HWND button = GetDlgItem(sheet, id);
        bool reached = guitest::WaitUntil(
            [&] { return (IsWindowEnabled(button) != FALSE) == enabled && IsWindowVisible(button); }, 30000);
        return reached ? enabled : !enabled;
    }
    void Press(int id) const { PostMessageA(sheet, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(sheet, id)); }
    // Next as the author presses it: only when the button is enabled.
    void Next() const
    {
        if (WaitEnabled(ID_NEXT, true))
            Press(ID_NEXT);
    }
    void Back() const { Press(ID_BACK); }
    void Type(int id, const char* text) const { guitest::SetText(Control(id), text); }
    // Typing into a multi-line field: the whole text replaced as the keyboard would (setting the
    // text of such a field tells its page nothing).
    void TypeLines(int id, const char* text) const
    {
        SendMessageA(Control(id), EM_SETSEL, 0, -1);
        SendMessageA(Control(id), EM_REPLACESEL, TRUE, (LPARAM)text);
    }
    void ClickControl(int id) const { guitest::Click(Control(id)); }
};

// After Next or Finish was pressed on the page with the caption: waits until the page has answered
// (a message, another page or the wizard gone), then until the sheet has done handling the press.
void WaitForAnswer(const Wizard& w, const std::string& caption)
{
    guitest::WaitUntil([&] { return HasMessages() || !IsWindow(w.sheet) || w.Caption() != caption; }, 30000);
    DWORD_PTR result = 0;
    SendMessageTimeoutA(w.sheet, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &result);
}

// Runs the wizard until it ends; drive runs on a second thread once the sheet exists.
INT_PTR RunWizard(CWizSheet& sheet, const std::function<void(Wizard&)>& drive)
{
    std::thread driver([&] {
        Wizard w;
        if (!guitest::WaitUntil([&] { return sheet.m_hWnd && IsWindowVisible(sheet.m_hWnd); }, 30000))
            return;
        w.sheet = sheet.m_hWnd;
        w.WaitForPage("Welcome");
        drive(w);
        // Whatever the steps left open ends now.
        if (!guitest::WaitUntil([&] { return !IsWindow(w.sheet); }, 5000))
            w.Press(IDCANCEL);
    });
    INT_PTR result = sheet.DoModal();
    driver.join();
    return result;
}

class NewProjectWizard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = Here() + "np_wizard\\";
        RemoveTree(m_root);
        CreateDirectoryA(m_root.c_str(), NULL);
        CreateDirectoryA((m_root + "src").c_str(), NULL);
        CreateDirectoryA((m_root + "src\\icons").c_str(), NULL);
        CreateDirectoryA((m_root + "elsewhere").c_str(), NULL);
        for (const char* name : {"src\\app.exe", "src\\readme.txt", "src\\icons\\app.ico", "elsewhere\\tool.exe"})
            WriteFileBytes(m_root + name, "MZ", 2);
        m_oldHook = AfxSetMessageBoxHook(RecordMessage);
        TakeMessages();
        m_sheet.AddPages();
    }
    void TearDown() override
    {
        AfxSetMessageBoxHook(m_oldHook);
        SetCurrentDirectoryA(Here().c_str());
    }
    CData& Version() { return *m_sheet.m_pProject->m_versions[0]; }
    // Welcome → Directory with the source folder typed → Title.
    void ToTitle(Wizard& w)
    {
        w.Next();
        ASSERT_EQ(w.WaitForPage("Directory"), "Directory");
        w.Type(IDC_NP_FOLDER, (m_root + "src").c_str());
        w.Next();
        ASSERT_EQ(w.WaitForPage("Setting your program\x92s title"), "Setting your program\x92s title");
    }
    // From the Title page on with Next to the page with the caption.
    void NextUntil(Wizard& w, const std::string& caption)
    {
        for (int i = 0; i < 14 && w.Caption() != caption; i++) {
            std::string before = w.Caption();
            w.Next();
            guitest::WaitUntil([&] { return w.Caption() != before; }, 30000);
        }
    }
    std::string m_root;
    CWizSheet m_sheet{"", NULL, 0};
    AfxMessageBoxHook m_oldHook = NULL;
};

// A new project is small: Next from Window goes to Wizard Template; with Full Screen the Bitmaps
// page follows Window, with Small again it is skipped both ways. Back from Directory is Welcome.
TEST_F(NewProjectWizard, BitmapsPageOnlyInFullScreenAndBackFromDirectory)
{
    std::vector<std::string> seen;
    INT_PTR result = RunWizard(m_sheet, [&](Wizard& w) {
        EXPECT_FALSE(w.WaitEnabled(ID_BACK, false));  // Welcome: Next only
        ToTitle(w);
        w.Next();
        seen.push_back(w.WaitForPage("Window"));
        w.Next();
        seen.push_back(w.WaitForPage("Wizard Template"));
        w.Back();
        seen.push_back(w.WaitForPage("Window"));
        w.ClickControl(IDC_NP_FULLSCREEN);
        w.Next();
        seen.push_back(w.WaitForPage("Bitmaps"));
        w.Next();
        seen.push_back(w.WaitForPage("Wizard Template"));
        w.Back();
        seen.push_back(w.WaitForPage("Bitmaps"));
        w.Back();
        seen.push_back(w.WaitForPage("Window"));
        w.ClickControl(IDC_NP_SMALL);
        w.Next();
        seen.push_back(w.WaitForPage("Wizard Template"));
        w.Back();
        seen.push_back(w.WaitForPage("Window"));
        for (const char* caption : {"Setting your program\x92s title", "Directory", "Welcome"}) {
            w.Back();
            seen.push_back(w.WaitForPage(caption));
        }
        w.Press(IDCANCEL);
    });
    const std::vector<std::string> expected = {
        "Window", "Wizard Template", "Window",  "Bitmaps",   "Wizard Template", "Bitmaps", "Window",
        "Wizard Template", "Window", "Setting your program\x92s title", "Directory", "Welcome"};
    EXPECT_EQ(seen, expected);
    EXPECT_NE(result, ID_WIZFINISH);
}

// The folder field: Next only while the folder exists; a relative text is kept as a full path
// with a backslash, the current folder of the process stays; an empty text keeps the last one.
TEST_F(NewProjectWizard, DirectoryTakesFullPathsAndTestsWithoutEnteringThem)
{
    SetCurrentDirectoryA(m_root.c_str());
    RunWizard(m_sheet, [&](Wizard& w) {
        w.Next();
        ASSERT_EQ(w.WaitForPage("Directory"), "Directory");
        w.Type(IDC_NP_FOLDER, "missing");
        EXPECT_FALSE(w.WaitEnabled(ID_NEXT, false));
        EXPECT_STREQ((const char*)Version().GetSourceFolder(0), (m_root + "missing\\").c_str());
        w.Type(IDC_NP_FOLDER, "src");
        EXPECT_TRUE(w.WaitEnabled(ID_NEXT, true));
        EXPECT_STREQ((const char*)Version().GetSourceFolder(0), (m_root + "src\\").c_str());
        EXPECT_EQ(Version().m_sourceFolders.GetSize(), 1);
        EXPECT_EQ(Version().m_fileLists.GetSize(), 1);
        EXPECT_EQ(Here(), m_root);
        w.Type(IDC_NP_FOLDER, "");
        EXPECT_FALSE(w.WaitEnabled(ID_NEXT, false));
        EXPECT_STREQ((const char*)Version().GetSourceFolder(0), (m_root + "src\\").c_str());
        // Coming back shows the stored folder and enables Next again.
        w.Back();
        w.WaitForPage("Welcome");
        w.Next();
        w.WaitForPage("Directory");
        EXPECT_EQ(guitest::GetText(w.Control(IDC_NP_FOLDER)), m_root + "src\\");
        EXPECT_TRUE(w.WaitEnabled(ID_NEXT, true));
        w.Press(IDCANCEL);
    });
    EXPECT_EQ(Here(), m_root);
}

// The title goes into the default folder and the background text; a folder of the author's
// own stays as typed, also after the title was cleared and typed again.
TEST_F(NewProjectWizard, TitleFollowsOnlyIntoTheDefaultFolder)
{
    RunWizard(m_sheet, [&](Wizard& w) {
        ToTitle(w);
        w.Type(IDC_NP_TITLE, "Tool");
        NextUntil(w, "Installation directory");
        ASSERT_EQ(w.Caption(), "Installation directory");
        EXPECT_EQ(guitest::GetText(w.Control(IDC_NP_INSTDIR)), "#Program Files#\\Tool");
        EXPECT_STREQ((const char*)m_sheet.m_pProject->m_strBkdTitle, "Tool");

        w.Type(IDC_NP_INSTDIR, "C:\\Mine\\Apps");
        for (int i = 0; i < 6 && w.Caption() != "Setting your program\x92s title"; i++) {
            std::string before = w.Caption();
            w.Back();
            guitest::WaitUntil([&] { return w.Caption() != before; }, 30000);
        }
        ASSERT_EQ(w.Caption(), "Setting your program\x92s title");
        EXPECT_EQ(guitest::GetText(w.Control(IDC_NP_TITLE)), "Tool");
        w.Type(IDC_NP_TITLE, "");
        w.Next();
        w.WaitForPage("Window");
        w.Back();
        w.WaitForPage("Setting your program\x92s title");
        w.Type(IDC_NP_TITLE, "Other");
        NextUntil(w, "Installation directory");
        EXPECT_EQ(guitest::GetText(w.Control(IDC_NP_INSTDIR)), "C:\\Mine\\Apps");
        w.Press(IDCANCEL);
    });
    EXPECT_STREQ((const char*)Version().m_strTitle, "Other");
    EXPECT_STREQ((const char*)Version().m_strInstallFolder, "C:\\Mine\\Apps");
    EXPECT_STREQ((const char*)m_sheet.m_pProject->m_strBkdTitle, "Other");
}

// Files the document could not use after Finish are refused on their page with the message;
// Back keeps what was typed on every page.
TEST_F(NewProjectWizard, FilesOutsideTheSourceFolderAreRefusedAndBackKeepsTexts)
{
    std::vector<std::string> shellMessages, endMessages, finishMessages;
    INT_PTR result = RunWizard(m_sheet, [&](Wizard& w) {
        ToTitle(w);
        NextUntil(w, "Information");
        w.TypeLines(IDC_NP_TEXT, "What is new\r\nin this release");
        EXPECT_TRUE(IsWindowEnabled(w.Control(IDC_NP_PREVIEW)));
        w.Next();
        w.WaitForPage("License");
        w.TypeLines(IDC_NP_TEXT, "  \r\n ");
        EXPECT_FALSE(IsWindowEnabled(w.Control(IDC_NP_PREVIEW)));  // blanks only
        w.TypeLines(IDC_NP_TEXT, "Use at will.");
        w.Back();
        w.WaitForPage("Information");
        EXPECT_EQ(guitest::GetText(w.Control(IDC_NP_TEXT)), "What is new\r\nin this release");
        NextUntil(w, "Shell");
        ASSERT_EQ(w.Caption(), "Shell");

        // A readable program without a shortcut name keeps Next disabled.
        w.Type(IDC_NP_PROGRAM, (m_root + "elsewhere\\tool.exe").c_str());
        EXPECT_FALSE(w.WaitEnabled(ID_NEXT, false));
        w.Type(IDC_NP_SHORTCUT, "Tool");
        EXPECT_TRUE(w.WaitEnabled(ID_NEXT, true));
        // Outside the source folder: the message, and the page stays.
        TakeMessages();
        w.Next();
        WaitForAnswer(w, "Shell");
        EXPECT_EQ(w.Caption(), "Shell");
        shellMessages = TakeMessages();
        // Inside, with the desktop icon typed as a full path in a sub-folder the scan does not
        // enter until sub-folders are included.
        w.Type(IDC_NP_PROGRAM, (m_root + "src\\app.exe").c_str());
        EXPECT_TRUE(IsWindowEnabled(w.Control(IDC_NP_CHECK)));
        w.ClickControl(IDC_NP_CHECK);
        EXPECT_TRUE(IsWindowEnabled(w.Control(IDC_NP_ICON)));
        w.Type(IDC_NP_ICON, (m_root + "src\\icons\\app.ico").c_str());
        Version().m_bIncludeSubFolders = 0;
        w.Next();
        WaitForAnswer(w, "Shell");
        EXPECT_EQ(w.Caption(), "Shell");
        shellMessages.push_back(TakeMessages().empty() ? "" : "refused");
        Version().m_bIncludeSubFolders = 1;
        w.Next();
        EXPECT_EQ(w.WaitForPage("End page options"), "End page options");
        EXPECT_STREQ((const char*)Version().m_strWizIconFile, "icons\\app.ico");

        // End page options: a missing file disables Next; one outside the folder is refused.
        w.Type(IDC_NP_VIEWFILE, (m_root + "src\\missing.txt").c_str());
        EXPECT_FALSE(w.WaitEnabled(ID_NEXT, false));
        w.Type(IDC_NP_VIEWFILE, (m_root + "src\\readme.txt").c_str());
        w.Type(IDC_NP_RUNFILE, (m_root + "elsewhere\\tool.exe").c_str());
        EXPECT_TRUE(w.WaitEnabled(ID_NEXT, true));
        w.Next();
        WaitForAnswer(w, "End page options");
        EXPECT_EQ(w.Caption(), "End page options");
        endMessages = TakeMessages();
        w.Type(IDC_NP_RUNFILE, (m_root + "src\\app.exe").c_str());
        NextUntil(w, "End");
        ASSERT_EQ(w.Caption(), "End");
        EXPECT_TRUE(w.WaitEnabled(ID_FINISH, true));

        // The source folder changed behind the chosen files: Finish names the problem and stays.
        Version().m_sourceFolders.SetAt(0, CString((m_root + "elsewhere\\").c_str()));
        w.Press(ID_FINISH);
        WaitForAnswer(w, "End");
        EXPECT_TRUE(IsWindow(w.sheet));
        finishMessages = TakeMessages();
        Version().m_sourceFolders.SetAt(0, CString((m_root + "src\\").c_str()));
        w.Press(ID_FINISH);
    });
    const std::vector<std::string> notInSource = {"The file MUST be in the source directory!"};
    EXPECT_EQ(shellMessages, (std::vector<std::string>{notInSource[0], "refused"}));
    EXPECT_EQ(endMessages, notInSource);
    EXPECT_EQ(finishMessages, notInSource);
    EXPECT_EQ(result, ID_WIZFINISH);
    EXPECT_EQ(m_sheet.m_bKeepUsing, 1);
    EXPECT_STREQ((const char*)Version().m_texts[1]->GetAt(2), "What is new\r\nin this release");
    EXPECT_STREQ((const char*)Version().m_texts[2]->GetAt(3), "Use at will.");
    EXPECT_STREQ((const char*)Version().m_strWizMainProgram, (m_root + "src\\app.exe").c_str());
    EXPECT_STREQ((const char*)Version().m_strWizShortcutName, "Tool");
    EXPECT_EQ(Version().m_bWizDesktopShortcut, 1);
    EXPECT_STREQ((const char*)Version().m_strWizFileToView, (m_root + "src\\readme.txt").c_str());
    EXPECT_STREQ((const char*)Version().m_strWizFileToRun, (m_root + "src\\app.exe").c_str());
    // "Do not build" was left clear: the Files page builds once shown.
    EXPECT_EQ(Version().m_bBuildWhenShown, 1);
}

// The Welcome page's check box turns Next into Finish, and that Finish switches the wizard off.
TEST_F(NewProjectWizard, StopUsingFinishesAtOnce)
{
    INT_PTR result = RunWizard(m_sheet, [&](Wizard& w) {
        w.ClickControl(IDC_NP_CHECK);
        EXPECT_TRUE(w.WaitEnabled(ID_FINISH, true));
        w.ClickControl(IDC_NP_CHECK);
        EXPECT_TRUE(w.WaitEnabled(ID_NEXT, true));
        EXPECT_EQ(m_sheet.m_bKeepUsing, 1);
        w.ClickControl(IDC_NP_CHECK);
        EXPECT_TRUE(w.WaitEnabled(ID_FINISH, true));
        w.Press(ID_FINISH);
    });
    EXPECT_EQ(result, ID_WIZFINISH);
    EXPECT_EQ(m_sheet.m_bKeepUsing, 0);
}

// The background picture's options: Stretch and Pattern exclude each other and disable the
// alignment lists; a typed path adds a picture for 640 x 480, an empty one removes it.
TEST_F(NewProjectWizard, BitmapsPageOptions)
{
    CDataArray& project = *m_sheet.m_pProject;
    RunWizard(m_sheet, [&](Wizard& w) {
        ToTitle(w);
        w.Next();
        w.WaitForPage("Window");
        EXPECT_FALSE(IsWindowEnabled(w.Control(IDC_NP_GRADIENT)));  // small window
        w.ClickControl(IDC_NP_FULLSCREEN);
        EXPECT_TRUE(IsWindowEnabled(w.Control(IDC_NP_GRADIENT)));
        EXPECT_EQ(IsWindowEnabled(w.Control(IDC_NP_COLOR2)) != FALSE, (project.m_dwWindowFlags & WF_GRADIENT) != 0);
        w.Next();
        ASSERT_EQ(w.WaitForPage("Bitmaps"), "Bitmaps");
        w.ClickControl(IDC_NP_PATTERN);
        EXPECT_TRUE(project.m_dwWindowFlags & WF_TILED);
        EXPECT_FALSE(IsWindowEnabled(w.Control(IDC_NP_HALIGN)));
        w.ClickControl(IDC_NP_STRETCH);
        EXPECT_TRUE(project.m_dwWindowFlags & WF_STRETCH);
        EXPECT_FALSE(project.m_dwWindowFlags & WF_TILED);
        EXPECT_FALSE(guitest::IsChecked(w.Control(IDC_NP_PATTERN)));
        EXPECT_FALSE(IsWindowEnabled(w.Control(IDC_NP_VALIGN)));
        w.ClickControl(IDC_NP_STRETCH);
        EXPECT_FALSE(project.m_dwWindowFlags & (WF_STRETCH | WF_TILED));
        EXPECT_TRUE(IsWindowEnabled(w.Control(IDC_NP_HALIGN)));
        w.Type(IDC_NP_BITMAPPATH, "back.bmp");
        ASSERT_EQ(project.m_bitmaps.GetSize(), 1);
        EXPECT_EQ(project.m_bitmaps[0]->m_nWidth, 640);
        EXPECT_EQ(project.m_bitmaps[0]->m_nHeight, 480);
        w.Type(IDC_NP_BITMAPPATH, "");
        EXPECT_EQ(project.m_bitmaps.GetSize(), 0);
        w.Press(IDCANCEL);
    });
    EXPECT_EQ(project.m_nWindowMode, WINMODE_FULLSCREEN);
}

// The Window page's mini preview: a desktop with a task bar for the small window; the
// background's gradient, row by row, for the full screen.
TEST_F(NewProjectWizard, MiniPreviewShowsTheWindowMode)
{
    CDataArray& project = *m_sheet.m_pProject;
    project.m_crBack1 = RGB(255, 0, 0);
    project.m_crBack2 = RGB(0, 0, 255);
    project.m_dwWindowFlags |= WF_GRADIENT;
    RECT r = {};
    COLORREF desktop = 0, taskBar = 0, taskBarTop = 0, top = 0, middle = 0, bottom = 0;
    RunWizard(m_sheet, [&](Wizard& w) {
        ToTitle(w);
        w.Next();
        ASSERT_EQ(w.WaitForPage("Window"), "Window");
        guitest::WaitPainted(w.sheet);
        GetWindowRect(w.Control(IDC_NP_MINIAREA), &r);
        desktop = guitest::ScreenPixel(r.left + 2, r.top + 2);
        taskBarTop = guitest::ScreenPixel(r.left + 2, r.bottom - 5);
        taskBar = guitest::ScreenPixel(r.left + 2, r.bottom - 2);
        w.ClickControl(IDC_NP_FULLSCREEN);
        guitest::WaitPainted(w.sheet);
        top = guitest::ScreenPixel(r.left + 2, r.top + 1);
        middle = guitest::ScreenPixel(r.left + 2, (r.top + r.bottom) / 2);
        bottom = guitest::ScreenPixel(r.left + 2, r.bottom - 2);
        guitest::SaveScreenshot("newproj_window_gradient");
        w.Press(IDCANCEL);
    });
    ASSERT_GT(r.bottom - r.top, 20);
    EXPECT_EQ(desktop, GetSysColor(COLOR_BACKGROUND));
    EXPECT_EQ(taskBarTop, GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(taskBar, GetSysColor(COLOR_BTNFACE));
    EXPECT_GE(GetRValue(top), 250);
    EXPECT_LE(GetBValue(top), 5);
    EXPECT_NEAR(GetRValue(middle), 128, 8);
    EXPECT_NEAR(GetBValue(middle), 128, 8);
    EXPECT_GE(GetBValue(bottom), 240);
    EXPECT_LE(GetRValue(bottom), 15);
}

}  // namespace

namespace {

// The template's pictures: a left column on two layouts takes the typed path on both; choosing
// "Default" gives the built-in layouts back, which have no left column.
TEST_F(NewProjectWizard, TemplatePicturesAndDefaultLayouts)
{
    CInstWizTemplate& t = m_sheet.m_pProject->m_template;
    t.m_pages[0]->m_nLeftWidth = 120;
    t.m_pages[6]->m_nLeftWidth = 120;
    bool enabledBefore = false, enabledAfter = true;
    std::string shownAfter = "?";
    RunWizard(m_sheet, [&](Wizard& w) {
        ToTitle(w);
        NextUntil(w, "Wizard Template");
        ASSERT_EQ(w.Caption(), "Wizard Template");
        enabledBefore = IsWindowEnabled(w.Control(IDC_NP_LEFTBITMAP)) != FALSE;
        EXPECT_FALSE(IsWindowEnabled(w.Control(IDC_NP_TOPBITMAP)));
        w.Type(IDC_NP_LEFTBITMAP, "C:\\pictures\\side.bmp");
        EXPECT_STREQ((const char*)t.m_pages[0]->m_strLeftBitmap, "C:\\pictures\\side.bmp");
        EXPECT_STREQ((const char*)t.m_pages[6]->m_strLeftBitmap, "C:\\pictures\\side.bmp");
        EXPECT_TRUE(t.m_pages[1]->m_strLeftBitmap.IsEmpty());
        HWND list = w.Control(IDC_NP_TEMPLATES);
        LRESULT n = SendMessageA(list, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM) "Default");
        EXPECT_GE(n, 0);
        SendMessageA(list, CB_SETCURSEL, n, 0);
        SendMessageA(w.Page(), WM_COMMAND, MAKEWPARAM(IDC_NP_TEMPLATES, CBN_SELCHANGE), (LPARAM)list);
        enabledAfter = IsWindowEnabled(w.Control(IDC_NP_LEFTBITMAP)) != FALSE;
        shownAfter = guitest::GetText(w.Control(IDC_NP_LEFTBITMAP));
        w.Press(IDCANCEL);
    });
    EXPECT_TRUE(enabledBefore);
    EXPECT_FALSE(enabledAfter);
    EXPECT_EQ(shownAfter, "");
    EXPECT_EQ(t.m_pages[0]->m_nLeftWidth, 0);
}

}  // namespace

namespace {

// A dialog of this process other than the wizard, or NULL after the wait.
HWND WaitForOtherDialog(HWND sheet)
{
    HWND found = NULL;
    guitest::WaitUntil([&] {
        for (HWND w = FindWindowExA(NULL, NULL, "#32770", NULL); w; w = FindWindowExA(NULL, w, "#32770", NULL)) {
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            if (w != sheet && pid == GetCurrentProcessId() && IsWindowVisible(w)) {
                found = w;
                return true;
            }
        }
        return false;
    }, 30000);
    return found;
}

// The installation folder: a macro is appended to the typed text; the registry value that holds
// an earlier folder is stored on OK of its dialog (also while a field keeps the focus) and left
// alone on Cancel.
TEST_F(NewProjectWizard, InstallationFolderMacroAndRegistryValue)
{
    RunWizard(m_sheet, [&](Wizard& w) {
        ToTitle(w);
        NextUntil(w, "Installation directory");
        ASSERT_EQ(w.Caption(), "Installation directory");
        w.Type(IDC_NP_INSTDIR, "C:\\Apps\\");
        SendMessageA(w.Page(), WM_COMMAND, MAKEWPARAM(5002, 0), 0);  // Program Files directory
        EXPECT_EQ(guitest::GetText(w.Control(IDC_NP_INSTDIR)), "C:\\Apps\\#Program Files#");
        EXPECT_STREQ((const char*)Version().m_strInstallFolder, "C:\\Apps\\#Program Files#");

        for (int answer : {IDCANCEL, IDOK}) {
            PostMessageA(w.Page(), WM_COMMAND, MAKEWPARAM(IDC_NP_REGISTRY, BN_CLICKED), (LPARAM)w.Control(IDC_NP_REGISTRY));
            HWND dlg = WaitForOtherDialog(w.sheet);
            ASSERT_NE(dlg, nullptr);
            HWND key = GetDlgItem(dlg, 1044), value = GetDlgItem(dlg, 1048);
            guitest::SetText(key, answer == IDOK ? "Software\\Hello" : "Software\\Cancelled");
            guitest::SetText(value, "Folder");
            // No focus change: OK pressed while a field still has the focus takes what it holds.
            PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), (LPARAM)GetDlgItem(dlg, answer));
            guitest::WaitUntil([&] { return !IsWindow(dlg); }, 5000);
            if (answer == IDCANCEL) {
                EXPECT_TRUE(Version().m_strFolderKey.IsEmpty());
            }
        }
        w.Press(IDCANCEL);
    });
    EXPECT_STREQ((const char*)Version().m_strFolderKey, "Software\\Hello");
    EXPECT_STREQ((const char*)Version().m_strFolderValue, "Folder");
}

}  // namespace
