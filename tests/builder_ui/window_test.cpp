// Borvane.exe itself under Wine: the frame with its bars and six tabs, the registry values and
// the file association of start-up, the preview file and the preview asked to close, the caption,
// New/Open/Save/Save As and the save prompt, the recent-file list, resizing, and the command line
// with the unattended build.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <map>
#include <memory>
#include <commctrl.h>
#include <tlhelp32.h>
#include <prsht.h>
#include <dlgs.h>
#include <set>
#include <string>
#include <thread>
#include "builder_process.h"
#include "guitest.h"
#include "fileitem.h"
#include "mapped_drive.h"
#include "projectfile.h"
#include "package_check.h"
#include "package_format.h"
#include "package_records.h"
#include "resource.h"
#include "source_versions.h"
#include "testio.h"
#include "window.h"
#include "window_ids.h"
#include "wizard_walker.h"

namespace {

const char PROFILE_KEY[] = "Software\\Vantorel\\Parcelon";

std::string ReadRegString(HKEY root, const char* key, const char* value)
{
    char buf[1024] = "";
    DWORD size = sizeof buf;
    if (RegGetValueA(root, key, value, RRF_RT_REG_SZ, NULL, buf, &size) != ERROR_SUCCESS)
        return "<missing>";
    return buf;
}

DWORD ReadRegDword(HKEY root, const char* key, const char* value)
{
    DWORD v = 0, size = sizeof v;
    if (RegGetValueA(root, key, value, RRF_RT_REG_DWORD, NULL, &v, &size) != ERROR_SUCCESS)
        return 0xFFFFFFFF;
    return v;
}

std::set<std::string> TempFiles()
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::set<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((std::string(temp) + "tmp*.tmp").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do
            names.insert(std::string(temp) + fd.cFileName);
        while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    return names;
}

// A running Borvane.exe with its standard error going to a file of the work folder.
struct Builder : BuilderProcess
{
    explicit Builder(const std::string& args, const std::string& folder = "", int show = -1)
        : BuilderProcess(args, CurrentFolder() + "stderr.txt", folder, show)
    {
    }
};

// What an unattended build stopped by a close says on the standard error.
#define BUILD_STOPPED_MESSAGE "The build was stopped before its end: no install program was written."

// Waits until the window's caption is the text; returns the last caption seen.
std::string WaitForCaption(HWND w, const std::string& want, DWORD timeoutMs = 30000)
{
    std::string got;
    guitest::WaitUntil([&] { return (got = guitest::GetText(w)) == want; }, timeoutMs);
    return got;
}

void Command(HWND frame, UINT id)
{
    PostMessageA(frame, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

RECT WindowRect(HWND w)
{
    RECT r = {};
    GetWindowRect(w, &r);
    return r;
}

int Width(const RECT& r)
{
    return r.right - r.left;
}
int Height(const RECT& r)
{
    return r.bottom - r.top;
}

// The visible page (a dialog) inside the sheet.
HWND ActivePage(HWND sheet)
{
    for (HWND c = GetWindow(sheet, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char cls[32] = "";
        GetClassNameA(c, cls, sizeof cls);
        if (lstrcmpA(cls, "#32770") == 0 && IsWindowVisible(c))
            return c;
    }
    return NULL;
}

// The id of a running process started from a file of this name (no folder); 0 when none.
DWORD FindProcessOfFile(const std::string& fileName)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    DWORD found = 0;
    PROCESSENTRY32 entry = {sizeof entry};
    for (BOOL more = Process32First(snapshot, &entry); more && !found; more = Process32Next(snapshot, &entry))
        if (lstrcmpiA(entry.szExeFile, fileName.c_str()) == 0)
            found = entry.th32ProcessID;
    CloseHandle(snapshot);
    return found;
}

// A visible top-level window of the process, waiting up to the timeout.
HWND WindowOfProcess(DWORD pid, DWORD timeoutMs = 15000)
{
    HWND found = NULL;
    guitest::WaitUntil([&] {
        for (HWND w = GetTopWindow(NULL); w; w = GetWindow(w, GW_HWNDNEXT)) {
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            if (owner == pid && IsWindowVisible(w)) {
                found = w;
                return true;
            }
        }
        return false;
    }, timeoutMs);
    return found;
}

void EndProcess(DWORD pid)
{
    HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (!h)
        return;
    TerminateProcess(h, 0);
    WaitForSingleObject(h, 10000);
    CloseHandle(h);
}

class BuilderWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A first start: no profile of earlier runs, except that the new-project wizard is off
        // (the wizard's own test walks it).
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Vantorel");
        DWORD off = 0;
        RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\Vantorel\\Parcelon\\General", "wizard", REG_DWORD, &off,
                        sizeof off);
        m_work = CurrentFolder();
        // The temporary files of builds that a run which was ended killed in this folder go too:
        // their records went with the profile, and a build would name them as no build's.
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA((m_work + "~*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileA((m_work + found.cFileName).c_str());
            while (FindNextFileA(find, &found));
            FindClose(find);
        }
        // A temporary folder of its own, inherited by the builder, so that its preview file is
        // told apart from the files of other programs.
        std::string temp = m_work + "temp\\";
        RemoveTree(temp);
        CreateDirectoryA(temp.c_str(), NULL);
        SetEnvironmentVariableA("TMP", temp.c_str());
        SetEnvironmentVariableA("TEMP", temp.c_str());
    }
    // Saves a project made by the model code.
    void MakeProject(const std::string& path)
    {
        CDataArray project;
        project.Reset();
        CData* pData = project.m_versions.AddNew();
        pData->m_strTitle = "Window Test";
        ASSERT_TRUE(SaveProjectFile(project, path.c_str()));
    }
    std::string m_work;
};

TEST_F(BuilderWindow, StartsWithBarsTabsRegistryAndPreviewFile)
{
    // Another program's association is taken over only when it is the foreign type named.
    RegSetValueA(HKEY_CLASSES_ROOT, ".qpj", REG_SZ, "Crateloft.Settings", 18);
    RegSetValueA(HKEY_CLASSES_ROOT, ".qpj\\ShellNew", REG_SZ, "x", 1);
    std::set<std::string> before = TempFiles();

    Builder b("");
    ASSERT_TRUE(b.Started());
    HWND frame = b.Frame();
    ASSERT_NE(frame, nullptr) << b.Errors();
    EXPECT_EQ(WaitForCaption(frame, "Vantorel Parcelon - Install"), "Vantorel Parcelon - Install");

    HWND toolbar = guitest::FindControl(frame, ID_VIEW_TOOLBAR);
    HWND status = guitest::FindControl(frame, ID_VIEW_STATUS_BAR);
    // The project sheet's own tab control (the Files page holds another sheet with tabs).
    HWND view = guitest::FindControl(frame, AFX_IDW_PANE_FIRST);
    HWND tab = view ? GetDlgItem(GetWindow(view, GW_CHILD), AFX_IDC_TAB_CONTROL) : NULL;
    ASSERT_NE(toolbar, nullptr);
    ASSERT_NE(status, nullptr);
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(IsWindowVisible(toolbar));
    EXPECT_TRUE(IsWindowVisible(status));
    EXPECT_NE(GetMenu(frame), nullptr);
    ASSERT_EQ(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0), 6);

    // Every toolbar command reaches a handler that leaves it enabled.
    const UINT buttons[] = {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_TOOLS_TEST_WIZARD, ID_TOOLS_BUILD, ID_HELP};
    // The frame sets the buttons' states when it is idle.
    guitest::WaitUntil([&] {
        for (UINT id : buttons)
            if (!SendMessageA(toolbar, TB_ISBUTTONENABLED, id, 0))
                return false;
        return true;
    }, 30000);
    for (UINT id : buttons)
        EXPECT_NE(SendMessageA(toolbar, TB_ISBUTTONENABLED, id, 0), 0) << id;

    // The six tabs, each an (empty for now) page of its own dialog.
    HWND sheet = GetParent(tab);
    const char* captions[] = {"Files", "Wizard Texts", "Window", "Options", "Uninstaller", "Build"};
    for (int i = 0; i < 6; i++) {
        SendMessageA(sheet, PSM_SETCURSEL, i, 0);
        HWND page = ActivePage(sheet);
        ASSERT_NE(page, nullptr) << i;
        EXPECT_EQ(guitest::GetText(page), captions[i]);
    }
    SendMessageA(sheet, PSM_SETCURSEL, 0, 0);
    guitest::WaitPainted(frame);
    guitest::SaveScreenshot("builder_frame");

    // Start-up's registry values and association.
    EXPECT_EQ(ReadRegDword(HKEY_CURRENT_USER, (std::string(PROFILE_KEY) + "\\General").c_str(), "tbver"), 67698689u);
    EXPECT_EQ(ReadRegString(HKEY_CLASSES_ROOT, ".qpj", NULL), "Parcelon.Settings");
    HKEY hShellNew;
    EXPECT_NE(RegOpenKeyExA(HKEY_CLASSES_ROOT, ".qpj\\ShellNew", 0, KEY_READ, &hShellNew), ERROR_SUCCESS);
    std::string icon = ReadRegString(HKEY_CLASSES_ROOT, "Parcelon.Settings\\DefaultIcon", NULL);
    EXPECT_GE(icon.size(), 2u);
    EXPECT_EQ(icon.substr(icon.size() - 2), ",1") << icon;
    EXPECT_EQ(ReadRegString(HKEY_CLASSES_ROOT, "Parcelon.Settings", NULL), "Parcelon Project");

    // The preview file exists while the builder runs.
    std::set<std::string> during = TempFiles();
    std::vector<std::string> added;
    for (const std::string& f : during)
        if (!before.count(f))
            added.push_back(f);
    ASSERT_EQ(added.size(), 1u);

    // Growing the frame grows the sheet, its tab control and the page by the same amount.
    HWND page = ActivePage(sheet);
    RECT frame0 = WindowRect(frame), sheet0 = WindowRect(sheet), tab0 = WindowRect(tab), page0 = WindowRect(page);
    SetWindowPos(frame, NULL, 0, 0, Width(frame0) + 120, Height(frame0) + 80, SWP_NOMOVE | SWP_NOZORDER);
    // The frame may lay its bars and view out again a moment later.
    guitest::WaitUntil([&] {
        return Width(WindowRect(page)) - Width(page0) == 120 && Height(WindowRect(page)) - Height(page0) == 80;
    }, 30000);
    RECT sheet1 = WindowRect(sheet), tab1 = WindowRect(tab), page1 = WindowRect(page);
    EXPECT_EQ(Width(sheet1) - Width(sheet0), 120);
    EXPECT_EQ(Height(sheet1) - Height(sheet0), 80);
    EXPECT_EQ(Width(tab1) - Width(tab0), 120);
    EXPECT_EQ(Height(tab1) - Height(tab0), 80);
    EXPECT_EQ(Width(page1) - Width(page0), 120);
    EXPECT_EQ(Height(page1) - Height(page0), 80);
    // Shrinking it below the sheet's first size: the frame grows back, the sheet keeps its size.
    SetWindowPos(frame, NULL, 0, 0, 150, 150, SWP_NOMOVE | SWP_NOZORDER);
    guitest::WaitUntil([&] { return Width(WindowRect(frame)) >= Width(sheet0); }, 30000);
    EXPECT_GE(Width(WindowRect(sheet)), Width(sheet0));
    EXPECT_GE(Height(WindowRect(sheet)), Height(sheet0));
    EXPECT_GE(Width(WindowRect(frame)), Width(sheet0));
    MINMAXINFO mmi = {};
    SendMessageA(frame, WM_GETMINMAXINFO, 0, (LPARAM)&mmi);

    SetWindowPos(frame, NULL, 40, 30, Width(frame0) + 60, Height(frame0) + 50, SWP_NOZORDER);
    guitest::WaitUntil([&] {
        RECT r = WindowRect(frame);
        return r.left == 40 && r.top == 30 && Width(r) == Width(frame0) + 60 && Height(r) == Height(frame0) + 50;
    }, 30000);
    RECT closed = WindowRect(frame);
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(b.Wait(), 0u) << b.Errors();
    for (const std::string& f : added)
        EXPECT_EQ(GetFileAttributesA(f.c_str()), INVALID_FILE_ATTRIBUTES) << f;

    // The placement is stored where the window was and comes back there at the next start.
    std::string placement = ReadRegString(HKEY_CURRENT_USER, (std::string(PROFILE_KEY) + "\\Settings").c_str(), "Window");
    char want[64];
    wsprintfA(want, "%d,%d,%d,%d,0", closed.left, closed.top, Width(closed), Height(closed));
    EXPECT_EQ(placement, want);
    Builder again("");
    HWND frame2 = again.Frame();
    ASSERT_NE(frame2, nullptr);
    guitest::WaitUntil([&] {
        RECT r = WindowRect(frame2);
        return EqualRect(&r, &closed) != FALSE;
    }, 30000);
    RECT reopened = WindowRect(frame2);
    EXPECT_TRUE(EqualRect(&reopened, &closed)) << reopened.left << "," << reopened.top << "," << reopened.right << ","
                                               << reopened.bottom;
    PostMessageA(frame2, WM_CLOSE, 0, 0);
    EXPECT_EQ(again.Wait(), 0u);
}

TEST_F(BuilderWindow, OpenSaveSaveAsPromptAndRecentFiles)
{
    std::string qpx = m_work + "open.qpx", qpj = m_work + "open.qpj", other = m_work + "other.qpj";
    DeleteFileA(qpj.c_str());
    DeleteFileA(other.c_str());
    MakeProject(qpx);
    {
        // A ".qpx" project with no ".qpj" beside it takes that name and is modified.
        Builder b("\"" + qpx + "\"");
        HWND frame = b.Frame();
        ASSERT_NE(frame, nullptr) << b.Errors();
        EXPECT_EQ(WaitForCaption(frame, "Vantorel Parcelon - open.qpj*"), "Vantorel Parcelon - open.qpj*");
        guitest::SaveScreenshot("builder_modified");
        Command(frame, ID_FILE_SAVE);
        EXPECT_EQ(WaitForCaption(frame, "Vantorel Parcelon - open.qpj"), "Vantorel Parcelon - open.qpj");
        CDataArray loaded;
        ASSERT_TRUE(LoadProjectFile(loaded, qpj.c_str()));
        EXPECT_STREQ((const char*)loaded.m_versions[0]->m_strTitle, "Window Test");

        // Save As through the file dialog.
        Command(frame, ID_FILE_SAVE_AS);
        HWND dlg = b.Dialog();
        ASSERT_NE(dlg, nullptr);
        HWND name = guitest::FindControl(dlg, cmb13);
        if (!name)
            name = guitest::FindControl(dlg, edt1);
        guitest::SetText(name, other.c_str());
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(dlg, IDOK));
        EXPECT_EQ(WaitForCaption(frame, "Vantorel Parcelon - other.qpj"), "Vantorel Parcelon - other.qpj");
        EXPECT_TRUE(LoadProjectFile(loaded, other.c_str()));

        // New: an unchanged document goes without a question.
        Command(frame, ID_FILE_NEW);
        EXPECT_EQ(WaitForCaption(frame, "Vantorel Parcelon - Install"), "Vantorel Parcelon - Install");
        PostMessageA(frame, WM_CLOSE, 0, 0);
        EXPECT_EQ(b.Wait(), 0u);
    }
    std::string recent = std::string(PROFILE_KEY) + "\\Recent File List";
    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, recent.c_str(), "File1"), other);
    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, recent.c_str(), "File2"), qpj);
    {
        // With "open.qpj" beside it the ".qpx" project gets no path: the close asks to save.
        Builder b("\"" + qpx + "\"");
        HWND frame = b.Frame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(WaitForCaption(frame, "Vantorel Parcelon - open.qpx*"), "Vantorel Parcelon - open.qpx*");
        PostMessageA(frame, WM_CLOSE, 0, 0);
        HWND ask = b.Dialog();
        ASSERT_NE(ask, nullptr);
        guitest::SaveScreenshot("builder_save_prompt");
        EXPECT_NE(IsWindow(frame), FALSE);
        PostMessageA(ask, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), (LPARAM)GetDlgItem(ask, IDNO));
        EXPECT_EQ(b.Wait(), 0u);
    }
    {
        // Open from the recent-file list: the ".qpx" file opened last is its first entry, the
        // project saved as "other.qpj" the second.
        std::string recent = std::string(PROFILE_KEY) + "\\Recent File List";
        EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, recent.c_str(), "File1"), qpx);
        Builder b("");
        HWND frame = b.Frame();
        ASSERT_NE(frame, nullptr);
        Command(frame, ID_FILE_MRU_FILE1 + 1);
        EXPECT_EQ(WaitForCaption(frame, "Vantorel Parcelon - other.qpj"), "Vantorel Parcelon - other.qpj");
        PostMessageA(frame, WM_CLOSE, 0, 0);
        EXPECT_EQ(b.Wait(), 0u);
    }
}

TEST_F(BuilderWindow, CommandLines)
{
    std::string project = m_work + "cmd.qpj";
    MakeProject(project);
    struct Case
    {
        std::string args;
        const char* caption;
    } cases[] = {
        // "/O" took the only path: no project is opened.
        {"/O \"" + project + "\"", "Vantorel Parcelon - Install"},
        // A quoted path, "/R" and "/Z": the project opens unmodified.
        {"/R /Z \"" + project + "\"", "Vantorel Parcelon - cmd.qpj"},
        // "/O" without "/B" records nothing; the project opens.
        {"\"" + project + "\" /O out.exe", "Vantorel Parcelon - cmd.qpj"},
        // A lone quote is no project.
        {"\"", "Vantorel Parcelon - Install"},
    };
    for (const Case& c : cases) {
        Builder b(c.args);
        HWND frame = b.Frame();
        ASSERT_NE(frame, nullptr) << c.args;
        EXPECT_EQ(WaitForCaption(frame, c.caption), c.caption) << c.args;
        PostMessageA(frame, WM_CLOSE, 0, 0);
        EXPECT_EQ(b.Wait(), 0u) << c.args;
    }
}

// File > Open of a file that is not a project shows the read message and leaves the author where
// they were: the project that was open stays (with the new-project wizard on, a new project
// made in its place would open the wizard).
TEST_F(BuilderWindow, OpeningAFileThatIsNoProjectKeepsTheOpenProject)
{
    DWORD on = 1;
    RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\Vantorel\\Parcelon\\General", "wizard", REG_DWORD, &on, sizeof on);
    std::string project = m_work + "kept.qpj", bad = m_work + "notaproject.qpj";
    MakeProject(project);
    const char hello[] = "hello\n";
    WriteFileBytes(bad, std::vector<uint8_t>(hello, hello + sizeof hello - 1));

    Builder b("\"" + project + "\"");
    HWND frame = b.Frame();
    ASSERT_NE(frame, nullptr) << b.Errors();
    ASSERT_EQ(WaitForCaption(frame, "Vantorel Parcelon - kept.qpj"), "Vantorel Parcelon - kept.qpj");
    // The project on the disk changes meanwhile: a Save afterwards shows which project the
    // window holds.
    {
        CDataArray other;
        other.Reset();
        other.m_versions.AddNew()->m_strTitle = "Changed on the disk";
        ASSERT_TRUE(SaveProjectFile(other, project.c_str()));
    }
    Command(frame, ID_FILE_OPEN);
    HWND dlg = b.Dialog();
    ASSERT_NE(dlg, nullptr);
    ChooseFile(dlg, bad);
    ASSERT_TRUE(guitest::WaitUntil([&] { return !IsWindow(dlg); }, 30000));
    HWND box = b.Dialog();
    ASSERT_NE(box, nullptr) << "no read message";
    std::string message = guitest::GetText(GetDlgItem(box, 0xFFFF));
    EXPECT_NE(message.find("Invalid file or format not supported."), std::string::npos) << message;
    guitest::SaveScreenshot("builder_open_not_a_project");
    AnswerDialog(box, IDOK);
    ASSERT_TRUE(guitest::WaitUntil([&] { return !IsWindow(box); }, 30000));
    // Nothing else opens: no wizard, no other question. (A fixed time: this must not happen.)
    Sleep(2000);
    HWND other = b.Dialog(1000);
    EXPECT_EQ(other, nullptr) << guitest::GetText(other);
    EXPECT_EQ(guitest::GetText(frame), "Vantorel Parcelon - kept.qpj");
    if (other)
        AnswerDialog(other, IDCANCEL);

    // The save writes a new file beside the project and renames it over the project; a rename
    // over a file that is open fails (under Wine whatever its sharing), and the builder then says
    // "Access denied" and keeps the file as it was. So the file is not opened until it has been
    // replaced: until then only its attributes are looked at, which holds no handle on it.
    WIN32_FILE_ATTRIBUTE_DATA before = {};
    ASSERT_TRUE(GetFileAttributesExA(project.c_str(), GetFileExInfoStandard, &before));
    Command(frame, ID_FILE_SAVE);  // the project that was open goes back to its file
    EXPECT_TRUE(guitest::WaitUntil([&] {
        WIN32_FILE_ATTRIBUTE_DATA now = {};
        return GetFileAttributesExA(project.c_str(), GetFileExInfoStandard, &now) &&
               (CompareFileTime(&now.ftLastWriteTime, &before.ftLastWriteTime) != 0 ||
                CompareFileTime(&now.ftCreationTime, &before.ftCreationTime) != 0 ||
                now.nFileSizeLow != before.nFileSizeLow || now.nFileSizeHigh != before.nFileSizeHigh);
    }, 30000)) << "the project file was not replaced; the builder says: "
               << guitest::GetText(GetDlgItem(b.Dialog(0), 0xFFFF));
    // No message box of this process may wait while the file is read. (A read that comes while
    // the rename still holds the new file is tried again.)
    AfxMessageBoxHook previous = AfxSetMessageBoxHook([](const char*, UINT) { return IDOK; });
    CDataArray saved;
    EXPECT_TRUE(guitest::WaitUntil([&] {
        saved.Reset();
        return LoadProjectFile(saved, project.c_str()) && saved.m_versions.GetSize() == 1 &&
               saved.m_versions[0]->m_strTitle == "Window Test";
    }, 30000)) << (saved.m_versions.GetSize() ? (const char*)saved.m_versions[0]->m_strTitle : "<nothing>");
    AfxSetMessageBoxHook(previous);
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(b.Wait(), 0u);
}

// Runs a program of the build folder and waits for its exit code, as guitest::RunProgram does.
guitest::ExitCode RunTool(const std::string& exe, const std::string& args, DWORD timeoutMs = 60000)
{
    return guitest::RunProgram(exe, args, timeoutMs);
}

// The sample product copied into the work folder and described as a project by the sample's
// own project maker; returns the project's path.
std::string MakeSampleProject(const std::string& work, const std::string& name)
{
    std::string product = work + name + "\\";
    EXPECT_TRUE(guitest::CopySampleProduct(product));
    std::string project = work + name + ".qpj";
    // No backslash before the closing quote: it would escape it.
    EXPECT_EQ(RunTool("make_sample_project.exe", "\"" + work + name + "\" \"" + project + "\""), 0u);
    return project;
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Test with the sample project open: the preview program is written and started, and its wizard
// shows the project's title.
TEST_F(BuilderWindow, TestInstallWizardWritesAndStartsThePreviewProgram)
{
    std::string project = MakeSampleProject(m_work, "preview");
    std::set<std::string> before = TempFiles();
    Builder b("\"" + project + "\"");
    HWND frame = b.Frame();
    ASSERT_NE(frame, nullptr) << b.Errors();
    EXPECT_EQ(WaitForCaption(frame, "Vantorel Parcelon - preview.qpj"), "Vantorel Parcelon - preview.qpj");
    std::string preview;
    for (const std::string& f : TempFiles())
        if (!before.count(f))
            preview = f;
    ASSERT_FALSE(preview.empty());
    EXPECT_TRUE(ReadFileBytes(preview).empty());
    Command(frame, ID_TOOLS_TEST_WIZARD);
    // The preview is started once its file is written: the wizard of the preview file shows its
    // window.
    std::string previewName = preview.substr(preview.rfind('\\') + 1);
    DWORD pid = 0;
    guitest::WaitUntil([&] { return (pid = FindProcessOfFile(previewName)) != 0; }, 30000);
    ASSERT_NE(pid, 0u) << previewName << " was not started";
    // The stub with the project's header records: far more than the stub's first page.
    std::vector<uint8_t> bytes = ReadFileBytes(preview);
    EXPECT_GT(bytes.size(), 4096u);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 'M');
    EXPECT_EQ(bytes[1], 'Z');
    HWND wizard = WindowOfProcess(pid);
    EXPECT_NE(wizard, nullptr);
    std::string caption = wizard ? guitest::GetText(wizard) : "";
    EXPECT_NE(caption.find("Hello Sample"), std::string::npos) << caption;
    guitest::WaitPainted(wizard);
    guitest::SaveScreenshot("builder_test_wizard");
    EndProcess(pid);
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(b.Wait(), 0u);
}

