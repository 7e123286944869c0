// Borvane.exe under Wine with the new-project wizard on: it opens at start, an author walks it
// through every page for the sample product and presses Finish; the project in the window is
// saved and read back, the build turns it into an installation program whose wizard texts and
// shortcuts are read back with the installation program's own readers; New then opens the
// wizard again, and Cancel leaves the new default project. Every page is saved as a screenshot.
#include <gtest/gtest.h>
#include <windows.h>

#include <commdlg.h>
#include <dlgs.h>
#include <prsht.h>
#include <string>
#include <vector>
#include "dataarray.h"
#include "fileitem.h"
#include "builder_process.h"
#include "guitest.h"
#include "newproj_ids.h"
#include "package_check.h"
#include "package_records.h"
#include "projectfile.h"
#include "testio.h"

namespace {

const int ID_BACK = 0x3023, ID_NEXT = 0x3024, ID_FINISH = 0x3025;
const char TITLE_PAGE[] = "Setting your program\x92s title";

// The new-project wizard's sheet: a dialog with a Next button.
bool IsWizardSheet(HWND w)
{
    return GetDlgItem(w, ID_NEXT) != NULL;
}

// Borvane.exe started without a project.
struct Builder : BuilderProcess
{
    Builder() : BuilderProcess("", CurrentFolder() + "np_stderr.txt") {}
    HWND Wizard(DWORD timeoutMs = 30000) const { return Dialog(timeoutMs, IsWizardSheet); }
};

struct WizardWindow
{
    HWND sheet;
    HWND Page() const { return (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0); }
    std::string Caption() const { return guitest::GetText(Page()); }
    HWND Control(int id) const { return GetDlgItem(Page(), id); }
    std::string WaitForPage(const std::string& caption) const
    {
        std::string seen;
        guitest::WaitUntil([&] { return (seen = Caption()) == caption; }, 30000);
        return seen;
    }
    bool WaitEnabled(int id) const
    {
        HWND button = GetDlgItem(sheet, id);
        return guitest::WaitUntil([&] { return IsWindowEnabled(button) && IsWindowVisible(button); }, 30000);
    }
    void Press(int id) const
    {
        PostMessageA(sheet, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(sheet, id));
    }
    // Next when it is enabled, then the page that follows.
    std::string Next(const std::string& following) const
    {
        if (!WaitEnabled(ID_NEXT))
            return "<Next disabled on " + Caption() + ">";
        Press(ID_NEXT);
        return WaitForPage(following);
    }
    // Next page after page up to the End page; the caption of the page where it stopped.
    std::string NextToEnd() const
    {
        for (int i = 0; i < 12 && Caption() != "End"; i++) {
            std::string before = Caption();
            if (!WaitEnabled(ID_NEXT))
                return "<Next disabled on " + before + ">";
            Press(ID_NEXT);
            guitest::WaitUntil([&] { return Caption() != before; }, 30000);
        }
        return Caption();
    }
    // Finish when it is enabled; TRUE once the wizard has gone.
    bool Finish() const
    {
        if (!WaitEnabled(ID_FINISH))
            return false;
        Press(ID_FINISH);
        return guitest::WaitUntil([&] { return !IsWindow(sheet); }, 30000);
    }
    void Type(int id, const std::string& text) const { guitest::SetText(Control(id), text.c_str()); }
    // Typing into a multi-line field: the whole text replaced as the keyboard would (setting the
    // text of such a field tells its page nothing).
    void TypeLines(int id, const std::string& text) const
    {
        SendMessageA(Control(id), EM_SETSEL, 0, -1);
        SendMessageA(Control(id), EM_REPLACESEL, TRUE, (LPARAM)text.c_str());
    }
    void Click(int id) const { guitest::Click(Control(id)); }
};

// A screenshot once the window has painted what a click or a typed text changed.
void Shot(HWND window, const char* name)
{
    guitest::WaitPainted(window);
    guitest::SaveScreenshot(name);
}

// Save As through the file dialog; TRUE once the file is written: the file is made when the
// dialog has gone and written after that, and the caption names it once the save is done.
bool SaveAs(const Builder& b, HWND frame, const std::string& path)
{
    DeleteFileA(path.c_str());
    PostMessageA(frame, WM_COMMAND, MAKEWPARAM(0xE103, 0), 0);
    HWND dlg = b.Dialog();
    if (!dlg || IsWizardSheet(dlg))
        return false;
    ChooseFile(dlg, path);
    const std::string caption = std::string(BUILDER_FRAME_TITLE " - ") + path.substr(path.rfind('\\') + 1);
    return guitest::WaitUntil([&] {
        return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES && !IsWindow(dlg) &&
               guitest::GetText(frame) == caption;
    }, 30000);
}

// TRUE once the output file exists and the Build page's button is Build again (the build ended).
bool WaitBuilt(HWND frame, const std::string& output)
{
    return guitest::WaitUntil([&] {
        HWND button = guitest::FindControl(frame, 1035);
        return GetFileAttributesA(output.c_str()) != INVALID_FILE_ATTRIBUTES && button &&
               guitest::GetText(button) == "&Build" && IsWindowEnabled(button);
    }, 180000);
}

class NewProjectWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A first start: no preferences, so the wizard is on.
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Vantorel");
        m_work = CurrentFolder();
        m_product = m_work + "np_product\\";
        RemoveTree(m_product);
        ASSERT_TRUE(guitest::CopySampleProduct(m_product));
        }
    std::string m_work, m_product;
};

