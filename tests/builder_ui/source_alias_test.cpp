// One source folder reached by several names: a drive letter mapped to the folder two levels
// above it (the product is <drive>\f2\Prod Folder\), its long path and its 8.3 name. Whatever
// name the project gives the source folder, and whatever name the project file was opened by or
// the output was typed with, the builder compares what the file system says: the proposals of a
// Save As and of a build leave the source folder, the edited project file is no file of the
// product, and a build never packs its own output.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "builder_process.h"
#include "dataarray.h"
#include "fileitem.h"
#include "guitest.h"
#include "mapped_drive.h"
#include "package_check.h"
#include "placeid.h"
#include "projectfile.h"
#include "quvdoc.h"
#include "resource.h"
#include "scan.h"
#include "testio.h"
#include "window_ids.h"

namespace {

// The file that marks the test's mapped folder, so that a mapping an earlier run left is found.
const char kMarker[] = "source_alias_test.mark";

std::string ShortPath(const std::string& path)
{
    char buf[MAX_PATH] = "";
    DWORD n = GetShortPathNameA(path.c_str(), buf, sizeof buf);
    return n && n < sizeof buf ? std::string(buf) : std::string();
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

FILETIME WriteTime(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

class SourceAlias : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_work = CurrentFolder();
        m_top = m_work + "alias\\";
        RemoveTree(m_top);
        CreateDirectoryA(m_top.c_str(), NULL);
        WriteFileBytes(m_top + kMarker, "x", 1);
        CreateDirectoryA((m_top + "f2").c_str(), NULL);
        m_product = m_top + "f2\\Prod Folder\\";
        ASSERT_TRUE(guitest::CopySampleProduct(m_product));
        // The letters after those that other tests map (R on).
        m_drive.reset(new MappedDrive(m_top, DRIVE_FIXED, 'k', 'p', kMarker));
        ASSERT_FALSE(m_drive->Root().empty()) << "no drive letter could be mapped";
        m_root = m_drive->Root();
        m_alias = m_root + "f2\\Prod Folder\\";
        ASSERT_TRUE(Exists(m_alias + "readme.txt"));
        m_short = ShortPath(m_product);
        ASSERT_FALSE(m_short.empty());
        ASSERT_NE(m_short, m_product) << "the file system gives no 8.3 name";
    }
    void TearDown() override { m_drive.reset(); }

    std::unique_ptr<MappedDrive> m_drive;
    std::string m_work, m_top, m_root;
    // The product folder by its long path, through the mapped drive and by its 8.3 name; each
    // ends with a backslash.
    std::string m_product, m_alias, m_short;
};

TEST_F(SourceAlias, NamesOfOneFileOrFolderAreOnePlace)
{
    struct Case
    {
        std::string a, b;
        bool same;
    } cases[] = {
        {m_product + "readme.txt", m_alias + "readme.txt", true},
        {m_short + "README.TXT", m_alias + "readme.txt", true},
        {m_product, m_alias, true},
        {m_product, m_alias.substr(0, m_alias.size() - 1), true},
        {m_alias + "..\\Prod Folder\\.\\licence.txt", m_product + "licence.txt", true},
        {m_root, m_top, true},
        {m_top + "f2", m_root + "F2\\", true},
        // Files not written yet: the same name in one folder under two names.
        {m_product + "P.exe", m_alias + "p.EXE", true},
        {m_short + "gone\\P.exe", m_alias + "gone\\P.exe", true},
        {m_product + "P.exe", m_alias + "Q.exe", false},
        {m_product + "readme.txt", m_alias + "licence.txt", false},
        {m_product, m_root + "f2\\", false},
        {m_product + "readme.txt", "", false},
        {"", "", false},
        // Under Wine the roots of two file systems that it places on no drive give one serial
        // number and one index: they are still two folders.
        {"Z:\\dev\\", "Z:\\dev\\shm\\", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSamePlace(c.a.c_str(), c.b.c_str()) != FALSE, c.same) << c.a << " | " << c.b;
        EXPECT_EQ(IsSamePlace(c.b.c_str(), c.a.c_str()) != FALSE, c.same) << c.b << " | " << c.a;
    }
}

TEST_F(SourceAlias, FolderContainsEveryNameOfWhatLiesInIt)
{
    CreateDirectoryA((m_top + "f2\\Prod Folder Two").c_str(), NULL);
    struct Case
    {
        std::string path, folder;
        bool inside;
    } cases[] = {
        {m_alias, m_product, true},
        {m_product + "readme.txt", m_alias, true},
        {m_short + "sub\\deeper\\", m_alias, true},  // not made yet
        {m_alias + "x.exe", m_short, true},
        {m_alias, m_top, true},
        {m_root + "f2\\", m_product, false},
        {m_root + "f2\\Prod Folder Two\\", m_product, false},
        {m_top + "f2\\Prod Folder Two\\new.exe", m_alias, false},
        {m_product, m_product + "missing\\", false},
        {m_product, "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsInFolder(c.path.c_str(), c.folder.c_str()) != FALSE, c.inside) << c.path << " in " << c.folder;
}

// The folder above a folder's path (both with their final backslash), as text.
std::string Up(const std::string& folder)
{
    return folder.substr(0, folder.rfind('\\', folder.size() - 2) + 1);
}

// The proposals of a first Save As (from the current folder) and of a build without an output
// path lie outside the source folder under whichever name each path uses.
TEST_F(SourceAlias, ProposalsLeaveTheSourceUnderAnyName)
{
    std::string f2 = m_top + "f2\\", aliasF2 = m_root + "f2\\";
    struct Case
    {
        std::string source, projectPath, current;
        std::string folder, installer;  // proposed
    } cases[] = {
        // The project file inside the source: the folder above it, from the current folder.
        {m_alias, m_product + "P.qpj", m_product, f2, f2 + "P.exe"},
        {m_alias, m_product + "P.qpj", m_short + "sub", Up(m_short), Up(m_short) + "P.exe"},
        {m_short, m_alias + "P.qpj", m_alias, aliasF2, aliasF2 + "P.exe"},
        {m_product, m_alias + "P.qpj", m_alias + "sub\\", aliasF2, aliasF2 + "P.exe"},
        // Beside the product: its own folder.
        {m_alias, f2 + "P.qpj", m_product, f2, f2 + "P.exe"},
        // The mapped drive's root as the source: its folder under the other name lies in it, and
        // nothing on the drive lies outside (the name alone).
        {m_root, m_product + "P.qpj", f2, m_work, m_work + "P.exe"},
        {m_root, m_alias + "P.qpj", aliasF2, "", "P.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " | " + c.projectPath + " | " + c.current);
        CDataArray project;
        project.Reset();
        CData* version = project.m_versions.AddNew();
        version->m_sourceFolders.RemoveAll();
        version->m_sourceFolders.Add(c.source.c_str());
        EXPECT_STREQ((const char*)ProposeProjectFolder(project, c.current.c_str()), c.folder.c_str());
        EXPECT_STREQ((const char*)ProposeInstallerPath(project, c.projectPath.c_str(), "P.qpj", c.current.c_str()),
                     c.installer.c_str());
    }
}

// A scan of the source folder under one name leaves out the project file opened under another;
// a file of that name elsewhere in the folder is the product's.
TEST_F(SourceAlias, ScanLeavesOutTheEditedProjectFileUnderAnyName)
{
    WriteFileBytes(m_product + "Project File.qpj", "p", 1);
    CreateDirectoryA((m_product + "sub").c_str(), NULL);
    WriteFileBytes(m_product + "sub\\Project File.qpj", "q", 1);
    std::string shortFile = ShortPath(m_product + "Project File.qpj");
    ASSERT_NE(shortFile, m_product + "Project File.qpj");
    struct Case
    {
        std::string edited, scanned;
    } cases[] = {
        {m_product + "Project File.qpj", m_alias},
        {m_alias + "project file.QPJ", m_product},
        {m_product + "Project File.qpj", m_short},
        {shortFile, m_alias},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edited + " | " + c.scanned);
        SetEditedProjectFile(c.edited.c_str());
        CFileItemArray list;
        list.ScanFolder(c.scanned.c_str(), c.scanned.c_str(), TRUE);
        EXPECT_EQ(list.Find("Project File.qpj"), nullptr);
        EXPECT_NE(list.Find("sub\\Project File.qpj"), nullptr);
        EXPECT_NE(list.Find("readme.txt"), nullptr);
    }
    SetEditedProjectFile(NULL);
}

// A running Borvane.exe with its standard error going to a file of the work folder.
struct Builder : BuilderProcess
{
    explicit Builder(const std::string& args) : BuilderProcess(args, CurrentFolder() + "stderr.txt") {}
};

void Command(HWND frame, UINT id)
{
    PostMessageA(frame, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

bool IsFileDialog(HWND w)
{
    return guitest::FindControl(w, cmb2) != NULL;
}

// The Build page's button while it reads the text.
bool BuildButtonReads(HWND frame, const char* text)
{
    HWND button = guitest::FindControl(frame, 1035);
    return button && guitest::GetText(button) == text;
}

// What the package holds and whether it checks out, as the installation program reads it.
std::string PackageProblems(const std::string& installer, const std::string& projectPath)
{
    CDataArray project;
    if (!LoadProjectFile(project, projectPath.c_str()))
        return "cannot load " + projectPath;
    PackageReport report = CheckPackage(installer, [&](int v, const std::string& path) -> std::string {
        int folder;
        if (v < 0 || v >= project.m_versions.GetSize() || !project.m_versions[v]->FindFile(path.c_str(), folder))
            return "";
        return (LPCSTR)(project.m_versions[v]->GetSourceFolder(folder) + path.c_str());
    });
    std::string problems = report.ErrorText();
    for (const char* name : {"P.qpj", "P.exe"})
        if (report.Find(0, name))
            problems += std::string("the package holds ") + name + "\n";
    if (!report.Find(0, "readme.txt"))
        problems += "the package lacks readme.txt\n";
    return problems;
}

// The author opens the project (by one name), builds into a file of the source folder that is
// typed with another name (or accepts the known output), saves and closes; twice in a row. The
// build proposes the folder above the source, the project file is never listed, and neither
// installer holds the project file or an installer.
TEST_F(SourceAlias, TwoBuildsAndSavesShipNeitherOutputNorProject)
{
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Vantorel");
    DWORD off = 0;
    RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\Vantorel\\Parcelon\\General", "wizard", REG_DWORD, &off, sizeof off);
    struct Case
    {
        const char* name;
        std::string source;   // as the project stores it
        std::string project;  // as the builder opens it
        std::string output;   // as the author types it
    } cases[] = {
        {"drive_source", m_alias, m_product + "P.qpj", m_product + "P.exe"},
        {"drive_project", m_product, m_alias + "P.qpj", m_product + "P.exe"},
        {"short_source", m_short, m_product + "P.qpj", m_alias + "P.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileA((m_product + "P.qpj").c_str());
        DeleteFileA((m_product + "P.exe").c_str());
        std::string source = c.source.substr(0, c.source.size() - 1);  // a backslash would escape the quote
        ASSERT_EQ(guitest::RunProgram("make_sample_project.exe", "\"" + source + "\" \"" + c.project + "\""), 0u);
        {
            CDataArray loaded;
            ASSERT_TRUE(LoadProjectFile(loaded, c.project.c_str()));
            loaded.m_strOutputPath.Empty();
            ASSERT_TRUE(SaveProjectFile(loaded, c.project.c_str()));
        }
        std::string output = m_product + "P.exe";
        for (int run = 1; run <= 2; run++) {
            SCOPED_TRACE(run);
            FILETIME before = WriteTime(output);
            Builder b("\"" + c.project + "\"");
            HWND frame = b.Frame();
            ASSERT_NE(frame, nullptr) << b.Errors();
            Command(frame, ID_TOOLS_BUILD);
            HWND save = b.Dialog();
            ASSERT_NE(save, nullptr);
            ASSERT_TRUE(IsFileDialog(save)) << guitest::GetText(save) << ": another box than the file dialog";
            FileDialogProposal proposal = ReadFileDialogProposal(save);
            if (run == 1) {
                // Outside the source folder, under the name the project file was opened by.
                EXPECT_EQ(proposal.name, "P.exe");
                EXPECT_EQ(proposal.folder, "f2");
                ChooseFile(save, c.output);
            } else {
                EXPECT_EQ(proposal.name, "P.exe");
                AnswerDialog(save, IDOK);
                HWND replace = b.Dialog(30000, [](HWND w) { return !IsFileDialog(w); });
                ASSERT_NE(replace, nullptr);
                AnswerDialog(replace, IDYES);
            }
            ASSERT_TRUE(guitest::WaitUntil([&] {
                FILETIME now = WriteTime(output);
                return Exists(output) && CompareFileTime(&now, &before) != 0 && BuildButtonReads(frame, "&Build");
            }, 60000)) << "no installation program at " << output << "\n" << b.Errors();
            Command(frame, ID_FILE_SAVE);
            ASSERT_TRUE(guitest::WaitUntil([&] { return guitest::GetText(frame) == BUILDER_FRAME_TITLE " - P.qpj"; },
                                           30000)) << guitest::GetText(frame);
            PostMessageA(frame, WM_CLOSE, 0, 0);
            EXPECT_EQ(b.Wait(), 0u) << b.Errors();

            EXPECT_EQ(PackageProblems(output, c.project), "");
            EXPECT_EQ(guitest::RunProgram("checkpackage.exe", "\"" + output + "\" \"" + c.project + "\""), 0u);
            CDataArray saved;
            ASSERT_TRUE(LoadProjectFile(saved, c.project.c_str()));
            EXPECT_EQ(saved.m_versions[0]->m_fileLists[0]->Find("P.qpj"), nullptr);
            // The second opening's rescan lists the first installer: only the build leaves it out.
            if (run == 2) {
                EXPECT_NE(saved.m_versions[0]->m_fileLists[0]->Find("P.exe"), nullptr);
            }
        }
    }
}

}  // namespace