// A preview asked to close (taskkill without /F, or WM_CLOSE posted to its windows as taskkill
// does) asks Cancel's question and ends; Test Install Wizard then starts a new preview, which
// it does not while the last one still runs.
TEST_F(BuilderWindow, AClosedPreviewEndsAndTheNextPreviewStarts)
{
    std::string project = MakeSampleProject(m_work, "closed");
    std::set<std::string> before = TempFiles();
    Builder b("\"" + project + "\"");
    HWND frame = b.Frame();
    ASSERT_NE(frame, nullptr) << b.Errors();
    EXPECT_EQ(WaitForCaption(frame, "Vantorel Parcelon - closed.qpj"), "Vantorel Parcelon - closed.qpj");
    std::string preview;
    for (const std::string& f : TempFiles())
        if (!before.count(f))
            preview = f;
    ASSERT_FALSE(preview.empty());
    const std::string previewName = preview.substr(preview.rfind('\\') + 1);
    DWORD last = 0;
    for (bool taskkill : {true, false}) {
        SCOPED_TRACE(taskkill ? "taskkill" : "posted WM_CLOSE");
        Command(frame, ID_TOOLS_TEST_WIZARD);
        DWORD pid = 0;
        ASSERT_TRUE(guitest::WaitUntil([&] {
            pid = FindProcessOfFile(previewName);
            return pid != 0 && pid != last;
        }, 30000)) << "Test Install Wizard started no new preview";
        last = pid;
        // Ended here should the test stop early.
        struct Running {
            HANDLE h;
            ~Running()
            {
                if (h && WaitForSingleObject(h, 0) == WAIT_TIMEOUT)
                    TerminateProcess(h, 1);
                if (h)
                    CloseHandle(h);
            }
        } process{OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE, pid)};
        ASSERT_NE(process.h, nullptr);
        walker::Walker walk;
        walk.Attach(pid);
        walker::Page page;
        ASSERT_TRUE(walk.WaitForPage(&page)) << "the preview shows its first page";
        if (taskkill)
            EXPECT_EQ(guitest::Taskkill(previewName), 0u);
        else
            EXPECT_GT(guitest::PostCloseToProcess(pid), 0);
        HWND box = walk.WaitForMessageBox();
        ASSERT_NE(box, nullptr) << "a close asks Cancel's question";
        EXPECT_EQ(walk.MessageText(box), "Install has not completed. Are you sure you want to exit?");
        walk.Answer(box, IDYES);
        box = walk.WaitForMessageBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(walk.MessageText(box), "The Install wizard did not complete the installation successfully.");
        walk.Answer(box, IDOK);
        EXPECT_EQ(guitest::WaitForExit(process.h, 30000), 0u) << "the preview ends";
    }
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(b.Wait(), 0u);
}

TEST_F(BuilderWindow, UnattendedBuildEndsByItself)
{
    // The new-project wizard on, as at a first start: a build job must end whatever the
    // preferences say (a new project made after a failed open would show it).
    DWORD on = 1;
    RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\Vantorel\\Parcelon\\General", "wizard", REG_DWORD, &on, sizeof on);
    std::string sample = MakeSampleProject(m_work, "product");
    ASSERT_TRUE(Exists(sample));
    // The same file name in two source folders is a validation error.
    std::string twice = m_work + "twice.qpj";
    {
        CDataArray project;
        ASSERT_TRUE(LoadProjectFile(project, sample.c_str()));
        CData& version = *project.m_versions[0];
        std::string second = m_work + "second\\";
        CreateDirectoryA(second.c_str(), NULL);
        WriteFileBytes(second + "readme.txt", std::vector<uint8_t>(10, 'x'));
        version.m_sourceFolders.SetSize(2);
        version.m_sourceFolders[1] = second.c_str();
        version.m_fileLists.SetSize(2);
        CFileItemArray& list = *version.m_fileLists[1];
        list.FreeIndex();
        list.Add(new CFileItem(CString("readme.txt")));
        list.BuildIndex();
        ASSERT_TRUE(SaveProjectFile(project, twice.c_str()));
    }
    // A source file gone after the project was saved (no rescan, so the list keeps it).
    std::string gone = MakeSampleProject(m_work, "gone");
    DeleteFileA((m_work + "gone\\licence.txt").c_str());
    // The source folder lost a file and gained one since the project was saved: the rescan
    // builds without the one and with the other, and says so. (The work folder outlives a run:
    // the file added by an earlier run must not be in the project.)
    RemoveTree(m_work + "changed\\");
    std::string changed = MakeSampleProject(m_work, "changed");
    DeleteFileA((m_work + "changed\\readme.txt").c_str());
    WriteFileBytes(m_work + "changed\\notes.txt", std::vector<uint8_t>(10, 'n'));
    // The output built into the project's own source folder, over an earlier program with its
    // volume: neither is a file added to it.
    RemoveTree(m_work + "inside\\");
    std::string inside = MakeSampleProject(m_work, "inside");
    WriteFileBytes(m_work + "inside\\P.exe", std::vector<uint8_t>(100, 'p'));
    WriteFileBytes(m_work + "inside\\P.D01", std::vector<uint8_t>(100, 'd'));
    // The whole source folder gone: nothing to build from.
    std::string vanished = MakeSampleProject(m_work, "vanished");
    RemoveTree(m_work + "vanished\\");
    // Files that are no project: one cut short, an empty one and a text. Nobody is there to
    // answer a new-project wizard: each run ends by itself, at once.
    std::string cut = m_work + "Cut.qpj", empty = m_work + "Empty.qpj", text = m_work + "Hello.qpj";
    {
        std::vector<uint8_t> bytes = ReadFileBytes(sample);
        ASSERT_GT(bytes.size(), 100u);
        bytes.resize(std::min<size_t>(3000, bytes.size() / 2));
        WriteFileBytes(cut, bytes);
        WriteFileBytes(empty, std::vector<uint8_t>());
        const char hello[] = "hello\n";
        WriteFileBytes(text, std::vector<uint8_t>(hello, hello + sizeof hello - 1));
    }

    std::string output = m_work + "batch.exe";
    struct Case
    {
        std::string args;
        bool written;
        std::vector<std::string> messages;
        bool checkAgainstSample; // the package holds the sample project's files
        DWORD deadlineMs = 60000;
        std::string writtenPath = ""; // the output, where it is not the others'
    } cases[] = {
        {"/B \"" + sample + "\" /O \"" + output + "\"", true, {}, true},
        {"/O \"" + output + "\" /B \"" + sample + "\"", true, {}, true},
        {"/B \"" + twice + "\" /O \"" + output + "\"", false, {"Please fix the reported errors"}, false},
        {"/Z /B \"" + gone + "\" /O \"" + output + "\"", false, {"licence.txt was not found"}, false},
        {"/B \"" + changed + "\" /O \"" + output + "\"", true,
         {"File removed from the source directory: readme.txt\n",
          "File added to the source directory: notes.txt\n"}, false},
        {"/B \"" + inside + "\" /O \"" + m_work + "inside\\P.exe\"", true, {}, false, 60000,
         m_work + "inside\\P.exe"},
        {"/B \"" + vanished + "\" /O \"" + output + "\"", false,
         {"Cannot build the install program: the source directory ", "vanished\\ is missing.\n"}, false},
        // A project that cannot be opened ends the run too, with the loader's message.
        {"/B \"" + m_work + "missing.qpj\" /O \"" + output + "\"", false, {"missing.qpj"}, false},
        {"/B \"" + cut + "\" /O \"" + output + "\"", false, {"An attempt was made to read ", "Cut.qpj past its end.\n"}, false, 30000},
        {"/B \"" + empty + "\" /O \"" + output + "\"", false, {"Empty.qpj past its end.\n"}, false, 30000},
        {"/B \"" + text + "\" /O \"" + output + "\"", false, {"Invalid file or format not supported.\n"}, false, 30000},
    };
    for (const Case& c : cases) {
        DeleteFileA(output.c_str());
        Builder b(c.args);
        guitest::ExitCode code = b.Wait(c.deadlineMs);
        ASSERT_EQ(code.Failure(), "") << c.args;
        EXPECT_EQ(code == 0, c.written) << c.args << "\n" << b.Errors();
        EXPECT_EQ(Exists(c.writtenPath.empty() ? output : c.writtenPath), c.written) << c.args;
        std::string errors = b.Errors();
        errors.erase(std::remove(errors.begin(), errors.end(), '\r'), errors.end());
        for (const std::string& message : c.messages)
            EXPECT_NE(errors.find(message), std::string::npos) << c.args << "\n" << errors;
        // Unchanged folders give no such lines.
        if (c.messages.empty()) {
            EXPECT_EQ(errors.find("source directory"), std::string::npos) << c.args << "\n" << errors;
        }
        if (c.checkAgainstSample) {
            EXPECT_EQ(RunTool("checkpackage.exe", "\"" + output + "\" \"" + sample + "\""), 0u) << c.args;
        }
    }
}

// A project of generated data, 24 MB a file (with the licence the sample's project shows): a build
// long enough to watch. Returns the project's path.
std::string MakeBigProject(const std::string& work, int files)
{
    std::string product = work + "big\\";
    RemoveTree(product);
    CreateDirectoryA(product.c_str(), NULL);
    std::vector<uint8_t> bytes(24u << 20);
    uint32_t x = 12345;
    for (size_t i = 0; i < bytes.size(); i++) {
        x = x * 1103515245u + 12345u;
        bytes[i] = (uint8_t)((x >> 16) & 0x3F);
    }
    for (int i = 0; i < files; i++) {
        bytes[0] = (uint8_t)i;
        WriteFileBytes(product + "part" + std::to_string(i) + ".bin", bytes);
    }
    // The sample's project shows the product's licence.
    const char licence[] = "Licence of the generated product.";
    WriteFileBytes(product + "licence.txt", std::vector<uint8_t>(licence, licence + sizeof licence - 1));
    std::string project = work + "big.qpj";
    EXPECT_EQ(RunTool("make_sample_project.exe", "\"" + work + "big\" \"" + project + "\""), 0u);
    return project;
}

// The Build page's button while it reads the text; NULL after the timeout.
HWND WaitForBuildButton(HWND frame, const char* text, DWORD timeoutMs)
{
    HWND candidate = NULL;
    bool shown = guitest::WaitUntil([&] {
        candidate = guitest::FindControl(frame, IDC_BUILD_BUTTON);
        return candidate && guitest::GetText(candidate) == text;
    }, timeoutMs);
    return shown ? candidate : NULL;
}

// The window is locked while a build runs, and a close request stops it (the unattended run
// answers Yes to "Do you want to stop?"); the output is removed, and the standard error says so.
TEST_F(BuilderWindow, LongBuildLocksTheWindowAndCloseCancelsIt)
{
    std::string project = MakeBigProject(m_work, 3);
    std::string output = m_work + "big.exe";
    DeleteFileA(output.c_str());

    Builder b("/B \"" + project + "\" /O \"" + output + "\"");
    HWND frame = b.Frame();
    ASSERT_NE(frame, nullptr) << b.Errors();
    HWND button = WaitForBuildButton(frame, "Cancel", 30000);
    ASSERT_NE(button, nullptr) << "the build did not start\n" << b.Errors();
    // The project sheet's own tab control (the Files page's option sheet has one too).
    HWND tab = GetDlgItem(GetParent(GetParent(button)), AFX_IDC_TAB_CONTROL);
    HWND toolbar = guitest::FindControl(frame, ID_VIEW_TOOLBAR);
    HWND maxSize = guitest::FindControl(frame, IDC_BUILD_MAX_SIZE);
    ASSERT_NE(tab, nullptr);
    EXPECT_FALSE(IsWindowEnabled(tab));
    EXPECT_FALSE(IsWindowEnabled(maxSize));
    if (toolbar) {
        EXPECT_FALSE(IsWindowEnabled(toolbar));
    }
    EXPECT_FALSE(IsWindowEnabled(guitest::FindControl(frame, IDC_BUILD_SAVE_LOG)));
    guitest::SaveScreenshot("build_page_building");

    PostMessageA(frame, WM_CLOSE, 0, 0);
    guitest::ExitCode code = b.Wait(60000);
    ASSERT_EQ(code.Failure(), "");
    EXPECT_NE(code, 0u);
    EXPECT_NE(b.Errors().find("Do you want to stop?"), std::string::npos) << b.Errors();
    EXPECT_NE(b.Errors().find(BUILD_STOPPED_MESSAGE), std::string::npos) << b.Errors();
    EXPECT_FALSE(Exists(output));
}

// An unattended build that taskkill ends (a job's time-out, say) says on the standard error that
// it was stopped and wrote nothing, and fails.
TEST_F(BuilderWindow, UnattendedBuildStoppedByTaskkillSaysSo)
{
    std::string project = MakeBigProject(m_work, 3);
    std::string output = m_work + "killed.exe";
    DeleteFileA(output.c_str());
    Builder b("/B \"" + project + "\" /O \"" + output + "\"");
    HWND frame = b.Frame();
    ASSERT_NE(frame, nullptr) << b.Errors();
    ASSERT_NE(WaitForBuildButton(frame, "Cancel", 30000), nullptr) << "the build did not start\n" << b.Errors();
    EXPECT_EQ(guitest::Taskkill("Borvane.exe"), 0u);
    guitest::ExitCode code = b.Wait(60000);
    ASSERT_EQ(code.Failure(), "");
    EXPECT_EQ(code, 1u);
    std::string errors = b.Errors();
    errors.erase(std::remove(errors.begin(), errors.end(), '\r'), errors.end());
    EXPECT_EQ(errors, "Do you want to stop?\nAnswered: Yes\n" BUILD_STOPPED_MESSAGE "\n");
    EXPECT_FALSE(Exists(output));
}

// An unattended build closed before its build began says so on the standard error and fails.
// The build waits for the frame to show, which it does once the project is open: the builder is
// held while its frame is still hidden, and the close is posted then. A start whose frame showed
// before it could be held is ended and made again.
TEST_F(BuilderWindow, UnattendedBuildClosedBeforeItBeganSaysSo)
{
    std::string project = MakeSampleProject(m_work, "early");
    std::string output = m_work + "early.exe";
    bool closedEarly = false;
    guitest::WaitUntil([&] {
        DeleteFileA(output.c_str());
        Builder b("/B \"" + project + "\" /O \"" + output + "\"", "", SW_HIDE);
        // Its frame, shown or not: its one top-level window of the class library's own (it has
        // no caption of its own until the project has opened).
        HWND frame = NULL;
        guitest::WaitUntil([&] {
            for (HWND w = GetTopWindow(NULL); w && !frame; w = GetWindow(w, GW_HWNDNEXT)) {
                DWORD pid = 0;
                GetWindowThreadProcessId(w, &pid);
                char name[64] = "";
                GetClassNameA(w, name, sizeof name);
                if (pid == b.pi.dwProcessId && strncmp(name, "ClasslibWnd", 11) == 0)
                    frame = w;
            }
            return frame != NULL || !b.Running();
        }, 30000);
        if (!frame) {
            ADD_FAILURE() << "no frame\n" << b.Errors();
            return true;
        }
        SuspendThread(b.pi.hThread);
        if (IsWindowVisible(frame))
            return false;  // too late: the builder ends with b
        PostMessageA(frame, WM_CLOSE, 0, 0);
        ResumeThread(b.pi.hThread);
        closedEarly = true;
        EXPECT_EQ(b.Wait(60000), 1u);
        std::string errors = b.Errors();
        errors.erase(std::remove(errors.begin(), errors.end(), '\r'), errors.end());
        EXPECT_EQ(errors, "The program was closed before the build began: no install program was written.\n");
        EXPECT_FALSE(Exists(output));
        return true;
    }, 300000);
    EXPECT_TRUE(closedEarly) << "the builder's frame was never seen before it showed";
}

// A relative output path of an unattended build is taken in the folder the builder was started
// in, not in the source folder that the build's scan makes the current one.
TEST_F(BuilderWindow, UnattendedRelativeOutputIsMadeFullInTheStartFolder)
{
    std::string project = MakeSampleProject(m_work, "relsource");
    std::string start = m_work + "startfolder\\deeper\\";
    RemoveTree(m_work + "startfolder\\");
    CreateDirectoryA((m_work + "startfolder").c_str(), NULL);
    CreateDirectoryA(start.c_str(), NULL);
    struct Case
    {
        std::string output, written, inSource;  // where it goes, where it would go from the source
    } cases[] = {
        {"rel.exe", start + "rel.exe", m_work + "relsource\\rel.exe"},
        {"..\\uprel.exe", m_work + "startfolder\\uprel.exe", m_work + "uprel.exe"},
    };
    for (const Case& c : cases) {
        DeleteFileA(c.written.c_str());
        DeleteFileA(c.inSource.c_str());
        Builder b("/B \"" + project + "\" /O " + c.output, start);
        EXPECT_EQ(b.Wait(60000), 0u) << c.output << "\n" << b.Errors();
        EXPECT_TRUE(Exists(c.written)) << c.output;
        EXPECT_FALSE(Exists(c.inSource)) << c.output << ": taken in the source folder";
        EXPECT_EQ(RunTool("checkpackage.exe", "\"" + c.written + "\" \"" + project + "\""), 0u) << c.output;
    }
}

// The answer of a dialog box of the builder, by its button.

bool WaitGone(HWND w, DWORD timeoutMs = 30000)
{
    return guitest::WaitUntil([&] { return !IsWindow(w) || !IsWindowVisible(w); }, timeoutMs);
}

// The Preferences box stores its check boxes on OK only; the Build page builds through the save
// dialog, its log shows the chosen columns and Save Log writes them.
TEST_F(BuilderWindow, BuildPagePreferencesAndSavedLog)
{
    std::string project = MakeSampleProject(m_work, "inter");
    std::string output = m_work + "inter.exe", log = m_work + "interlog.txt";
    DeleteFileA(output.c_str());
    DeleteFileA(log.c_str());
    std::string output_key = std::string(PROFILE_KEY) + "\\Output";

    Builder b("\"" + project + "\"");
    HWND frame = b.Frame();
    ASSERT_NE(frame, nullptr) << b.Errors();
    EXPECT_EQ(WaitForCaption(frame, "Vantorel Parcelon - inter.qpj"), "Vantorel Parcelon - inter.qpj");

    // Cancel writes nothing; OK writes every box.
    for (int id : {IDCANCEL, IDOK}) {
        Command(frame, ID_FILE_PREFERENCES);
        HWND dlg = b.Dialog();
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(guitest::IsChecked(GetDlgItem(dlg, IDC_PREF_RATIO)));
        EXPECT_TRUE(guitest::IsChecked(GetDlgItem(dlg, IDC_PREF_PACKED)));
        EXPECT_FALSE(guitest::IsChecked(GetDlgItem(dlg, IDC_PREF_ORIGINAL)));
        EXPECT_FALSE(guitest::IsChecked(GetDlgItem(dlg, IDC_PREF_WIZARD)));  // off for these tests
        guitest::SetChecked(GetDlgItem(dlg, IDC_PREF_ORIGINAL), true);
        guitest::SetChecked(GetDlgItem(dlg, IDC_PREF_RATIO), false);
        if (id == IDOK)
            guitest::SaveScreenshot("preferences");
        AnswerDialog(dlg, id);
        ASSERT_TRUE(WaitGone(dlg));
        if (id == IDCANCEL) {
            Sleep(500);  // time for a wrong write to arrive
            EXPECT_EQ(ReadRegDword(HKEY_CURRENT_USER, output_key.c_str(), "output_originalsize"), 0xFFFFFFFFu);
            EXPECT_EQ(ReadRegDword(HKEY_CURRENT_USER, output_key.c_str(), "output_ratio"), 0xFFFFFFFFu);
        }
    }
    // The values are written once the dialog has gone, one after another: each is waited for.
    guitest::WaitUntil(
        [&] {
            for (const char* name : {"output_ratio", "output_packedsize", "output_originalsize"})
                if (ReadRegDword(HKEY_CURRENT_USER, output_key.c_str(), name) == 0xFFFFFFFFu)
                    return false;
            return true;
        },
        30000);
    EXPECT_EQ(ReadRegDword(HKEY_CURRENT_USER, output_key.c_str(), "output_originalsize"), 1u);
    EXPECT_EQ(ReadRegDword(HKEY_CURRENT_USER, output_key.c_str(), "output_ratio"), 0u);
    EXPECT_EQ(ReadRegDword(HKEY_CURRENT_USER, output_key.c_str(), "output_packedsize"), 1u);

    // Build: the save dialog names the output.
    Command(frame, ID_TOOLS_BUILD);
    HWND save = b.Dialog();
    ASSERT_NE(save, nullptr);
    ChooseFile(save, output);
    guitest::WaitUntil([&] { return Exists(output) && WaitForBuildButton(frame, "&Build", 0); }, 30000);
    ASSERT_TRUE(Exists(output)) << b.Errors();
    EXPECT_EQ(RunTool("checkpackage.exe", "\"" + output + "\" \"" + project + "\""), 0u);
    HWND list = guitest::FindControl(frame, IDC_BUILD_LIST);
    ASSERT_NE(list, nullptr);
    EXPECT_GE(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 5);
    HWND saveLog = guitest::FindControl(frame, IDC_BUILD_SAVE_LOG);
    EXPECT_TRUE(IsWindowEnabled(saveLog));
    guitest::SaveScreenshot("build_page_after");

    // Save Log: the shown columns, Packed then Size, after the file rows' names.
    PostMessageA(GetParent(saveLog), WM_COMMAND, MAKEWPARAM(IDC_BUILD_SAVE_LOG, BN_CLICKED), (LPARAM)saveLog);
    HWND logDialog = b.Dialog();
    ASSERT_NE(logDialog, nullptr);
    ChooseFile(logDialog, log);
    ASSERT_TRUE(WaitGone(logDialog));
    // The file is made once the dialog has gone, then written a row at a time: wait for the last.
    LRESULT rows = SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    std::vector<std::string> lines;
    guitest::WaitUntil([&] {
        std::vector<uint8_t> bytes = ReadFileBytes(log);
        lines = TextLines(std::string(bytes.begin(), bytes.end()));
        return (LRESULT)lines.size() == rows && bytes.size() >= 2 && bytes.back() == '\n';
    }, 30000);
    EXPECT_EQ((LRESULT)lines.size(), rows);
    uint64_t readmeSize = ReadFileBytes(m_work + "inter\\readme.txt").size();
    bool readmeSeen = false, resultSeen = false;
    for (const std::string& line : lines) {
        if (line.rfind("readme.txt\t", 0) == 0) {
            readmeSeen = true;
            size_t second = line.rfind('\t');
            EXPECT_NE(second, 10u) << line;  // two columns: packed and size
            EXPECT_EQ(line.substr(second + 1), std::to_string(readmeSize)) << line;
        }
        if (line.find("Result :") != std::string::npos) {
            resultSeen = true;
            EXPECT_EQ(line.find('\t'), std::string::npos) << line;
        }
    }
    EXPECT_TRUE(readmeSeen);
    EXPECT_TRUE(resultSeen);

    // The build set the output path: the close asks to save; No ends the program.
    PostMessageA(frame, WM_CLOSE, 0, 0);
    HWND ask = b.Dialog();
    ASSERT_NE(ask, nullptr);
    AnswerDialog(ask, IDNO);
    EXPECT_EQ(b.Wait(), 0u);
}

// Cancel during a build asks "Do you want to stop?"; No lets the build go on to its end, and the
// installation program is written.
TEST_F(BuilderWindow, CancelAnsweredNoKeepsTheBuildRunning)
{
    std::string project = MakeBigProject(m_work, 1);
    std::string output = m_work + "kept.exe";
    DeleteFileA(output.c_str());
    Builder b("\"" + project + "\"");
    HWND frame = b.Frame();
    ASSERT_NE(frame, nullptr) << b.Errors();
    Command(frame, ID_TOOLS_BUILD);
    HWND save = b.Dialog();
    ASSERT_NE(save, nullptr);
    ChooseFile(save, output);
    HWND button = WaitForBuildButton(frame, "Cancel", 30000);
    ASSERT_NE(button, nullptr) << "the build did not start";

    PostMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(IDC_BUILD_BUTTON, BN_CLICKED), (LPARAM)button);
    HWND ask = b.Dialog();
    ASSERT_NE(ask, nullptr) << "no question";
    EXPECT_EQ(guitest::GetText(GetDlgItem(ask, 0xFFFF)), "Do you want to stop?");
    AnswerDialog(ask, IDNO);
    ASSERT_TRUE(WaitGone(ask));
    EXPECT_EQ(guitest::GetText(button), "Cancel") << "the build should still run";

    HWND done = WaitForBuildButton(frame, "&Build", 180000);
    ASSERT_NE(done, nullptr) << "the build did not end";
    EXPECT_TRUE(Exists(output));
    EXPECT_EQ(RunTool("checkpackage.exe", "\"" + output + "\" \"" + project + "\"", 180000), 0u);

    // The build set the output path: the close asks to save; No ends the program.
    PostMessageA(frame, WM_CLOSE, 0, 0);
    HWND ask2 = b.Dialog();
    ASSERT_NE(ask2, nullptr);
    AnswerDialog(ask2, IDNO);
    EXPECT_EQ(b.Wait(), 0u);
}

