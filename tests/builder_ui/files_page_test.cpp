// The Files page and its option sheet in this program's own thread, on real folders: source
// folders added and removed, the list's order, edits of the selected files through each option
// page checked in the project afterwards, the rescan messages and dialogs, and a folder of
// 70,000 files.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>
#include <shlobj.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "app.h"
#include "doctemplate.h"
#include "fileitem.h"
#include "filesdialogs.h"
#include "filespage.h"
#include "guitest.h"
#include "mainframe.h"
#include "optsheet.h"
#include "quvdoc.h"
#include "quvview.h"
#include "resource.h"
#include "scan.h"
#include "testio.h"

namespace {

std::vector<std::string> g_messages;

// The working directory the program started in (the page's rescans change the current one).
std::string StartFolder()
{
    char folder[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof folder, folder);
    return folder;
}
const std::string g_startFolder = StartFolder();

int RecordMessage(const char* pszText, UINT)
{
    g_messages.push_back(pszText);
    return IDOK;
}

// Runs the thread's messages for a while, so that the page's timers fire. The messages are run
// once more after the time is up: on a loaded machine the last sleep can end well after a timer
// that was due.
void PumpFor(DWORD ms)
{
    DWORD end = GetTickCount() + ms;
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if ((int)(end - GetTickCount()) <= 0)
            break;
        Sleep(5);
    }
}

std::string TestRoot(const char* name)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string root = std::string(temp) + name + "\\";
    RemoveTree(root);
    CreateDirectoryA(root.c_str(), NULL);
    return root;
}

void MakeFiles(const std::string& folder, const std::vector<std::string>& names)
{
    CreateDirectoryA(folder.c_str(), NULL);
    for (const std::string& name : names) {
        std::string path = folder + name;
        for (size_t p = path.find('\\', folder.size()); p != std::string::npos; p = path.find('\\', p + 1))
            CreateDirectoryA(path.substr(0, p).c_str(), NULL);
        WriteFileBytes(path, name.data(), name.size());
    }
}

// The help requests of the program (context and command), as the application receives them.
struct HelpRequest
{
    DWORD_PTR context;
    UINT command;
};
std::vector<HelpRequest> g_help;

class CTestApp : public CWinApp
{
public:
    using CWinApp::CWinApp;
    void WinHelp(DWORD_PTR dwData, UINT nCmd) override { g_help.push_back({dwData, nCmd}); }
};

// The builder's frame, view and sheet with a new project.
struct Session
{
    CTestApp app{"files_page_test"};
    CFrameWnd* pFrame = NULL;
    CQuvView* pView = NULL;
    CQuvDoc* pDoc = NULL;
    CFilesPage* pPage = NULL;
    HWND list = NULL;

    Session()
    {
        app.m_hInstance = GetModuleHandleA(NULL);
        app.SetRegistryKey("Borvane tests");
        app.m_strProfileName = "files_page_test";
        auto* pTemplate = new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CQuvDoc), RUNTIME_CLASS(CMainFrame),
                                                 RUNTIME_CLASS(CQuvView));
        app.AddDocTemplate(pTemplate);
        if (!pTemplate->OpenDocumentFile(NULL))
            return;
        pFrame = dynamic_cast<CFrameWnd*>(app.m_pMainWnd);
        pView = pFrame ? dynamic_cast<CQuvView*>(pFrame->GetActiveView()) : NULL;
        pDoc = pView ? static_cast<CQuvDoc*>(pView->GetDocument()) : NULL;
        pPage = pView ? dynamic_cast<CFilesPage*>(pView->GetSheet()->GetBasePage(PAGE_FILES)) : NULL;
        if (pPage && pPage->m_hWnd)
            list = GetDlgItem(pPage->m_hWnd, IDC_FILES_LIST);
        if (pFrame) {
            pFrame->ShowWindow(SW_SHOW);
            pFrame->SetWindowPos(NULL, 0, 0, 1000, 700, SWP_NOZORDER | SWP_NOMOVE);
        }
        PumpFor(50);
    }
    ~Session()
    {
        if (pFrame && IsWindow(pFrame->m_hWnd)) {
            pDoc->SetModifiedFlag(FALSE);
            SendMessageA(pFrame->m_hWnd, WM_CLOSE, 0, 0);
            PumpFor(20);
        }
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Borvane tests");
    }
    bool Ready() const { return pPage && list; }
    CData* Data() const { return pDoc->m_project.GetCurrentData(); }

    // Adds a folder through the source list as the list's New button and in-place edit do.
    void AddFolder(const std::string& text)
    {
        CSourceDirList& dirs = pPage->GetSourceList();
        int row = dirs.AddItem(text.c_str(), (DWORD_PTR)dirs.GetCount());
        dirs.OnAfterAddItem(row);
    }
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        int n = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
        for (int i = 0; i < n; i++)
            rows.push_back((const char*)pPage->GetFileList()->GetItemText(i, 0));
        return rows;
    }
    int RowOf(const std::string& path) const
    {
        std::vector<std::string> rows = Rows();
        for (size_t i = 0; i < rows.size(); i++)
            if (rows[i] == path)
                return (int)i;
        return -1;
    }
    // Selects exactly these files and lets the option sheet refresh.
    void Select(const std::vector<std::string>& paths)
    {
        pPage->OnUnselect();
        for (const std::string& p : paths)
            pPage->GetFileList()->SetItemState(RowOf(p), LVIS_SELECTED, LVIS_SELECTED);
        PumpFor(60);
    }
    CFileItem* Item(const std::string& path) const
    {
        int folder = 0;
        return Data()->FindFile(path.c_str(), folder);
    }
    // The window of the option sheet's page on tab n (made active).
    HWND OptionPage(int n)
    {
        COptSheet* pSheet = pPage->GetOptSheet();
        pSheet->SetActivePage(n);
        PumpFor(20);
        CPropertyPage* p = pSheet->GetActivePage();
        return p ? p->m_hWnd : NULL;
    }
};

void ClickBox(HWND page, int id)
{
    SendMessageA(GetDlgItem(page, id), BM_CLICK, 0, 0);
}

void ChooseCombo(HWND page, int id, int index)
{
    SendDlgItemMessageA(page, id, CB_SETCURSEL, index, 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)GetDlgItem(page, id));
}

bool Enabled(HWND page, int id)
{
    return IsWindowEnabled(GetDlgItem(page, id)) != FALSE;
}

