// Source folders scanned into file lists that keep the settings of known files; progress text,
// cancelling with the Escape key (through the cancel hook), and the "/Z" switch.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>
#include "data.h"
#include "fileitem.h"
#include "scan.h"
#include "wizardres.h"
#include "testio.h"

namespace {

std::string Cwd()
{
    char buffer[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, buffer);
    return buffer;
}

// A folder of the test's working directory, made afresh with the given files (relative paths,
// sub-folders created as needed). Returns its absolute path with a trailing backslash.
std::string MakeFolder(const std::string& name, const std::vector<std::string>& files)
{
    std::string root = Cwd() + "\\" + name;
    RemoveTree(root);
    CreateDirectoryA(root.c_str(), NULL);
    for (const std::string& f : files) {
        std::string path = root + "\\" + f;
        for (size_t at = path.find('\\', root.size() + 1); at != std::string::npos;
             at = path.find('\\', at + 1))
            CreateDirectoryA(path.substr(0, at).c_str(), NULL);
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        CloseHandle(h);
    }
    return root + "\\";
}

std::set<std::string> Paths(const CFileItemArray& list)
{
    std::set<std::string> out;
    for (INT_PTR i = 0; i < list.GetSize(); i++)
        out.insert((const char*)list[i]->m_strPath);
    return out;
}

std::set<std::string> Names(const CStringArray& names)
{
    std::set<std::string> out;
    for (INT_PTR i = 0; i < names.GetSize(); i++)
        out.insert((const char*)names[i]);
    return out;
}

// The cancel hook of a test: the scan is stopped at the given call (1 = after the first file).
int g_cancelAt = 0;
int g_cancelCalls = 0;
BOOL CancelAtCall()
{
    return ++g_cancelCalls == g_cancelAt;
}

std::vector<std::string> g_status;
void RecordStatus(const char* text)
{
    g_status.push_back(text);
}

class Scan : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_cancelAt = 0;
        g_cancelCalls = 0;
        g_status.clear();
        SetScanCancelProc(CancelAtCall);
        SetScanStatusProc(RecordStatus);
        SetNoRescan(FALSE);
    }
    void TearDown() override
    {
        SetScanCancelProc(NULL);
        SetScanStatusProc(NULL);
        SetNoRescan(FALSE);
        SetEditedProjectFile(NULL);
    }
};

// A version whose folders are scanned fresh (no known files).
void Rescan(CData& version, const std::vector<std::string>& folders, CStringArray* added = NULL,
            CStringArray* removed = NULL)
{
    CStringArray names;
    for (const std::string& f : folders)
        names.Add(CString(f.c_str()));
    CFolderLists lists;
    lists.SetSize((INT_PTR)folders.size());
    version.RescanSourceDirectories(names, lists, added, removed);
}

}  // namespace