TEST_F(NewProjectWindow, AuthorWalksTheWizardSavesBuildsAndCancelsTheNext)
{
    const std::string title = "Hello Wizard";
    const std::string info = "Hello Wizard 2.0 greets in three languages.";
    const std::string licence = "You may use Hello Wizard on any number of computers.";
    // The name that the first Save As proposes, in the folder above the source folder.
    const std::string project = m_work + "Install.qpj", output = m_work + "np_walk.exe";
    DeleteFileA(output.c_str());
    DeleteFileA(project.c_str());

    Builder b;
    ASSERT_NE(b.Frame(), nullptr);
    HWND frame = b.Frame();
    WizardWindow w = {b.Wizard()};
    ASSERT_NE(w.sheet, nullptr) << "the wizard did not open at start";
    ASSERT_EQ(w.WaitForPage("Welcome"), "Welcome");
    Shot(w.sheet, "newproj_01_welcome");

    ASSERT_EQ(w.Next("Directory"), "Directory");
    w.Type(IDC_NP_FOLDER, m_product);
    Shot(w.sheet, "newproj_02_directory");
    ASSERT_EQ(w.Next(TITLE_PAGE), TITLE_PAGE);
    w.Type(IDC_NP_TITLE, title);
    Shot(w.sheet, "newproj_03_title");
    ASSERT_EQ(w.Next("Window"), "Window");
    w.Click(IDC_NP_FULLSCREEN);
    EXPECT_EQ(guitest::GetText(w.Control(IDC_NP_BKDTITLE)), title);  // the background text followed the title
    Shot(w.sheet, "newproj_04_window");
    ASSERT_EQ(w.Next("Bitmaps"), "Bitmaps");
    Shot(w.sheet, "newproj_05_bitmaps");
    ASSERT_EQ(w.Next("Wizard Template"), "Wizard Template");
    // The built-in template has no left column and no top row: nothing to give a picture.
    EXPECT_FALSE(IsWindowEnabled(w.Control(IDC_NP_LEFTBITMAP)));
    EXPECT_FALSE(IsWindowEnabled(w.Control(IDC_NP_TOPBITMAP)));
    Shot(w.sheet, "newproj_06_template");
    ASSERT_EQ(w.Next("Information"), "Information");
    w.TypeLines(IDC_NP_TEXT, info);
    Shot(w.sheet, "newproj_07_information");
    ASSERT_EQ(w.Next("License"), "License");
    w.TypeLines(IDC_NP_TEXT, licence);
    Shot(w.sheet, "newproj_08_license");
    ASSERT_EQ(w.Next("Installation directory"), "Installation directory");
    EXPECT_EQ(guitest::GetText(w.Control(IDC_NP_INSTDIR)), "#Program Files#\\" + title);
    Shot(w.sheet, "newproj_09_installation_directory");
    // Back keeps what was typed.
    w.Press(ID_BACK);
    ASSERT_EQ(w.WaitForPage("License"), "License");
    EXPECT_EQ(guitest::GetText(w.Control(IDC_NP_TEXT)), licence);
    ASSERT_EQ(w.Next("Installation directory"), "Installation directory");
    ASSERT_EQ(w.Next("Shell"), "Shell");
    w.Type(IDC_NP_PROGRAM, m_product + "hello.exe");
    w.Type(IDC_NP_SHORTCUT, "Hello");
    w.Click(IDC_NP_CHECK);  // desktop shortcut
    Shot(w.sheet, "newproj_10_shell");
    ASSERT_EQ(w.Next("End page options"), "End page options");
    w.Type(IDC_NP_VIEWFILE, m_product + "readme.txt");
    w.Type(IDC_NP_RUNFILE, m_product + "hello.exe");
    Shot(w.sheet, "newproj_11_end_page_options");
    ASSERT_EQ(w.Next("Uninstallation"), "Uninstallation");
    EXPECT_TRUE(guitest::IsChecked(w.Control(IDC_NP_CHECK)));
    Shot(w.sheet, "newproj_12_uninstallation");
    ASSERT_EQ(w.Next("End"), "End");
    w.Click(IDC_NP_CHECK);  // do not build now: the test builds the saved project itself
    Shot(w.sheet, "newproj_13_end");
    ASSERT_TRUE(w.WaitEnabled(ID_FINISH));
    w.Press(ID_FINISH);
    ASSERT_TRUE(guitest::WaitUntil([&] { return !IsWindow(w.sheet); }, 30000));
    Shot(b.Frame(), "newproj_14_project_after_finish");

    // The project in the window, saved where the first Save As proposes and read back. The
    // wizard left the source folder the current one; a project file there would be one of the
    // product's files.
    PostMessageA(frame, WM_COMMAND, MAKEWPARAM(0xE103, 0), 0);
    HWND saveAs = b.Dialog();
    ASSERT_TRUE(saveAs && !IsWizardSheet(saveAs));
    Shot(saveAs, "newproj_15_first_save_as");
    AnswerDialog(saveAs, IDOK);
    ASSERT_TRUE(guitest::WaitUntil([&] { return GetFileAttributesA(project.c_str()) != INVALID_FILE_ATTRIBUTES && !IsWindow(saveAs); },
                                   30000));
    EXPECT_EQ(GetFileAttributesA((m_product + "Install.qpj").c_str()), INVALID_FILE_ATTRIBUTES);
    CDataArray saved;
    ASSERT_TRUE(LoadProjectFile(saved, project.c_str()));
    ASSERT_EQ(saved.m_versions.GetSize(), 1);
    CData& v = *saved.m_versions[0];
    EXPECT_STREQ((const char*)v.GetSourceFolder(0), m_product.c_str());
    EXPECT_STREQ((const char*)v.m_strTitle, title.c_str());
    EXPECT_STREQ((const char*)v.m_strInstallFolder, ("#Program Files#\\" + title).c_str());
    EXPECT_STREQ((const char*)v.m_texts[1]->GetAt(2), info.c_str());
    EXPECT_STREQ((const char*)v.m_texts[2]->GetAt(3), licence.c_str());
    EXPECT_EQ(saved.m_nWindowMode, WINMODE_FULLSCREEN);
    EXPECT_STREQ((const char*)saved.m_strBkdTitle, title.c_str());
    EXPECT_STREQ((const char*)v.m_strUninstallerShortcut, ("Uninstall " + title).c_str());
    EXPECT_STREQ((const char*)v.m_strUninstallerFolder, title.c_str());
    int folder = 0;
    CFileItem* pHello = v.FindFile("hello.exe", folder);
    ASSERT_NE(pHello, nullptr) << "the source folder was not scanned";
    EXPECT_STREQ((const char*)pHello->m_strMenuFolder, title.c_str());
    EXPECT_STREQ((const char*)pHello->m_strMenuName, "Hello");
    EXPECT_STREQ((const char*)pHello->m_strDesktopName, "Hello");
    EXPECT_NE(v.FindFile("greet.dll", folder), nullptr);
    // The build turns it into an installation program that carries the texts and shortcuts.
    EXPECT_EQ(guitest::RunProgram("Borvane.exe", "/B \"" + project + "\" /O \"" + output + "\""), 0u);
    PackageReport report = CheckPackage(output, [&](int, const std::string& path) { return m_product + path; });
    EXPECT_TRUE(report.ok()) << report.ErrorText();
    ASSERT_EQ(report.versionRecords.size(), 1u);
    const std::vector<uint8_t>& record = report.versionRecords[0];
    const char* shownInfo = GetVersionText(record.data(), (uint32_t)record.size(), 1, 2);
    const char* shownLicence = GetVersionText(record.data(), (uint32_t)record.size(), 2, 3);
    EXPECT_STREQ(shownInfo ? shownInfo : "<none>", info.c_str());
    EXPECT_STREQ(shownLicence ? shownLicence : "<none>", licence.c_str());
    const CheckedEntry* pEntry = report.Find(0, "hello.exe");
    ASSERT_NE(pEntry, nullptr);
    EXPECT_EQ(pEntry->menuFolder, title);
    EXPECT_EQ(pEntry->menuName, "Hello.lnk");  // the build names the shortcut file
    EXPECT_EQ(pEntry->desktopName, "Hello.lnk");

    // New opens the wizard again; Cancel leaves the new default project.
    PostMessageA(frame, WM_COMMAND, MAKEWPARAM(0xE100, 0), 0);
    WizardWindow again = {b.Wizard()};
    ASSERT_NE(again.sheet, nullptr);
    ASSERT_EQ(again.Next("Directory"), "Directory");
    again.Type(IDC_NP_FOLDER, m_product);
    ASSERT_EQ(again.Next(TITLE_PAGE), TITLE_PAGE);
    again.Type(IDC_NP_TITLE, "Cancelled");
    again.Press(IDCANCEL);
    ASSERT_TRUE(guitest::WaitUntil([&] { return !IsWindow(again.sheet); }, 30000));
    const std::string cancelled = m_work + "np_cancelled.qpj";
    ASSERT_TRUE(SaveAs(b, frame, cancelled));
    CDataArray fresh;
    ASSERT_TRUE(LoadProjectFile(fresh, cancelled.c_str()));
    ASSERT_EQ(fresh.m_versions.GetSize(), 1);
    EXPECT_STREQ((const char*)fresh.m_versions[0]->m_strTitle, "MyProduct");
    EXPECT_TRUE(fresh.m_versions[0]->GetSourceFolder(0).IsEmpty());
    EXPECT_EQ(fresh.m_nWindowMode, WINMODE_SMALL);

    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(guitest::WaitForExit(b.pi.hProcess), 0u);
}