bool Checked(HWND page, int id)
{
    return SendDlgItemMessageA(page, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Waits in another thread for a dialog of this process, reads the texts of two of its list
// views, then closes it with the given button.
struct DialogCloser
{
    std::thread worker;
    std::atomic<bool> seen{false};
    std::vector<std::string> first, second;
    int firstCount = -1, secondCount = -1;
    std::atomic<bool> okEnabledAtStart{true};
    // Set once the call that may show the dialog has returned: a modal dialog shows before its
    // call returns, so after that none will come.
    std::atomic<bool> returned{false};

    static std::vector<std::string> ListTexts(HWND list)
    {
        std::vector<std::string> texts;
        int n = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
        for (int i = 0; i < n; i++) {
            char buf[MAX_PATH] = "";
            LVITEMA item = {};
            item.iSubItem = 0;
            item.pszText = buf;
            item.cchTextMax = sizeof buf;
            SendMessageA(list, LVM_GETITEMTEXTA, i, (LPARAM)&item);
            texts.push_back(buf);
        }
        return texts;
    }

    static int ListCount(HWND list) { return (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0); }

    // With readTexts false only the lists' lengths are read.
    DialogCloser(const char* title, int listA, int listB, const char* typed, int button, bool readTexts = true)
    {
        std::string t = title, text = typed ? typed : "";
        worker = std::thread([this, t, listA, listB, text, button, readTexts] {
            // Shown once its controls are filled (a dialog shows after its initialisation). No
            // deadline: the dialog may come after a long scan (seventy thousand files on a busy
            // machine); the call that shows it returns without one otherwise.
            HWND dlg = nullptr;
            guitest::WaitUntil([&] {
                dlg = FindWindowA("#32770", t.c_str());
                if (dlg && IsWindowVisible(dlg))
                    return true;
                dlg = nullptr;
                return returned.load();
            }, INFINITE);
            if (!dlg)
                return;
            seen = true;
            if (listA) {
                firstCount = ListCount(GetDlgItem(dlg, listA));
                if (readTexts)
                    first = ListTexts(GetDlgItem(dlg, listA));
            }
            if (listB) {
                secondCount = ListCount(GetDlgItem(dlg, listB));
                if (readTexts)
                    second = ListTexts(GetDlgItem(dlg, listB));
            }
            okEnabledAtStart = IsWindowEnabled(GetDlgItem(dlg, IDOK)) != FALSE;
            if (!text.empty()) {
                SetWindowTextA(GetDlgItem(dlg, IDC_MISSING_FOLDER), text.c_str());
            }
            if (readTexts) {
                guitest::WaitPainted(dlg);
                guitest::SaveScreenshot(t == "Warning" ? "files_changed_dialog" : "missing_folder_dialog");
            }
            PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), (LPARAM)GetDlgItem(dlg, button));
        });
    }
    // After the call that may show the dialog: waits until the dialog was answered, or knows
    // that none came.
    void Join()
    {
        returned = true;
        if (worker.joinable())
            worker.join();
    }
    ~DialogCloser() { Join(); }
};