// The text of a message box.
std::string MessageText(HWND box)
{
    return guitest::GetText(GetDlgItem(box, 0xFFFF));
}

// The Build command of the open project, answered with the output path (and Yes to replacing an
// earlier program there); the Build page's button once it reads Cancel (the build runs), else
// NULL.
HWND StartBuildInto(const Builder& b, HWND frame, const std::string& output)
{
    Command(frame, ID_TOOLS_BUILD);
    HWND save = b.Dialog();
    if (!save)
        return NULL;
    bool earlier = GetFileAttributesA(output.c_str()) != INVALID_FILE_ATTRIBUTES;
    ChooseFile(save, output);
    if (earlier) {
        // The file dialog asks whether to replace the earlier program.
        HWND replace = b.Dialog(30000, [](HWND w) { return MessageText(w).find("replace") != std::string::npos; });
        if (!replace)
            return NULL;
        AnswerDialog(replace, IDYES);
    }
    return WaitForBuildButton(frame, "Cancel", 30000);
}

// A close of the application while a build runs (taskkill without /F, as End task sends it,
// WM_CLOSE posted to the frame, or the session's end, sent as the system sends it, to a builder
// that the author minimized, so that nothing else reaches it) asks "Do you want to stop?" at once,
// while the build still runs, over the frame restored; the session's end is refused. Yes stops the
// build, its output goes, and the builder goes on closing with the save question of the modified
// project (the build chose the output path). No lets the build go on to its end, and the window
// stays open.
TEST_F(BuilderWindow, CloseDuringABuildAsksToStop)
{
    enum How { kTaskkill, kPostedClose, kSessionEnd, kCancelButton };
    struct Case
    {
        const char* what;
        How how;
        bool yes;
    } cases[] = {
        {"taskkill, Yes", kTaskkill, true},
        {"posted WM_CLOSE, No", kPostedClose, false},
        {"session's end, Yes", kSessionEnd, true},
        {"session's end, No", kSessionEnd, false},
        {"Cancel button, Yes", kCancelButton, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool yes = c.yes;
        // Three files take long enough to stop in the middle; one is built to its end.
        std::string project = MakeBigProject(m_work, yes ? 3 : 1);
        // A stopped build replaces nothing: an earlier program and its volume are there.
        std::string out = m_work + "closed_out\\";
        RemoveTree(out);
        CreateDirectoryA(out.c_str(), NULL);
        std::string output = out + (yes ? "closed_build.exe" : "kept_open.exe");
        if (yes) {
            WriteFileBytes(output, Noise(5000, 11));
            WriteFileBytes(out + "closed_build.D01", Noise(3000, 12));
        }
        std::map<std::string, std::vector<uint8_t>> earlier = FilesOf(out);
        Builder b("\"" + project + "\"");
        HWND frame = b.Frame();
        ASSERT_NE(frame, nullptr) << b.Errors();
        HWND button = StartBuildInto(b, frame, output);
        ASSERT_NE(button, nullptr) << "the build did not start";

        if (c.how == kCancelButton) {
            PostMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(IDC_BUILD_BUTTON, BN_CLICKED), (LPARAM)button);
        } else if (c.how == kTaskkill) {
            EXPECT_EQ(guitest::Taskkill("Borvane.exe"), 0u);
        } else if (c.how == kPostedClose) {
            PostMessageA(frame, WM_CLOSE, 0, 0);
        } else {
            // Minimized, the builder paints nothing: no posted message wakes its build's pump.
            ShowWindow(frame, SW_MINIMIZE);
            guitest::WaitUntil([&] { return IsIconic(frame) != FALSE; }, 30000);
            DWORD_PTR answer = TRUE;
            ASSERT_NE(SendMessageTimeoutA(frame, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 30000, &answer), 0);
            EXPECT_EQ(answer, (DWORD_PTR)FALSE) << "the session's end was let go during a build";
        }
        HWND ask = b.Dialog(30000, [](HWND w) { return MessageText(w) == "Do you want to stop?"; });
        ASSERT_NE(ask, nullptr) << "the close asked nothing: "
                                << (b.Dialog(0) ? MessageText(b.Dialog(0)) : std::string("no box"));
        EXPECT_EQ(guitest::GetText(button), "Cancel") << "asked only after the build";
        // A minimized builder comes back to show its question.
        EXPECT_FALSE(IsIconic(frame));
        AnswerDialog(ask, yes ? IDYES : IDNO);
        if (c.how == kCancelButton) {
            ASSERT_NE(WaitForBuildButton(frame, "&Build", 60000), nullptr) << "the build did not end";
            std::map<std::string, std::vector<uint8_t>> after = FilesOf(out);
            EXPECT_EQ(Names(after), Names(earlier));
            EXPECT_TRUE(after == earlier) << "the cancelled build changed the earlier files";
            PostMessageA(frame, WM_CLOSE, 0, 0);
            HWND saveQuestion = b.Dialog();
            ASSERT_NE(saveQuestion, nullptr);
            AnswerDialog(saveQuestion, IDNO);
            EXPECT_EQ(b.Wait(60000), 0u);
            continue;
        }
        if (yes) {
            HWND saveQuestion =
                b.Dialog(60000, [](HWND w) { return MessageText(w).find("Save changes") != std::string::npos; });
            ASSERT_NE(saveQuestion, nullptr) << "the builder did not go on closing";
            EXPECT_EQ(MessageText(saveQuestion), "Save changes to big.qpj?");
            AnswerDialog(saveQuestion, IDNO);
            EXPECT_EQ(b.Wait(60000), 0u);
            std::map<std::string, std::vector<uint8_t>> after = FilesOf(out);
            EXPECT_EQ(Names(after), Names(earlier));
            EXPECT_TRUE(after == earlier) << "the stopped build changed the earlier files";
            continue;
        }
        ASSERT_TRUE(WaitGone(ask));
        ASSERT_NE(WaitForBuildButton(frame, "&Build", 180000), nullptr) << "the build did not end";
        EXPECT_TRUE(Exists(output));
        EXPECT_EQ(RunTool("checkpackage.exe", "\"" + output + "\" \"" + project + "\"", 180000), 0u);
        // A command posted after the build's end shows its box; a close left over from the build
        // would have come first (its save question, or the window gone).
        Command(frame, ID_APP_ABOUT);
        HWND about = b.Dialog(30000, [](HWND w) { return guitest::GetText(w) == "About Parcelon"; });
        ASSERT_NE(about, nullptr) << "the window did not stay";
        HWND other = b.Find(0, [&](HWND w) { return BuilderProcess::IsDialog(w) && w != about; });
        EXPECT_EQ(other, nullptr) << MessageText(other);
        EXPECT_TRUE(IsWindow(frame));
        AnswerDialog(about, IDOK);
        ASSERT_TRUE(WaitGone(about));
        // The close now asks to save the project; No ends the program.
        PostMessageA(frame, WM_CLOSE, 0, 0);
        HWND ask2 = b.Dialog();
        ASSERT_NE(ask2, nullptr);
        EXPECT_EQ(MessageText(ask2), "Save changes to big.qpj?");
        AnswerDialog(ask2, IDNO);
        EXPECT_EQ(b.Wait(), 0u);
    }
}

// A second close while "Do you want to stop?" is open is never lost. taskkill closes every
// window of the builder, the question's box among them: a box closed without an answer stops the
// build, and the builder goes on closing. A close that reaches the frame while the box is open,
// with the box then answered No, is asked about again.
TEST_F(BuilderWindow, SecondCloseWhileTheStopQuestionIsOpenIsNotLost)
{
    std::string project = MakeBigProject(m_work, 3);
    for (bool taskkill : {true, false}) {
        SCOPED_TRACE(taskkill ? "taskkill twice" : "close while open, No, then Yes");
        std::string output = m_work + (taskkill ? "killed_twice.exe" : "asked_again.exe");
        DeleteFileA(output.c_str());
        Builder b("\"" + project + "\"");
        HWND frame = b.Frame();
        ASSERT_NE(frame, nullptr) << b.Errors();
        ASSERT_NE(StartBuildInto(b, frame, output), nullptr) << "the build did not start";
        if (taskkill)
            EXPECT_EQ(guitest::Taskkill("Borvane.exe"), 0u);
        else
            PostMessageA(frame, WM_CLOSE, 0, 0);
        HWND ask = b.Dialog();
        ASSERT_NE(ask, nullptr) << "the close asked nothing";
        EXPECT_EQ(MessageText(ask), "Do you want to stop?");
        if (taskkill) {
            EXPECT_EQ(guitest::Taskkill("Borvane.exe"), 0u);
        } else {
            // Sent: it has reached the frame once the call returns.
            DWORD_PTR ignored = 0;
            ASSERT_NE(SendMessageTimeoutA(frame, WM_CLOSE, 0, 0, SMTO_NORMAL, 30000, &ignored), 0);
            EXPECT_TRUE(IsWindow(ask));
            AnswerDialog(ask, IDNO);
            ASSERT_TRUE(WaitGone(ask));
            HWND again = b.Find(30000, [&](HWND w) {
                return BuilderProcess::IsDialog(w) && w != ask && MessageText(w) == "Do you want to stop?";
            });
            ASSERT_NE(again, nullptr) << "the close that came while the question was open was lost";
            AnswerDialog(again, IDYES);
        }
        HWND saveQuestion =
            b.Dialog(60000, [](HWND w) { return MessageText(w).find("Save changes") != std::string::npos; });
        ASSERT_NE(saveQuestion, nullptr) << "the builder did not go on closing";
        EXPECT_EQ(MessageText(saveQuestion), "Save changes to big.qpj?");
        EXPECT_FALSE(Exists(output)) << "the stopped build left its output";
        // One question only: the close repeated is the same close.
        HWND other = b.Find(0, [&](HWND w) { return BuilderProcess::IsDialog(w) && w != saveQuestion; });
        EXPECT_EQ(other, nullptr) << MessageText(other);
        AnswerDialog(saveQuestion, IDNO);
        EXPECT_EQ(b.Wait(60000), 0u);
        EXPECT_FALSE(Exists(output));
    }
}

// A session's end (log-off, shut-down) with a modified project asks the close's save question.
// Yes saves and lets the session end, No lets it end with the file as it was, Cancel refuses it and
// the builder stays; a save that fails refuses it too.
TEST_F(BuilderWindow, SessionEndAsksToSaveTheModifiedProject)
{
    const struct
    {
        const char* name;
        int answer;
        bool readOnly;  // the project's file is there and read-only: the save fails
        LRESULT result;
    } cases[] = {
        {"yes", IDYES, false, TRUE},
        {"no", IDNO, false, TRUE},
        {"cancel", IDCANCEL, false, FALSE},
        {"readonly", IDYES, true, FALSE},
    };
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string stem = std::string("session_") + c.name;
        std::string qpx = m_work + stem + ".qpx", qpj = m_work + stem + ".qpj";
        SetFileAttributesA(qpj.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(qpj.c_str());
        MakeProject(qpx);
        std::vector<uint8_t> qpxBytes = ReadFileBytes(qpx);
        // A ".qpx" project with no ".qpj" beside it opens modified, named ".qpj".
        Builder b("\"" + qpx + "\"");
        HWND frame = b.Frame();
        ASSERT_NE(frame, nullptr) << b.Errors();
        std::string modified = "Vantorel Parcelon - " + stem + ".qpj*";
        ASSERT_EQ(WaitForCaption(frame, modified), modified);
        if (c.readOnly) {
            WriteFileBytes(qpj, old);
            SetFileAttributesA(qpj.c_str(), FILE_ATTRIBUTE_READONLY);
        }

        // Sent from a thread of its own: the call returns only once the question is answered.
        std::atomic<bool> returned(false);
        DWORD_PTR result = 0xDEAD;
        LRESULT sent = 0;
        std::thread session([&] {
            sent = SendMessageTimeoutA(frame, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 60000, &result);
            returned = true;
        });
        HWND ask = b.Dialog();
        if (ask) {
            EXPECT_EQ(MessageText(ask), "Save changes to " + stem + ".qpj?");
            AnswerDialog(ask, c.answer);
        }
        if (ask && c.readOnly) {
            ASSERT_TRUE(WaitGone(ask));
            HWND refused = b.Find(30000, [&](HWND w) {
                return BuilderProcess::IsDialog(w) && w != ask && !MessageText(w).empty() &&
                       MessageText(w).find("Save changes") == std::string::npos;
            });
            EXPECT_NE(refused, nullptr) << "the failed save said nothing";
            if (refused) {
                EXPECT_NE(MessageText(refused).find(stem + ".qpj"), std::string::npos) << MessageText(refused);
                AnswerDialog(refused, IDOK);
            }
        }
        guitest::WaitUntil([&] { return returned.load(); }, 60000);
        session.join();
        ASSERT_NE(ask, nullptr) << "the session's end asked nothing";
        ASSERT_NE(sent, 0) << "the session's end was not answered";
        EXPECT_EQ((LRESULT)result, c.result);

        if (c.answer == IDYES && !c.readOnly) {
            CDataArray saved;
            ASSERT_TRUE(LoadProjectFile(saved, qpj.c_str()));
            EXPECT_STREQ((const char*)saved.m_versions[0]->m_strTitle, "Window Test");
            std::string clean = "Vantorel Parcelon - " + stem + ".qpj";
            EXPECT_EQ(WaitForCaption(frame, clean), clean);
        } else if (c.readOnly) {
            EXPECT_EQ(ReadFileBytes(qpj), old);
        } else {
            EXPECT_FALSE(Exists(qpj));
        }
        EXPECT_EQ(ReadFileBytes(qpx), qpxBytes);
        if (c.result) {
            // The session ends, and the builder with it.
            continue;
        }
        // Refused: the builder stays with its modified project, and a close asks again.
        EXPECT_TRUE(b.Running());
        EXPECT_EQ(guitest::GetText(frame), modified);
        PostMessageA(frame, WM_CLOSE, 0, 0);
        HWND ask2 = b.Dialog();
        ASSERT_NE(ask2, nullptr);
        EXPECT_EQ(MessageText(ask2), "Save changes to " + stem + ".qpj?");
        AnswerDialog(ask2, IDNO);
        EXPECT_EQ(b.Wait(), 0u);
        SetFileAttributesA(qpj.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// The Build command of a project without an output path proposes the project's name with ".exe"
// in a folder outside the source folder: the project's folder when the project file lies beside
// the product, else the folder above the source folder (where the scan left the current one). The
// installation program accepted there is no file of the product: the next build's rescan adds
// nothing. An output path known is proposed as it is.
TEST_F(BuilderWindow, BuildWithoutOutputPathProposesAFolderOutsideTheSources)
{
    struct Case
    {
        std::string name;        // of the product folder and the project file
        bool projectInside;      // the project file inside the product folder
        bool keepOutput;         // the sample's own output path kept
        std::string proposedName, proposedFolder;
    } cases[] = {
        {"proposed_beside", false, false, "proposed_beside.exe", m_work},
        {"proposed_inside", true, false, "proposed_inside.exe", m_work},
        {"proposed_known", false, true, "HelloSetup.exe", m_work + "installer\\"},
    };
    CreateDirectoryA((m_work + "installer").c_str(), NULL);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string product = m_work + c.name + "\\";
        RemoveTree(product);
        ASSERT_TRUE(guitest::CopySampleProduct(product));
        std::string project = (c.projectInside ? product : m_work) + c.name + ".qpj";
        ASSERT_EQ(RunTool("make_sample_project.exe", "\"" + m_work + c.name + "\" \"" + project + "\""), 0u);
        if (!c.keepOutput) {
            CDataArray loaded;
            ASSERT_TRUE(LoadProjectFile(loaded, project.c_str()));
            loaded.m_strOutputPath.Empty();
            ASSERT_TRUE(SaveProjectFile(loaded, project.c_str()));
        }
        std::string output = c.proposedFolder + c.proposedName;
        DeleteFileA(output.c_str());

        Builder b("\"" + project + "\"");
        HWND frame = b.Frame();
        ASSERT_NE(frame, nullptr) << b.Errors();
        Command(frame, ID_TOOLS_BUILD);
        HWND save = b.Dialog();
        ASSERT_NE(save, nullptr);
        FileDialogProposal proposal = ReadFileDialogProposal(save);
        EXPECT_EQ(proposal.name, c.proposedName);
        EXPECT_EQ(proposal.folder, FolderName(c.proposedFolder));
        // The author accepts what is proposed.
        AnswerDialog(save, IDOK);
        ASSERT_TRUE(guitest::WaitUntil([&] { return Exists(output) && WaitForBuildButton(frame, "&Build", 0); }, 60000))
            << "no installation program at " << output << "\n" << b.Errors();
        EXPECT_FALSE(Exists(product + c.proposedName));
        PostMessageA(frame, WM_CLOSE, 0, 0);
        if (!c.keepOutput) {
            // The build set the output path: the close asks to save; No ends the program.
            HWND ask = b.Dialog();
            ASSERT_NE(ask, nullptr);
            AnswerDialog(ask, IDNO);
        }
        EXPECT_EQ(b.Wait(), 0u);

        // The next build rescans the source folder: nothing was added to it.
        std::string again = m_work + c.name + "_again.exe";
        Builder rebuild("/B \"" + project + "\" /O \"" + again + "\"");
        EXPECT_EQ(rebuild.Wait(60000), 0u) << rebuild.Errors();
        EXPECT_EQ(rebuild.Errors().find("source directory"), std::string::npos) << rebuild.Errors();
        EXPECT_EQ(RunTool("checkpackage.exe", "\"" + again + "\" \"" + project + "\""), 0u);
    }
}

// The build's progress in the status bar's first pane: the bar (control 1) and the percent text
// (control 2), children of the status bar while a build runs.
struct BuildProgress
{
    HWND bar = NULL, text = NULL;
    explicit BuildProgress(HWND status)
    {
        bar = GetDlgItem(status, 1);
        text = GetDlgItem(status, 2);
    }
    bool Shown() const { return bar && text && IsWindowVisible(bar) && IsWindowVisible(text); }
};

// The position a percent text shows ("45.67 %" is 4567; " 00.00% ", the text before the first
// position, is 0), or -1 when it is not such a text.
int PercentPosition(const std::string& text)
{
    if (text == " 00.00% ")
        return 0;
    unsigned whole = 0, hundredths = 0;
    if (sscanf(text.c_str(), "%u.%u", &whole, &hundredths) != 2 || whole > 100 || hundredths > 99)
        return -1;
    char again[32];
    snprintf(again, sizeof again, "%2.2u.%2.2u %%", whole, hundredths);
    return text == again ? (int)(whole * 100 + hundredths) : -1;
}

// A build from the Build page shows its progress in the main window's status bar: the bar and the
// percent text appear with the build, move together while the file is packed, and go when the
// build ends; a cancelled build takes them away too.
TEST_F(BuilderWindow, BuildShowsItsProgressInTheStatusBar)
{
    std::string project = MakeBigProject(m_work, 1);
    std::string output = m_work + "progress.exe", cancelled = m_work + "progress_cancelled.exe";
    DeleteFileA(output.c_str());
    DeleteFileA(cancelled.c_str());
    Builder b("\"" + project + "\"");
    HWND frame = b.Frame();
    ASSERT_NE(frame, nullptr) << b.Errors();
    HWND status = guitest::FindControl(frame, ID_VIEW_STATUS_BAR);
    ASSERT_NE(status, nullptr);
    EXPECT_FALSE(BuildProgress(status).Shown());

    Command(frame, ID_TOOLS_BUILD);
    HWND save = b.Dialog();
    ASSERT_NE(save, nullptr);
    ChooseFile(save, output);
    ASSERT_TRUE(guitest::WaitUntil([&] { return BuildProgress(status).Shown(); }, 30000))
        << "no progress in the status bar\n" << b.Errors();
    BuildProgress progress(status);
    // Inside the status bar, at its left edge, the percent text right of the bar.
    RECT barRect = WindowRect(progress.bar), textRect = WindowRect(progress.text), statusRect = WindowRect(status);
    EXPECT_GE(barRect.left, statusRect.left);
    EXPECT_LT(barRect.left - statusRect.left, 8);
    EXPECT_GE(textRect.left, barRect.right);
    EXPECT_LE(textRect.right, statusRect.right);
    EXPECT_GE(barRect.top, statusRect.top);
    EXPECT_LE(barRect.bottom, statusRect.bottom);
    EXPECT_GT(Width(barRect), 3 * Width(textRect) - 12);

    // The builder answers a read each time it looks at its messages while packing, so the bar and
    // the text are read alternately, each at a later moment of the build than the read before:
    // the positions read must never go back, and both must go through three positions at least.
    std::vector<int> reads;  // bar, text, bar, text, ...
    std::set<int> barPositions, textPositions;
    std::string badText;
    bool moved = guitest::WaitUntil([&] {
        int position = (int)SendMessageA(progress.bar, PBM_GETPOS, 0, 0);
        std::string text = guitest::GetText(progress.text);
        if (!IsWindow(progress.bar) || !IsWindow(progress.text))
            return true;  // the build has ended: what was read is the record
        int shown = PercentPosition(text);
        if (shown < 0)
            badText = text;
        reads.push_back(position);
        reads.push_back(shown);
        if (position > 0 && position < 10000)
            barPositions.insert(position);
        if (shown > 0 && shown < 10000)
            textPositions.insert(shown);
        return barPositions.size() >= 3 && textPositions.size() >= 3;
    }, 180000);
    ASSERT_TRUE(moved);
    EXPECT_EQ(badText, "");
    EXPECT_GE(barPositions.size(), 3u);
    EXPECT_GE(textPositions.size(), 3u);
    EXPECT_TRUE(std::is_sorted(reads.begin(), reads.end()))
        << "the bar and the text went back: " << ::testing::PrintToString(reads);
    EXPECT_EQ((int)SendMessageA(progress.bar, PBM_GETRANGE, FALSE, 0), 10000);
    guitest::SaveScreenshot("build_progress");

    // The build's end takes the bar and the text away.
    ASSERT_NE(WaitForBuildButton(frame, "&Build", 180000), nullptr) << "the build did not end";
    EXPECT_TRUE(guitest::WaitUntil([&] { return !IsWindow(progress.bar) && !IsWindow(progress.text); }, 30000));
    EXPECT_EQ(GetDlgItem(status, 1), nullptr);
    EXPECT_EQ(GetDlgItem(status, 2), nullptr);
    EXPECT_TRUE(Exists(output));

    // Cancelled: the bar and the text go with the build, and so does its output.
    Command(frame, ID_TOOLS_BUILD);
    save = b.Dialog();
    ASSERT_NE(save, nullptr);
    ChooseFile(save, cancelled);
    ASSERT_TRUE(guitest::WaitUntil([&] { return BuildProgress(status).Shown(); }, 30000));
    HWND button = WaitForBuildButton(frame, "Cancel", 30000);
    ASSERT_NE(button, nullptr);
    PostMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(IDC_BUILD_BUTTON, BN_CLICKED), (LPARAM)button);
    HWND ask = b.Dialog();
    ASSERT_NE(ask, nullptr) << "no question";
    AnswerDialog(ask, IDYES);
    ASSERT_NE(WaitForBuildButton(frame, "&Build", 60000), nullptr) << "the build was not cancelled";
    EXPECT_TRUE(guitest::WaitUntil([&] { return !GetDlgItem(status, 1) && !GetDlgItem(status, 2); }, 30000));
    EXPECT_FALSE(Exists(cancelled));

    // The build set the output path: the close asks to save; No ends the program.
    PostMessageA(frame, WM_CLOSE, 0, 0);
    HWND ask2 = b.Dialog();
    ASSERT_NE(ask2, nullptr);
    AnswerDialog(ask2, IDNO);
    EXPECT_EQ(b.Wait(), 0u);
}

// The colours of a rectangle of the screen, row by row (0x00RRGGBB).
std::vector<uint32_t> ScreenPixels(const RECT& r)
{
    int w = Width(r), h = Height(r);
    std::vector<uint32_t> pixels;
    HDC screen = GetDC(NULL);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB};
    void* bits = NULL;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
        GdiFlush();
        const uint32_t* p = static_cast<const uint32_t*>(bits);
        for (int i = 0; i < w * h; i++)
            pixels.push_back(p[i] & 0xFFFFFF);
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(NULL, screen);
    return pixels;
}