// Finish with "Do not build" left clear builds the new project at once, whichever tab of the
// project was in front when the author asked for a new project: the build asks for its output
// file and writes the installation program.
TEST_F(NewProjectWindow, FinishBuildsTheNewProjectWhicheverTabIsShown)
{
    Builder b;
    HWND frame = b.Frame();
    ASSERT_NE(frame, nullptr);
    // The wizard of the start is not wanted here.
    WizardWindow first = {b.Wizard()};
    ASSERT_NE(first.sheet, nullptr);
    first.WaitForPage("Welcome");
    first.Press(IDCANCEL);
    ASSERT_TRUE(guitest::WaitUntil([&] { return !IsWindow(first.sheet); }, 30000));
    HWND view = guitest::FindControl(frame, 0xE900);
    HWND projectSheet = view ? GetWindow(view, GW_CHILD) : NULL;
    ASSERT_NE(projectSheet, nullptr);

    struct Case
    {
        int tab;
        const char* caption;
    } cases[] = {{5, "Build"}, {2, "Window"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        const std::string output = m_work + "np_built_" + c.caption + ".exe";
        DeleteFileA(output.c_str());
        SendMessageA(projectSheet, PSM_SETCURSEL, c.tab, 0);
        ASSERT_EQ(guitest::GetText((HWND)SendMessageA(projectSheet, PSM_GETCURRENTPAGEHWND, 0, 0)), c.caption);

        // New; a project changed by the build before asks to be saved first: No.
        PostMessageA(frame, WM_COMMAND, MAKEWPARAM(0xE100, 0), 0);
        HWND shown = b.Dialog();
        ASSERT_NE(shown, nullptr);
        if (!IsWizardSheet(shown)) {
            AnswerDialog(shown, IDNO);
            shown = b.Wizard();
        }
        WizardWindow w = {shown};
        ASSERT_NE(w.sheet, nullptr);
        ASSERT_EQ(w.WaitForPage("Welcome"), "Welcome");
        ASSERT_EQ(w.Next("Directory"), "Directory");
        w.Type(IDC_NP_FOLDER, m_product);
        ASSERT_EQ(w.Next(TITLE_PAGE), TITLE_PAGE);
        w.Type(IDC_NP_TITLE, std::string("Built from ") + c.caption);
        ASSERT_EQ(w.NextToEnd(), "End");
        EXPECT_FALSE(guitest::IsChecked(w.Control(IDC_NP_CHECK)));  // "Do not build" is clear
        ASSERT_TRUE(w.Finish());

        // The build asks where to write the installation program, then writes it.
        HWND save = b.Dialog(30000, [](HWND d) { return !IsWizardSheet(d); });
        ASSERT_NE(save, nullptr) << "the build did not start";
        ChooseFile(save, output);
        ASSERT_TRUE(WaitBuilt(frame, output)) << b.Errors();
        EXPECT_EQ(guitest::GetText((HWND)SendMessageA(projectSheet, PSM_GETCURRENTPAGEHWND, 0, 0)), "Build");
        PackageReport report = CheckPackage(output, [&](int, const std::string& path) { return m_product + path; });
        EXPECT_TRUE(report.ok()) << report.ErrorText();
        EXPECT_NE(report.Find(0, "hello.exe"), nullptr);
    }

    PostMessageA(frame, WM_CLOSE, 0, 0);
    HWND ask = b.Dialog();
    ASSERT_NE(ask, nullptr);
    AnswerDialog(ask, IDNO);
    EXPECT_EQ(guitest::WaitForExit(b.pi.hProcess), 0u);
}

// Finish with a build of the new project: the save dialog of the installation program proposes
// the project's name in the folder above the source folder (the wizard's scan leaves the current
// folder in the source folder). The program accepted there is no file of the product: the next
// build's rescan of the saved project adds nothing.
TEST_F(NewProjectWindow, BuildNowProposesTheInstallerOutsideTheSourceFolder)
{
    const std::string output = m_work + "Install.exe", project = m_work + "np_build_now.qpj",
                      again = m_work + "np_build_now_again.exe";
    DeleteFileA(output.c_str());
    Builder b;
    HWND frame = b.Frame();
    ASSERT_NE(frame, nullptr);
    WizardWindow w = {b.Wizard()};
    ASSERT_NE(w.sheet, nullptr) << "the wizard did not open at start";
    ASSERT_EQ(w.WaitForPage("Welcome"), "Welcome");
    ASSERT_EQ(w.Next("Directory"), "Directory");
    w.Type(IDC_NP_FOLDER, m_product);
    ASSERT_EQ(w.Next(TITLE_PAGE), TITLE_PAGE);
    w.Type(IDC_NP_TITLE, "Built Now");
    ASSERT_EQ(w.NextToEnd(), "End");
    EXPECT_FALSE(guitest::IsChecked(w.Control(IDC_NP_CHECK)));  // "Do not build" is clear
    ASSERT_TRUE(w.Finish());

    HWND save = b.Dialog(30000, [](HWND d) { return !IsWizardSheet(d); });
    ASSERT_NE(save, nullptr) << "the build did not start";
    FileDialogProposal proposal = ReadFileDialogProposal(save);
    Shot(save, "newproj_build_now_save");
    EXPECT_EQ(proposal.name, "Install.exe");
    EXPECT_EQ(proposal.folder, FolderName(m_work));
    // The author accepts what is proposed.
    AnswerDialog(save, IDOK);
    ASSERT_TRUE(WaitBuilt(frame, output)) << "no installation program at " << output << "\n" << b.Errors();
    EXPECT_EQ(GetFileAttributesA((m_product + "Install.exe").c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(SaveAs(b, frame, project));
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(guitest::WaitForExit(b.pi.hProcess), 0u);

    DeleteFileA(again.c_str());
    BuilderProcess rebuild("/B \"" + project + "\" /O \"" + again + "\"", m_work + "np_rescan.txt");
    EXPECT_EQ(rebuild.Wait(60000), 0u) << rebuild.Errors();
    EXPECT_EQ(rebuild.Errors().find("source directory"), std::string::npos) << rebuild.Errors();
    PackageReport report = CheckPackage(again, [&](int, const std::string& path) { return m_product + path; });
    EXPECT_TRUE(report.ok()) << report.ErrorText();
    EXPECT_NE(report.Find(0, "hello.exe"), nullptr);
    EXPECT_EQ(report.Find(0, "Install.exe"), nullptr);
}

// The Welcome page's check box ends the wizard with Finish and switches it off for good: the
// next start shows no wizard.
TEST_F(NewProjectWindow, StopUsingTheWizardSwitchesItOff)
{
    {
        Builder b;
        WizardWindow w = {b.Wizard()};
        ASSERT_NE(w.sheet, nullptr);
        w.WaitForPage("Welcome");
        w.Click(IDC_NP_CHECK);
        ASSERT_TRUE(w.WaitEnabled(ID_FINISH));
        w.Press(ID_FINISH);
        ASSERT_TRUE(guitest::WaitUntil([&] { return !IsWindow(w.sheet); }, 30000));
        HWND frame = b.Frame();
        ASSERT_NE(frame, nullptr);
        PostMessageA(frame, WM_CLOSE, 0, 0);
        EXPECT_EQ(guitest::WaitForExit(b.pi.hProcess), 0u);
    }
    DWORD value = 0xFFFFFFFF, size = sizeof value;
    RegGetValueA(HKEY_CURRENT_USER, "Software\\Vantorel\\Parcelon\\General", "wizard", RRF_RT_REG_DWORD, NULL, &value,
                 &size);
    EXPECT_EQ(value, 0u);
    Builder b;
    ASSERT_NE(b.Frame(), nullptr);
    EXPECT_EQ(b.Wizard(3000), nullptr);
    PostMessageA(b.Frame(), WM_CLOSE, 0, 0);
    EXPECT_EQ(guitest::WaitForExit(b.pi.hProcess), 0u);
}

}  // namespace