TEST(FilesPage, FoldersOrderSelectionEditsAndDialogs)
{
    std::string root = TestRoot("borvane_files_page");
    std::string src1 = root + "src1\\", src2 = root + "Src2\\";
    MakeFiles(src1, {"b.txt", "A.txt", "sub\\a.txt", "sub\\B.txt", "Zed\\c.txt", "tools.tlb"});
    MakeFiles(src2, {"x.dll", "aa\\y.txt", "plain.dll"});
    g_messages.clear();
    AfxMessageBoxHook oldHook = AfxSetMessageBoxHook(RecordMessage);
    {
        Session s;
        ASSERT_TRUE(s.Ready());
        CData* pData = s.Data();
        ASSERT_NE(pData, nullptr);

        // A scan's progress reaches the frame's status bar at once (its hook is the frame's).
        ScanStatusProc show = SetScanStatusProc(NULL);
        SetScanStatusProc(show);
        ASSERT_NE(show, nullptr);
        CBCGStatusBar& bar = static_cast<CMainFrame*>(s.pFrame)->GetStatusBar();
        for (const char* text : {"Press ESC to cancel : one.txt", "Press ESC to cancel : two.txt"}) {
            Sleep(60);
            show(text);
            EXPECT_STREQ(bar.GetPaneText(0), text);
        }

        // Folders: the new project's empty folder is replaced, the backslash added, a folder
        // listed already (letter case aside) dropped.
        s.AddFolder(src1.substr(0, src1.size() - 1));
        s.AddFolder(src2);
        s.AddFolder(root + "SRC1");
        ASSERT_EQ(pData->m_sourceFolders.GetSize(), 2);
        EXPECT_STREQ(pData->m_sourceFolders[0], src1.c_str());
        EXPECT_STREQ(pData->m_sourceFolders[1], src2.c_str());
        EXPECT_EQ(s.pPage->GetSourceList().GetCount(), 2);
        ASSERT_EQ(pData->m_fileLists.GetSize(), 2);
        EXPECT_EQ(pData->m_fileLists[0]->GetSize(), 6);
        EXPECT_EQ(pData->m_fileLists[1]->GetSize(), 3);
        EXPECT_EQ(s.pPage->GetFileList()->GetItemCount(), 9);
        EXPECT_STREQ(s.pPage->GetSourceList().GetItemText(0), src1.c_str());
        EXPECT_TRUE(s.pDoc->IsModified());

        const std::vector<std::string> all = {"A.txt",      "b.txt",      "plain.dll", "tools.tlb", "x.dll",
                                              "aa\\y.txt", "sub\\a.txt", "sub\\B.txt", "Zed\\c.txt"};
        EXPECT_EQ(s.Rows(), all);

        // Without sub-folders only the files directly in the folders are listed.
        HWND page = s.pPage->m_hWnd;
        ClickBox(page, IDC_FILES_SUBFOLDERS);
        EXPECT_EQ(pData->m_bIncludeSubFolders, 0);
        EXPECT_EQ(s.Rows(), (std::vector<std::string>{"A.txt", "b.txt", "plain.dll", "tools.tlb", "x.dll"}));
        ClickBox(page, IDC_FILES_SUBFOLDERS);
        EXPECT_EQ(s.Rows(), all);
        guitest::SaveScreenshot("files_page");

        // Misc: checking "Do not install" on two files sets it on both, clears the other two
        // exclusive bits and touches no other file.
        s.Item("A.txt")->m_dwFlags |= FIO_NOUNINSTALL;
        s.Item("b.txt")->m_dwFlags |= FIO_FOLDERONLY | FIO_SKIPIFEXISTS;
        s.Item("x.dll")->m_dwFlags |= FIO_SKIPIFEXISTS;
        s.Select({"A.txt", "b.txt"});
        HWND misc = s.OptionPage(4);
        ASSERT_NE(misc, nullptr);
        guitest::SaveScreenshot("files_option_misc");
        EXPECT_FALSE(Checked(misc, 1124));
        EXPECT_TRUE(Enabled(misc, 1124));
        EXPECT_FALSE(Checked(misc, 1129));  // only b.txt has it
        ClickBox(misc, 1124);
        EXPECT_EQ(s.Item("A.txt")->m_dwFlags & 0x380, (DWORD)FIO_NOINSTALL);
        EXPECT_EQ(s.Item("b.txt")->m_dwFlags & 0x380, (DWORD)FIO_NOINSTALL);
        EXPECT_EQ(s.Item("x.dll")->m_dwFlags & FIO_NOINSTALL, 0u);
        ClickBox(misc, 1131);
        EXPECT_EQ(s.Item("b.txt")->m_dwFlags & 0x42, (DWORD)FIO_SKIPIFNEWER);
        EXPECT_EQ(s.Item("x.dll")->m_dwFlags & 0x42, (DWORD)FIO_SKIPIFEXISTS);
        s.Select({"b.txt", "x.dll", "A.txt"});
        EXPECT_FALSE(Checked(misc, 1131));
        s.Select({"b.txt", "A.txt"});
        EXPECT_TRUE(Checked(misc, 1131));
        // The row's options text follows the file.
        EXPECT_STREQ(s.pPage->GetFileList()->GetItemText(s.RowOf("A.txt"), 1), s.Item("A.txt")->GetOptionsText());

        // Windows: the Windows directory sets bit 0x2 on every selected file; the installation
        // folder disables the DLL count without clearing it.
        s.Select({"x.dll", "plain.dll"});
        HWND win = s.OptionPage(3);
        ASSERT_NE(win, nullptr);
        EXPECT_FALSE(Enabled(win, 1122));  // both install to the installation folder
        ChooseCombo(win, 1037, 1);
        for (const char* f : {"x.dll", "plain.dll"}) {
            EXPECT_EQ(s.Item(f)->m_nDestination, FDEST_WINDOWS) << f;
            EXPECT_NE(s.Item(f)->m_dwFlags & FIO_SKIPIFNEWER, 0u) << f;
        }
        EXPECT_EQ(s.Item("A.txt")->m_nDestination, FDEST_INSTALLDIR);
        EXPECT_TRUE(Enabled(win, 1122));
        EXPECT_TRUE(Checked(win, 1122));
        guitest::SaveScreenshot("files_option_windows");
        ChooseCombo(win, 1037, 0);
        EXPECT_FALSE(Enabled(win, 1122));
        EXPECT_FALSE(Checked(win, 1122));
        EXPECT_NE(s.Item("x.dll")->m_dwFlags & FIO_SHAREDCOUNT, 0u);
        // "Other" with a path; differing destinations show no choice and no path.
        s.Select({"x.dll"});
        ChooseCombo(win, 1037, 7);
        SetDlgItemTextA(win, 1066, "#Windows#\\Fonts");
        EXPECT_EQ(s.Item("x.dll")->m_nDestination, FDEST_OTHER);
        EXPECT_STREQ(s.Item("x.dll")->m_strCustomDest, "#Windows#\\Fonts");
        s.Item("plain.dll")->SetDestination(FDEST_SYSTEM);
        s.Select({"x.dll", "plain.dll"});
        EXPECT_EQ(SendDlgItemMessageA(win, 1037, CB_GETCURSEL, 0, 0), -1);
        EXPECT_FALSE(Enabled(win, 1066));
        EXPECT_EQ(guitest::GetText(GetDlgItem(win, 1066)), "");
        // Registering a file that cannot register itself warns and keeps the bit; a type
        // library registers without a word.
        s.Select({"plain.dll"});
        g_messages.clear();
        ClickBox(win, 1126);
        EXPECT_NE(s.Item("plain.dll")->m_dwFlags & FIO_REGISTER, 0u);
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(g_messages[0], "This file cannot be registered.");
        s.Select({"tools.tlb"});
        g_messages.clear();
        ClickBox(win, 1126);
        EXPECT_NE(s.Item("tools.tlb")->m_dwFlags & FIO_REGISTER, 0u);
        EXPECT_TRUE(g_messages.empty());

        // View / Run: the Launch check box moves from one file to the next; the view file with
        // its View button stays.
        s.Item("Zed\\c.txt")->m_dwFlags |= ((DWORD)FIO_WHEN_ENDBUTTON << FIO_WHENSHIFT) | FIO_VIEW;
        s.Select({"A.txt"});
        HWND run = s.OptionPage(2);
        ASSERT_NE(run, nullptr);
        ChooseCombo(run, 1037, 4);
        EXPECT_EQ(FileMoment(s.Item("A.txt")->m_dwFlags), 4);
        s.Select({"aa\\y.txt"});
        ChooseCombo(run, 1037, 4);
        EXPECT_EQ(FileMoment(s.Item("A.txt")->m_dwFlags), 0);
        EXPECT_EQ(FileMoment(s.Item("aa\\y.txt")->m_dwFlags), 4);
        EXPECT_EQ(FileMoment(s.Item("Zed\\c.txt")->m_dwFlags), 4);
        EXPECT_TRUE(Enabled(run, 1122));
        ClickBox(run, 1122);
        s.Item("aa\\y.txt")->m_dwFlags |= FIO_WAITEXTRA;
        ClickBox(run, 1122);
        EXPECT_EQ(s.Item("aa\\y.txt")->m_dwFlags & (FIO_WAIT | FIO_WAITEXTRA), 0u);
        SetDlgItemTextA(run, 1078, "/quiet");
        EXPECT_STREQ(s.Item("aa\\y.txt")->m_strRunArgs, "/quiet");
        guitest::SaveScreenshot("files_option_viewrun");

        // Start menu: a folder typed for three files reaches all three; the single-file fields
        // are empty and disabled.
        s.Item("A.txt")->m_strMenuFolder = "One";
        s.Select({"A.txt", "b.txt", "x.dll"});
        HWND menu = s.OptionPage(0);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(guitest::GetText(GetDlgItem(menu, 1112)), "");
        EXPECT_TRUE(Enabled(menu, 1112));
        EXPECT_FALSE(Enabled(menu, 1113));
        SetDlgItemTextA(menu, 1112, "Tools");
        SendMessageA(menu, WM_COMMAND, ID_MACRO_STARTUP, 0);
        for (const char* f : {"A.txt", "b.txt", "x.dll"})
            EXPECT_STREQ(s.Item(f)->m_strMenuFolder, "Tools#Startup#") << f;
        EXPECT_STREQ(s.Item("sub\\a.txt")->m_strMenuFolder, "");
        s.Select({"b.txt"});
        SetDlgItemTextA(menu, 1113, "Bee");
        SetDlgItemTextA(menu, 1015, "3");
        EXPECT_STREQ(s.Item("b.txt")->m_strMenuName, "Bee");
        EXPECT_EQ(s.Item("b.txt")->m_nIconIndex, 3);
        guitest::SaveScreenshot("files_option_startmenu");

        // Shortcut: one file's desktop shortcut.
        HWND shortcut = s.OptionPage(1);
        ASSERT_NE(shortcut, nullptr);
        SetDlgItemTextA(shortcut, 1118, "Bee on the desk");
        EXPECT_STREQ(s.Item("b.txt")->m_strDesktopName, "Bee on the desk");
        s.Select({"b.txt", "A.txt"});
        EXPECT_FALSE(Enabled(shortcut, 1118));
        guitest::SaveScreenshot("files_option_shortcut");

        // A rescan of the shown project reports added and removed files.
        MakeFiles(src1, {"new.txt", "Zed.txt", "apple.txt"});
        DeleteFileA((src2 + "aa\\y.txt").c_str());
        {
            DialogCloser closer("Warning", IDC_ADDED_FILES, IDC_REMOVED_FILES, NULL, IDCANCEL);
            s.pDoc->SetModifiedFlag(FALSE);
            s.pPage->UpdateFromData();
            closer.Join();
            EXPECT_TRUE(closer.seen);
            // The list sorts its names, letter case aside.
            EXPECT_EQ(closer.first, (std::vector<std::string>{"apple.txt", "new.txt", "Zed.txt"}));
            ASSERT_EQ(closer.second.size(), 1u);
            EXPECT_NE(closer.second[0].find("y.txt"), std::string::npos);
        }
        EXPECT_TRUE(s.pDoc->IsModified());
        EXPECT_GE(s.RowOf("new.txt"), 0);
        EXPECT_LT(s.RowOf("aa\\y.txt"), 0);

        // A folder that does not exist is named in a message and kept.
        g_messages.clear();
        s.AddFolder(root + "missing");
        ASSERT_EQ(pData->m_sourceFolders.GetSize(), 3);
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(g_messages[0], "Cannot find this directory:\n\n" + root + "missing\\");
        // Removing it drops the folder and its row.
        s.pPage->GetSourceList().RemoveItem(2);
        EXPECT_EQ(pData->m_sourceFolders.GetSize(), 2);
        EXPECT_EQ(s.pPage->GetSourceList().GetCount(), 2);
    }
    AfxSetMessageBoxHook(oldHook);
    RemoveTree(root);
}