// Help > About: the caption with the application's title, the version text, the home page on its
// button, and credits that scroll up over the bitmap without touching its top rows.
TEST_F(BuilderWindow, AboutBoxShowsVersionAndScrollsCredits)
{
    Builder b("");
    HWND frame = b.Frame();
    ASSERT_NE(frame, nullptr) << b.Errors();
    Command(frame, ID_APP_ABOUT);
    HWND about = b.Dialog();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(guitest::GetText(about), "About Parcelon");
    EXPECT_EQ(guitest::GetText(GetDlgItem(about, IDC_ABOUT_VERSION)), "Version 2.0 (build #27)");
    std::string home = guitest::GetText(GetDlgItem(about, IDC_ABOUT_HOME_PAGE));
    EXPECT_EQ(home.rfind("https://", 0), 0u) << home;

    // The credits are drawn at the top-left corner of the (invisible) frame, at the bitmap's size.
    HWND area = GetDlgItem(about, 1000);
    ASSERT_NE(area, nullptr);
    EXPECT_FALSE(IsWindowVisible(area));
    RECT r = WindowRect(area);
    r.right = r.left + 320;
    r.bottom = r.top + 240;
    const int fixedRows = 52;
    // Black text in the rows from top to bottom (exclusive).
    auto blackIn = [](const std::vector<uint32_t>& pixels, int top, int bottom) {
        return std::find(pixels.begin() + top * 320, pixels.begin() + bottom * 320, 0u) != pixels.begin() + bottom * 320;
    };
    // The top rows show the bitmap: a band of several colours (not the black screen behind a
    // window that has not painted yet).
    auto bitmapOnTop = [&](const std::vector<uint32_t>& pixels) {
        return std::set<uint32_t>(pixels.begin(), pixels.begin() + fixedRows * 320).size() > 10;
    };
    // The credits start below the bottom edge: wait for the first black text to come up. The top
    // rows of the frame kept are those of two captures in a row, so that a capture taken while
    // the screen is being updated is not the one that the later frames are held to.
    std::vector<uint32_t> first, previous;
    bool appeared = guitest::WaitUntil([&] {
        first = ScreenPixels(r);
        bool steady = previous.size() == first.size() && first.size() == 320u * 240u &&
                      std::equal(first.begin(), first.begin() + fixedRows * 320, previous.begin());
        previous = first;
        return steady && bitmapOnTop(first) && blackIn(first, fixedRows, 240);
    }, 20000);
    ASSERT_TRUE(appeared) << "no credits text appeared over the bitmap";
    // Below the top rows the text moves up (a busy machine may hold the timer back a while).
    std::vector<uint32_t> second;
    bool moved = guitest::WaitUntil([&] {
        second = ScreenPixels(r);
        return second.size() == first.size() &&
               !std::equal(first.begin() + fixedRows * 320, first.end(), second.begin() + fixedRows * 320);
    }, 30000);
    ASSERT_EQ(second.size(), first.size());
    EXPECT_TRUE(moved) << "the credits did not scroll";
    // The top rows are the same in both frames.
    EXPECT_TRUE(std::equal(first.begin(), first.begin() + fixedRows * 320, second.begin()));
    guitest::SaveScreenshot("about_box");

    // Once the first line reaches the fixed rows it passes under them: they keep the bitmap.
    std::vector<uint32_t> later;
    bool reached = guitest::WaitUntil([&] {
        later = ScreenPixels(r);
        return later.size() == first.size() && blackIn(later, fixedRows, fixedRows + 4);
    }, 40000);
    ASSERT_TRUE(reached) << "the credits did not reach the top rows";
    Sleep(1500);
    later = ScreenPixels(r);
    ASSERT_EQ(later.size(), first.size());
    EXPECT_TRUE(std::equal(first.begin(), first.begin() + fixedRows * 320, later.begin()));

    AnswerDialog(about, IDOK);
    EXPECT_TRUE(WaitGone(about));
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(b.Wait(), 0u);
}

// A product of data that does not pack (150 KB and a licence), described as a project that
// builds into output in parts of at most partKB KB; returns the project's path.
std::string MakePartsProject(const std::string& work, const std::string& name, const std::string& output,
                             DWORD partKB = 64)
{
    std::string product = work + name + "\\";
    RemoveTree(product);
    CreateDirectoryA(product.c_str(), NULL);
    WriteFileBytes(product + "noise.bin", Noise(150 * 1024, 2463534242u));
    const char licence[] = "Licence of the product in parts.";
    WriteFileBytes(product + "licence.txt", std::vector<uint8_t>(licence, licence + sizeof licence - 1));
    std::string project = work + name + ".qpj";
    EXPECT_EQ(RunTool("make_sample_project.exe", "\"" + work + name + "\" \"" + project + "\""), 0u);
    CDataArray data;
    EXPECT_TRUE(LoadProjectFile(data, project.c_str()));
    data.m_dwMaxPartSize = partKB;
    data.m_strOutputPath = output.c_str();
    EXPECT_TRUE(SaveProjectFile(data, project.c_str()));
    return project;
}

// The project of MakePartsProject built once, unattended, into the emptied folder out as P.exe:
// what a rebuild finds there. Returns the project's path.
std::string BuildEarlierParts(const std::string& work, const std::string& name, const std::string& out)
{
    RemoveTree(out);
    CreateDirectoryA(out.c_str(), NULL);
    std::string project = MakePartsProject(work, name, out + "P.exe");
    Builder first("/B \"" + project + "\"");
    EXPECT_EQ(first.Wait(120000), 0u) << first.Errors();
    return project;
}

