// The sample's installation program walked like a person into faults it must report on its End
// page: a user's folder standing where one of the product's files goes, and a volume file of a
// split installation program that is missing. Each run is a process of its own under Wine.
#include <gtest/gtest.h>

#include <windows.h>
#include <ctype.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "guitest.h"
#include "testio.h"
#include "uninstal_driver.h"
#include "wizard_walker.h"

namespace {

using walker::PageKind;

const int kNext = 1, kCancel = 2;
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hello Sample";
const char kUserText[] = "the user's own notes, not the product's";

using driver::Exists;
using driver::RunTool;
using driver::WorkDir;

// Every name below folder (files and folders, relative, with a trailing backslash for folders).
void ListTree(const std::string& folder, const std::string& prefix, std::vector<std::string>* out)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out->push_back(prefix + name + "\\");
            ListTree(folder + "\\" + name, prefix + name + "\\", out);
        } else {
            out->push_back(prefix + name);
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// The renames and deletions waiting for the next restart, as one text in lower case.
std::string PendingRenames()
{
    char value[32768] = "";
    DWORD size = sizeof value - 2;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager",
                     "PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, nullptr, value,
                     &size) != ERROR_SUCCESS)
        return "";
    std::string text(value, size);
    for (char& c : text)
        c = c == 0 ? '|' : (char)tolower((unsigned char)c);
    return text;
}

class WizardFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        work_ = WorkDir() + "faults\\";
        RemoveTree(work_);
        CreateDirectoryA(work_.c_str(), nullptr);
        std::string product = work_ + "product";
        ASSERT_TRUE(guitest::CopySampleProduct(product + "\\"));
        project_ = work_ + "Sample.qpj";
        ASSERT_EQ(0u, RunTool("make_sample_project.exe",
                              "\"" + product + "\" \"" + project_ + "\""));
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kUninstallKey);
    }

    void TearDown() override
    {
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kUninstallKey);
        RegDeleteTreeA(HKEY_CURRENT_USER, kUninstallKey);
    }

    // Builds the sample (split into volume files with a part size in KB when parts is set).
    std::string Build(const std::string& name, const char* parts)
    {
        std::string installer = work_ + name;
        std::string arguments = "\"" + project_ + "\" \"" + installer + "\"";
        if (parts)
            arguments += std::string(" /P ") + parts;
        EXPECT_EQ(0u, RunTool("buildproject.exe", arguments));
        return installer;
    }

    // Walks the wizard into folder up to its End page: the End page's report and the exit code.
    void WalkToEnd(const std::string& installer, const std::string& folder, std::string* report,
                   DWORD* code)
    {
        walker::Walker walk;
        ASSERT_TRUE(walk.Start(installer));
        walker::Page page;
        ASSERT_TRUE(walk.WaitForPage(&page));
        ASSERT_STREQ("text", walker::KindName(page.kind));   // Welcome
        walk.PressBar(kNext);
        ASSERT_TRUE(walk.WaitForPage(&page));
        ASSERT_STREQ("licence", walker::KindName(page.kind));
        walk.Press(walk.Control(1002));
        ASSERT_TRUE(
            guitest::WaitUntil([&] { return IsWindowEnabled(walk.Control(kNext)) != FALSE; }));
        walk.PressBar(kNext);
        ASSERT_TRUE(walk.WaitForPage(&page));
        ASSERT_STREQ("folder", walker::KindName(page.kind));
        walk.Type(1004, folder.c_str());
        walk.PressBar(kNext);
        ASSERT_TRUE(walk.WaitForPage(&page));   // the folder exists: no question
        ASSERT_STREQ("text", walker::KindName(page.kind));   // Confirmation
        walk.PressBar(kNext);
        ASSERT_TRUE(walk.WaitForPage(&page));
        if (page.kind == PageKind::kInstalling) {
            ASSERT_TRUE(walk.WaitForPage(&page));
        }
        walk.Screenshot("faults-end");
        ASSERT_STREQ("end", walker::KindName(page.kind));
        *report = walk.Text(1000);
        walk.PressBar(kCancel);
        *code = walk.WaitForExit(30000);
    }

    std::string work_, project_;
};

TEST_F(WizardFaults, AFolderWhereAFileGoesStopsTheInstallationAndStaysAsItWas)
{
    const std::string installer = Build("HelloSetup.exe", nullptr);
    for (const char* name : {"readme.txt", "Uninstal.exe"}) {
        SCOPED_TRACE(name);
        const std::string folder = work_ + "Hello Sample";
        RemoveTree(folder);
        CreateDirectoryA(folder.c_str(), nullptr);
        // The user's folder, with a file and a folder of its own, under the product file's name.
        const std::string users = folder + "\\" + name;
        CreateDirectoryA(users.c_str(), nullptr);
        CreateDirectoryA((users + "\\inner").c_str(), nullptr);
        WriteFileBytes(users + "\\notes.txt", kUserText, strlen(kUserText));
        WriteFileBytes(users + "\\inner\\more.txt", kUserText, strlen(kUserText));

        std::string report;
        DWORD code = 0;
        WalkToEnd(installer, folder, &report, &code);
        EXPECT_EQ(17u, code) << report;
        EXPECT_NE(std::string::npos, report.find("Cannot create the following file:")) << report;
        EXPECT_NE(std::string::npos, report.find(users)) << report;

        // The folder and all it holds are where they were; nothing was moved aside or put off
        // to the restart.
        std::vector<std::string> tree;
        ListTree(users, "", &tree);
        std::sort(tree.begin(), tree.end());
        EXPECT_EQ((std::vector<std::string>{"inner\\", "inner\\more.txt", "notes.txt"}), tree);
        std::vector<uint8_t> notes = ReadFileBytes(users + "\\notes.txt");
        EXPECT_EQ(std::string(kUserText), std::string(notes.begin(), notes.end()));
        std::vector<std::string> beside;
        ListTree(folder, "", &beside);
        for (const std::string& n : beside)
            EXPECT_EQ(std::string::npos, n.find(".$")) << n;
        std::string lower = "hello sample\\" + std::string(name);
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        EXPECT_EQ(std::string::npos, PendingRenames().find(lower)) << PendingRenames();
        // The uninstaller comes first: stopped there, nothing of the product is installed.
        if (std::string(name) == "Uninstal.exe") {
            EXPECT_FALSE(Exists(folder + "\\hello.exe"));
        }
    }
}

TEST_F(WizardFaults, AMissingVolumeFileIsNamedOnTheEndPage)
{
    const std::string installer = Build("HelloParts.exe", "64");
    const std::string second = work_ + "HelloParts.D02";
    ASSERT_TRUE(Exists(work_ + "HelloParts.D01"));
    ASSERT_TRUE(Exists(second)) << "the sample spans three volume files at 64 KB";
    ASSERT_TRUE(DeleteFileA(second.c_str()));
    const std::string folder = work_ + "Hello Parts";
    CreateDirectoryA(folder.c_str(), nullptr);

    std::string report;
    DWORD code = 0;
    WalkToEnd(installer, folder, &report, &code);
    EXPECT_EQ(18u, code) << report;
    EXPECT_NE(std::string::npos, report.find("File corrupt or unreadable:")) << report;
    EXPECT_NE(std::string::npos, report.find(second)) << report;
    EXPECT_EQ(std::string::npos, report.find(installer)) << report;
}

}  // namespace