TEST(FilesPage, MissingFolderPromptAcceptsOnlyAnExistingFolder)
{
    std::string root = TestRoot("borvane_files_missing");
    InstallFilesDialogs();
    MissingFolderProc ask = SetMissingFolderProc(NULL);
    SetMissingFolderProc(ask);
    ASSERT_NE(ask, nullptr);
    std::string typed = root.substr(0, root.size() - 1);
    CString folder = (root + "gone").c_str();
    BOOL answered;
    bool okAtStart;
    {
        DialogCloser closer("Cannot find directory", 0, 0, typed.c_str(), IDOK);
        answered = ask(folder);
        closer.Join();
        okAtStart = closer.okEnabledAtStart;
        EXPECT_TRUE(closer.seen);
    }
    EXPECT_FALSE(okAtStart);
    EXPECT_TRUE(answered);
    EXPECT_STREQ(folder, root.c_str());
    RemoveTree(root);
}

// The folder of 70,000 small files that ctest makes before this test (make_many_files.py), in
// the starting working directory: f00000.txt to f69999.txt.
TEST(FilesPage, SeventyThousandFilesListSortAndEditTheRightFile)
{
    const int count = 70000;
    std::string big = g_startFolder + "\\many\\";
    ASSERT_NE(GetFileAttributesA((big + "f69999.txt").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the folder is made by ctest: ctest -R files_page_many_test";
    std::string root = TestRoot("borvane_files_many");
    std::string small = root + "a\\";
    MakeFiles(small, {"one.txt"});
    {
        Session s;
        ASSERT_TRUE(s.Ready());
        CData* pData = s.Data();
        // A project whose folders have gained every file since it was saved: the rescan names
        // each of them once.
        pData->m_sourceFolders.RemoveAll();
        pData->m_sourceFolders.Add(CString(small.c_str()));
        pData->m_sourceFolders.Add(CString(big.c_str()));
        {
            DialogCloser closer("Warning", IDC_ADDED_FILES, IDC_REMOVED_FILES, NULL, IDCANCEL, false);
            s.pPage->UpdateFromData();
            closer.Join();
            EXPECT_TRUE(closer.seen);
            EXPECT_EQ(closer.firstCount, count + 1);
            EXPECT_EQ(closer.secondCount, 0);
        }
        ASSERT_EQ(pData->m_fileLists.GetSize(), 2);
        ASSERT_EQ(pData->m_fileLists[1]->GetSize(), count);
        std::vector<std::string> rows = s.Rows();
        ASSERT_EQ((int)rows.size(), count + 1);
        EXPECT_EQ(rows[0], "f00000.txt");
        EXPECT_EQ(rows.back(), "one.txt");
        for (size_t i = 1; i < rows.size(); i++)
            ASSERT_LT(CompareRelativePaths(rows[i - 1].c_str(), rows[i].c_str()), 0) << i;

        // A file beyond index 65535 of its folder, and the files a 16-bit index would confuse
        // with it.
        CFileItemArray& files = *pData->m_fileLists[1];
        int target = -1;
        for (int j = 65536; j < files.GetSize() && target < 0; j++)
            if (files[j]->m_strPath == "f69000.txt")
                target = j;
        ASSERT_GE(target, 65536);
        s.Select({"f69000.txt"});
        HWND misc = s.OptionPage(4);
        ASSERT_NE(misc, nullptr);
        EXPECT_FALSE(Checked(misc, 1123));
        ClickBox(misc, 1123);
        for (int j = 0; j < files.GetSize(); j++)
            ASSERT_EQ((files[j]->m_dwFlags & FIO_NOUNINSTALL) != 0, j == target) << (const char*)files[j]->m_strPath;
        EXPECT_EQ(pData->m_fileLists[0]->GetAt(0)->m_dwFlags & FIO_NOUNINSTALL, 0u);
        EXPECT_STREQ(s.pPage->GetFileList()->GetItemText(s.RowOf("f69000.txt"), 1), files[target]->GetOptionsText());
        EXPECT_NE(s.pPage->GetFileList()->GetItemText(s.RowOf("f69000.txt"), 1),
                  s.pPage->GetFileList()->GetItemText(s.RowOf("f03464.txt"), 1));
        // Selecting the file again reads its own flag back.
        s.Select({"f03464.txt"});
        EXPECT_FALSE(Checked(misc, 1123));
        s.Select({"f69000.txt"});
        EXPECT_TRUE(Checked(misc, 1123));
    }
    RemoveTree(root);
}

// ---- Pop-up menus and dialogs driven from a second thread ----

// Runs a driver in a second thread while this thread runs the menu or dialog it waits for.
struct Driver
{
    std::thread worker;
    template <class F> explicit Driver(F f) : worker(f) {}
    ~Driver()
    {
        if (worker.joinable())
            worker.join();
    }
    void Wait() { worker.join(); }
};

// A visible window of this process with the class name, waited for up to timeoutMs.
HWND WaitForOwnWindow(const char* className, const char* title = NULL, DWORD timeoutMs = 30000, HWND except = NULL)
{
    struct Search
    {
        const char* className;
        const char* title;
        HWND except;
        HWND found;
    } search = {className, title, except, NULL};
    for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(20)) {
        EnumWindows(
            [](HWND w, LPARAM l) -> BOOL {
                Search* s = reinterpret_cast<Search*>(l);
                char name[64] = "", text[256] = "";
                DWORD pid = 0;
                GetWindowThreadProcessId(w, &pid);
                GetClassNameA(w, name, sizeof name);
                GetWindowTextA(w, text, sizeof text);
                if (pid == GetCurrentProcessId() && w != s->except && IsWindowVisible(w) &&
                    lstrcmpiA(name, s->className) == 0 &&
                    (!s->title || lstrcmpA(text, s->title) == 0)) {
                    s->found = w;
                    return FALSE;
                }
                return TRUE;
            },
            (LPARAM)&search);
        if (search.found)
            return search.found;
    }
    return NULL;
}

// One item of a pop-up menu as shown.
struct MenuItem
{
    UINT id;
    std::string text;
    bool grayed;
    bool operator==(const MenuItem& o) const { return id == o.id && text == o.text && grayed == o.grayed; }
};

std::ostream& operator<<(std::ostream& os, const MenuItem& m)
{
    return os << "{" << m.id << ", \"" << m.text << "\", " << m.grayed << "}";
}

// Waits for the pop-up menu, reads its items, then presses a key in it: a mnemonic character
// chooses its item, 0 closes the menu with Escape.
std::vector<MenuItem> AnswerPopup(char key, const char* screenshot = NULL)
{
    std::vector<MenuItem> items;
    HWND popup = WaitForOwnWindow("#32768");
    if (!popup)
        return items;
    HMENU menu = (HMENU)SendMessageA(popup, MN_GETHMENU, 0, 0);
    for (int i = 0; menu && i < GetMenuItemCount(menu); i++) {
        char text[128] = "";
        GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
        UINT state = GetMenuState(menu, i, MF_BYPOSITION);
        UINT id = GetMenuItemID(menu, i);
        items.push_back({id, text, id != 0 && (state & MF_GRAYED) != 0});
    }
    if (screenshot)
        guitest::SaveScreenshot(screenshot);
    if (key)
        PostMessageA(popup, WM_CHAR, (WPARAM)key, 0);
    else
        PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    return items;
}

// A right click in the file list, as the list reports it to the page.
void RightClickFileList(Session& s)
{
    NMITEMACTIVATE nm = {};
    nm.hdr.hwndFrom = s.list;
    nm.hdr.idFrom = IDC_FILES_LIST;
    nm.hdr.code = NM_RCLICK;
    nm.iItem = -1;
    SendMessageA(s.pPage->m_hWnd, WM_NOTIFY, IDC_FILES_LIST, (LPARAM)&nm);
    PumpFor(60);
}

int SelectedRows(Session& s)
{
    return (int)SendMessageA(s.list, LVM_GETSELECTEDCOUNT, 0, 0);
}

TEST(FilesPage, ContextMenuSelectsUnselectsAndRefreshes)
{
    std::string root = TestRoot("borvane_files_context");
    std::string src = root + "src\\";
    MakeFiles(src, {"a.txt", "b.txt", "sub\\c.txt"});
    {
        Session s;
        ASSERT_TRUE(s.Ready());
        auto item = [](UINT id, const char* text, bool grayed) { return MenuItem{id, text, grayed}; };
        auto files = [&](bool unselectGrayed, bool selectAllGrayed) {
            return std::vector<MenuItem>{item(ID_FILES_SELECT_ALL, "&Select All", selectAllGrayed),
                                         item(ID_FILES_UNSELECT, "&Unselect", unselectGrayed), item(0, "", false),
                                         item(ID_FILES_REFRESH, "&Refresh", false)};
        };

        // An empty list: only Refresh is available.
        std::vector<MenuItem> shown;
        {
            Driver d([&] { shown = AnswerPopup(0); });
            RightClickFileList(s);
        }
        EXPECT_EQ(shown, files(true, true));

        s.AddFolder(src);
        ASSERT_EQ(s.Rows().size(), 3u);
        // Nothing selected: Select All selects every row.
        {
            Driver d([&] { shown = AnswerPopup('s', "files_context_menu"); });
            RightClickFileList(s);
        }
        EXPECT_EQ(shown, files(true, false));
        EXPECT_EQ(SelectedRows(s), 3);
        // With a selection: Unselect clears it.
        {
            Driver d([&] { shown = AnswerPopup('u'); });
            RightClickFileList(s);
        }
        EXPECT_EQ(shown, files(false, false));
        EXPECT_EQ(SelectedRows(s), 0);
        // Refresh finds a new file without asking and keeps the settings of the others.
        s.Item("b.txt")->m_strMenuName = "Bee";
        MakeFiles(src, {"new.txt"});
        g_messages.clear();
        {
            Driver d([&] { shown = AnswerPopup('r'); });
            RightClickFileList(s);
        }
        EXPECT_EQ(s.Rows(), (std::vector<std::string>{"a.txt", "b.txt", "new.txt", "sub\\c.txt"}));
        EXPECT_STREQ(s.Item("b.txt")->m_strMenuName, "Bee");
        EXPECT_TRUE(g_messages.empty());
        EXPECT_EQ(WaitForOwnWindow("#32770", "Warning", 200), (HWND)NULL);
    }
    RemoveTree(root);
}

// The ">" buttons of the option pages: each shows its own macro pop-up, and the chosen macro is
// appended to the end of the field's text and written to the selected files.
TEST(FilesPage, MacroButtonsShowTheirPopupAndAppendTheChosenMacro)
{
    std::string root = TestRoot("borvane_files_macros");
    std::string src = root + "src\\";
    MakeFiles(src, {"a.exe", "b.exe", "c.exe"});
    {
        Session s;
        ASSERT_TRUE(s.Ready());
        s.AddFolder(src);
        s.Item("b.exe")->SetDestination(FDEST_OTHER, "#Windows#");
        s.Item("c.exe")->SetDestination(FDEST_OTHER, "#Windows#");
        s.Item("a.exe")->m_strMenuFolder = "Tools";
        s.Item("b.exe")->m_strMenuFolder = "tools";
        s.Item("a.exe")->m_strRunArgs = "/dir ";
        s.Item("a.exe")->m_dwFlags |= 3u << FIO_WHENSHIFT;  // run when the installer exits
        struct Case
        {
            int page, field;
            std::vector<std::string> selection;
            std::vector<UINT> ids;  // the pop-up's commands in order (0: separator)
            char key;
            CString CFileItem::*member;
            const char* expected;   // in every selected file afterwards
        };
        const Case cases[] = {
            {0, 1112, {"a.exe", "b.exe"}, {5009, 5010}, 'r', &CFileItem::m_strMenuFolder, "Tools#Start Menu#"},
            {0, 1112, {"a.exe", "b.exe", "c.exe"}, {5009, 5010}, 's', &CFileItem::m_strMenuFolder, "#Startup#"},
            {2, 1078, {"a.exe"}, {5003, 5004}, 'r', &CFileItem::m_strRunArgs, "/dir #SourceDir#"},
            {3, 1066, {"b.exe", "c.exe"}, {5003, 0, 5000, 5001, 5002, 5014, 5015, 5016}, 'y',
             &CFileItem::m_strCustomDest, "#Windows##MyDocuments#"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.field);
            s.Select(c.selection);
            HWND page = s.OptionPage(c.page);
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(Enabled(page, 1147));
            std::vector<MenuItem> shown;
            {
                Driver d([&] { shown = AnswerPopup(c.key, c.page == 3 ? "files_macro_popup" : NULL); });
                ClickBox(page, 1147);
                PumpFor(60);
            }
            std::vector<UINT> ids;
            for (const MenuItem& m : shown)
                ids.push_back(m.id);
            EXPECT_EQ(ids, c.ids);
            for (const std::string& f : c.selection)
                EXPECT_STREQ(s.Item(f)->*c.member, c.expected) << f;
        }
        // The pages ignore the macros of other lists, and Escape appends nothing.
        EXPECT_STREQ(s.Item("b.exe")->m_strCustomDest, "#Windows##MyDocuments#");
        HWND windows = s.OptionPage(3);
        SendMessageA(windows, WM_COMMAND, ID_MACRO_SOURCEDIR, 0);
        SendMessageA(windows, WM_COMMAND, ID_MACRO_STARTUP, 0);
        {
            Driver d([&] { AnswerPopup(0); });
            ClickBox(windows, 1147);
            PumpFor(60);
        }
        EXPECT_STREQ(s.Item("b.exe")->m_strCustomDest, "#Windows##MyDocuments#");
        s.Select({"c.exe"});
        HWND menu = s.OptionPage(0);
        SendMessageA(menu, WM_COMMAND, ID_MACRO_WINDOWS, 0);
        SendMessageA(menu, WM_COMMAND, ID_MACRO_INSTALLDIR, 0);
        EXPECT_STREQ(s.Item("c.exe")->m_strMenuFolder, "#Startup#");
        // Other files are untouched.
        EXPECT_STREQ(s.Item("c.exe")->m_strRunArgs, "");
        EXPECT_EQ(s.Item("a.exe")->m_nDestination, FDEST_INSTALLDIR);
    }
    RemoveTree(root);
}

// A child window of a dialog that shows exactly this text, at any depth.
bool ShowsText(HWND dlg, const char* text)
{
    struct Search
    {
        const char* text;
        bool found;
    } search = {text, false};
    EnumChildWindows(
        dlg,
        [](HWND w, LPARAM l) -> BOOL {
            Search* s = reinterpret_cast<Search*>(l);
            s->found = s->found || guitest::GetText(w) == s->text;
            return !s->found;
        },
        (LPARAM)&search);
    return search.found;
}

bool SamePath(std::string a, std::string b)
{
    while (!a.empty() && a.back() == '\\')
        a.pop_back();
    while (!b.empty() && b.back() == '\\')
        b.pop_back();
    return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

void Press(HWND dlg, int id)
{
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dlg, id));
}