// A rebuild that cannot open its output for writing (the earlier installation program still
// runs, or a scanner reads it) fails with the file error and leaves the earlier program and every
// one of its volumes as they were, so that it still installs: unattended and in the window.
TEST_F(BuilderWindow, RebuildThatCannotOpenItsOutputLeavesTheEarlierOne)
{
    for (bool unattended : {true, false}) {
        SCOPED_TRACE(unattended ? "unattended" : "in the window");
        std::string out = m_work + "held_out\\", output = out + "P.exe";
        std::string project = BuildEarlierParts(m_work, "held", out);
        std::map<std::string, std::vector<uint8_t>> earlier = FilesOf(out);
        ASSERT_EQ(Names(earlier), "P.D01 P.D02 P.D03 P.exe ");

        // Open for reading, as a running program holds its file: no one may write to it.
        HANDLE hold = CreateFileA(output.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        ASSERT_NE(hold, INVALID_HANDLE_VALUE);
        struct Closer
        {
            HANDLE h;
            ~Closer() { CloseHandle(h); }
        } closer{hold};
        if (unattended) {
            Builder b("/B \"" + project + "\"");
            EXPECT_EQ(b.Wait(120000), 1u) << b.Errors();
            EXPECT_NE(b.Errors().find(output), std::string::npos) << b.Errors();
        } else {
            Builder b("\"" + project + "\"");
            HWND frame = b.Frame();
            ASSERT_NE(frame, nullptr) << b.Errors();
            Command(frame, ID_TOOLS_BUILD);
            HWND save = b.Dialog();
            ASSERT_NE(save, nullptr);
            ChooseFile(save, output);
            // The file dialog asks whether to replace the program; then the build says why it
            // cannot write it.
            HWND replace = b.Dialog(30000, [](HWND w) { return MessageText(w).find("replace") != std::string::npos; });
            ASSERT_NE(replace, nullptr) << "no question whether to replace P.exe";
            AnswerDialog(replace, IDYES);
            HWND error = b.Dialog(60000, [](HWND w) {
                std::string text = MessageText(w);
                return text.find("P.exe") != std::string::npos && text.find("already exists") == std::string::npos;
            });
            ASSERT_NE(error, nullptr) << "the build said nothing";
            EXPECT_NE(MessageText(error).find(output), std::string::npos) << MessageText(error);
            AnswerDialog(error, IDOK);
            ASSERT_NE(WaitForBuildButton(frame, "&Build", 60000), nullptr) << "the build did not end";
            PostMessageA(frame, WM_CLOSE, 0, 0);
            // A question to save the project, should the build have changed it, is answered No.
            HWND ask = NULL;
            guitest::WaitUntil([&] { return !b.Running() || (ask = b.Dialog(0)) != NULL; }, 30000);
            if (ask)
                AnswerDialog(ask, IDNO);
            EXPECT_EQ(b.Wait(), 0u);
        }
        CloseHandle(hold);
        closer.h = INVALID_HANDLE_VALUE;
        std::map<std::string, std::vector<uint8_t>> after = FilesOf(out);
        EXPECT_EQ(Names(after), Names(earlier));
        EXPECT_TRUE(after == earlier) << "the earlier files changed";
        EXPECT_EQ(RunTool("checkpackage.exe", "\"" + output + "\" \"" + project + "\""), 0u);
    }
}

// An unattended rebuild replaces the earlier program and its volumes, read-only ones too, and
// removes the volumes of an earlier, larger build: the folder then holds exactly the new program
// and its volumes, and nothing was said.
TEST_F(BuilderWindow, UnattendedRebuildReplacesReadOnlyFilesAndRemovesLargerBuildsVolumes)
{
    std::string out = m_work + "readonly_out\\", output = out + "P.exe";
    std::string project = BuildEarlierParts(m_work, "readonly", out);
    ASSERT_EQ(Names(FilesOf(out)), "P.D01 P.D02 P.D03 P.exe ");
    // What a larger build left, some of it read-only (as a copy from a CD makes it).
    for (const char* name : {"P.D05", "P.D06", "p.D07", "P.D08"})
        WriteFileBytes(out + name, std::vector<uint8_t>(100, 'v'));
    for (const char* name : {"P.exe", "P.D01", "P.D06", "p.D07"})
        ASSERT_TRUE(SetFileAttributesA((out + name).c_str(), FILE_ATTRIBUTE_READONLY)) << name;

    Builder b("/B \"" + project + "\"");
    EXPECT_EQ(b.Wait(120000), 0u) << b.Errors();
    EXPECT_EQ(b.Errors(), "");
    EXPECT_EQ(Names(FilesOf(out)), "P.D01 P.D02 P.D03 P.exe ");
    EXPECT_EQ(RunTool("checkpackage.exe", "\"" + output + "\" \"" + project + "\""), 0u);
}

// An unattended rebuild that fails once it has begun to write leaves the earlier program and
// every one of its volumes (one of a larger build among them) byte for byte, writes nothing of
// its own, and says on the standard error what stopped it.
TEST_F(BuilderWindow, RebuildThatFailsLeavesTheFolderAsItWas)
{
    struct Case
    {
        const char* what;
        const char* heldVolume;   // an earlier file held open, as the running program or a copy holds it
        bool heldSource;          // the product's noise.bin held open without sharing
        const char* folder;       // a folder in place of the earlier volume of this name
        std::string said;         // the start of the message, after the output folder's path
    } cases[] = {
        {"a volume held open", "P.D02", false, nullptr, "Cannot replace "},
        {"a larger build's volume held open", "P.D08", false, nullptr, "Cannot replace "},
        {"a source that cannot be read", nullptr, true, nullptr, ""},
        {"a folder with a volume's name", nullptr, false, "P.D02", "Cannot write the volume "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out = m_work + "failed_out\\", output = out + "P.exe";
        std::string project = BuildEarlierParts(m_work, "failed", out);
        ASSERT_EQ(Names(FilesOf(out)), "P.D01 P.D02 P.D03 P.exe ");
        WriteFileBytes(out + "P.D08", std::vector<uint8_t>(100, 'v'));
        if (c.folder) {
            ASSERT_TRUE(DeleteFileA((out + c.folder).c_str()));
            ASSERT_TRUE(CreateDirectoryA((out + c.folder).c_str(), NULL));
        }
        std::map<std::string, std::vector<uint8_t>> earlier = FilesOf(out);
        std::string held = c.heldVolume ? out + c.heldVolume : c.heldSource ? m_work + "failed\\noise.bin" : "";
        HANDLE hold = INVALID_HANDLE_VALUE;
        if (!held.empty()) {
            hold = CreateFileA(held.c_str(), GENERIC_READ, c.heldSource ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE,
                               NULL, OPEN_EXISTING, 0, NULL);
            ASSERT_NE(hold, INVALID_HANDLE_VALUE) << held;
        }
        Builder b("/B \"" + project + "\"");
        DWORD code = b.Wait(120000);
        if (hold != INVALID_HANDLE_VALUE)
            CloseHandle(hold);
        EXPECT_EQ(code, 1u) << b.Errors();
        std::string named = c.heldSource ? held : out + (c.heldVolume ? c.heldVolume : c.folder);
        EXPECT_NE(b.Errors().find(c.said + named), std::string::npos) << b.Errors();
        std::map<std::string, std::vector<uint8_t>> after = FilesOf(out);
        EXPECT_EQ(Names(after), Names(earlier));
        EXPECT_TRUE(after == earlier) << "the earlier files changed";
        if (!c.folder) {
            EXPECT_EQ(RunTool("checkpackage.exe", "\"" + output + "\" \"" + project + "\""), 0u);
        }
    }
}

// An unattended build whose output cannot be written where /O puts it says why, naming the
// cause, and writes nothing.
TEST_F(BuilderWindow, UnattendedBuildSaysWhyItsOutputCannotBeWritten)
{
    std::string project = MakeSampleProject(m_work, "badout");
    std::string top = m_work + "badout_place\\";
    RemoveTree(top);
    CreateDirectoryA(top.c_str(), NULL);
    CreateDirectoryA((top + "Setup.exe").c_str(), NULL);
    struct Case
    {
        std::string output;
        std::string said;
    } cases[] = {
        {top + "missing\\Setup.exe", "Cannot write the install program: the folder " + top + "missing\\ does not exist."},
        {top + "Setup.exe", "Cannot write the install program " + top + "Setup.exe: it is a folder. Please choose a file name."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        Builder b("/B \"" + project + "\" /O \"" + c.output + "\"");
        EXPECT_EQ(b.Wait(60000), 1u) << b.Errors();
        EXPECT_EQ(TextLines(b.Errors()), std::vector<std::string>{c.said});
        EXPECT_EQ(Names(FilesOf(top)), "");
        EXPECT_FALSE(Exists(top + "missing"));
    }
}

// An unattended build of a project with an error says the error on the standard error, what the
// Build page's log shows, before the message that the build cannot be made.
TEST_F(BuilderWindow, UnattendedBuildSaysTheProjectsErrors)
{
    std::string project = MakeSampleProject(m_work, "iconerror");
    {
        CDataArray data;
        ASSERT_TRUE(LoadProjectFile(data, project.c_str()));
        CFileItemArray& files = *data.m_versions[0]->m_fileLists[0];
        for (INT_PTR i = 0; i < files.GetSize(); i++)
            if (files[i]->m_strPath.CompareNoCase("hello.exe") == 0) {
                files[i]->m_strMenuName = "Hello";
                files[i]->m_strIconFile = "missing.ico";
            }
        ASSERT_TRUE(SaveProjectFile(data, project.c_str()));
    }
    std::string output = m_work + "iconerror.exe";
    DeleteFileA(output.c_str());
    Builder b("/B \"" + project + "\" /O \"" + output + "\"");
    EXPECT_EQ(b.Wait(60000), 1u) << b.Errors();
    EXPECT_EQ(TextLines(b.Errors()),
              (std::vector<std::string>{"Error: the following icon file is not in the source directory:",
                                        "missing.ico",
                                        "Cannot build the install program. Please fix the reported errors, and retry."}));
    EXPECT_FALSE(Exists(output));
}

// An unattended build with warnings says them on the standard error, then the question whether to
// go on and the answer that it took (Yes), and builds.
TEST_F(BuilderWindow, UnattendedBuildSaysItsWarningsBeforeTheQuestion)
{
    const std::string longName(200, 'R');
    struct Case
    {
        const char* what;
        const char* readmeFolder, *helloFolder; // the shortcut folders of readme.txt and hello.exe
        std::string readmeName;                 // the shortcut name of readme.txt
        std::vector<std::string> warnings;      // the start of each warning line, in order
    } cases[] = {
        {"different icon folders", "#Start Menu#\\", "#Desktop#\\Sub", "Readme",
         {"Warning; different icon folders were detected.",
          "Warning: the icon folder of the uninstaller is different from the icon folder of the files."}},
        {"a shortcut too long", "#Title", "#Title", longName,
         {"Warning: the shortcut Hello Sample\\" + longName + " may not be created: its path can reach "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string project = MakeSampleProject(m_work, "warned");
        {
            CDataArray data;
            ASSERT_TRUE(LoadProjectFile(data, project.c_str()));
            CFileItemArray& files = *data.m_versions[0]->m_fileLists[0];
            for (INT_PTR i = 0; i < files.GetSize(); i++) {
                CFileItem& item = *files[i];
                if (item.m_strPath.CompareNoCase("readme.txt") == 0) {
                    item.m_strMenuName = c.readmeName.c_str();
                    item.m_strMenuFolder = c.readmeFolder;
                } else if (item.m_strPath.CompareNoCase("hello.exe") == 0) {
                    item.m_strMenuFolder = c.helloFolder;
                }
            }
            ASSERT_TRUE(SaveProjectFile(data, project.c_str()));
        }
        std::string output = m_work + "warned.exe";
        DeleteFileA(output.c_str());
        Builder b("/B \"" + project + "\" /O \"" + output + "\"");
        EXPECT_EQ(b.Wait(60000), 0u) << b.Errors();
        std::vector<std::string> lines = TextLines(b.Errors());
        ASSERT_EQ(lines.size(), c.warnings.size() + 2) << b.Errors();
        for (size_t i = 0; i < c.warnings.size(); i++)
            EXPECT_EQ(lines[i].rfind(c.warnings[i], 0), 0u) << lines[i];
        EXPECT_EQ(lines[c.warnings.size()], "Warnings occured. Do you want to continue?");
        EXPECT_EQ(lines[c.warnings.size() + 1], "Answered: Yes");
        EXPECT_EQ(RunTool("checkpackage.exe", "\"" + output + "\" \"" + project + "\""), 0u);
    }
}


// A rebuild that fills the disk fails with the disk-full error, names the file it could not write
// by its own name, and leaves the earlier program and its volumes byte for byte; with a product
// that fits again the rebuild puts the new program in place. The disk is a small file system of
// the test's own (1 MB: tests/builder_ui/full_disk.sh, which names it in BORVANE_FULL_DISK); the
// test fails without one.
TEST_F(BuilderWindow, FullDiskRebuildLeavesTheFolderAsItWas)
{
    char disk[MAX_PATH] = "";
    DWORD n = GetEnvironmentVariableA("BORVANE_FULL_DISK", disk, sizeof disk);
    ASSERT_TRUE(n > 0 && n < sizeof disk) << "no small disk named: run through full_disk.sh";
    std::string out = std::string(disk) + "\\out\\", output = out + "P.exe";
    std::string project = BuildEarlierParts(m_work, "fulldisk", out);
    std::map<std::string, std::vector<uint8_t>> earlier = FilesOf(out);
    ASSERT_EQ(Names(earlier), "P.D01 P.D02 P.D03 P.exe ");

    // The product grows beyond what the disk holds.
    std::string noise = m_work + "fulldisk\\noise.bin";
    std::vector<uint8_t> product = ReadFileBytes(noise);
    ASSERT_EQ(product.size(), 150u * 1024);
    WriteFileBytes(noise, Noise(1200 * 1024, 2463534243u));
    Builder full("/B \"" + project + "\"");
    EXPECT_EQ(full.Wait(120000), 1u) << full.Errors();
    std::string errors = full.Errors();
    EXPECT_NE(errors.find("The disk is full while writing " + out + "P."), std::string::npos) << errors;
    EXPECT_NE(errors.find("The earlier install program and its volumes were kept: a build needs room for its new "
                          "files beside them"),
              std::string::npos)
        << errors;
    EXPECT_EQ(errors.find("~"), std::string::npos) << "a temporary name was said: " << errors;
    std::map<std::string, std::vector<uint8_t>> after = FilesOf(out);
    EXPECT_EQ(Names(after), Names(earlier));
    EXPECT_TRUE(after == earlier) << "the earlier files changed";
    WriteFileBytes(noise, product);
    EXPECT_EQ(RunTool("checkpackage.exe", "\"" + output + "\" \"" + project + "\""), 0u);

    // The new files fit beside the earlier ones until they are in place.
    WriteFileBytes(noise, Noise(150 * 1024, 2463534243u));
    Builder roomy("/B \"" + project + "\"");
    EXPECT_EQ(roomy.Wait(120000), 0u) << roomy.Errors();
    EXPECT_EQ(Names(FilesOf(out)), "P.D01 P.D02 P.D03 P.exe ");
    EXPECT_EQ(RunTool("checkpackage.exe", "\"" + output + "\" \"" + project + "\""), 0u);
}

// The names of the files of a package's file lists that have the form of a build's temporary
// file, each followed by a space; the report's errors when the package cannot be read.
std::string TemporaryEntries(const std::string& installer, const std::string& product)
{
    PackageReport report = CheckPackage(installer, [&](int, const std::string& path) { return product + path; });
    if (!report.ok())
        return "unreadable: " + report.ErrorText();
    std::string found;
    for (const std::vector<CheckedEntry>& version : report.entries)
        for (const CheckedEntry& entry : version) {
            std::string name = entry.path.substr(entry.path.rfind('\\') + 1);
            if (_strnicmp(name.c_str(), "~bv", 3) == 0)
                found += name + " ";
        }
    return found;
}

// A file held open by the test until it goes.
struct HeldFile
{
    HANDLE h;
    HeldFile(const std::string& path, DWORD access, DWORD share)
        : h(CreateFileA(path.c_str(), access, share, NULL, OPEN_EXISTING, 0, NULL))
    {
    }
    ~HeldFile()
    {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
};

// A rebuild while the earlier installation program runs, its wizard open (the author tries it),
// fails, says that the program is in use, and leaves every earlier file byte for byte: the
// wizard goes on and installs the product. Once the program has ended, the rebuild puts the new
// program in place.
TEST_F(BuilderWindow, OutputOfTheRunningEarlierProgramKeepsItsPlace)
{
    std::string out = m_work + "running_out\\", output = out + "P.exe";
    std::string project = BuildEarlierParts(m_work, "running", out);
    std::map<std::string, std::vector<uint8_t>> earlier = FilesOf(out);
    ASSERT_EQ(Names(earlier), "P.D01 P.D02 P.D03 P.exe ");

    // The product changes: the rebuild's program would carry other data than the running one's.
    std::string noise = m_work + "running\\noise.bin";
    std::vector<uint8_t> product = ReadFileBytes(noise);
    WriteFileBytes(noise, Noise(150 * 1024, 2463534248u));

    walker::Walker walk;
    ASSERT_TRUE(walk.Start(output));
    walker::Page page;
    ASSERT_TRUE(walk.WaitForPage(&page, 60000)) << "the earlier program shows no page";
    {
        Builder b("/B \"" + project + "\"");
        EXPECT_EQ(b.Wait(120000), 1u) << b.Errors();
        EXPECT_NE(b.Errors().find("Cannot replace " + output + ": it is in use."), std::string::npos) << b.Errors();
        EXPECT_EQ(b.Errors().find("kept as"), std::string::npos) << b.Errors();
    }
    std::map<std::string, std::vector<uint8_t>> after = FilesOf(out);
    EXPECT_EQ(Names(after), Names(earlier));
    EXPECT_TRUE(after == earlier) << "the earlier files changed";

    // The wizard goes on: the licence accepted, a folder of the test's own, Next to the end.
    std::string installed = m_work + "running_installed";
    RemoveTree(installed);
    const int kNext = 1, kCancel = 2, kAgree = 1002, kFolderBox = 1004;
    bool ended = false;
    for (int pages = 0; pages < 20 && !ended; pages++) {
        if (pages > 0) {
            ASSERT_TRUE(walk.WaitForPage(&page, 60000)) << "no page after " << walker::KindName(page.kind);
        }
        switch (page.kind) {
        case walker::PageKind::kLicense:
            walk.Press(walk.Control(kAgree));
            ASSERT_TRUE(guitest::WaitUntil([&] { return IsWindowEnabled(walk.Control(kNext)) != FALSE; }));
            walk.PressBar(kNext);
            break;
        case walker::PageKind::kDirectory:
            walk.Type(kFolderBox, installed.c_str());
            walk.PressBar(kNext);
            // The folder does not exist: the wizard asks to make it.
            if (HWND box = walk.WaitForMessageBox(30000))
                walk.Answer(box, IDYES);
            break;
        case walker::PageKind::kInstalling:
            break;
        case walker::PageKind::kEnd:
            walk.PressBar(kCancel);
            ended = true;
            break;
        default:
            walk.PressBar(kNext);
            break;
        }
    }
    ASSERT_TRUE(ended) << "the wizard did not reach its end";
    EXPECT_EQ(walk.WaitForExit(60000), 0u);
    EXPECT_TRUE(ReadFileBytes(installed + "\\noise.bin") == product) << "the earlier product was not installed";

    Builder again("/B \"" + project + "\"");
    EXPECT_EQ(again.Wait(120000), 0u) << again.Errors();
    EXPECT_EQ(Names(FilesOf(out)), "P.D01 P.D02 P.D03 P.exe ");
    EXPECT_EQ(RunTool("checkpackage.exe", "\"" + output + "\" \"" + project + "\""), 0u);
}

// The files of a folder whose names begin with the prefix.
std::map<std::string, std::vector<uint8_t>> FilesStarting(const std::string& folder, const std::string& prefix)
{
    std::map<std::string, std::vector<uint8_t>> found;
    for (const auto& file : FilesOf(folder))
        if (_strnicmp(file.first.c_str(), prefix.c_str(), prefix.size()) == 0)
            found.insert(file);
    return found;
}

// An unattended build of the project killed while it packs (its data file, in the builder's
// temporary folder, holds a megabyte): the name of the temporary file that it left in the
// product's folder.
std::string KillWhilePacking(const std::string& args, const std::string& product, const std::string& temp)
{
    std::map<std::string, std::vector<uint8_t>> before = FilesOf(product);
    Builder killed(args);
    std::string left;
    bool packing = guitest::WaitUntil([&] {
        left.clear();
        for (const auto& file : FilesOf(product))
            if (!before.count(file.first))
                left = file.first;
        bool data = false;
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA((temp + "imp*.tmp").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do
                data = data || found.nFileSizeLow > (1u << 20) || found.nFileSizeHigh;
            while (FindNextFileA(find, &found));
            FindClose(find);
        }
        return (data && !left.empty()) || !killed.Running();
    }, 120000);
    EXPECT_TRUE(packing) << "the build did not begin to pack";
    EXPECT_TRUE(killed.Running()) << "the build ended before it could be killed\n" << killed.Errors();
    TerminateProcess(killed.pi.hProcess, 9);
    EXPECT_EQ(killed.Wait(30000), 9u);
    return left;
}

// An output whose folder is the source folder: what builds left there under a temporary name
// never becomes a file of the product, and the rescan never lists a build's own. A build killed
// while it packs leaves its temporary file there and its data file in the temporary folder: the
// next build deletes both. A file of that form that no build is known to have left stays as it
// is and is named on the standard error, and so does the user's file saved over a killed build's
// temporary file. What the next build settled it says. The new program is the only other file
// that the folder gains.
TEST_F(BuilderWindow, KilledBuildsFilesGoAndNoTemporaryFileIsPacked)
{
    std::string project = MakeBigProject(m_work, 1);
    std::string product = m_work + "big\\", output = product + "Big.exe", temp = m_work + "temp\\";
    std::string args = "/B \"" + project + "\" /O \"" + output + "\"";
    // Planted as another program (or a build of another computer) would leave it.
    WriteFileBytes(product + "~bv1a2b.tmp", Noise(4096, 77u));
    std::map<std::string, std::vector<uint8_t>> before = FilesOf(product);

    for (bool savedOver : {false, true}) {
        SCOPED_TRACE(savedOver ? "the user's file saved over the killed build's" : "the killed build's own");
        std::string left = KillWhilePacking(args, product, temp);
        ASSERT_EQ(left.rfind("~bv", 0), 0u) << left;
        ASSERT_NE(FilesStarting(temp, "imp").size(), 0u) << "the killed build left no data file";
        const std::string users = "A text of the user's own, saved under that name.";
        if (savedOver) {
            WriteFileBytes(product + left, std::vector<uint8_t>(users.begin(), users.end()));
            before = FilesOf(product);
            before.erase("Big.exe");
        }

        Builder b(args);
        EXPECT_EQ(b.Wait(300000), 0u) << b.Errors();
        std::string errors = b.Errors();
        EXPECT_NE(errors.find("The file " + product + "~bv1a2b.tmp has the form of a build's temporary file, "
                              "but no build is known to have left it"),
                  std::string::npos)
            << errors;
        // The rescan lists the planted file, which the project does not hold, and never the
        // killed build's own.
        if (!savedOver) {
            EXPECT_EQ(errors.find("File added to the source directory: " + left), std::string::npos) << errors;
            // What it settled is said as the window's log says it (on the standard output).
            EXPECT_NE(errors.find("Deleted " + product + left + ", a temporary file of a build that did not end."),
                      std::string::npos)
                << errors;
        }
        if (savedOver) {
            EXPECT_NE(errors.find("The file " + product + left + " has the name of a temporary file of a build "
                                  "that did not end, but it is not the file that the build wrote"),
                      std::string::npos)
                << errors;
        }
        std::map<std::string, std::vector<uint8_t>> after = FilesOf(product);
        after.erase("Big.exe");
        EXPECT_EQ(Names(after), Names(before)) << "left by the killed build: " << left;
        EXPECT_TRUE(after == before) << "a file of the source folder changed";
        EXPECT_EQ(Names(FilesStarting(temp, "imp")), "") << "a data file stays";
        EXPECT_EQ(TemporaryEntries(output, product), "");
        EXPECT_EQ(RunTool("checkpackage.exe", "\"" + output + "\" \"" + project + "\"", 300000), 0u);
    }
}

// An output named by its 8.3 name, in another letter case or by a relative path gives exactly the
// files that its own name gives: the new program and volumes take the names of the earlier ones,
// and a rebuild with fewer volumes leaves none of the earlier ones.
TEST_F(BuilderWindow, OutputByAnySpellingGivesTheSameFiles)
{
    struct Case
    {
        const char* what;
        const char* spelling;  // "short", "upper" or "relative"
        size_t noise;          // the product's size now: more or fewer volumes than before
    } cases[] = {
        {"8.3 name, more volumes", "short", 300 * 1024},
        {"8.3 name, fewer volumes", "short", 70 * 1024},
        {"other letter case", "upper", 300 * 1024},
        {"relative path", "relative", 300 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out = m_work + "spelt_out\\", output = out + "MyLongInstaller.exe";
        RemoveTree(out);
        CreateDirectoryA(out.c_str(), NULL);
        std::string project = MakePartsProject(m_work, "spelt", output);
        {
            Builder first("/B \"" + project + "\"");
            ASSERT_EQ(first.Wait(120000), 0u) << first.Errors();
        }
        ASSERT_EQ(Names(FilesOf(out)), "MyLongInstaller.D01 MyLongInstaller.D02 MyLongInstaller.D03 MyLongInstaller.exe ");
        WriteFileBytes(m_work + "spelt\\noise.bin", Noise(c.noise, 2463534244u));

        // What the long name gives, built apart.
        std::string reference = m_work + "spelt_reference\\";
        RemoveTree(reference);
        CreateDirectoryA(reference.c_str(), NULL);
        {
            Builder b("/B \"" + project + "\" /O \"" + reference + "MyLongInstaller.exe\"");
            ASSERT_EQ(b.Wait(120000), 0u) << b.Errors();
        }
        std::string expected = Names(FilesOf(reference));

        std::string spelt, folder;
        if (std::string(c.spelling) == "short") {
            char shortPath[MAX_PATH] = "";
            ASSERT_NE(GetShortPathNameA(output.c_str(), shortPath, sizeof shortPath), 0u);
            spelt = shortPath;
            ASSERT_NE(spelt.substr(spelt.rfind('\\') + 1), "MyLongInstaller.exe") << "no 8.3 name";
        } else if (std::string(c.spelling) == "upper") {
            spelt = output;
            std::transform(spelt.begin(), spelt.end(), spelt.begin(), ::toupper);
        } else {
            spelt = "mylonginstaller.exe";
            folder = out;
        }
        Builder b("/B \"" + project + "\" /O \"" + spelt + "\"", folder);
        EXPECT_EQ(b.Wait(120000), 0u) << b.Errors();
        EXPECT_EQ(b.Errors(), "");
        EXPECT_EQ(Names(FilesOf(out)), expected) << "built as " << spelt;
        EXPECT_EQ(RunTool("checkpackage.exe", "\"" + output + "\" \"" + project + "\""), 0u);
    }
}

// An output path of 255 characters builds, and so do its rebuilds: one that succeeds puts the new
// program in place, one that fails (a volume held open) leaves the folder as it was.
TEST_F(BuilderWindow, OutputOfTheLongestPathBuildsAndRebuilds)
{
    std::string top = m_work + "long_out\\";
    RemoveTree(top);
    CreateDirectoryA(top.c_str(), NULL);
    std::string out = MakeFoldersForPathLength(top, 5, 255), output = out + "P.exe";
    ASSERT_EQ(output.size(), 255u) << output;

    std::string project = MakePartsProject(m_work, "longpath", output);
    {
        Builder first("/B \"" + project + "\"");
        ASSERT_EQ(first.Wait(120000), 0u) << first.Errors();
    }
    ASSERT_EQ(Names(FilesOf(out)), "P.D01 P.D02 P.D03 P.exe ");
    EXPECT_EQ(RunTool("checkpackage.exe", "\"" + output + "\" \"" + project + "\""), 0u);

    WriteFileBytes(m_work + "longpath\\noise.bin", Noise(150 * 1024, 2463534245u));
    {
        Builder again("/B \"" + project + "\"");
        EXPECT_EQ(again.Wait(120000), 0u) << again.Errors();
        EXPECT_EQ(again.Errors(), "");
    }
    EXPECT_EQ(Names(FilesOf(out)), "P.D01 P.D02 P.D03 P.exe ");
    EXPECT_EQ(RunTool("checkpackage.exe", "\"" + output + "\" \"" + project + "\""), 0u);

    std::map<std::string, std::vector<uint8_t>> earlier = FilesOf(out);
    WriteFileBytes(m_work + "longpath\\noise.bin", Noise(150 * 1024, 2463534246u));
    {
        HeldFile held(out + "P.D02", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_NE(held.h, INVALID_HANDLE_VALUE);
        Builder held_build("/B \"" + project + "\"");
        EXPECT_EQ(held_build.Wait(120000), 1u) << held_build.Errors();
        EXPECT_NE(held_build.Errors().find("Cannot replace " + out + "P.D02: it is in use."), std::string::npos)
            << held_build.Errors();
    }
    std::map<std::string, std::vector<uint8_t>> after = FilesOf(out);
    EXPECT_EQ(Names(after), Names(earlier));
    EXPECT_TRUE(after == earlier) << "the earlier files changed";
}

// Outputs of three and two characters at the longest paths that the system holds build and
// rebuild. Where the volumes' path would be longer than that, the build fails naming the volume's
// path, and leaves the folder empty.
TEST_F(BuilderWindow, OutputOfShortNamesAtTheLongestPathsBuilds)
{
    struct Case
    {
        const char* name;  // the output's name
        size_t length;     // its path's
        DWORD partKB;      // the maximum part size
    } cases[] = {
        {"Q.e", 259, 0},
        {"Qe", 258, 0},
        {"P.e", 259, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.length));
        std::string top = m_work + "short_out\\";
        RemoveTree(top);
        CreateDirectoryA(top.c_str(), NULL);
        std::string out = MakeFoldersForPathLength(top, strlen(c.name), c.length), output = out + c.name;
        ASSERT_EQ(output.size(), c.length) << output;
        std::string project = MakePartsProject(m_work, "shortname", output);
        {
            CDataArray data;
            ASSERT_TRUE(LoadProjectFile(data, project.c_str()));
            data.m_dwMaxPartSize = c.partKB;
            ASSERT_TRUE(SaveProjectFile(data, project.c_str()));
        }
        for (int run = 1; run <= (c.partKB ? 1 : 2); run++) {
            SCOPED_TRACE(run);
            Builder b("/B \"" + project + "\"");
            DWORD code = b.Wait(120000);
            if (c.partKB) {
                EXPECT_EQ(code, 1u) << b.Errors();
                std::string volume = output.substr(0, output.rfind('.')) + ".D01";
                EXPECT_NE(b.Errors().find("Cannot write the volume " + volume + ": its path is too long."),
                          std::string::npos)
                    << b.Errors();
                EXPECT_EQ(Names(FilesOf(out)), "");
                continue;
            }
            EXPECT_EQ(code, 0u) << b.Errors();
            EXPECT_EQ(b.Errors(), "");
            EXPECT_EQ(Names(FilesOf(out)), std::string(c.name) + " ");
            EXPECT_EQ(RunTool("checkpackage.exe", "\"" + output + "\" \"" + project + "\""), 0u);
        }
    }
}

// The exit code of an unattended build is its own result: a rebuild that fails (the earlier
// program is held open by a program that writes it) exits 1 though that program changes the
// program's write time all the while.
TEST_F(BuilderWindow, OutputChangedByAnotherProgramLeavesTheBuildsOwnExitCode)
{
    std::string out = m_work + "touched_out\\", output = out + "P.exe";
    std::string project = BuildEarlierParts(m_work, "touched", out);
    std::map<std::string, std::vector<uint8_t>> earlier = FilesOf(out);
    WriteFileBytes(m_work + "touched\\noise.bin", Noise(150 * 1024, 2463534247u));

    HeldFile held(output, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(held.h, INVALID_HANDLE_VALUE);
    // A new write time every moment, from before the builder starts until it has ended.
    std::atomic<bool> stop(false);
    std::atomic<int> touches(0);
    std::thread toucher([&] {
        FILETIME time;
        GetSystemTimeAsFileTime(&time);
        ULARGE_INTEGER t;
        t.LowPart = time.dwLowDateTime;
        t.HighPart = time.dwHighDateTime;
        while (!stop) {
            t.QuadPart += 10000000;  // a second later each time
            time.dwLowDateTime = t.LowPart;
            time.dwHighDateTime = t.HighPart;
            if (SetFileTime(held.h, NULL, NULL, &time))
                touches++;
            Sleep(1);
        }
    });
    DWORD code;
    std::string errors;
    {
        Builder b("/B \"" + project + "\"");
        code = b.Wait(120000);
        errors = b.Errors();
    }
    int seen = touches;
    stop = true;
    toucher.join();
    EXPECT_GT(seen, 1) << "the write time was not changed";
    EXPECT_EQ(code, 1u) << errors;
    EXPECT_NE(errors.find("Cannot replace " + output + ": it is in use."), std::string::npos) << errors;
    std::map<std::string, std::vector<uint8_t>> after = FilesOf(out);
    EXPECT_EQ(Names(after), Names(earlier));
    EXPECT_TRUE(after == earlier) << "the earlier files changed";
}

// ---- Builds killed in their placing or writing, through the real program ----

// A Borvane.exe whose standard output has a file of its own (Output()), apart from its errors.
struct SplitBuilder : BuilderProcess
{
    explicit SplitBuilder(const std::string& args) : BuilderProcess(args, CurrentFolder() + "stderr.txt", "", -1, true)
    {
    }
};

// One recorded file of a build: the fields of its value's text (what it is, when its name was
// taken, volume, index, length, write time) and the path that it stands for.
struct RecordedFileSeen
{
    std::string temp;  // its temporary name in the output's folder
    std::string kind, length, path;
};

// The records that builds keep of their files (one key each), as they are now.
struct RecordSeen
{
    DWORD phase = 0;
    std::vector<RecordedFileSeen> files;
    const RecordedFileSeen* Find(const std::string& kind, const std::string& path) const
    {
        for (const RecordedFileSeen& file : files)
            if (file.kind == kind && _stricmp(file.path.c_str(), path.c_str()) == 0)
                return &file;
        return nullptr;
    }
    // The new files whose length is recorded: those that the build has finished writing.
    int FinishedNew() const
    {
        int n = 0;
        for (const RecordedFileSeen& file : files)
            n += file.kind == "new" && file.length != "-";
        return n;
    }
};

const char BUILD_RECORDS_KEY[] = "Software\\Vantorel\\Parcelon\\Build files";

std::vector<RecordSeen> BuildRecords()
{
    std::vector<RecordSeen> seen;
    HKEY records;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, BUILD_RECORDS_KEY, 0, KEY_READ, &records) != ERROR_SUCCESS)
        return seen;
    char name[256];
    for (DWORD i = 0;; i++) {
        DWORD size = sizeof name;
        if (RegEnumKeyExA(records, i, name, &size, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;
        HKEY key;
        if (RegOpenKeyExA(records, name, 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        RecordSeen record;
        DWORD phaseSize = sizeof record.phase;
        RegQueryValueExA(key, "Phase", NULL, NULL, (BYTE*)&record.phase, &phaseSize);
        LONG read;
        for (DWORD v = 0;; v++) {
            char value[MAX_PATH] = "", text[4 * MAX_PATH] = "";
            DWORD valueSize = sizeof value, textSize = sizeof text - 1, type = 0;
            read = RegEnumValueA(key, v, value, &valueSize, NULL, &type, (BYTE*)text, &textSize);
            // A value too long for the buffers is no file of the record: the next one is read.
            // Any other answer ends the read (a record deleted meanwhile answers so for ever).
            if (read == ERROR_MORE_DATA)
                continue;
            if (read != ERROR_SUCCESS)
                break;
            if (type != REG_SZ || _strnicmp(value, "~bv", 3) != 0)
                continue;
            // kind made serial index length written path
            std::vector<std::string> fields;
            std::string rest = text;
            for (int f = 0; f < 6; f++) {
                size_t blank = rest.find(' ');
                fields.push_back(rest.substr(0, blank));
                rest = blank == std::string::npos ? "" : rest.substr(blank + 1);
            }
            record.files.push_back(RecordedFileSeen{value, fields[0], fields[4], rest});
        }
        RegCloseKey(key);
        // Only a record read to its end: one that its build removed meanwhile is gone, as the
        // next look would find it.
        if (read == ERROR_NO_MORE_ITEMS)
            seen.push_back(record);
    }
    RegCloseKey(records);
    return seen;
}

// The index of the file on its volume: tells a file from another one put under its name.
ULONGLONG FileIndexOf(const std::string& path)
{
    HANDLE h = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return ~0ull;
    BY_HANDLE_FILE_INFORMATION info;
    ULONGLONG index = GetFileInformationByHandle(h, &info)
                          ? ((ULONGLONG)info.nFileIndexHigh << 32) | info.nFileIndexLow
                          : ~0ull;
    CloseHandle(h);
    return index;
}

// The project rebuilt by the builder's own engine (killed_build.exe), which ends its own process at
// once after the step-th step of its placing (each earlier file moved aside, then each new file put
// in place, counted from 1): what a build killed there leaves, every time. Whether it ended there.
bool RebuildKilledAt(const std::string& project, int step)
{
    guitest::ExitCode code = RunTool("killed_build.exe", "\"" + project + "\" " + std::to_string(step), 120000);
    EXPECT_EQ(code, 77u) << "the rebuild did not end at step " << step << " of its placing";
    return code == 77u;
}

// The lines of the text that hold both words.
std::string LinesWith(const std::string& text, const std::string& first, const std::string& second)
{
    std::string found;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (line.find(first) != std::string::npos && line.find(second) != std::string::npos)
            found += line + "\n";
        at = end + 1;
    }
    return found;
}

// The folder emptied and given the files.
void PutFiles(const std::string& folder, const std::map<std::string, std::vector<uint8_t>>& files)
{
    RemoveTree(folder);
    CreateDirectoryA(folder.c_str(), NULL);
    for (const auto& file : files)
        WriteFileBytes(folder + file.first, file.second);
}

// A parts project (64 KB volumes) whose product is noise of the size, built once into the
// emptied folder out as P.exe; its project's path.
std::string BuildEarlierVolumes(const std::string& work, const std::string& name, const std::string& out,
                                size_t noiseBytes, uint32_t seed)
{
    RemoveTree(out);
    CreateDirectoryA(out.c_str(), NULL);
    std::string project = MakePartsProject(work, name, out + "P.exe");
    WriteFileBytes(work + name + "\\noise.bin", Noise(noiseBytes, seed));
    Builder first("/B \"" + project + "\"");
    EXPECT_EQ(first.Wait(120000), 0u) << first.Errors();
    return project;
}

// A rebuild of the project by the builder's own engine (killed_build.exe /HOLD), held once its
// files are written, before its placing waits for its turn: the moment is reached every time,
// whatever the machine's load. Go() lets it place; Kill() ends it there, as a build killed while
// it writes ends.
struct HeldBuild
{
    HANDLE ready, go, process = nullptr;
    bool held = false;
    HeldBuild(const std::string& project, const char* name)
        : ready(CreateEventA(NULL, TRUE, FALSE, (std::string(name) + " ready").c_str())),
          go(CreateEventA(NULL, TRUE, FALSE, (std::string(name) + " go").c_str()))
    {
        EXPECT_TRUE(ready && go);
        process = guitest::StartProgram("killed_build.exe", "\"" + project + "\" 0 /HOLD \"" + name + "\"");
        EXPECT_NE(process, nullptr);
        if (!process)
            return;
        HANDLE waits[] = {ready, process};
        held = WaitForMultipleObjects(2, waits, FALSE, 120000) == WAIT_OBJECT_0;
        EXPECT_TRUE(held) << "the rebuild did not come to its placing";
    }
    // Its exit code once it has placed its program (0), or (DWORD)-1.
    guitest::ExitCode Go()
    {
        SetEvent(go);
        return process ? guitest::WaitForExit(process, 120000)
                       : guitest::ExitCode((DWORD)-1, "the rebuild did not start");
    }
    void Kill()
    {
        if (process) {
            TerminateProcess(process, 9);
            EXPECT_EQ(guitest::WaitForExit(process, 30000), 9u);
        }
    }
    ~HeldBuild()
    {
        SetEvent(go);
        if (process) {
            guitest::WaitForExit(process, 120000);
            CloseHandle(process);
        }
        CloseHandle(ready);
        CloseHandle(go);
    }
};

// Files of the folder that are not P's program or volumes (the other project's and the user's),
// with their bytes.
std::map<std::string, std::vector<uint8_t>> FilesNotStarting(const std::string& folder, const std::string& prefix)
{
    std::map<std::string, std::vector<uint8_t>> found;
    for (const auto& file : FilesOf(folder))
        if (_strnicmp(file.first.c_str(), prefix.c_str(), prefix.size()) != 0)
            found.insert(file);
    return found;
}

// A rebuild of a program of many volumes killed while it puts its files in place: its new P.exe
// and first volumes in place, the earlier files aside under temporary names, its last new volume
// not placed yet. The user then does something to that volume's temporary file, or to the
// earlier volume's too. The next build, of another program into the folder, finishes the placing
// one way and whole: back, the earlier program with every one of its volumes byte for byte,
// which still installs; or, where the earlier files are not all there either, it moves nothing,
// says that the program there is incomplete and must be built again, and so does the build after
// it. Nothing of the killed build stays under a temporary name once it is settled, and a file of
// the user's is never touched. What it settled the build says on its standard output.
TEST_F(BuilderWindow, KilledPlacingIsFinishedOneWayWhole)
{
    enum Action { kRemove, kRename, kReplace, kRemoveBoth };
    struct Case
    {
        const char* what;
        Action action;
    } cases[] = {
        {"the last new volume removed", kRemove},
        {"the last new volume renamed", kRename},
        {"the last new volume replaced by the user's file", kReplace},
        {"the last new volume and its earlier one removed", kRemoveBoth},
    };
    const std::string users = "The user's own text, saved under the name that he found.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegDeleteTreeA(HKEY_CURRENT_USER, BUILD_RECORDS_KEY);
        std::string out = m_work + "placing_out\\", output = out + "P.exe", product = m_work + "placing\\noise.bin";
        std::string project = BuildEarlierVolumes(m_work, "placing", out, 680 * 1024, 2463534250u);
        std::map<std::string, std::vector<uint8_t>> earlier = FilesOf(out);
        ASSERT_GE(earlier.size(), 11u) << Names(earlier);
        std::string last = earlier.rbegin()->first == "P.exe" ? std::prev(earlier.end(), 2)->first
                                                               : earlier.rbegin()->first;
        ASSERT_EQ(last.rfind("P.D", 0), 0u) << Names(earlier);
        ULONGLONG earlierProgram = FileIndexOf(output);
        std::string q = MakePartsProject(m_work, "placing_q", out + "Q.exe");

        // The rebuild carries other data: a mix of the two builds would not check.
        std::vector<uint8_t> earlierProduct = ReadFileBytes(product);
        WriteFileBytes(product, Noise(earlierProduct.size(), 2463534251u));
        {
            // Killed once its new program is in place and its last new volume is not yet: every
            // earlier file moved aside, each new file but the last put in place.
            ASSERT_TRUE(RebuildKilledAt(project, 2 * (int)earlier.size() - 1));
            std::vector<RecordSeen> records = BuildRecords();
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].phase, 1u) << "not killed while placing";
            const RecordedFileSeen* lastNew = records[0].Find("new", out + last);
            ASSERT_NE(lastNew, nullptr) << "no new " << last << " recorded";
            const std::string lastTemp = out + lastNew->temp;
            ASSERT_TRUE(Exists(lastTemp)) << "the last new volume was placed";
            EXPECT_NE(FileIndexOf(output), earlierProgram) << "the new program is not in place";
            // The earlier files are aside.
            const RecordedFileSeen* lastEarlier = records[0].Find("earlier", out + last);
            ASSERT_NE(lastEarlier, nullptr) << "the earlier " << last << " was not moved aside";

            switch (c.action) {
            case kRemove:
                ASSERT_TRUE(DeleteFileA(lastTemp.c_str()));
                break;
            case kRename:
                ASSERT_TRUE(MoveFileA(lastTemp.c_str(), (out + "renamed by the user.bin").c_str()));
                break;
            case kReplace:
                ASSERT_TRUE(DeleteFileA(lastTemp.c_str()));
                WriteFileBytes(lastTemp, std::vector<uint8_t>(users.begin(), users.end()));
                break;
            case kRemoveBoth:
                ASSERT_TRUE(DeleteFileA(lastTemp.c_str()));
                ASSERT_TRUE(DeleteFileA((out + lastEarlier->temp).c_str()));
                break;
            }
        }
        WriteFileBytes(product, earlierProduct);
        // What the user has after his step: his own files, and P's as the kill left them.
        std::map<std::string, std::vector<uint8_t>> leftP = FilesStarting(out, "P."),
                                                     leftTemps = FilesStarting(out, "~bv");
        std::map<std::string, std::vector<uint8_t>> usersFiles;
        for (const auto& file : FilesNotStarting(out, "P."))
            if (_strnicmp(file.first.c_str(), "~bv", 3) != 0)
                usersFiles.insert(file);
        for (const auto& temp : leftTemps)
            if (c.action == kReplace && ReadFileBytes(out + temp.first) == std::vector<uint8_t>(users.begin(), users.end()))
                usersFiles.insert(temp);
        bool whole = c.action != kRemoveBoth;

        for (int round = 1; round <= 2; round++) {
            SCOPED_TRACE("build of Q.exe " + std::to_string(round));
            SplitBuilder b("/B \"" + q + "\"");
            EXPECT_EQ(b.Wait(120000), 0u) << b.Errors();
            std::string said = b.Output(), errors = b.Errors();
            std::map<std::string, std::vector<uint8_t>> after = FilesOf(out);
            for (const auto& file : usersFiles)
                EXPECT_TRUE(after.count(file.first) && after[file.first] == file.second)
                    << "the user's " << file.first << " was touched";
            if (whole) {
                // Nothing stopped the placing from going back.
                EXPECT_EQ(errors.find("could not be deleted or put back"), std::string::npos) << errors;
                // Back, whole: the earlier program and its volumes, byte for byte.
                EXPECT_TRUE(FilesStarting(out, "P.") == earlier) << Names(FilesStarting(out, "P."));
                EXPECT_EQ(RunTool("checkpackage.exe", "\"" + output + "\" \"" + project + "\""), 0u);
                std::map<std::string, std::vector<uint8_t>> temps = FilesStarting(out, "~bv");
                for (const auto& file : usersFiles)
                    temps.erase(file.first);
                EXPECT_EQ(Names(temps), "") << "left by the killed build";
                EXPECT_TRUE(BuildRecords().empty()) << "the killed build's record stays";
                if (round == 1) {
                    // Said on the standard output, not on the standard error: the new program that
                    // was in place went as such, not as a temporary file, and the earlier program is
                    // whole again.
                    std::string putBack = "Put back " + output + ", which a build that did not end had moved aside.";
                    EXPECT_NE(said.find(putBack), std::string::npos) << said;
                    EXPECT_NE(said.find("Deleted " + output + ", a file of the new install program of a build that "
                                        "did not end."),
                              std::string::npos)
                        << said;
                    EXPECT_NE(said.find("The earlier install program " + output + " is in place again, whole"),
                              std::string::npos)
                        << said;
                    EXPECT_EQ(LinesWith(said, out, "a temporary file of a build"), "") << said;
                    EXPECT_EQ(errors.find(putBack), std::string::npos) << errors;
                } else {
                    EXPECT_EQ(said.find("Put back "), std::string::npos) << said;
                }
                // The user's file under the killed build's name is named: first as not the
                // build's, then (the record gone) as one that no build is known to have left.
                for (const auto& file : usersFiles)
                    if (_strnicmp(file.first.c_str(), "~bv", 3) == 0) {
                        EXPECT_NE(errors.find("The file " + out + file.first +
                                              (round == 1 ? " has the name of a temporary file of a build that did "
                                                            "not end, but it is not the file that the build wrote"
                                                          : " has the form of a build's temporary file, but no "
                                                            "build is known to have left it")),
                                  std::string::npos)
                            << errors;
                    }
            } else {
                // Neither way whole: nothing of P's moved, and the program is said to be incomplete.
                EXPECT_TRUE(FilesStarting(out, "P.") == leftP) << Names(FilesStarting(out, "P."));
                EXPECT_TRUE(FilesStarting(out, "~bv") == leftTemps) << Names(FilesStarting(out, "~bv"));
                EXPECT_NE(errors.find("The install program " + output + " is incomplete"), std::string::npos)
                    << errors;
                EXPECT_NE(errors.find("Build it again."), std::string::npos) << errors;
                // What the decision left aside is named as kept with the incomplete program, not
                // as a file that could not be settled.
                EXPECT_EQ(errors.find("could not be deleted or put back"), std::string::npos) << errors;
                EXPECT_NE(errors.find("was left as it is with the incomplete install program"), std::string::npos)
                    << errors;
                EXPECT_EQ(said.find("Put back "), std::string::npos) << said;
                EXPECT_EQ(said.find("Put " + out), std::string::npos) << said;
            }
            EXPECT_EQ(RunTool("checkpackage.exe", "\"" + out + "Q.exe\" \"" + q + "\""), 0u);
        }

        // A rebuild of P.exe writes a whole program, and nothing of the killed build stays.
        Builder again("/B \"" + project + "\"");
        EXPECT_EQ(again.Wait(120000), 0u) << again.Errors();
        EXPECT_EQ(RunTool("checkpackage.exe", "\"" + output + "\" \"" + project + "\""), 0u);
        EXPECT_EQ(Names(FilesStarting(out, "P.")), Names(earlier));
        std::map<std::string, std::vector<uint8_t>> temps = FilesStarting(out, "~bv");
        for (const auto& file : usersFiles) {
            EXPECT_TRUE(FilesOf(out)[file.first] == file.second) << "the user's " << file.first << " was touched";
            temps.erase(file.first);
        }
        EXPECT_EQ(Names(temps), "") << "left by the killed build";
        EXPECT_TRUE(BuildRecords().empty()) << "the killed build's record stays";
    }
}

// The new files of a killed build's record, by their final names, with the bytes that it wrote:
// under their temporary names, or in place.
std::map<std::string, std::vector<uint8_t>> NewFilesOf(const RecordSeen& record, const std::string& folder)
{
    std::map<std::string, std::vector<uint8_t>> files;
    for (const RecordedFileSeen& file : record.files)
        if (file.kind == "new") {
            std::string name = file.path.substr(file.path.rfind('\\') + 1);
            files[name] = ReadFileBytes(Exists(folder + file.temp) ? folder + file.temp : file.path);
        }
    return files;
}

// A rebuild of a program of several volumes, over an earlier build with one volume more, killed
// after a step of each kind of its placing; the user then removes one file that is still there
// (an earlier file not moved yet or moved aside, a new file in place or not placed yet). The next
// build, of another program into the folder, leaves a whole program of P: the new one, byte for
// byte as the killed build wrote it, or the earlier one, byte for byte, never a mix of them; it
// says on the standard output which one is now in place, names a file of the new program that it
// deletes as such (not as a temporary file), leaves nothing of the killed build, and does not say
// that the program is incomplete.
TEST_F(BuilderWindow, KilledPlacingAtEachStepLeavesAWholeProgram)
{
    // Which file is removed: none, one of the earlier program's where it was or where it was
    // moved aside, one of the new program's in place or under its temporary name.
    enum Removed { kNothing, kEarlierInPlace, kEarlierAside, kNewInPlace, kNewAside };
    // The file: the program, its first volume, the new program's last volume, the earlier
    // program's last volume (which the new one does not have).
    enum Which { kProgram, kFirstVolume, kLastNewVolume, kLastEarlierVolume };
    enum Left { kNew, kEarlier };
    struct Case
    {
        const char* what;
        bool placing;  // killed among the new files put in place; else among the earlier moved aside
        int steps;     // how many steps of that kind were made; -1: all of them, -2: all but one
        Removed removed;
        Which which;
        Left left;
    } cases[] = {
        {"one earlier file aside, an earlier volume not moved removed", false, 1, kEarlierInPlace, kFirstVolume, kNew},
        {"all earlier files aside but the last, that one removed", false, -2, kEarlierInPlace, kLastEarlierVolume, kNew},
        {"all earlier files aside but the last, nothing removed", false, -2, kNothing, kProgram, kEarlier},
        {"all earlier files aside, one of them removed", false, -1, kEarlierAside, kFirstVolume, kNew},
        {"all earlier files aside, a new volume removed", false, -1, kNewAside, kFirstVolume, kEarlier},
        {"the new program placed, then removed", true, 1, kNewInPlace, kProgram, kEarlier},
        {"two new files placed, nothing removed", true, 2, kNothing, kProgram, kNew},
        {"two new files placed, the last new volume removed", true, 2, kNewAside, kLastNewVolume, kEarlier},
        {"every new file placed, the earlier program aside removed", true, -1, kEarlierAside, kProgram, kNew},
        {"every new file placed, the last of them removed", true, -1, kNewInPlace, kLastNewVolume, kEarlier},
    };
    std::string out = m_work + "steps_out\\", output = out + "P.exe", product = m_work + "steps\\noise.bin";
    std::string project = BuildEarlierVolumes(m_work, "steps", out, 330 * 1024, 2463534260u);
    std::map<std::string, std::vector<uint8_t>> earlier = FilesOf(out);
    std::vector<uint8_t> earlierProduct = ReadFileBytes(product), newProduct = Noise(260 * 1024, 2463534261u);
    // The new program, built whole once elsewhere: how many files it has.
    std::string whole = m_work + "steps_whole\\";
    RemoveTree(whole);
    CreateDirectoryA(whole.c_str(), NULL);
    WriteFileBytes(product, newProduct);
    {
        Builder b("/B \"" + project + "\" /O \"" + whole + "P.exe\"");
        ASSERT_EQ(b.Wait(120000), 0u) << b.Errors();
    }
    const int e = (int)earlier.size(), n = (int)FilesOf(whole).size();
    ASSERT_GT(e, n) << Names(earlier) << " / " << Names(FilesOf(whole));
    ASSERT_GE(n, 3);
    std::string q = MakePartsProject(m_work, "steps_q", out + "Q.exe");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegDeleteTreeA(HKEY_CURRENT_USER, BUILD_RECORDS_KEY);
        PutFiles(out, earlier);
        WriteFileBytes(product, newProduct);
        int all = c.placing ? n : e;
        int steps = c.steps >= 0 ? c.steps : all + 1 + c.steps;
        ASSERT_TRUE(RebuildKilledAt(project, (c.placing ? e : 0) + steps));
        std::vector<RecordSeen> records = BuildRecords();
        ASSERT_EQ(records.size(), 1u);
        std::map<std::string, std::vector<uint8_t>> written = NewFilesOf(records[0], out);
        ASSERT_EQ((int)written.size(), n) << Names(written);

        const char* names[] = {"P.exe", "P.D01", nullptr, nullptr};
        std::string lastNew = std::prev(written.end(), 2)->first, lastEarlier = std::prev(earlier.end(), 2)->first;
        names[kLastNewVolume] = lastNew.c_str();
        names[kLastEarlierVolume] = lastEarlier.c_str();
        std::string name = names[c.which], removed;
        if (c.removed == kEarlierInPlace || c.removed == kNewInPlace) {
            removed = out + name;
        } else if (c.removed != kNothing) {
            const RecordedFileSeen* file = records[0].Find(c.removed == kEarlierAside ? "earlier" : "new", out + name);
            ASSERT_NE(file, nullptr) << name << " is not aside";
            removed = out + file->temp;
        }
        if (!removed.empty()) {
            ASSERT_TRUE(DeleteFileA(removed.c_str())) << removed;
        }
        bool newProgramWasInPlace = c.placing && !(c.removed == kNewInPlace && c.which == kProgram);

        SplitBuilder b("/B \"" + q + "\"");
        EXPECT_EQ(b.Wait(120000), 0u) << b.Errors();
        std::string said = b.Output(), errors = b.Errors();
        EXPECT_EQ(errors.find("incomplete"), std::string::npos) << errors;
        EXPECT_EQ(LinesWith(said, out, "a temporary file of a build"), "") << said;
        std::map<std::string, std::vector<uint8_t>> program = FilesStarting(out, "P.");
        if (c.left == kNew) {
            EXPECT_TRUE(program == written) << Names(program);
            EXPECT_NE(said.find("The new install program " + output + " is in place, whole"), std::string::npos)
                << said;
        } else {
            WriteFileBytes(product, earlierProduct);
            EXPECT_TRUE(program == earlier) << Names(program);
            EXPECT_NE(said.find("The earlier install program " + output + " is in place again, whole"),
                      std::string::npos)
                << said;
            if (newProgramWasInPlace) {
                EXPECT_NE(said.find("Deleted " + output + ", a file of the new install program of a build that "
                                    "did not end."),
                          std::string::npos)
                    << said;
            }
        }
        EXPECT_EQ(RunTool("checkpackage.exe", "\"" + output + "\" \"" + project + "\""), 0u);
        EXPECT_EQ(RunTool("checkpackage.exe", "\"" + out + "Q.exe\" \"" + q + "\""), 0u);
        EXPECT_EQ(Names(FilesStarting(out, "~")), "") << "left by the killed build";
        EXPECT_TRUE(BuildRecords().empty()) << "the killed build's record stays";
    }
    WriteFileBytes(product, earlierProduct);
}

// Two builds of P at once: B has written its files and waits for its turn to place them when A,
// started after B had settled the folder, places first and is killed. B then places its program,
// having settled A's placing first, so that nothing of A stays: B's program checks, no record or
// temporary file of A is left, and the next build of another program finds nothing to say of P.
TEST_F(BuilderWindow, KilledPlacingBesideABuildOfTheSameProgramGoesWithIt)
{
    struct Case
    {
        const char* what;
        bool placing;  // A killed with its new program placed; else with one earlier file aside
    } cases[] = {
        {"A killed with one earlier file aside", false},
        {"A killed with its new program placed", true},
    };
    std::string out = m_work + "beside_out\\", output = out + "P.exe", product = m_work + "beside\\noise.bin";
    std::string project = BuildEarlierVolumes(m_work, "beside", out, 260 * 1024, 2463534270u);
    std::map<std::string, std::vector<uint8_t>> earlier = FilesOf(out);
    std::vector<uint8_t> earlierProduct = ReadFileBytes(product);
    std::string q = MakePartsProject(m_work, "beside_q", out + "Q.exe");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegDeleteTreeA(HKEY_CURRENT_USER, BUILD_RECORDS_KEY);
        PutFiles(out, earlier);
        WriteFileBytes(product, Noise(earlierProduct.size(), 2463534271u));
        {
            HeldBuild b(project, "borvane beside");
            if (b.held) {
                EXPECT_TRUE(RebuildKilledAt(project, c.placing ? (int)earlier.size() + 1 : 1));
            }
            EXPECT_EQ(b.Go(), 0u) << "B did not place its program";
        }
        EXPECT_EQ(RunTool("checkpackage.exe", "\"" + output + "\" \"" + project + "\""), 0u);
        EXPECT_TRUE(BuildRecords().empty()) << "A's record stays";
        EXPECT_EQ(Names(FilesStarting(out, "~")), "") << "left by A";
        std::map<std::string, std::vector<uint8_t>> placed = FilesStarting(out, "P.");

        SplitBuilder other("/B \"" + q + "\"");
        EXPECT_EQ(other.Wait(120000), 0u) << other.Errors();
        EXPECT_EQ(other.Errors().find(output), std::string::npos) << other.Errors();
        EXPECT_EQ(other.Output().find(output), std::string::npos) << other.Output();
        EXPECT_TRUE(FilesStarting(out, "P.") == placed) << Names(FilesStarting(out, "P."));
        EXPECT_EQ(RunTool("checkpackage.exe", "\"" + output + "\" \"" + project + "\""), 0u);
    }
    WriteFileBytes(product, earlierProduct);
}

// A rebuild of the project, whose earlier program in out has that many files (the last volume
// named last), killed once it has put its new P.exe in place, every earlier file aside; the user
// then removes its last new volume and the last earlier one, both under temporary names: neither
// way is whole, and the program there is incomplete. Whether the folder was left so.
bool LeaveIncomplete(const std::string& project, const std::string& out, int earlierFiles, const std::string& last)
{
    if (!RebuildKilledAt(project, earlierFiles + 1))
        return false;
    std::vector<RecordSeen> records = BuildRecords();
    EXPECT_EQ(records.size(), 1u);
    const RecordedFileSeen* lastNew = records.size() == 1 ? records[0].Find("new", out + last) : nullptr;
    const RecordedFileSeen* lastEarlier = records.size() == 1 ? records[0].Find("earlier", out + last) : nullptr;
    EXPECT_TRUE(lastNew && lastEarlier) << "no record of the last volume";
    return lastNew && lastEarlier && DeleteFileA((out + lastNew->temp).c_str()) &&
           DeleteFileA((out + lastEarlier->temp).c_str());
}

// A placing killed and left so that neither program of P is whole (the user removed a new file
// not placed yet and the earlier one that it replaces): a rebuild of P that then fails, while it
// packs (a source file held open by another program) or as it is about to place its files (the
// incomplete program in place held open), says that the program is incomplete beside its own
// error, and leaves the killed build's files and record as it found them, so that the next build
// of another program still says it. A rebuild that succeeds replaces the incomplete program and
// leaves nothing of the killed build.
TEST_F(BuilderWindow, KilledPlacingStaysKnownIncompleteWhenARebuildFails)
{
    struct Case
    {
        const char* what;
        bool sourceHeld;  // else the program in place
        const char* error;
    } cases[] = {
        {"a source file held open", true, "A sharing violation occurred while accessing "},
        {"the program in place held open", false, ": it is in use"},
    };
    std::string out = m_work + "failing_out\\", output = out + "P.exe", product = m_work + "failing\\noise.bin";
    std::string project = BuildEarlierVolumes(m_work, "failing", out, 260 * 1024, 2463534280u);
    std::map<std::string, std::vector<uint8_t>> earlier = FilesOf(out);
    std::string last = std::prev(earlier.end(), 2)->first;
    std::vector<uint8_t> earlierProduct = ReadFileBytes(product);
    std::string q = MakePartsProject(m_work, "failing_q", out + "Q.exe");
    const std::string incomplete = "The install program " + output + " is incomplete";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegDeleteTreeA(HKEY_CURRENT_USER, BUILD_RECORDS_KEY);
        PutFiles(out, earlier);
        WriteFileBytes(product, Noise(earlierProduct.size(), 2463534281u));
        // Killed with its new program placed, every earlier file aside.
        ASSERT_TRUE(LeaveIncomplete(project, out, (int)earlier.size(), last));
        std::map<std::string, std::vector<uint8_t>> left = FilesOf(out);
        {
            HeldFile held(c.sourceHeld ? product : output, GENERIC_READ, c.sourceHeld ? 0 : FILE_SHARE_READ);
            ASSERT_NE(held.h, INVALID_HANDLE_VALUE);
            Builder rebuild("/B \"" + project + "\"");
            EXPECT_NE(rebuild.Wait(120000), 0u) << "the rebuild went on past a file held open";
            std::string errors = rebuild.Errors();
            EXPECT_NE(errors.find(incomplete), std::string::npos) << errors;
            EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
        }
        EXPECT_TRUE(FilesOf(out) == left) << Names(FilesOf(out));
        EXPECT_EQ(BuildRecords().size(), 1u) << "the killed build's record went";
        {
            SplitBuilder other("/B \"" + q + "\"");
            EXPECT_EQ(other.Wait(120000), 0u) << other.Errors();
            EXPECT_NE(other.Errors().find(incomplete), std::string::npos) << other.Errors();
        }
        Builder again("/B \"" + project + "\"");
        EXPECT_EQ(again.Wait(120000), 0u) << again.Errors();
        EXPECT_EQ(RunTool("checkpackage.exe", "\"" + output + "\" \"" + project + "\""), 0u);
        EXPECT_EQ(Names(FilesStarting(out, "~")), "") << "left by the killed build";
        EXPECT_TRUE(BuildRecords().empty()) << "the killed build's record stays";
    }
    WriteFileBytes(product, earlierProduct);
}

// How many times the text holds the part.
size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        n++;
    return n;
}

// A rebuild of a program of many volumes killed once it has put its new P.exe in place, every
// earlier file aside; the user then removed its last new volume and the last earlier one (both
// under temporary names): neither way is whole, and the program there is incomplete. From there:
// a rebuild of P says once that it found it so, names each file of the killed build that it
// deletes once as what it is, and never that it must be built again; a rebuild of P killed in
// turn once it has put a file in place is finished forward by the next build, of another program,
// and the first killed build's record goes with it; a user's clean-up (every temporary file and
// every file of P deleted, or the earlier program copied back too) ends the "incomplete" with one
// line. Each time, no temporary file and no record stays, and the build after says nothing of P.
TEST_F(BuilderWindow, KilledPlacingLeftIncompleteIsSaidOnceAndOnlyWhileTrue)
{
    enum Road { kRebuilt, kRebuildKilled, kCleanedUp, kEarlierCopiedBack };
    struct Case
    {
        const char* what;
        Road road;
    } cases[] = {
        {"rebuilt", kRebuilt},
        {"rebuilt by a rebuild killed once it placed a file", kRebuildKilled},
        {"every file of P and of the killed build deleted", kCleanedUp},
        {"and the earlier program copied back", kEarlierCopiedBack},
    };
    std::string out = m_work + "incomplete_out\\", output = out + "P.exe", product = m_work + "incomplete\\noise.bin";
    std::string saved = m_work + "incomplete_saved\\";
    std::string project = BuildEarlierVolumes(m_work, "incomplete", out, 260 * 1024, 2463534290u);
    std::map<std::string, std::vector<uint8_t>> earlier = FilesOf(out);
    std::string last = std::prev(earlier.end(), 2)->first;
    std::vector<uint8_t> earlierProduct = ReadFileBytes(product);
    std::string q = MakePartsProject(m_work, "incomplete_q", out + "Q.exe");
    const std::string incomplete = "The install program " + output + " is incomplete";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegDeleteTreeA(HKEY_CURRENT_USER, BUILD_RECORDS_KEY);
        PutFiles(out, earlier);
        RemoveTree(saved);
        CreateDirectoryA(saved.c_str(), NULL);
        for (const auto& file : earlier)
            ASSERT_TRUE(CopyFileWithTime(out + file.first, saved + file.first));
        WriteFileBytes(product, Noise(earlierProduct.size(), 2463534291u));
        ASSERT_TRUE(LeaveIncomplete(project, out, (int)earlier.size(), last));
        std::vector<RecordSeen> records;
        // What the killed build left under temporary names, each with what it is.
        std::map<std::string, std::string> leftovers;
        records = BuildRecords();
        ASSERT_EQ(records.size(), 1u);
        for (const RecordedFileSeen& file : records[0].files)
            if (Exists(out + file.temp))
                leftovers[file.temp] = file.kind;
        ASSERT_FALSE(leftovers.empty());

        if (c.road == kRebuilt) {
            SplitBuilder rebuild("/B \"" + project + "\"");
            EXPECT_EQ(rebuild.Wait(120000), 0u) << rebuild.Errors();
            std::string said = rebuild.Output(), errors = rebuild.Errors();
            EXPECT_EQ(Occurrences(errors, incomplete), 1u) << errors;
            EXPECT_NE(errors.find("This build makes it anew"), std::string::npos) << errors;
            EXPECT_EQ(errors.find("Build it again"), std::string::npos) << errors;
            EXPECT_EQ(errors.find("left as it is"), std::string::npos) << errors;
            for (const auto& file : leftovers) {
                std::string line = "Deleted " + out + file.first + ", a file of the " +
                                   (file.second == "new" ? "new" : "earlier") + " install program";
                EXPECT_EQ(Occurrences(said + errors, out + file.first), 1u) << file.first << "\n" << said << errors;
                EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
            }
            // Its files were in place once: none is named as a temporary file only.
            EXPECT_EQ(LinesWith(said, out, "a temporary file"), "") << said;
        } else if (c.road == kRebuildKilled) {
            // Its earlier program is what stands at P's names: the killed build's new P.exe.
            WriteFileBytes(product, Noise(earlierProduct.size(), 2463534292u));
            ASSERT_TRUE(RebuildKilledAt(project, 2));
            records = BuildRecords();
            ASSERT_EQ(records.size(), 2u);
            // The rebuild's record is the one without the first killed build's files.
            bool firstIsKilled = false;
            for (const RecordedFileSeen& file : records[0].files)
                firstIsKilled = firstIsKilled || leftovers.count(file.temp);
            std::map<std::string, std::vector<uint8_t>> rebuilt = NewFilesOf(records[firstIsKilled ? 1 : 0], out);
            SplitBuilder other("/B \"" + q + "\"");
            EXPECT_EQ(other.Wait(120000), 0u) << other.Errors();
            std::string said = other.Output(), errors = other.Errors();
            EXPECT_EQ(Occurrences(said, "The new install program " + output + " is in place, whole"), 1u) << said;
            EXPECT_EQ(errors.find(output), std::string::npos) << errors;
            for (const auto& file : leftovers)
                EXPECT_EQ(Occurrences(said, "Deleted " + out + file.first + ", a file of the "), 1u)
                    << file.first << "\n" << said;
            EXPECT_TRUE(FilesStarting(out, "P.") == rebuilt) << Names(FilesStarting(out, "P."));
        } else {
            // The earlier program's copies (as the system's copy makes them, each file with its
            // own time) are made before the files go, so that none takes the identity of a file
            // just deleted, which the killed build recorded.
            if (c.road == kEarlierCopiedBack) {
                for (const auto& file : earlier) {
                    if (file.first.rfind("P.", 0) == 0) {
                        ASSERT_TRUE(CopyFileWithTime(saved + file.first, out + "copy of " + file.first));
                    }
                }
            }
            for (const auto& file : FilesOf(out)) {
                if (file.first[0] == '~' || file.first.rfind("P.", 0) == 0) {
                    ASSERT_TRUE(DeleteFileA((out + file.first).c_str())) << file.first;
                }
            }
            std::string line = "None of the files that a build which did not end left of the incomplete install program " + output;
            if (c.road == kEarlierCopiedBack) {
                for (const auto& file : earlier) {
                    if (file.first.rfind("P.", 0) == 0) {
                        ASSERT_TRUE(MoveFileA((out + "copy of " + file.first).c_str(), (out + file.first).c_str()));
                    }
                }
                line = "The earlier install program " + output + " is back, whole";
            }
            std::map<std::string, std::vector<uint8_t>> before = FilesOf(out);
            SplitBuilder other("/B \"" + q + "\"");
            EXPECT_EQ(other.Wait(120000), 0u) << other.Errors();
            std::string said = other.Output(), errors = other.Errors();
            EXPECT_EQ(Occurrences(said, line), 1u) << said;
            EXPECT_EQ(errors.find(output), std::string::npos) << errors;
            std::map<std::string, std::vector<uint8_t>> after = FilesOf(out);
            for (const auto& file : before)
                EXPECT_TRUE(after.count(file.first) && after[file.first] == file.second) << file.first << " was touched";
        }
        EXPECT_EQ(Names(FilesStarting(out, "~")), "") << "left by the killed builds";
        EXPECT_TRUE(BuildRecords().empty()) << "a killed build's record stays";
        // The program in place is whole: the one built last (its sources as they are now), or the
        // earlier one, byte for byte.
        if (c.road == kRebuilt || c.road == kRebuildKilled) {
            EXPECT_EQ(RunTool("checkpackage.exe", "\"" + output + "\" \"" + project + "\""), 0u);
        } else if (c.road == kEarlierCopiedBack) {
            EXPECT_TRUE(FilesStarting(out, "P.") == earlier) << Names(FilesStarting(out, "P."));
        }
        SplitBuilder next("/B \"" + q + "\"");
        EXPECT_EQ(next.Wait(120000), 0u) << next.Errors();
        EXPECT_EQ((next.Output() + next.Errors()).find(output), std::string::npos) << next.Output() << next.Errors();
    }
    WriteFileBytes(product, earlierProduct);
}

// A rebuild killed while it writes (its volumes finished, its placing not begun): the user then
// writes over one of them in place, or deletes it and saves a file of his own under its name
// (which Wine on ext4 gives the deleted file's index). The next build, of that program again or of
// another one into the folder, never deletes or moves the user's file and names it; it deletes
// the killed build's other files, says so on its standard output, and ends well.
TEST_F(BuilderWindow, KilledWritingNeverTakesTheUsersFile)
{
    struct Case
    {
        const char* what;
        bool savedAnew;  // deleted, and a file of the user's saved under its name; else written over
        bool other;      // the next build is of another program
    } cases[] = {
        {"written over, then P rebuilt", false, false},
        {"saved anew, then P rebuilt", true, false},
        {"written over, then Q built", false, true},
        {"saved anew, then Q built", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegDeleteTreeA(HKEY_CURRENT_USER, BUILD_RECORDS_KEY);
        std::string out = m_work + "writing_out\\", output = out + "P.exe", product = m_work + "writing\\noise.bin";
        std::string project = BuildEarlierVolumes(m_work, "writing", out, 680 * 1024, 2463534252u);
        std::map<std::string, std::vector<uint8_t>> earlier = FilesOf(out);
        std::string q = MakePartsProject(m_work, "writing_q", out + "Q.exe");
        WriteFileBytes(product, Noise(680 * 1024, 2463534253u));

        std::string usersTemp;
        std::vector<uint8_t> usersBytes;
        {
            HeldBuild rebuild(project, "borvane writing");
            ASSERT_TRUE(rebuild.held);
            rebuild.Kill();
            std::vector<RecordSeen> records = BuildRecords();
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].phase, 0u) << "not killed while writing";
            const RecordedFileSeen* finished = nullptr;
            for (const RecordedFileSeen& file : records[0].files)
                if (file.kind == "new" && file.length != "-" && file.path != output)
                    finished = &file;
            ASSERT_NE(finished, nullptr) << "no finished volume recorded";
            usersTemp = out + finished->temp;
        }
        // The user's bytes are as long as the volume: only the file's identity and time tell.
        usersBytes = ReadFileBytes(usersTemp);
        ASSERT_FALSE(usersBytes.empty());
        const std::string mark = "The user's own data.";
        std::copy(mark.begin(), mark.end(), usersBytes.begin());
        if (c.savedAnew) {
            ASSERT_TRUE(DeleteFileA(usersTemp.c_str()));
            WriteFileBytes(usersTemp, usersBytes);
        } else {
            HANDLE h = CreateFileA(usersTemp.c_str(), GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
            DWORD written = 0;
            EXPECT_TRUE(WriteFile(h, mark.data(), (DWORD)mark.size(), &written, NULL));
            CloseHandle(h);
            ASSERT_TRUE(ReadFileBytes(usersTemp) == usersBytes);
        }
        std::map<std::string, std::vector<uint8_t>> othersLeft = FilesStarting(out, "~bv");
        othersLeft.erase(usersTemp.substr(out.size()));
        ASSERT_FALSE(othersLeft.empty());

        SplitBuilder b("/B \"" + (c.other ? q : project) + "\"");
        EXPECT_EQ(b.Wait(120000), 0u) << b.Errors();
        std::string said = b.Output(), errors = b.Errors();
        EXPECT_TRUE(ReadFileBytes(usersTemp) == usersBytes) << "the user's file was touched";
        EXPECT_NE(errors.find("The file " + usersTemp + " has the name of a temporary file of a build that did "
                              "not end, but it is not the file that the build wrote"),
                  std::string::npos)
            << errors;
        EXPECT_EQ(Names(FilesStarting(out, "~bv")), usersTemp.substr(out.size()) + " ");
        for (const auto& file : othersLeft) {
            std::string deleted = "Deleted " + out + file.first + ", a temporary file of a build that did not end.";
            EXPECT_NE(said.find(deleted), std::string::npos) << said;
            EXPECT_EQ(errors.find(deleted), std::string::npos) << errors;
        }
        if (c.other) {
            // The earlier P.exe and its volumes, as they were: the killed rebuild had not placed.
            EXPECT_TRUE(FilesStarting(out, "P.") == earlier) << Names(FilesStarting(out, "P."));
            EXPECT_EQ(RunTool("checkpackage.exe", "\"" + out + "Q.exe\" \"" + q + "\""), 0u);
        } else {
            EXPECT_EQ(Names(FilesStarting(out, "P.")), Names(earlier));
            EXPECT_EQ(RunTool("checkpackage.exe", "\"" + output + "\" \"" + project + "\""), 0u);
        }
    }
}


// ---- Builds at once, in one user account ----

// A parts project (64 KB volumes unless partKB says otherwise) whose sources are its own: noise
// of the size from the seed. Returns the project's path.
std::string MakeVolumesProject(const std::string& work, const std::string& name, const std::string& output,
                               size_t noiseBytes, uint32_t seed, DWORD partKB = 64)
{
    std::string project = MakePartsProject(work, name, output, partKB);
    WriteFileBytes(work + name + "\\noise.bin", Noise(noiseBytes, seed));
    return project;
}

// An unattended build of the project into the output, as a user starts it from a script.
struct UnattendedBuild : Builder
{
    std::string project, output;
    UnattendedBuild(const std::string& projectPath, const std::string& outputPath)
        : Builder("/B \"" + projectPath + "\" /O \"" + outputPath + "\""), project(projectPath), output(outputPath)
    {
    }
    // Waits for its end until limitMs after start (GetTickCount), as guitest::WaitForExit waits:
    // one that has not ended by then is ended, and the result says so, with what each of its
    // threads was doing before its end (whether it waited for something, and for what, or
    // worked on).
    guitest::ExitCode WaitUntil(DWORD start, DWORD limitMs)
    {
        DWORD spent = GetTickCount() - start;
        if (WaitForSingleObject(pi.hProcess, spent < limitMs ? limitMs - spent : 0) == WAIT_TIMEOUT) {
            std::string threads = guitest::Backtraces(pi.hProcess);
            guitest::ExitCode ended = guitest::EndAfterLimit(pi.hProcess, limitMs);
            return guitest::ExitCode(ended, ended.Failure() + "\n" + threads);
        }
        return guitest::WaitForExit(pi.hProcess, 0);
    }
};

// A program that a build wrote: its project and its output's full path.
struct BuiltProgram
{
    std::string project, output;
};

// The folder of a path, with its backslash.
std::string FolderOf(const std::string& path)
{
    return path.substr(0, path.rfind('\\') + 1);
}

// A user's own file in an output folder: builds into the folder leave it as it is.
const char USERS_FILE[] = "notes.txt";

std::vector<uint8_t> UsersNotes()
{
    const char notes[] = "The user's notes, kept beside the programs that the builds write.\r\n";
    return std::vector<uint8_t>(notes, notes + sizeof notes - 1);
}

// An emptied output folder with nothing but the user's own file in it.
void MakeOutputFolder(const std::string& folder)
{
    RemoveTree(folder);
    CreateDirectoryA(folder.c_str(), NULL);
    WriteFileBytes(folder + USERS_FILE, UsersNotes());
}

// Waits until each build has ended, or the limit after start (GetTickCount, once the last build
// has started) has passed, and says on the standard output how long each took from its own start
// (started, as the builds) and the round's share of the limit: "builds at once: atonce8_0\P.exe
// 10.66 s, ...; the last ended 13.36 s after the last start, 22% of the round's limit of 60.00 s".
// A build that had not ended by the limit is said so, and left to its caller.
void WaitAndSayTimesToEnd(const std::vector<std::unique_ptr<UnattendedBuild>>& builds,
                          const std::vector<DWORD>& started, DWORD start, DWORD limitMs)
{
    const DWORD kRunning = 0xFFFFFFFF;
    std::vector<DWORD> ended(builds.size(), kRunning);
    for (;;) {
        std::vector<HANDLE> running;
        std::vector<size_t> which;
        for (size_t i = 0; i < builds.size(); i++)
            if (ended[i] == kRunning && builds[i]->pi.hProcess) {
                running.push_back(builds[i]->pi.hProcess);
                which.push_back(i);
            }
        DWORD spent = GetTickCount() - start;
        if (running.empty() || spent >= limitMs)
            break;
        DWORD waited = WaitForMultipleObjects((DWORD)running.size(), running.data(), FALSE, limitMs - spent);
        if (waited >= WAIT_OBJECT_0 + running.size())
            break;
        ended[which[waited - WAIT_OBJECT_0]] = GetTickCount();
    }
    auto seconds = [](DWORD ms) {
        char text[32];
        snprintf(text, sizeof text, "%.2f s", ms / 1000.0);
        return std::string(text);
    };
    std::string said = "builds at once:";
    DWORD last = start;
    bool allEnded = true;
    for (size_t i = 0; i < builds.size(); i++) {
        const std::string& output = builds[i]->output;
        size_t slash = output.rfind('\\', output.rfind('\\') - 1);
        said += (i ? ", " : " ") + output.substr(slash == std::string::npos ? 0 : slash + 1) + " ";
        if (ended[i] == kRunning) {
            said += "had not ended";
            allEnded = false;
            continue;
        }
        said += seconds(ended[i] - started[i]);
        if (ended[i] - start > last - start)
            last = ended[i];
    }
    if (allEnded)
        said += "; the last ended " + seconds(last - start) + " after the last start, " +
                std::to_string((last - start) * 100ull / limitMs) + "% of the round's limit of " + seconds(limitMs);
    else
        said += "; the round passed its limit of " + seconds(limitMs) + " after the last start";
    printf("%s\n", said.c_str());
    fflush(stdout);
}

// Starts the builds at once, each of its project into its output as given, and waits for each
// until the limit after the first start: each ends by itself with exit code 0, and, with nothing
// to settle, says nothing of the others. False when one had to be ended at the limit.
// Each build's time to end, from its own start, is said on the standard output with the round's
// share of its limit, so that a run beside busy loops tells how close the rounds come to it.
bool BuildAtOnce(const std::vector<BuiltProgram>& programs, DWORD limitMs)
{
    std::vector<std::unique_ptr<UnattendedBuild>> builds;
    std::vector<DWORD> started;
    for (const BuiltProgram& p : programs) {
        builds.emplace_back(new UnattendedBuild(p.project, p.output));
        started.push_back(GetTickCount());
    }
    DWORD start = GetTickCount();
    WaitAndSayTimesToEnd(builds, started, start, limitMs);
    bool allEnded = true;
    for (auto& b : builds) {
        guitest::ExitCode code = b->WaitUntil(start, limitMs);
        allEnded = allEnded && code != guitest::kEndedAfterLimit;
        std::string errors = b->Errors();
        EXPECT_EQ(code, 0u) << b->output << "\n" << errors;
        EXPECT_EQ(errors, "") << b->output;
    }
    return allEnded;
}

// What builds that ended left beside their programs: no build's temporary file (in the outputs'
// folders and the temporary folder), record or process, and the user's file in each folder as it
// was.
void ExpectNothingLeft(const std::vector<std::string>& folders, const std::string& temp)
{
    for (const std::string& folder : folders) {
        EXPECT_EQ(Names(FilesStarting(folder, "~")), "") << "temporary files left in " << folder;
        EXPECT_TRUE(ReadFileBytes(folder + USERS_FILE) == UsersNotes()) << "the user's file changed in " << folder;
    }
    EXPECT_EQ(Names(FilesStarting(temp, "imp")), "") << "data files left in " << temp;
    std::vector<RecordSeen> records = BuildRecords();
    EXPECT_TRUE(records.empty()) << records.size() << " build records left, the first of "
                                 << (records.empty() ? "" : records[0].files.empty() ? "no file" : records[0].files[0].path);
    EXPECT_EQ(FindProcessOfFile("Borvane.exe"), 0u) << "a Borvane.exe still runs";
}

// What builds that ended left: each output's program checks against its project, and nothing
// else of them is left (ExpectNothingLeft).
void ExpectBuiltAndNothingLeft(const std::vector<BuiltProgram>& programs, const std::string& temp)
{
    std::vector<std::string> folders;
    for (const BuiltProgram& p : programs) {
        EXPECT_EQ(RunTool("checkpackage.exe", "\"" + p.output + "\" \"" + p.project + "\"", 120000), 0u)
            << p.output;
        folders.push_back(FolderOf(p.output));
    }
    ExpectNothingLeft(folders, temp);
}

// The program in the output checks against exactly one of the projects, volumes and all: the
// program of one build, whole, never a mix of two builds' files or a program that none of them
// wrote.
void ExpectProgramOfOneOf(const std::string& output, const std::vector<std::string>& projects)
{
    std::string checked;
    int matches = 0;
    for (const std::string& project : projects)
        if (RunTool("checkpackage.exe", "\"" + output + "\" \"" + project + "\"", 120000) == 0u) {
            matches++;
            checked += project + " ";
        }
    EXPECT_EQ(matches, 1) << output << " checks against: " << checked;
}

// The names of the files that two folders' sets do not hold alike (missing from one, or with
// other bytes from the first byte that differs), each followed by a space.
std::string FilesDiffering(const std::map<std::string, std::vector<uint8_t>>& want,
                           const std::map<std::string, std::vector<uint8_t>>& got)
{
    std::string differing;
    for (const auto& file : want) {
        auto other = got.find(file.first);
        if (other == got.end())
            differing += file.first + " (missing) ";
        else if (other->second != file.second) {
            size_t at = std::mismatch(file.second.begin(), file.second.end(), other->second.begin(), other->second.end())
                            .first - file.second.begin();
            differing += file.first + " (from byte " + std::to_string(at) + ") ";
        }
    }
    for (const auto& file : got)
        if (!want.count(file.first))
            differing += file.first + " (not expected) ";
    return differing;
}

// Gives the file a write time of its own, the days after the first of 2001, far from the time of
// any build: an entry that has lost the file's times shows.
void SetWriteTime(const std::string& path, int days)
{
    const ULONGLONG k2001 = 126227808000000000ull, kDay = 864000000000ull;
    ULARGE_INTEGER t;
    t.QuadPart = k2001 + days * kDay;
    FILETIME written = {t.LowPart, t.HighPart};
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_EXISTING, 0, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << "cannot open " << path;
    EXPECT_TRUE(SetFileTime(h, NULL, NULL, &written)) << path;
    CloseHandle(h);
}

// Records of builds written and deleted in a loop while a build runs, as builds that begin and
// end beside it would make and remove them (records_churn.exe, ~40 values each, of running
// builds): the build reads every record as it begins and as it places, so a record goes, again
// and again, while the build reads it. The build ends by itself with its program written, in
// about its usual time: into an empty folder, and again over the program it wrote. Nothing of it
// is left, and it names nothing of the others.
TEST_F(BuilderWindow, AtOnceBuildWhileRecordsComeAndGo)
{
    // A hang guard: the build takes a few seconds (about 5 s beside busy loops).
    const DWORD kBuildLimitMs = 60000;
    std::string out = m_work + "churn_out\\", churn = m_work + "churn\\", temp = m_work + "temp\\";
    MakeOutputFolder(out);
    RemoveTree(churn);
    CreateDirectoryA(churn.c_str(), NULL);
    std::string project = MakeVolumesProject(m_work, "churned", out + "P.exe", 900 * 1024, 2463534290u);
    const char* cases[] = {"into an empty folder", "over the program it wrote"};
    uint32_t seed = 2463534291u;
    for (const char* what : cases) {
        SCOPED_TRACE(what);
        WriteFileBytes(m_work + "churned\\noise.bin", Noise(900 * 1024, seed++));
        std::string events = "borvane records churn " + std::to_string(GetCurrentProcessId());
        HANDLE stop = CreateEventA(NULL, TRUE, FALSE, (events + " stop").c_str());
        HANDLE ready = CreateEventA(NULL, TRUE, FALSE, (events + " ready").c_str());
        ASSERT_TRUE(stop && ready);
        // What it says goes to a file of its own.
        std::string said = m_work + "churn.txt";
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
        guitest::StartOptions options;
        options.output = options.error =
            CreateFileA(said.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, NULL);
        ASSERT_NE(options.output, INVALID_HANDLE_VALUE) << "cannot write " << said;
        // No backslash before the closing quote: it would escape it.
        std::string args = "\"" + churn.substr(0, churn.size() - 1) + "\" \"" + events + " stop\" \"" + events + " ready\"";
        HANDLE churning = guitest::StartPath(guitest::BinDir() + "records_churn.exe", args, options);
        CloseHandle(options.output);
        ASSERT_NE(churning, nullptr) << "records_churn.exe did not start";
        HANDLE waits[] = {ready, churning};
        bool began = WaitForMultipleObjects(2, waits, FALSE, 60000) == WAIT_OBJECT_0;
        guitest::ExitCode buildCode;
        std::string errors;
        if (began) {
            // The output relative to the start folder, as a user types it.
            UnattendedBuild b(project, "churn_out\\P.exe");
            buildCode = b.WaitUntil(GetTickCount(), kBuildLimitMs);
            errors = b.Errors();
            EXPECT_TRUE(guitest::Running(churning)) << "the records stopped coming and going before the build ended";
        }
        SetEvent(stop);
        guitest::ExitCode churnCode = guitest::WaitForExit(churning, 30000);
        CloseHandle(churning);
        CloseHandle(stop);
        CloseHandle(ready);
        std::vector<uint8_t> saidBytes = ReadFileBytes(said);
        std::string churnSaid(saidBytes.begin(), saidBytes.end());
        EXPECT_EQ(churnCode, 0u) << churnSaid;
        ASSERT_TRUE(began) << "records_churn.exe ended before its first record\n" << churnSaid;
        EXPECT_EQ(buildCode, 0u) << errors;
        ExpectBuiltAndNothingLeft({{project, out + "P.exe"}}, temp);
        EXPECT_EQ(errors.find(churn), std::string::npos) << "a running build's record named:\n" << errors;
        EXPECT_EQ(Names(FilesOf(churn)), "") << "files made in the folder of the running builds' records";
        if (buildCode != 0)
            break;
    }
}

// Builds at once as a user's script or a build server starts them, each of its own project (its
// own sources, a program of many 64 KB volumes): eight into eight folders, and two into one
// folder. Each round every build ends by itself with its program written and checked, and
// nothing of any build is left: no temporary file, data file, record or process; the user's own
// file in each folder stays. Later rounds rebuild over the programs of the round before, from
// sources changed since, so that a program that was not replaced fails its check.
TEST_F(BuilderWindow, AtOnceEachBuildEndsWithItsProgram)
{
    const int kRounds = 3;
    // A hang guard for a round of builds at once (about 10 s beside busy loops), not a measure of
    // it.
    const DWORD kRoundLimitMs = 60000;
    struct Case
    {
        const char* what;
        int builds, folders;
    } cases[] = {
        {"eight builds into eight folders", 8, 8},
        {"two builds into one folder", 2, 1},
    };
    std::string temp = m_work + "temp\\";
    uint32_t seed = 2463534300u;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BuiltProgram> programs;
        std::vector<std::string> names;
        for (int f = 0; f < c.folders; f++)
            MakeOutputFolder(m_work + "atonce" + std::to_string(c.folders) + "_" + std::to_string(f) + "\\");
        for (int i = 0; i < c.builds; i++) {
            std::string folder = m_work + "atonce" + std::to_string(c.folders) + "_" + std::to_string(i % c.folders) + "\\";
            names.push_back("atonce" + std::to_string(c.builds) + "_p" + std::to_string(i));
            std::string output = folder + std::string(1, (char)('P' + i)) + ".exe";
            programs.push_back({MakeVolumesProject(m_work, names.back(), output, 600 * 1024, seed++), output});
        }
        for (int round = 1; round <= kRounds; round++) {
            SCOPED_TRACE("round " + std::to_string(round));
            if (round > 1)
                for (int i = 0; i < c.builds; i++)
                    WriteFileBytes(m_work + names[i] + "\\noise.bin", Noise(600 * 1024, seed++));
            bool allEnded = BuildAtOnce(programs, kRoundLimitMs);
            ExpectBuiltAndNothingLeft(programs, temp);
            if (!allEnded || HasFailure())
                break;
        }
    }
}

