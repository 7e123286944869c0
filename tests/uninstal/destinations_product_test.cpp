// Destination folders and shortcut names of the sample product, through the real builder, the
// real installation program and the real uninstaller: names and folders that no end user's
// installation could take are refused when the project is built; folders written with forward or
// doubled separators, and a target of 257 characters, are installed and removed again without
// residue, as is a Start-menu folder written with a forward slash.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <string.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "builder_process.h"
#include "classlib.h"
#include "dataarray.h"
#include "guitest.h"
#include "package_format.h"
#include "package_records.h"
#include "projectfile.h"
#include "resource.h"
#include "silent_package.h"
#include "testio.h"
#include "uninstal_driver.h"

using namespace driver;

namespace {

const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hello Sample";

int PrintBox(const char* text, UINT)
{
    printf("message: %s\n", text);
    return IDOK;
}

// A copy of the sample product in folder, with the further files.
void CopyProduct(const std::string& folder, const std::vector<std::string>& more)
{
    ASSERT_TRUE(guitest::CopySampleProduct(folder + "\\"));
    for (const std::string& name : more)
        WriteFileBytes(folder + "\\" + name, name.c_str(), name.size());
}

// The sample's project for the product in folder, saved as project after change.
void MakeProject(const std::string& product, const std::string& project,
                 const std::function<void(CData&)>& change)
{
    ASSERT_EQ(0u, RunTool("make_sample_project.exe", Quoted(product) + " " + Quoted(project)));
    AfxSetMessageBoxHook(PrintBox);
    CDataArray data;
    ASSERT_TRUE(LoadProjectFile(data, project.c_str()));
    change(*data.m_versions[0]);
    ASSERT_TRUE(SaveProjectFile(data, project.c_str()));
}

CFileItem* Item(CData& version, const char* path)
{
    int folder;
    CFileItem* item = version.FindFile(path, folder);
    EXPECT_NE(nullptr, item) << path;
    return item;
}

// The sample's project with readme.txt given the desktop shortcut name and the custom
// destination that are not null.
void MakeReadmeProject(const std::string& product, const std::string& project,
                       const char* desktopName, const char* destination)
{
    MakeProject(product, project, [&](CData& version) {
        CFileItem* readme = Item(version, "readme.txt");
        ASSERT_NE(nullptr, readme);
        if (desktopName)
            readme->m_strDesktopName = desktopName;
        if (destination)
            readme->SetDestination(FDEST_OTHER, destination);
    });
}

// Names and folders that the installation program cannot make are refused by the unattended
// build: the message on the standard error, a non-zero exit, no installation program written.
TEST(RefusedAtBuild, ShortcutNamesWithAFolderAndRelativeDestinations)
{
    std::string work = WorkDir() + "refused\\";
    RemoveTree(work);
    CreateDirectoryA(work.c_str(), nullptr);
    std::string product = work + "product";
    CopyProduct(product, {});
    const std::string nameRule =
        "An icon name cannot contain the following characters:\n\n\\ / : * ? < > | \"";
    struct Case {
        const char* desktopName;   // of readme.txt, when not null
        const char* destination;   // the custom destination of readme.txt, when not null
        std::vector<std::string> messages;
    } cases[] = {
        {"Desk\\Hello Desk", nullptr, {"Invalid icon name: Desk\\Hello Desk\n\n" + nameRule}},
        {"Sub/Readme Desk", nullptr, {"Invalid icon name: Sub/Readme Desk\n\n" + nameRule}},
        {"C:Colon Desk", nullptr, {"Invalid icon name: C:Colon Desk\n\n" + nameRule}},
        {nullptr, "HD Rel\\Sub",
         {"Invalid destination folder of the file readme.txt: HD Rel\\Sub\n\nThe destination "
          "folder must be a full path"}},
        // The forms that every computer resolves build.
        {"Readme Desk", "#AppData#/HD Vendor/Fwd", {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktopName ? c.desktopName : c.destination);
        std::string project = work + "P" + std::to_string(n) + ".qpj";
        std::string output = work + "P" + std::to_string(n++) + ".exe";
        MakeReadmeProject(product, project, c.desktopName, c.destination);
        DeleteFileA(output.c_str());
        BuilderProcess builder("/B " + Quoted(project) + " /O " + Quoted(output),
                               work + "errors.txt");
        ASSERT_TRUE(builder.Started());
        guitest::ExitCode code = builder.Wait(120000);
        ASSERT_EQ("", code.Failure());
        std::string errors = builder.Errors();
        errors.erase(std::remove(errors.begin(), errors.end(), '\r'), errors.end());
        bool accepted = c.messages.empty();
        EXPECT_EQ(accepted, code == 0) << errors;
        EXPECT_EQ(accepted, Exists(output)) << errors;
        for (const std::string& message : c.messages)
            EXPECT_NE(std::string::npos, errors.find(message)) << errors;
    }
}

// The same refusals in the builder's window: Build shows the message in a box, and no
// installation program is written.
TEST(RefusedAtBuild, TheWindowShowsTheMessage)
{
    DWORD off = 0;
    RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\Vantorel\\Parcelon\\General", "wizard",
                    REG_DWORD, &off, sizeof off);
    std::string work = WorkDir() + "window\\";
    RemoveTree(work);
    CreateDirectoryA(work.c_str(), nullptr);
    std::string product = work + "product";
    CopyProduct(product, {});
    struct Case {
        const char* desktopName;
        const char* destination;
        std::string message;
    } cases[] = {
        {"Sub/Readme Desk", nullptr, "Invalid icon name: Sub/Readme Desk\n\n"},
        {nullptr, "HD Rel\\Sub", "Invalid destination folder of the file readme.txt: HD Rel\\Sub\n\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::string project = work + "W" + std::to_string(n) + ".qpj";
        std::string output = work + "W" + std::to_string(n++) + ".exe";
        MakeReadmeProject(product, project, c.desktopName, c.destination);
        DeleteFileA(output.c_str());
        BuilderProcess builder(Quoted(project), work + "window.txt");
        ASSERT_TRUE(builder.Started());
        HWND frame = builder.Frame();
        ASSERT_NE(nullptr, frame) << builder.Errors();
        // Build: a project without an output path asks for one first.
        PostMessageA(frame, WM_COMMAND, MAKEWPARAM(ID_TOOLS_BUILD, 0), 0);
        HWND box = builder.Dialog();
        ASSERT_NE(nullptr, box);
        if (!GetDlgItem(box, kMessageText)) {
            ChooseFile(box, output);
            box = builder.Dialog(30000, [](HWND w) { return GetDlgItem(w, kMessageText) != NULL; });
            ASSERT_NE(nullptr, box);
        }
        std::string text = guitest::GetText(GetDlgItem(box, kMessageText));
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        EXPECT_EQ(0u, text.find(c.message)) << text;
        guitest::SaveScreenshot(n == 1 ? "refused_desktop_name" : "refused_destination");
        AnswerDialog(box, IDOK);
        EXPECT_TRUE(guitest::WaitUntil([&] { return !IsWindow(box); }, 30000));
        EXPECT_FALSE(Exists(output));
        // Closed without saving (the chosen output path may count as a change).
        PostMessageA(frame, WM_CLOSE, 0, 0);
        HWND question = NULL;
        guitest::WaitUntil([&] {
            if (!builder.Running())
                return true;
            question = builder.Find(0, BuilderProcess::IsDialog);
            return question != NULL;
        }, 30000);
        if (question)
            AnswerDialog(question, IDNO);
        EXPECT_EQ("", builder.Wait(30000).Failure()) << builder.Errors();
    }
}

// The folders of drive C: that the installation makes for the product, outside its own folder.
struct Places {
    std::string forward, doubled, longTarget, menu;
};

class Destinations : public ::testing::Test {
protected:
    void SetUp() override
    {
        work_ = WorkDir() + "destinations\\";
        RemoveTree(work_);
        CreateDirectoryA(work_.c_str(), nullptr);
        places_.forward = ShellFolder(CSIDL_APPDATA) + "\\HD Vendor";
        places_.doubled = ShellFolder(CSIDL_WINDOWS) + "\\HaFwd";
        places_.longTarget = "C:\\HD Long";
        places_.menu = ShellFolder(CSIDL_PROGRAMS) + "\\HD Prod";
        RemoveProduct();
    }
    void TearDown() override { RemoveProduct(); }

    // Removes what an earlier failed run may have left.
    void RemoveProduct()
    {
        RemoveWithUninstaller(SampleUninstaller());
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kUninstallKey);
        for (const std::string& folder :
             {places_.forward, places_.doubled, places_.longTarget, places_.menu,
              ShellFolder(CSIDL_PROGRAMS) + "\\Hello Sample", work_ + "Program Files"})
            RemoveTree(folder + "\\");
        DeleteFileA((ShellFolder(CSIDL_DESKTOPDIRECTORY) + "\\Hello Sample.lnk").c_str());
    }

    std::string work_;
    Places places_;
};

// The last entry of the changed file-entry list whose strings hold text, stored unpacked:
// text is replaced by replacement of the same length. false when it is not there.
bool ReplaceEntryText(std::vector<uint8_t>& program, const std::string& text,
                      const std::string& replacement)
{
    if (text.size() != replacement.size() || !StoreRecordUnpacked(program, kRecordFileEntryList))
        return false;
    auto at = std::search(program.begin(), program.end(), text.begin(), text.end());
    if (at == program.end())
        return false;
    std::copy(replacement.begin(), replacement.end(), at);
    return true;
}

TEST_F(Destinations, ForwardSlashesAndLongTargetsAreInstalledAndRemovedCompletely)
{
    // The long target: the custom folder and the file's name make 257 characters.
    const std::string longName = "hd_long_target.txt";
    std::string longFolder = places_.longTarget + "\\" + std::string(120, 'a') + "\\";
    longFolder += std::string(257 - longFolder.size() - 1 - longName.size(), 'b');
    std::string longTarget = longFolder + "\\" + longName;
    ASSERT_EQ(257u, longTarget.size());

    std::string product = work_ + "product";
    CopyProduct(product, {"fwd.txt", "hafwd.txt", longName});
    std::string project = work_ + "Sample.qpj", built = work_ + "HelloSetup.exe";
    MakeProject(product, project, [&](CData& version) {
        Item(version, "fwd.txt")->SetDestination(FDEST_OTHER, "#AppData#/HD Vendor/Fwd");
        Item(version, "hafwd.txt")->SetDestination(FDEST_OTHER, "#Windows#/HaFwd//sub/");
        Item(version, longName.c_str())->SetDestination(FDEST_OTHER, longFolder.c_str());
        // Written "HD Prod\Tools" here (the builder refuses "/" in a folder); the installation
        // program below gets it with a forward slash, as a package of another builder may give it.
        CFileItem* readme = Item(version, "readme.txt");
        readme->m_strMenuFolder = "HD Prod\\Tools";
        readme->m_strMenuName = "HD Readme";
    });
    ASSERT_EQ(0u, RunTool("buildproject.exe", Quoted(project) + " " + Quoted(built)));
    std::string silent = work_ + "HelloSilent.exe", folder = work_ + "Program Files\\Hello Sample";
    std::string error;
    ASSERT_TRUE(WriteSilentInstaller(built, silent, folder, &error)) << error;
    std::vector<uint8_t> program = ReadFileBytes(silent);
    ASSERT_TRUE(ReplaceEntryText(program, "HD Prod\\Tools", "HD Prod/Tools"));
    WriteFileBytes(silent, program);

    std::set<std::string> before = Snapshot();
    HANDLE setup = Start(silent, "");
    ASSERT_NE(nullptr, setup);
    ASSERT_EQ(0u, Finish(setup, 60000));
    const std::string installed[] = {
        places_.forward + "\\Fwd\\fwd.txt",
        places_.doubled + "\\sub\\hafwd.txt",
        longTarget,
        places_.menu + "\\Tools\\HD Readme.lnk",
        folder + "\\hello.exe",
    };
    for (const std::string& path : installed)
        EXPECT_TRUE(Exists(path)) << path;
    std::vector<uint8_t> bytes = ReadFileBytes(longTarget);
    EXPECT_EQ(longName, std::string(bytes.begin(), bytes.end()));
    std::string added = Difference(Snapshot(), before);
    EXPECT_EQ(std::string::npos, added.find(".$$")) << "a temporary file stayed:\n" << added;
    printf("installed:\n%s", added.c_str());

    std::string uninstaller = SampleUninstaller();
    ASSERT_TRUE(Exists(uninstaller)) << uninstaller;
    HANDLE run = Start(uninstaller, "/Q");
    ASSERT_NE(nullptr, run);
    EXPECT_EQ(0u, Finish(run, 60000));
    ASSERT_TRUE(WaitUntilGone(uninstaller, 30000));
    // The batch file that deleted the uninstaller removes its folder after it.
    EXPECT_TRUE(WaitUntilGone(folder, 30000)) << folder;
    // Every folder made for the product is gone with its files: the Start menu keeps no empty
    // "HD Prod", the application data no "HD Vendor", the Windows folder no "HaFwd".
    for (const std::string& path : {places_.forward, places_.doubled, places_.longTarget,
                                    places_.menu, folder})
        EXPECT_FALSE(Exists(path)) << path;
    EXPECT_EQ("", Difference(Snapshot(), before));
}

}  // namespace