// The tree of the folder picker (a child at any depth).
HWND FindTree(HWND dlg)
{
    HWND found = NULL;
    EnumChildWindows(
        dlg,
        [](HWND w, LPARAM l) -> BOOL {
            char name[64] = "";
            GetClassNameA(w, name, sizeof name);
            if (lstrcmpiA(name, WC_TREEVIEWA) != 0)
                return TRUE;
            *reinterpret_cast<HWND*>(l) = w;
            return FALSE;
        },
        (LPARAM)&found);
    return found;
}

std::string TreeItemText(HWND tree, HTREEITEM handle)
{
    char text[MAX_PATH] = "";
    TVITEMA item = {};
    item.mask = TVIF_TEXT;
    item.hItem = handle;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    if (item.hItem)
        SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&item);
    return text;
}

std::vector<HTREEITEM> TreeChildren(HWND tree, HTREEITEM parent)
{
    std::vector<HTREEITEM> children;
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)parent);  // fills it when it was not yet
    HTREEITEM item = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)parent);
    for (; item; item = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)item))
        children.push_back(item);
    return children;
}

// Whether the tree item shows the folder name (a drive "C:" as "... (C:)").
bool ShowsName(HWND tree, HTREEITEM item, const std::string& name)
{
    std::string text = TreeItemText(tree, item);
    if (lstrcmpiA(text.c_str(), name.c_str()) == 0)
        return true;
    return name.size() == 2 && name[1] == ':' && text.find("(" + name + ")") != std::string::npos;
}