// The file that marks the folder that the builds at once reach through a mapped drive, so that a
// mapping an earlier run left is found.
const char AT_ONCE_MARKER[] = "builder_at_once_test.mark";

// Two projects built at once into one place, as two scripts of one user start them: into one
// folder (P.exe and Q.exe) and into one output (both P.exe), the place named by its path by both,
// or by one of them through a drive letter mapped to a folder above it. Each build ends by itself
// with its program in place and says nothing of the other. Into one output the program there is
// the one of a build, whole: it checks, volumes and all, against one project and not against the
// other. Nothing of either build is left, and the user's own file in the folder stays. Later
// rounds build from sources changed since, so that a program that was not replaced fails. The
// programs have many small volumes (8 KB), so that each placing takes long enough for the other
// build's placing, or its beginning, to meet it.
TEST_F(BuilderWindow, AtOnceTwoProjectsIntoOnePlaceByEitherName)
{
    const int kRounds = 3;
    // A hang guard for a round of two builds (about 10 s beside busy loops), not a measure of it.
    const DWORD kRoundLimitMs = 60000;
    // About 40 volumes each.
    const size_t kNoiseBytes = 300 * 1024;
    std::string mapped = m_work + "mapped\\", temp = m_work + "temp\\";
    RemoveTree(mapped);
    CreateDirectoryA(mapped.c_str(), NULL);
    WriteFileBytes(mapped + AT_ONCE_MARKER, "x", 1);
    // Letters that no other test maps. The builds, started later, find the drive there.
    MappedDrive drive(mapped, DRIVE_FIXED, 'f', 'j', AT_ONCE_MARKER);
    ASSERT_FALSE(drive.Root().empty()) << "no drive letter could be mapped";
    ASSERT_TRUE(Exists(drive.Root() + AT_ONCE_MARKER)) << drive.Root() << " does not show " << mapped;
    struct Case
    {
        const char* what;
        const char* secondName;  // the second build's output's name (the first's is P.exe)
        bool secondByDrive;      // the second build names the folder through the drive
    } cases[] = {
        {"into one folder, by its path and through the drive", "Q.exe", true},
        {"into one output, by its path", "P.exe", false},
        {"into one output, by its path and through the drive", "P.exe", true},
    };
    uint32_t seed = 2463534400u;
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        std::string name = "place" + std::to_string(i);
        std::string folder = mapped + name + "\\";
        MakeOutputFolder(folder);
        std::string second = (c.secondByDrive ? drive.Root() + name + "\\" : folder) + c.secondName;
        std::vector<BuiltProgram> programs = {
            {MakeVolumesProject(m_work, name + "_p", folder + "P.exe", kNoiseBytes, seed++, 8), folder + "P.exe"},
            {MakeVolumesProject(m_work, name + "_q", second, kNoiseBytes, seed++, 8), second},
        };
        bool oneOutput = strcmp(c.secondName, "P.exe") == 0;
        for (int round = 1; round <= kRounds; round++) {
            SCOPED_TRACE("round " + std::to_string(round));
            if (round > 1)
                for (const char* project : {"_p", "_q"})
                    WriteFileBytes(m_work + name + project + "\\noise.bin", Noise(kNoiseBytes, seed++));
            bool allEnded = BuildAtOnce(programs, kRoundLimitMs);
            if (oneOutput) {
                ExpectProgramOfOneOf(folder + "P.exe", {programs[0].project, programs[1].project});
                ExpectNothingLeft({folder}, temp);
            } else
                ExpectBuiltAndNothingLeft(programs, temp);
            if (!allEnded || HasFailure())
                break;
        }
    }
}