TEST_F(Scan, ListsFilesRelativeToTheFolder)
{
    std::string root = MakeFolder("tree", {"a.txt", "sub\\b.txt", "sub\\deeper\\c.DLL", "Lib.OCX"});
    SetFileAttributesA((root + "a.txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    struct Case
    {
        BOOL subFolders;
        std::set<std::string> paths;
    };
    const Case cases[] = {
        {TRUE, {"a.txt", "sub\\b.txt", "sub\\deeper\\c.DLL", "Lib.OCX"}},
        {FALSE, {"a.txt", "Lib.OCX"}},
    };
    for (const Case& c : cases) {
        CFileItemArray list;
        list.ScanFolder(root.c_str(), root.c_str(), c.subFolders);
        EXPECT_EQ(c.paths, Paths(list)) << c.subFolders;
        for (INT_PTR i = 0; i < list.GetSize(); i++) {
            CString upper = list[i]->m_strPath;
            upper.MakeUpper();
            DWORD shared = (upper.Right(4) == ".DLL" || upper.Right(4) == ".OCX") ? 0x400 : 0;
            EXPECT_EQ(0xFE000u | shared, list[i]->m_dwFlags) << (const char*)list[i]->m_strPath;
            EXPECT_EQ(list[i], list.Find(upper));
        }
        // A second scan adds nothing that the list already holds, whatever the letter case.
        list[0]->m_strPath.MakeUpper();
        list.FreeIndex();
        list.ScanFolder(root.c_str(), root.c_str(), c.subFolders);
        EXPECT_EQ(c.paths.size(), (size_t)list.GetSize());
    }

    // A sub-folder scanned on its own, relative to the root.
    CFileItemArray sub;
    sub.ScanFolder(root.c_str(), (root + "sub\\").c_str(), FALSE);
    EXPECT_EQ(std::set<std::string>{"sub\\b.txt"}, Paths(sub));

    // The progress text: the status text, a blank and the relative path, after each file.
    EXPECT_EQ("Press ESC to cancel : sub\\b.txt", g_status.back());
    CString statusText; // the status text is the builder's string
    statusText.LoadString(IDS_SCAN_STATUS);
    EXPECT_STREQ("Press ESC to cancel :", statusText);
    CFileItemArray missing;
    missing.ScanFolder(root.c_str(), (root + "nothing here\\").c_str(), TRUE);
    EXPECT_EQ(0, missing.GetSize());
}

TEST_F(Scan, CancelEmptiesTheListAndRaisesTheUserException)
{
    std::string root = MakeFolder("cancel", {"1.txt", "2.txt", "d\\3.txt", "d\\4.txt"});
    CFileItemArray list;
    list.Add(new CFileItem(CString("known.txt")));
    g_cancelAt = 3;
    bool raised = false;
    try {
        list.ScanFolder(root.c_str(), root.c_str(), TRUE);
    } catch (CUserException* e) {
        raised = true;
        e->Delete();
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(0, list.GetSize());
    EXPECT_FALSE(list.HasIndex());
    EXPECT_EQ(3, g_cancelCalls);
    EXPECT_EQ(2u, g_status.size());
}

TEST_F(Scan, RescanKeepsTheSettingsOfKnownFilesAndReportsChanges)
{
    std::string root = MakeFolder("rescan", {"Keep.txt", "case.txt", "sub\\new.txt", "added.bin"});
    CData version;
    Rescan(version, {root});
    ASSERT_EQ(1, version.m_fileLists.GetSize());
    ASSERT_EQ(4, version.m_fileLists[0]->GetSize());

    // The author's settings, and a file that has since gone from the disk.
    CFileItemArray& list = *version.m_fileLists[0];
    list.Find("Keep.txt")->m_dwFlags |= 0x80;
    list.Find("Keep.txt")->m_strMenuName = "Keep shortcut";
    list.Find("case.txt")->m_strPath = "CASE.TXT";
    list.Find("CASE.TXT")->m_nDestination = 3;
    list.FreeIndex();
    list.Add(new CFileItem(CString("gone.txt")));
    list.Find("gone.txt")->m_strMenuName = "Gone";
    DeleteFileA((root + "added.bin").c_str());
    list.FreeIndex();
    for (INT_PTR i = 0; i < list.GetSize(); i++)
        if (list[i]->m_strPath == "added.bin") {
            list.RemoveAt(i);
            break;
        }
    HANDLE h = CreateFileA((root + "fresh.dll").c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    CloseHandle(h);

    CStringArray added, removed;
    added.Add(CString("FRESH.DLL")); // already reported: not added twice
    CStringArray folders;
    folders.Add(CString(root.c_str()));
    // The version's own lists are the known ones.
    version.RescanSourceDirectories(folders, version.m_fileLists, &added, &removed);

    const CFileItemArray& now = *version.m_fileLists[0];
    EXPECT_EQ((std::set<std::string>{"Keep.txt", "CASE.TXT", "sub\\new.txt", "fresh.dll"}), Paths(now));
    EXPECT_EQ(0xFE080u, now.Find("keep.txt")->m_dwFlags);
    EXPECT_STREQ("Keep shortcut", now.Find("keep.txt")->m_strMenuName);
    EXPECT_EQ(3, now.Find("case.txt")->m_nDestination);
    EXPECT_EQ(0xFE400u, now.Find("fresh.dll")->m_dwFlags);
    EXPECT_EQ(std::set<std::string>{"FRESH.DLL"}, Names(added));
    EXPECT_EQ(std::set<std::string>{"gone.txt"}, Names(removed));
    EXPECT_TRUE(now.HasIndex());
    ASSERT_EQ(1, version.m_sourceFolders.GetSize());
    EXPECT_STREQ(root.c_str(), version.m_sourceFolders[0]);

    // Without name lists, the same rescan reports nothing and changes nothing.
    version.RescanSourceDirectories(folders, version.m_fileLists, NULL, NULL);
    EXPECT_EQ(0xFE080u, version.m_fileLists[0]->Find("keep.txt")->m_dwFlags);
}

TEST_F(Scan, FoldersAreScannedInTheirOrderAndFileLookupFollowsIt)
{
    std::string one = MakeFolder("one", {"same.txt", "first.txt"});
    std::string two = MakeFolder("two", {"same.txt", "second.txt"});
    CData version;
    CStringArray added;
    Rescan(version, {one, "", two}, &added);
    ASSERT_EQ(3, version.m_fileLists.GetSize());
    EXPECT_EQ(2, version.m_fileLists[0]->GetSize());
    EXPECT_EQ(0, version.m_fileLists[1]->GetSize());
    EXPECT_EQ(2, version.m_fileLists[2]->GetSize());
    EXPECT_EQ((std::set<std::string>{"same.txt", "first.txt", "second.txt"}), Names(added));
    EXPECT_EQ(3, added.GetSize()); // "same.txt" of the second folder is not named again

    struct Case
    {
        const char* path;
        bool found;
        int folder;
    };
    const Case cases[] = {{"SAME.txt", true, 0}, {"second.txt", true, 2}, {"first.txt", true, 0},
                          {"absent.txt", false, 0}};
    for (const Case& c : cases) {
        int folder = 99;
        CFileItem* item = version.FindFile(c.path, folder);
        EXPECT_EQ(c.found, item != NULL) << c.path;
        EXPECT_EQ(c.folder, folder) << c.path;
        if (item) {
            EXPECT_EQ(version.m_fileLists[c.folder]->Find(c.path), item);
        }
    }

    // The default version: one empty folder, one empty list, nothing scanned.
    g_cancelCalls = 0;
    CData fresh;
    Rescan(fresh, {""});
    EXPECT_EQ(1, fresh.m_fileLists.GetSize());
    EXPECT_EQ(0, fresh.m_fileLists[0]->GetSize());
    EXPECT_EQ(0, g_cancelCalls);
}

TEST_F(Scan, ACancelledFolderKeepsItsPreviousListAndSettings)
{
    std::string a = MakeFolder("a", {"a1.txt", "a2.txt"});
    std::string b = MakeFolder("b", {"b1.txt", "b2.txt", "b3.txt"});
    std::string c = MakeFolder("c", {"c1.txt"});
    CData version;
    Rescan(version, {a, b, c});
    version.m_fileLists[1]->Find("b2.txt")->m_dwFlags |= 0x1000;
    // Files change on disk in every folder.
    for (const std::string& f : {a + "a3.txt", b + "b4.txt", c + "c2.txt"})
        CloseHandle(CreateFileA(f.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL));

    g_cancelCalls = 0;
    g_cancelAt = 4; // the first file of the second folder
    CStringArray folders, added, removed;
    for (const std::string& f : {a, b, c})
        folders.Add(CString(f.c_str()));
    version.RescanSourceDirectories(folders, version.m_fileLists, &added, &removed);

    EXPECT_EQ((std::set<std::string>{"a1.txt", "a2.txt", "a3.txt"}), Paths(*version.m_fileLists[0]));
    EXPECT_EQ((std::set<std::string>{"b1.txt", "b2.txt", "b3.txt"}), Paths(*version.m_fileLists[1]));
    EXPECT_EQ((std::set<std::string>{"c1.txt", "c2.txt"}), Paths(*version.m_fileLists[2]));
    EXPECT_EQ(0xFF000u, version.m_fileLists[1]->Find("b2.txt")->m_dwFlags);
    EXPECT_EQ((std::set<std::string>{"a3.txt", "c2.txt"}), Names(added));
    EXPECT_TRUE(removed.GetSize() == 0);

    // Given lists that are missing count as empty: their files are all new.
    CData other;
    CFolderLists none;
    CStringArray more;
    g_cancelAt = 0;
    other.RescanSourceDirectories(folders, none, &more, NULL);
    EXPECT_EQ(3, other.m_fileLists.GetSize());
    EXPECT_EQ(9, more.GetSize());
}

TEST_F(Scan, AMissingFolderReportsItsFilesRemoved)
{
    std::string root = MakeFolder("vanishing", {"x.txt", "y.txt"});
    CData version;
    Rescan(version, {root});
    RemoveTree(root.substr(0, root.size() - 1));
    CStringArray folders, removed;
    folders.Add(CString(root.c_str()));
    version.RescanSourceDirectories(folders, version.m_fileLists, NULL, &removed);
    EXPECT_EQ(0, version.m_fileLists[0]->GetSize());
    EXPECT_EQ((std::set<std::string>{"x.txt", "y.txt"}), Names(removed));
}

TEST_F(Scan, NoRescanSwitchLeavesTheVersionAlone)
{
    std::string root = MakeFolder("kept", {"k.txt"});
    CData version;
    Rescan(version, {root});
    version.m_fileLists[0]->Find("k.txt")->m_nDestination = 2;
    SetNoRescan(TRUE);
    CStringArray added, removed;
    Rescan(version, {MakeFolder("other", {"o.txt"})}, &added, &removed);
    ASSERT_EQ(1, version.m_sourceFolders.GetSize());
    EXPECT_STREQ(root.c_str(), version.m_sourceFolders[0]);
    EXPECT_EQ(2, version.m_fileLists[0]->Find("k.txt")->m_nDestination);
    EXPECT_EQ(0, added.GetSize());
    EXPECT_EQ(0, removed.GetSize());
}

static std::string ShortPath(const std::string& path)
{
    char buffer[MAX_PATH] = "";
    DWORD n = GetShortPathNameA(path.c_str(), buffer, sizeof buffer);
    return n && n < sizeof buffer ? buffer : path;
}

// A project saved inside its own source folder is never one of the product's files; other
// project files, and a file of the same name in a sub-folder, are.
TEST_F(Scan, TheEditedProjectFileIsNeverListed)
{
    std::string root = MakeFolder("withproject", {"Install.qpj", "app.exe", "Other.qpj", "sub\\Install.qpj"});
    struct Case
    {
        const char* name;
        std::string edited; // the project file being edited
        std::set<std::string> paths;
    };
    const Case cases[] = {
        {"no project file", "", {"Install.qpj", "app.exe", "Other.qpj", "sub\\Install.qpj"}},
        {"the project in the folder", root + "Install.qpj", {"app.exe", "Other.qpj", "sub\\Install.qpj"}},
        // However the path is written: letter case, a folder and its parent, a short name.
        {"other letter case", root + "INSTALL.QPJ", {"app.exe", "Other.qpj", "sub\\Install.qpj"}},
        {"through the sub-folder", root + "sub\\..\\Install.qpj", {"app.exe", "Other.qpj", "sub\\Install.qpj"}},
        {"its short name", ShortPath(root + "Install.qpj"), {"app.exe", "Other.qpj", "sub\\Install.qpj"}},
        {"the project in the sub-folder", root + "sub\\Install.qpj", {"Install.qpj", "app.exe", "Other.qpj"}},
        {"a project elsewhere", Cwd() + "\\Install.qpj", {"Install.qpj", "app.exe", "Other.qpj", "sub\\Install.qpj"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetEditedProjectFile(c.edited.c_str());
        CFileItemArray list;
        list.ScanFolder(root.c_str(), root.c_str(), TRUE);
        EXPECT_EQ(c.paths, Paths(list));
    }

    // The rescan of a version that knew the project file as one of its files drops it.
    SetEditedProjectFile(NULL);
    CData version;
    Rescan(version, {root});
    ASSERT_NE(nullptr, version.m_fileLists[0]->Find("Install.qpj"));
    SetEditedProjectFile((root + "Install.qpj").c_str());
    CStringArray folders, added, removed;
    folders.Add(CString(root.c_str()));
    version.RescanSourceDirectories(folders, version.m_fileLists, &added, &removed);
    EXPECT_EQ(nullptr, version.m_fileLists[0]->Find("Install.qpj"));
    EXPECT_EQ(std::set<std::string>{"Install.qpj"}, Names(removed));
    EXPECT_EQ(0, added.GetSize());
}