// The item of the folder below item, whose names (from item's child down) are names[i...].
HTREEITEM FindBelow(HWND tree, HTREEITEM item, const std::vector<std::string>& names, size_t i)
{
    if (i == names.size())
        return item;
    for (HTREEITEM child : TreeChildren(tree, item))
        if (ShowsName(tree, child, names[i]))
            if (HTREEITEM found = FindBelow(tree, child, names, i + 1))
                return found;
    return NULL;
}

// The tree item of a folder, found by the names along its path: from an item starts the top of the
// tree that shows one of them (the drive under the computer, or the user's folder on the desktop),
// down through the children by name, each expanded on the way.
HTREEITEM FindFolderItem(HWND tree, const std::string& path)
{
    std::vector<std::string> names;
    for (size_t at = 0; at < path.size();) {
        size_t end = path.find('\\', at);
        if (end == std::string::npos)
            end = path.size();
        if (end > at)
            names.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    std::vector<HTREEITEM> starts;
    for (HTREEITEM top = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0); top;
         top = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)top)) {
        starts.push_back(top);
        for (HTREEITEM child : TreeChildren(tree, top)) {
            starts.push_back(child);
            for (HTREEITEM grandchild : TreeChildren(tree, child))
                starts.push_back(grandchild);
        }
    }
    for (HTREEITEM start : starts)
        for (size_t i = 0; i < names.size(); i++)
            if (ShowsName(tree, start, names[i]))
                if (HTREEITEM found = FindBelow(tree, start, names, i + 1))
                    return found;
    return NULL;
}