// Builds of one project at once (one source folder), each into a folder of its own, as a build
// server builds one product for several places: each writes the installer that the project's
// build alone writes, the program and every volume byte for byte. The noise, which every build
// reads while the others do, has a write time of its own each round, far from the builds' time,
// which each entry keeps. Each build ends by itself and says nothing of the others, and nothing of
// any build is left. Each round builds from sources changed since.
TEST_F(BuilderWindow, AtOnceBuildsOfOneProjectWriteWhatItsBuildAloneWrites)
{
    const int kRounds = 2, kBuilds = 3;
    // A hang guard for a round of builds (about 10 s beside busy loops), not a measure of it.
    const DWORD kRoundLimitMs = 60000;
    std::string temp = m_work + "temp\\", alone = m_work + "alone\\";
    MakeOutputFolder(alone);
    std::string project = MakeVolumesProject(m_work, "shared", alone + "P.exe", 600 * 1024, 2463534500u);
    // Each under the name of the program built alone: a program names its volumes by its own name.
    std::vector<BuiltProgram> programs;
    for (int i = 0; i < kBuilds; i++) {
        std::string folder = m_work + "shared" + std::to_string(i) + "\\";
        MakeOutputFolder(folder);
        programs.push_back({project, folder + "P.exe"});
    }
    std::string noise = m_work + "shared\\noise.bin";
    uint32_t seed = 2463534501u;
    for (int round = 1; round <= kRounds; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        WriteFileBytes(noise, Noise(600 * 1024, seed++));
        SetWriteTime(noise, 1000 * round);
        bool allEnded = BuildAtOnce({{project, alone + "P.exe"}}, kRoundLimitMs);
        std::map<std::string, std::vector<uint8_t>> written = FilesStarting(alone, "P.");
        ASSERT_TRUE(written.count("P.exe") && written.count("P.D01")) << "the build alone wrote " << Names(written);
        allEnded = BuildAtOnce(programs, kRoundLimitMs) && allEnded;
        for (const BuiltProgram& p : programs)
            EXPECT_EQ(FilesDiffering(written, FilesStarting(FolderOf(p.output), "P.")), "") << p.output;
        std::vector<BuiltProgram> all = programs;
        all.push_back({project, alone + "P.exe"});
        ExpectBuiltAndNothingLeft(all, temp);
        if (!allEnded || HasFailure())
            break;
    }
}