// What a driver saw of the shell's folder picker before answering it.
struct PickerSeen
{
    bool shown = false;
    bool okAtStart = false;
    bool titled = false;
    bool found = false;  // the folder to choose was found in the tree
};

// Answers the folder picker: chooses the folder and confirms, or cancels when folder is empty.
// The driver finds the folder's tree item by name and selects it itself: it does not ask the picker
// to select a path (BFFM_SETSELECTION). The shell looks such a path up among the item IDs it read
// while filling the tree, comparing them byte for byte with IDs made anew, the folders' times
// included, and quietly ignores a request it cannot match: reading a folder can change its access
// time in between, and on a fresh prefix every such request was ignored (the one with which the
// builder opens the picker at the row's folder too, so where the picker opens is not checked here).
PickerSeen AnswerPicker(const std::string& folder, HWND except = NULL, const char* screenshot = NULL)
{
    PickerSeen seen;
    HWND dlg = WaitForOwnWindow("#32770", NULL, 30000, except);
    if (!dlg)
        return seen;
    // The picker has filled its tree and set OK before it shows.
    HWND tree = FindTree(dlg);
    seen.shown = true;
    seen.okAtStart = IsWindowEnabled(GetDlgItem(dlg, IDOK)) != FALSE;
    seen.titled = ShowsText(dlg, "Choose a source directory");
    if (screenshot) {
        guitest::WaitPainted(dlg);
        guitest::SaveScreenshot(screenshot);
    }
    if (folder.empty()) {
        Press(dlg, IDCANCEL);
        return seen;
    }
    // Selecting the item tells the picker at once (its change notice is sent, not posted).
    HTREEITEM item = FindFolderItem(tree, folder);
    seen.found = item && SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)item);
    Press(dlg, seen.found ? IDOK : IDCANCEL);
    return seen;
}

TEST(FilesPage, BrowseForASourceFolderAndInTheMissingFolderPrompt)
{
    std::string root = TestRoot("borvane_files_browse");
    std::string one = root + "one\\", two = root + "two\\";
    MakeFiles(one, {"first.txt"});
    MakeFiles(two, {"second.txt", "third.txt"});
    {
        Session s;
        ASSERT_TRUE(s.Ready());
        s.AddFolder(one);
        CData* pData = s.Data();
        CSourceDirList& dirs = s.pPage->GetSourceList();
        ASSERT_EQ(pData->m_sourceFolders.GetSize(), 1);

        // Cancelled: nothing changes.
        PickerSeen seen;
        dirs.SelectItem(0);
        {
            Driver d([&] { seen = AnswerPicker(""); });
            dirs.OnBrowse();
        }
        EXPECT_TRUE(seen.shown);
        EXPECT_TRUE(seen.okAtStart);  // the row's folder exists
        EXPECT_TRUE(seen.titled);
        EXPECT_STREQ(pData->m_sourceFolders[0], one.c_str());

        // Another folder chosen for the row replaces the version's folder and its files.
        dirs.SelectItem(0);
        {
            Driver d([&] { seen = AnswerPicker(two, NULL, "files_folder_picker"); });
            dirs.OnBrowse();
        }
        ASSERT_TRUE(seen.found) << two << " not found in the picker's tree";
        ASSERT_EQ(pData->m_sourceFolders.GetSize(), 1);
        EXPECT_TRUE(SamePath((const char*)pData->m_sourceFolders[0], two)) << (const char*)pData->m_sourceFolders[0];
        EXPECT_EQ(CString(pData->m_sourceFolders[0]).Right(1), "\\");
        EXPECT_STREQ(dirs.GetItemText(0), pData->m_sourceFolders[0]);
        EXPECT_EQ(s.Rows(), (std::vector<std::string>{"second.txt", "third.txt"}));
        EXPECT_TRUE(s.pDoc->IsModified());
    }

    // The missing-folder prompt's "..." puts the chosen folder into its field, which enables OK.
    InstallFilesDialogs();
    MissingFolderProc ask = SetMissingFolderProc(NULL);
    SetMissingFolderProc(ask);
    ASSERT_NE(ask, nullptr);
    CString folder = (root + "gone").c_str();
    PickerSeen seen;
    bool okBefore = true, okAfter = false;
    std::string field;
    BOOL answered;
    {
        Driver d([&] {
            HWND prompt = WaitForOwnWindow("#32770", "Cannot find directory");
            if (!prompt)
                return;
            okBefore = IsWindowEnabled(GetDlgItem(prompt, IDOK)) != FALSE;
            Press(prompt, IDC_MISSING_BROWSE);
            seen = AnswerPicker(two, prompt);
            guitest::WaitUntil([&] { return SamePath(guitest::GetText(GetDlgItem(prompt, IDC_MISSING_FOLDER)), two); });
            field = guitest::GetText(GetDlgItem(prompt, IDC_MISSING_FOLDER));
            okAfter = IsWindowEnabled(GetDlgItem(prompt, IDOK)) != FALSE;
            Press(prompt, IDOK);
        });
        answered = ask(folder);
    }
    EXPECT_FALSE(okBefore);
    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(seen.titled);
    EXPECT_TRUE(seen.found) << two << " not found in the picker's tree";
    EXPECT_TRUE(SamePath(field, two)) << field;
    EXPECT_TRUE(okAfter);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(SamePath((const char*)folder, two)) << (const char*)folder;
    RemoveTree(root);
}

// Answers the open-file dialog of an icon "...": reads the folder it starts in, then types the
// path and confirms (or cancels when the path is empty).
std::string AnswerIconDialog(const std::string& path)
{
    HWND dlg = WaitForOwnWindow("#32770");
    if (!dlg)
        return "(no dialog)";
    char folder[MAX_PATH] = "";
    if (!guitest::WaitUntil([&] { return SendMessageA(dlg, CDM_GETFOLDERPATH, sizeof folder, (LPARAM)folder) > 1; }))
        return "(no folder)";
    if (path.empty()) {
        Press(dlg, IDCANCEL);
        return folder;
    }
    HWND name = guitest::FindControl(dlg, cmb13);
    if (!name)
        name = guitest::FindControl(dlg, edt1);
    guitest::SetText(name, path.c_str());
    Press(dlg, IDOK);
    return folder;
}