// The text of a row of a list view of another process (its first column, up to 255 characters):
// the list writes it into a buffer in its own process's memory, which is read from there. "" when
// it could not be read.
std::string ListRowText(HANDLE process, HWND list, int row)
{
    struct Remote
    {
        LVITEMA item;
        char text[256];
    };
    Remote* remote = (Remote*)VirtualAllocEx(process, NULL, sizeof(Remote), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!remote)
        return "";
    LVITEMA item = {};
    item.iSubItem = 0;
    item.pszText = remote->text;
    item.cchTextMax = sizeof remote->text;
    char text[sizeof remote->text] = "";
    DWORD_PTR length = 0;
    bool read = WriteProcessMemory(process, &remote->item, &item, sizeof item, NULL) &&
                SendMessageTimeoutA(list, LVM_GETITEMTEXTA, row, (LPARAM)&remote->item, SMTO_NORMAL, 10000, &length) &&
                ReadProcessMemory(process, remote->text, text, sizeof text - 1, NULL);
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    return read ? std::string(text, std::min<size_t>(length, sizeof text - 1)) : "";
}

// The build log's list of a builder's window, visible or not; null while it has none.
HWND BuildLogList(DWORD processId)
{
    struct Search
    {
        DWORD processId;
        HWND list;
    } search = {processId, NULL};
    EnumWindows(
        [](HWND w, LPARAM data) -> BOOL {
            Search* s = (Search*)data;
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            if (pid == s->processId)
                s->list = guitest::FindControl(w, IDC_BUILD_LIST);
            return s->list == NULL;
        },
        (LPARAM)&search);
    return search.list;
}

// A build that stands still past its limit says what each of its threads was doing before it is
// ended, by the names of the builder's own functions: here a build whose output's folder has its
// placing lock held (by the test, as another build that places its files there holds it), which
// waits for it from its start. Once its log says that it waits, its wait passes its limit: the
// failure names the lock's wait, and the build is ended.
TEST_F(BuilderWindow, AtOnceBuildThatStandsStillSaysWhatItWaitsFor)
{
    const char kWaitSaid[] = "Waiting for another build, which is placing its files into ";
    std::string out = m_work + "still_out\\";
    MakeOutputFolder(out);
    std::string project = MakeVolumesProject(m_work, "still", out + "P.exe", 64 * 1024, 2463534600u);
    // The lock as a placing build holds it: its file in the folder, open without sharing.
    HANDLE lock = CreateFileA((out + "~bvlock").c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, NULL);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE) << "cannot hold the lock of " << out;
    guitest::ExitCode code;
    std::string logSaid;
    {
        UnattendedBuild b(project, out + "P.exe");
        // Its log says so some seconds into its wait, which goes on while the lock is held.
        bool waits = guitest::WaitUntil(
            [&] {
                HWND list = BuildLogList(b.pi.dwProcessId);
                int rows = list ? (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) : 0;
                logSaid.clear();
                for (int row = 0; row < rows; row++)
                    logSaid += ListRowText(b.pi.hProcess, list, row) + "\n";
                return logSaid.find(kWaitSaid) != std::string::npos;
            },
            60000);
        EXPECT_TRUE(waits) << "the build's log does not say that it waits; it says:\n" << logSaid << b.Errors();
        if (waits)
            code = b.WaitUntil(GetTickCount(), 0);
    }
    CloseHandle(lock);
    if (HasFailure())
        return;
    EXPECT_EQ(code, guitest::kEndedAfterLimit) << code;
    EXPECT_NE(code.Failure().find("CPlacingLock::Take"), std::string::npos) << code;
}


// ---- Sources that another program rewrites while builds pack them ----

// The source that source_writer.exe rewrites, and the file beside it that holds its version 0
// (sorted before it, so packed first: the build may share that data with the source when the
// two are alike as it reads them).
const char LIVE_SOURCE[] = "live.log";
const char COPY_SOURCE[] = "copy.log";
// Several MB: a build reads it for a while, twice (once per packer), so that the writer's steps
// fall within its reads.
const DWORD kChangingBytes = 3 * 1024 * 1024;

// A product of the two sources and a licence, described as a project of one program file (no
// volumes, which keep every file's data of their own).
struct ChangingProduct
{
    std::string folder, project, live, copy;
    uint32_t seed = 0;

    // Both sources hold version 0 of the seed's source: each round writes with a seed of its own,
    // so that a program of an earlier round holds no moment of this one.
    void Reset(uint32_t newSeed)
    {
        seed = newSeed;
        std::vector<uint8_t> first = SourceVersion(seed, 0, kChangingBytes);
        WriteFileBytes(live, first);
        WriteFileBytes(copy, first);
    }
};

ChangingProduct MakeChangingProduct(const std::string& work, const std::string& name, const std::string& output,
                                    uint32_t seed)
{
    ChangingProduct p;
    p.folder = work + name + "\\";
    p.live = p.folder + LIVE_SOURCE;
    p.copy = p.folder + COPY_SOURCE;
    RemoveTree(p.folder);
    CreateDirectoryA(p.folder.c_str(), NULL);
    p.Reset(seed);
    const char licence[] = "Licence of the product whose log changes.";
    WriteFileBytes(p.folder + "licence.txt", std::vector<uint8_t>(licence, licence + sizeof licence - 1));
    p.project = work + name + ".qpj";
    EXPECT_EQ(RunTool("make_sample_project.exe", "\"" + work + name + "\" \"" + p.project + "\""), 0u);
    CDataArray data;
    EXPECT_TRUE(LoadProjectFile(data, p.project.c_str()));
    data.m_dwMaxPartSize = 0;
    data.m_strOutputPath = output.c_str();
    EXPECT_TRUE(SaveProjectFile(data, p.project.c_str()));
    return p;
}

// The moment of the source that source_writer rewrote with the seed that an entry's stated length
// and checksum name: a whole version or, with prefixes, the start of one. False when they name
// none.
bool FindMoment(uint32_t seed, uint32_t size, uint32_t checksum, bool prefixes, std::vector<uint8_t>* moment)
{
    for (uint32_t k = 0; k < kSourceVersions; k++) {
        std::vector<uint8_t> version = SourceVersion(seed, k, kChangingBytes);
        if (size > version.size() || (!prefixes && size != version.size()))
            continue;
        if (RotateAddChecksum(0, version.data(), size) == checksum) {
            version.resize(size);
            *moment = version;
            return true;
        }
    }
    return false;
}

// "" when the program at output holds one moment of the changing product's sources: the live
// source's entry states the length and checksum of a moment of it (FindMoment) and unpacks to
// exactly those bytes, every other entry unpacks to its source, each to its stated length and
// checksum, and the program holds the product's three files; else what is wrong. The moment is
// written to momentPath for the package checker to compare with, and its length to
// *momentBytes.
std::string MomentsChecked(const std::string& output, const ChangingProduct& p, bool prefixes,
                           const std::string& momentPath, uint32_t* momentBytes)
{
    std::string noMoment;
    PackageReport report = CheckPackageByEntry(output, [&](const CheckedEntry& e) {
        if (e.path != LIVE_SOURCE)
            return p.folder + e.path;
        std::vector<uint8_t> moment;
        if (!FindMoment(p.seed, e.size, e.checksum, prefixes, &moment)) {
            noMoment = e.path;
            return std::string();
        }
        WriteFileBytes(momentPath, moment);
        return momentPath;
    });
    const CheckedEntry* live = report.Find(0, LIVE_SOURCE);
    if (!live)
        return std::string("no entry ") + LIVE_SOURCE + "\n" + report.ErrorText();
    // An entry without data (the checker asks for no source) holds the empty moment.
    std::vector<uint8_t> unused;
    if (!noMoment.empty() || (live->packed == 0 && !FindMoment(p.seed, 0, 0, prefixes, &unused))) {
        char checksum[16];
        snprintf(checksum, sizeof checksum, "%08X", live->checksum);
        std::string wrong = std::string(LIVE_SOURCE) + " states " + std::to_string(live->size) +
                            " bytes with checksum " + checksum + ": no version of its source" +
                            (prefixes ? " nor the start of one" : "") + "\n";
        // What else the package checker found, but the source that it was not given.
        for (const std::string& error : report.errors)
            if (error != std::string(LIVE_SOURCE) + ": no source file to compare with")
                wrong += error + "\n";
        return wrong;
    }
    if (!report.ok())
        return report.ErrorText();
    *momentBytes = live->size;
    // The product's files, each once, and nothing else (but the uninstaller).
    std::set<std::string> names;
    for (const CheckedEntry& e : report.entries[0])
        if (!(e.kind & kEntryKindUninstaller) && !names.insert(e.path).second)
            return "two entries " + e.path;
    if (names != std::set<std::string>{COPY_SOURCE, "licence.txt", LIVE_SOURCE}) {
        std::string listed;
        for (const std::string& name : names)
            listed += name + " ";
        return "entries " + listed;
    }
    return "";
}

// How a build of the changing product into its output ended: exit code 0 and a program that
// holds one moment of its sources (MomentsChecked); or another exit code, the standard error
// saying that the live source changed each time that the build read it, and the output's folder
// as it was before (earlier). Which it was, in words: "built" with the length of the source's
// moment, or "failed".
std::string ExpectMomentOrFailure(UnattendedBuild& b, const guitest::ExitCode& code, const ChangingProduct& p,
                                  bool prefixes, const std::map<std::string, std::vector<uint8_t>>& earlier,
                                  const std::string& momentPath)
{
    std::string errors = b.Errors();
    if (code == 0) {
        EXPECT_EQ(errors, "") << b.output;
        uint32_t momentBytes = 0;
        std::string wrong = MomentsChecked(b.output, p, prefixes, momentPath, &momentBytes);
        EXPECT_EQ(wrong, "") << b.output;
        return wrong.empty() ? "built (" + std::to_string(momentBytes) + " bytes of the source)" : "built wrong";
    }
    EXPECT_EQ(code.Failure(), "") << b.output;
    EXPECT_NE(errors.find("The file " + p.live + " changed while it was packed"), std::string::npos)
        << b.output << " (exit code " << code << "):\n" << errors;
    EXPECT_EQ(FilesDiffering(earlier, FilesOf(FolderOf(b.output))), "") << "the folder changed: " << b.output;
    return "failed";
}

// source_writer.exe rewriting a source in one of its modes while this lives (see its comment),
// at a pace of pauses of about pauseMs; what it says goes to a file of the work folder.
struct SourceWriter
{
    HANDLE process = nullptr, stop = nullptr, changed = nullptr;
    std::string saidPath;

    SourceWriter(const std::string& work, const char* mode, const std::string& path, uint32_t seed, DWORD pauseMs)
    {
        static int s_writers = 0;
        std::string events = "borvane source writer " + std::to_string(GetCurrentProcessId()) + " " +
                             std::to_string(++s_writers);
        stop = CreateEventA(NULL, TRUE, FALSE, (events + " stop").c_str());
        changed = CreateEventA(NULL, TRUE, FALSE, (events + " changed").c_str());
        if (!stop || !changed) {
            ADD_FAILURE() << "cannot make the events " << events;
            return;
        }
        saidPath = work + "writer.txt";
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
        guitest::StartOptions options;
        options.output = options.error =
            CreateFileA(saidPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, NULL);
        if (options.output == INVALID_HANDLE_VALUE) {
            ADD_FAILURE() << "cannot write " << saidPath;
            return;
        }
        // Its new versions are written in the work folder: a build packs every file of the
        // source's folder.
        std::string args = std::string(mode) + " \"" + path + "\" \"" + work + "new_version.log\" " +
                           std::to_string(seed) + " " + std::to_string(kChangingBytes) + " " + std::to_string(pauseMs) +
                           " \"" + events + " stop\" \"" + events + " changed\"";
        process = guitest::StartPath(guitest::BinDir() + "source_writer.exe", args, options);
        CloseHandle(options.output);
        if (!process)
            ADD_FAILURE() << "source_writer.exe did not start";
    }
    ~SourceWriter()
    {
        if (process)
            Stop();
        if (stop)
            CloseHandle(stop);
        if (changed)
            CloseHandle(changed);
    }
    SourceWriter(const SourceWriter&) = delete;
    SourceWriter& operator=(const SourceWriter&) = delete;

    // Waits until it has changed the file, with a hang guard of limitMs: false when it had not
    // by then, or ended before.
    bool WaitForChange(DWORD limitMs)
    {
        if (!process)
            return false;
        HANDLE waits[] = {changed, process};
        return WaitForMultipleObjects(2, waits, FALSE, limitMs) == WAIT_OBJECT_0;
    }
    // Forgets its changes so far: ChangedSince then says whether it changed the file after this.
    void Watch() { ResetEvent(changed); }
    bool ChangedSince() { return WaitForSingleObject(changed, 0) == WAIT_OBJECT_0; }
    // Asks it to stop and waits for its end as guitest::WaitForExit does: its exit code.
    guitest::ExitCode Stop()
    {
        SetEvent(stop);
        guitest::ExitCode code = guitest::WaitForExit(process, 30000);
        CloseHandle(process);
        process = nullptr;
        return code;
    }
    std::string Said()
    {
        std::vector<uint8_t> b = ReadFileBytes(saidPath);
        return std::string(b.begin(), b.end());
    }
};

// How the writer rewrites the source, at two paces (its pauses between steps, in ms; each piece
// of the log is a step): a slower one, at which a build's read of the source meets a change now
// and then, and a faster one, at which most of its reads meet one.
struct ChangingCase
{
    const char* what;
    const char* mode;  // source_writer's
    bool prefixes;     // a moment of the source may be the start of a version
    DWORD paces[2];
};

const ChangingCase CHANGING_CASES[] = {
    {"a log cut and written again in pieces", "cut", true, {20, 0}},
    {"written over in place", "inplace", false, {400, 40}},
    {"a new file moved over it", "rename", false, {400, 40}},
};

// A multi-MB source that another program rewrites while an unattended build packs it, in each of
// the ways that programs rewrite files: a log cut and written again a piece at a time, a file
// written over in place, and a new file moved over it (each move waits until the build no longer
// holds the file). The writer changes the file from before the build starts until it has ended,
// at a slower and at a faster pace. Each build either ends by itself with exit code 0 and a
// program whose entries each hold one moment of their sources (for the log, the start of a
// version as it stood when the build opened it), their data, stated length and checksum from the
// same bytes; or it fails saying that the source changed each time that it was read, and leaves
// the program of the build before it byte for byte. Nothing of any build is left.
TEST_F(BuilderWindow, ChangingSourceEachEntryHoldsOneMomentOrTheBuildFails)
{
    // A hang guard for one build (up to about 20 s beside busy loops, when it reads the source
    // three times), not a measure of it.
    const DWORD kBuildLimitMs = 120000;
    std::string out = m_work + "changing_out\\", temp = m_work + "temp\\", moment = m_work + "moment.bin";
    MakeOutputFolder(out);
    uint32_t seed = 2463534600u;
    ChangingProduct p = MakeChangingProduct(m_work, "changing", out + "P.exe", seed);
    // The program of a build while nothing writes: what a failed build leaves.
    ASSERT_TRUE(BuildAtOnce({{p.project, out + "P.exe"}}, kBuildLimitMs));
    ASSERT_FALSE(HasFailure());
    for (const ChangingCase& c : CHANGING_CASES) {
        for (DWORD pace : c.paces) {
            SCOPED_TRACE(std::string(c.what) + ", pauses of about " + std::to_string(pace) + " ms");
            p.Reset(++seed);
            std::map<std::string, std::vector<uint8_t>> earlier = FilesOf(out);
            SourceWriter writer(m_work, c.mode, p.live, p.seed, pace);
            ASSERT_TRUE(writer.WaitForChange(60000)) << "source_writer.exe changed nothing\n" << writer.Said();
            writer.Watch();
            UnattendedBuild b(p.project, out + "P.exe");
            DWORD start = GetTickCount();
            guitest::ExitCode code = b.WaitUntil(start, kBuildLimitMs);
            DWORD took = GetTickCount() - start;
            bool changedMeanwhile = writer.ChangedSince();
            guitest::ExitCode writerCode = writer.Stop();
            EXPECT_EQ(writerCode, 0u) << writer.Said();
            EXPECT_TRUE(changedMeanwhile) << "the source did not change while it was built\n" << writer.Said();
            std::string outcome = ExpectMomentOrFailure(b, code, p, c.prefixes, earlier, moment);
            printf("%s, pauses of about %u ms: %s in %.1f s; %s", c.what, (unsigned)pace, outcome.c_str(),
                   took / 1000.0, writer.Said().c_str());
            ExpectNothingLeft({out}, temp);
            if (HasFailure())
                return;
        }
    }
}

// Builds of one project at once, each into a folder of its own, while another program moves new
// versions of its multi-MB source over it, each move waiting until no build holds the file. Each
// build either ends by itself with exit code 0 and a program whose entries each hold one moment
// of their sources, or fails saying that the source changed each time that it was read and
// leaves its folder as it was, the program of the round before byte for byte. Nothing of any
// build is left.
TEST_F(BuilderWindow, ChangingSourceRenamedOverWhileBuildsOfItRunAtOnce)
{
    const int kRounds = 2, kBuilds = 3;
    // A hang guard for a round of builds at once (up to about 20 s beside busy loops), not a
    // measure of it.
    const DWORD kRoundLimitMs = 120000;
    const DWORD kPaceMs = 40;
    std::string temp = m_work + "temp\\", moment = m_work + "moment.bin";
    uint32_t seed = 2463534700u;
    std::vector<BuiltProgram> programs;
    std::vector<std::string> folders;
    for (int i = 0; i < kBuilds; i++) {
        folders.push_back(m_work + "changing_at_once" + std::to_string(i) + "\\");
        MakeOutputFolder(folders.back());
    }
    ChangingProduct p = MakeChangingProduct(m_work, "changing_shared", folders[0] + "P.exe", seed);
    for (const std::string& folder : folders)
        programs.push_back({p.project, folder + "P.exe"});
    // The first round builds into folders that hold the user's file alone, the second over the
    // programs of the first.
    for (int round = 1; round <= kRounds; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        p.Reset(++seed);
        std::vector<std::map<std::string, std::vector<uint8_t>>> earlier;
        for (const std::string& folder : folders)
            earlier.push_back(FilesOf(folder));
        SourceWriter writer(m_work, "rename", p.live, p.seed, kPaceMs);
        ASSERT_TRUE(writer.WaitForChange(60000)) << "source_writer.exe changed nothing\n" << writer.Said();
        writer.Watch();
        std::vector<std::unique_ptr<UnattendedBuild>> builds;
        for (const BuiltProgram& program : programs)
            builds.emplace_back(new UnattendedBuild(program.project, program.output));
        DWORD start = GetTickCount();
        std::vector<guitest::ExitCode> codes;
        for (auto& b : builds)
            codes.push_back(b->WaitUntil(start, kRoundLimitMs));
        DWORD took = GetTickCount() - start;
        bool changedMeanwhile = writer.ChangedSince();
        guitest::ExitCode writerCode = writer.Stop();
        EXPECT_EQ(writerCode, 0u) << writer.Said();
        EXPECT_TRUE(changedMeanwhile) << "the source did not change while it was built\n" << writer.Said();
        std::string outcomes;
        for (size_t i = 0; i < builds.size(); i++)
            outcomes += ExpectMomentOrFailure(*builds[i], codes[i], p, false, earlier[i], moment) + ", ";
        printf("round %d: %sin %.1f s; %s", round, outcomes.c_str(), took / 1000.0, writer.Said().c_str());
        ExpectNothingLeft(folders, temp);
        if (HasFailure())
            return;
    }
}

}  // namespace