TEST(FilesPage, IconBrowseTakesOnlyFilesInASourceFolder)
{
    std::string root = TestRoot("borvane_files_icons");
    std::string one = root + "one\\", two = root + "two\\";
    MakeFiles(one, {"app.exe", "icons\\app.ico"});
    MakeFiles(two, {"Tool.ico"});
    MakeFiles(root, {"outside.ico"});
    g_messages.clear();
    AfxMessageBoxHook oldHook = AfxSetMessageBoxHook(RecordMessage);
    {
        Session s;
        ASSERT_TRUE(s.Ready());
        s.AddFolder(one);
        s.AddFolder(two);
        s.Select({"app.exe"});
        struct Case
        {
            int page, field;
            std::string chosen;      // empty: the dialog is cancelled
            const char* expected;    // the field and the file's value afterwards
            bool refused;
        };
        const Case cases[] = {
            {0, 1068, one + "icons\\app.ico", "icons\\app.ico", false},
            {0, 1068, "", "icons\\app.ico", false},
            {0, 1068, root + "outside.ico", "", true},
            {1, 1120, two + "Tool.ico", "Tool.ico", false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.chosen);
            HWND page = s.OptionPage(c.page);
            ASSERT_NE(page, nullptr);
            std::string start = guitest::GetText(GetDlgItem(page, c.field));
            g_messages.clear();
            std::string folder;
            {
                Driver d([&] { folder = AnswerIconDialog(c.chosen); });
                ClickBox(page, 1099);
                PumpFor(60);
            }
            // An empty field starts the dialog in the first source folder.
            if (start.empty()) {
                EXPECT_TRUE(SamePath(folder, one)) << folder;
            }
            EXPECT_EQ(guitest::GetText(GetDlgItem(page, c.field)), c.expected);
            const CString& value = c.page == 0 ? s.Item("app.exe")->m_strIconFile : s.Item("app.exe")->m_strDesktopIcon;
            EXPECT_STREQ(value, c.expected);
            if (c.refused) {
                ASSERT_EQ(g_messages.size(), 1u);
                EXPECT_EQ(g_messages[0], "The file MUST be in the source directory!");
            } else {
                EXPECT_TRUE(g_messages.empty());
            }
        }
        EXPECT_STREQ(s.Item("icons\\app.ico")->m_strIconFile, "");
    }
    AfxSetMessageBoxHook(oldHook);
    RemoveTree(root);
}

// The option sheet is narrower than its tabs in one row, so they wrap to two rows. As first shown,
// and after the frame has grown, every tab shows (the page covers none of them, and a point in
// the middle of each tab is the tab control's) and the page lies inside the sheet, below the tabs.
TEST(FilesPage, OptionSheetShowsEveryTabAndItsPageInsideTheSheet)
{
    Session s;
    ASSERT_TRUE(s.Ready());
    HWND sheet = s.pPage->GetOptSheet()->m_hWnd;
    HWND tabs = (HWND)SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0);
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 5);
    EXPECT_GE(SendMessageA(tabs, TCM_GETROWCOUNT, 0, 0), 2);
    auto rectOf = [](HWND w) {
        RECT r = {};
        GetWindowRect(w, &r);
        return r;
    };
    auto inside = [](const RECT& inner, const RECT& outer) {
        return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
               inner.bottom <= outer.bottom;
    };
    for (const char* when : {"first shown", "frame grown"}) {
        SCOPED_TRACE(when);
        if (std::string(when) == "frame grown") {
            RECT frame = rectOf(s.pFrame->m_hWnd);
            SetWindowPos(s.pFrame->m_hWnd, NULL, 0, 0, frame.right - frame.left + 140, frame.bottom - frame.top + 90,
                         SWP_NOMOVE | SWP_NOZORDER);
            PumpFor(20);
        }
        HWND page = (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(IsWindowVisible(page));
        RECT rcSheet = rectOf(sheet), rcPage = rectOf(page), rcTabs = rectOf(tabs);
        EXPECT_TRUE(inside(rcPage, rcSheet));
        EXPECT_TRUE(inside(rcTabs, rcSheet));
        // The page fills the tab control's display area, which lies below every row of tabs.
        RECT display;
        GetClientRect(tabs, &display);
        SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, (LPARAM)&display);
        MapWindowPoints(tabs, NULL, (POINT*)&display, 2);
        EXPECT_TRUE(EqualRect(&display, &rcPage))
            << "page " << rcPage.left << "," << rcPage.top << "," << rcPage.right << "," << rcPage.bottom
            << " display area " << display.left << "," << display.top << "," << display.right << "," << display.bottom;
        guitest::WaitPainted(s.pFrame->m_hWnd);
        for (int i = 0; i < 5; i++) {
            RECT item = {};
            ASSERT_TRUE(SendMessageA(tabs, TCM_GETITEMRECT, i, (LPARAM)&item));
            MapWindowPoints(tabs, NULL, (POINT*)&item, 2);
            RECT overlap;
            EXPECT_FALSE(IntersectRect(&overlap, &item, &rcPage)) << "tab " << i << " under the page";
            EXPECT_TRUE(inside(item, rcSheet)) << "tab " << i << " beyond the sheet";
            POINT middle = {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
            EXPECT_EQ(WindowFromPoint(middle), tabs) << "tab " << i << " covered";
        }
        guitest::SaveScreenshot(std::string(when) == "first shown" ? "files_option_sheet_first_shown"
                                                                    : "files_option_sheet_frame_grown");
    }
}

// F1 on an option page, or on the sheet's tabs, asks the application for the help of the page.
TEST(FilesPage, HelpOfTheOptionPagesNamesThePage)
{
    Session s;
    ASSERT_TRUE(s.Ready());
    const UINT pageIds[] = {430, 442, 20021, 428, 427};
    HWND tabs = (HWND)SendMessageA(s.pPage->GetOptSheet()->m_hWnd, PSM_GETTABCONTROL, 0, 0);
    ASSERT_NE(tabs, nullptr);
    for (int n = 0; n < 5; n++) {
        SCOPED_TRACE(n);
        HWND page = s.OptionPage(n);
        ASSERT_NE(page, nullptr);
        HWND control = GetWindow(page, GW_CHILD);
        ASSERT_NE(control, nullptr);
        for (HWND target : {control, tabs}) {
            g_help.clear();
            guitest::SendHelp(target);
            ASSERT_EQ(g_help.size(), 1u);
            EXPECT_EQ(g_help[0].context, (DWORD_PTR)(0x20000 + pageIds[n]));
            EXPECT_EQ(g_help[0].command, (UINT)HELP_CONTEXT);
        }
    }
}

}  // namespace
