// The document: source folders checked and repaired when a project opens, the backup offered
// before an older project file is overwritten, the new-project wizard's pending choices.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include "fileitem.h"
#include "projectfile.h"
#include "quvdoc.h"
#include "scan.h"
#include "testio.h"

namespace {

// Message boxes answered by the test and recorded.
struct Answers
{
    static std::vector<std::string>& Texts()
    {
        static std::vector<std::string> t;
        return t;
    }
    static int& Answer()
    {
        static int a = IDOK;
        return a;
    }
    static int Hook(const char* text, UINT)
    {
        Texts().push_back(text);
        return Answer();
    }
    explicit Answers(int answer)
    {
        Texts().clear();
        Answer() = answer;
        m_previous = AfxSetMessageBoxHook(Hook);
    }
    ~Answers() { AfxSetMessageBoxHook(m_previous); }
    AfxMessageBoxHook m_previous;
};

class DocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = CurrentFolder() + "doc\\";
        RemoveTree(m_root);
        CreateDirectoryA(m_root.c_str(), NULL);
        SetCurrentDirectoryA(CurrentFolder().c_str());
        m_home = CurrentFolder();
    }
    void TearDown() override
    {
        SetCurrentDirectoryA(m_home.c_str());
        SetMissingFolderProc(NULL);
        SetFilesChangedProc(NULL);
        SetNoRescan(FALSE);
        SetEditedProjectFile(NULL);
    }
    // Saves a one-version project with these source folders.
    std::string SaveProject(const char* name, const std::vector<std::string>& folders)
    {
        CDataArray project;
        project.Reset();
        CData* pData = project.m_versions.AddNew();
        pData->m_sourceFolders.RemoveAll();
        pData->m_fileLists.RemoveAll();
        for (const std::string& f : folders) {
            pData->m_sourceFolders.Add(f.c_str());
            pData->m_fileLists.AddNew();
        }
        std::string path = m_root + name;
        EXPECT_TRUE(SaveProjectFile(project, path.c_str()));
        return path;
    }
    std::string m_root, m_home;
};

std::vector<std::string> g_asked;
BOOL g_replace = FALSE;
std::string g_replacement;
BOOL AskFolder(CString& folder)
{
    g_asked.push_back((const char*)folder);
    if (g_replace)
        folder = g_replacement.c_str();
    return g_replace;
}
std::vector<std::string> g_added, g_removed;
int g_changedCalls = 0;
void FilesChanged(const CStringArray& added, const CStringArray& removed)
{
    g_changedCalls++;
    for (INT_PTR i = 0; i < added.GetSize(); i++)
        g_added.push_back((const char*)added[i]);
    for (INT_PTR i = 0; i < removed.GetSize(); i++)
        g_removed.push_back((const char*)removed[i]);
}

TEST_F(DocumentTest, MissingFolderFoundOnTheProjectFilesDrive)
{
    // The folder exists on the project file's drive (Z:) but not on the one stored (C:).
    std::string src = m_root + "src\\";
    CreateDirectoryA(src.c_str(), NULL);
    WriteFileBytes(src + "readme.txt", "hello", 5);
    std::string stored = "C" + src.substr(1);
    std::string path = SaveProject("moved.qpj", {stored});

    g_asked.clear();
    g_added.clear();
    g_changedCalls = 0;
    SetMissingFolderProc(AskFolder);
    SetFilesChangedProc(FilesChanged);
    CQuvDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    CData* pData = doc.m_project.GetCurrentData();
    ASSERT_NE(pData, nullptr);
    EXPECT_STREQ((const char*)pData->m_sourceFolders[0], src.c_str());
    EXPECT_TRUE(g_asked.empty()) << "asked for " << g_asked[0];
    EXPECT_TRUE(doc.IsModified());
    // The rescan found the file and the author was shown it.
    EXPECT_EQ(g_changedCalls, 1);
    EXPECT_EQ(g_added, std::vector<std::string>{"readme.txt"});
    EXPECT_EQ(pData->m_fileLists[0]->GetSize(), 1);
    EXPECT_STREQ((const char*)GetLastProjectFolder(), m_root.c_str());
}

TEST_F(DocumentTest, MissingFolderQuestionAndItsAnswers)
{
    std::string other = m_root + "other\\";
    CreateDirectoryA(other.c_str(), NULL);
    std::string path = SaveProject("gone.qpj", {"C:\\gone-one\\", "C:\\gone-two\\"});
    SetMissingFolderProc(AskFolder);

    // Cancel for the first folder: the second is not tested.
    g_asked.clear();
    g_replace = FALSE;
    {
        CQuvDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
        EXPECT_EQ(g_asked, std::vector<std::string>{"C:\\gone-one\\"});
        EXPECT_STREQ((const char*)doc.m_project.GetCurrentData()->m_sourceFolders[0], "C:\\gone-one\\");
        EXPECT_FALSE(doc.IsModified());
    }
    // OK with another folder, for each missing folder in turn.
    g_asked.clear();
    g_replace = TRUE;
    g_replacement = other;
    {
        CQuvDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
        EXPECT_EQ(g_asked, (std::vector<std::string>{"C:\\gone-one\\", "C:\\gone-two\\"}));
        EXPECT_STREQ((const char*)doc.m_project.GetCurrentData()->m_sourceFolders[1], other.c_str());
        EXPECT_TRUE(doc.IsModified());
    }
    // With "/Z" nothing is tested, nothing rescanned, nothing shown.
    g_asked.clear();
    g_changedCalls = 0;
    SetFilesChangedProc(FilesChanged);
    SetNoRescan(TRUE);
    {
        CQuvDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
        EXPECT_TRUE(g_asked.empty());
        EXPECT_EQ(g_changedCalls, 0);
        EXPECT_FALSE(doc.IsModified());
    }
}

TEST_F(DocumentTest, BackupOfferedBeforeOverwritingAnOlderFile)
{
    struct Case
    {
        std::vector<uint8_t> head;
        bool offered;
    } cases[] = {
        {{0x03, 0x00, 0x02, 0x00, 0xAA}, true},        // 0x20003: before the magic
        {{0x00, 0x00, 0x01, 0x00}, true},              // 0x10000: single-version layout
        {{0x04, 0x00, 0x02, 0x00}, false},             // 0x20004
        {{'Q', 'x', ' ', ' ', 1, 2, 3, 4}, false},     // the magic
        {{0x03, 0x00, 0x02}, false},                   // fewer than four bytes
    };
    for (const auto& c : cases) {
        std::string path = m_root + "old.qpj";
        WriteFileBytes(path, c.head);
        CQuvDoc doc;
        doc.OnNewDocument();
        Answers answers(IDNO);
        EXPECT_TRUE(doc.OnSaveDocument(path.c_str()));
        EXPECT_EQ(!answers.Texts().empty(), c.offered) << (int)c.head[0];
        DeleteFileA(path.c_str());
    }
}

TEST_F(DocumentTest, BackupAnswers)
{
    std::string path = m_root + "p.qpj";
    const std::vector<uint8_t> old = {0x03, 0x00, 0x02, 0x00, 'o', 'l', 'd'};
    for (int n = 1; n <= 3; n++)
        WriteFileBytes(m_root + "p.00" + std::to_string(n), "x", 1);
    CQuvDoc doc;
    doc.OnNewDocument();

    WriteFileBytes(path, old);
    {
        Answers answers(IDCANCEL);
        EXPECT_FALSE(doc.OnSaveDocument(path.c_str()));
        EXPECT_EQ(ReadFileBytes(path), old);
        ASSERT_EQ(answers.Texts().size(), 1u);
        EXPECT_EQ(answers.Texts()[0], "This file has been created with a previous version of this program.\n"
                                      "Do you wish this program to backup this file to p.004 before overwriting it?");
    }
    {
        Answers answers(IDYES);
        EXPECT_TRUE(doc.OnSaveDocument(path.c_str()));
        EXPECT_EQ(ReadFileBytes(m_root + "p.004"), old);
        std::vector<uint8_t> saved = ReadFileBytes(path);
        ASSERT_GE(saved.size(), 4u);
        EXPECT_EQ(std::string(saved.begin(), saved.begin() + 4), "Qx  ");
        CDataArray loaded;
        EXPECT_TRUE(LoadProjectFile(loaded, path.c_str()));
    }
    EXPECT_STREQ((const char*)FindBackupName(path.c_str()), (m_root + "p.005").c_str());
}

// A file that takes this many bytes and then fails as a full disk does: the bytes that fit are
// written, the rest raises the class library's file exception.
class CFullDiskFile : public CFile
{
public:
    explicit CFullDiskFile(UINT nRoom) : m_nRoom(nRoom) {}
    void Write(const void* lpBuf, UINT nCount) override
    {
        UINT fits = nCount < m_nRoom ? nCount : m_nRoom;
        CFile::Write(lpBuf, fits);
        m_nRoom -= fits;
        if (fits < nCount)
            AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, GetFilePath());
    }
    UINT m_nRoom;
};

// The document whose saves write to a disk with this much room.
class CFullDiskDoc : public CQuvDoc
{
public:
    explicit CFullDiskDoc(UINT nRoom) : m_nRoom(nRoom) {}
    CFile* GetFile(const char* pszFileName, UINT nOpenFlags, CFileException* pError) override
    {
        CFullDiskFile* pFile = new CFullDiskFile(m_nRoom);
        if (!pFile->Open(pszFileName, nOpenFlags, pError)) {
            delete pFile;
            return NULL;
        }
        return pFile;
    }
    UINT m_nRoom;
};

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(fd.cFileName);
    while (FindNextFileA(h, &fd));
    FindClose(h);
    return names;
}

// A save that fails while the project is written, or when the new file cannot take the old one's
// place, leaves the last good project file byte for byte, leaves no other file behind and names
// the project file in its message.
TEST_F(DocumentTest, FailedSaveKeepsThePreviousProjectFile)
{
    const std::string path = m_root + "kept.qpj";
    CQuvDoc good;
    good.OnNewDocument();
    good.m_project.m_strBkdTitle = "Last good";
    ASSERT_TRUE(good.OnSaveDocument(path.c_str()));
    const std::vector<uint8_t> old = ReadFileBytes(path);
    ASSERT_GT(old.size(), 100u);

    struct Case
    {
        const char* what;
        UINT room;
    } cases[] = {
        {"nothing written", 0},
        {"part written", 100},
        {"all but the last byte", (UINT)old.size() - 1},
    };
    for (const Case& c : cases) {
        CFullDiskDoc doc(c.room);
        doc.OnNewDocument();
        // Not the same length as the old file: a save cut at the old length would still show.
        doc.m_project.m_strBkdTitle = "Changed since then";
        doc.SetModifiedFlag(TRUE);
        Answers answers(IDOK);
        EXPECT_FALSE(doc.OnSaveDocument(path.c_str())) << c.what;
        EXPECT_EQ(ReadFileBytes(path), old) << c.what;
        EXPECT_EQ(FilesIn(m_root), std::vector<std::string>{"kept.qpj"}) << c.what;
        ASSERT_EQ(answers.Texts().size(), 1u) << c.what;
        EXPECT_EQ(answers.Texts()[0], "The disk is full while accessing " + path + ".") << c.what;
        EXPECT_TRUE(doc.IsModified()) << c.what;
    }

    // Room for the whole file: it replaces the old one and nothing else is left.
    {
        CFullDiskDoc doc(1u << 20);
        doc.OnNewDocument();
        doc.m_project.m_strBkdTitle = "Changed since then";
        Answers answers(IDOK);
        EXPECT_TRUE(doc.OnSaveDocument(path.c_str()));
        EXPECT_TRUE(answers.Texts().empty());
        EXPECT_EQ(FilesIn(m_root), std::vector<std::string>{"kept.qpj"});
        CDataArray loaded;
        ASSERT_TRUE(LoadProjectFile(loaded, path.c_str()));
        EXPECT_STREQ((const char*)loaded.m_strBkdTitle, "Changed since then");
    }

    // A read-only project file is not written over.
    WriteFileBytes(path, old);
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    {
        CQuvDoc doc;
        doc.OnNewDocument();
        doc.m_project.m_strBkdTitle = "Changed since then";
        Answers answers(IDOK);
        EXPECT_FALSE(doc.OnSaveDocument(path.c_str()));
        EXPECT_EQ(ReadFileBytes(path), old);
        EXPECT_EQ(FilesIn(m_root), std::vector<std::string>{"kept.qpj"});
        ASSERT_EQ(answers.Texts().size(), 1u);
        EXPECT_EQ(answers.Texts()[0], "Access to " + path + " was denied.");
    }
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);

    // A project file that another program holds open cannot be replaced once the new file is
    // written: the old one stays, and the new one goes.
    {
        HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                  OPEN_EXISTING, 0, NULL);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        CQuvDoc doc;
        doc.OnNewDocument();
        doc.m_project.m_strBkdTitle = "Changed since then";
        Answers answers(IDOK);
        EXPECT_FALSE(doc.OnSaveDocument(path.c_str()));
        CloseHandle(held);
        EXPECT_EQ(ReadFileBytes(path), old);
        EXPECT_EQ(FilesIn(m_root), std::vector<std::string>{"kept.qpj"});
        ASSERT_EQ(answers.Texts().size(), 1u);
        EXPECT_EQ(answers.Texts()[0], "Access to " + path + " was denied.");
    }

    // A first save that fails leaves no file at all.
    {
        const std::string fresh = m_root + "fresh.qpj";
        CFullDiskDoc doc(100);
        doc.OnNewDocument();
        Answers answers(IDOK);
        EXPECT_FALSE(doc.OnSaveDocument(fresh.c_str()));
        EXPECT_EQ(FilesIn(m_root), std::vector<std::string>{"kept.qpj"});
        EXPECT_EQ(answers.Texts().size(), 1u);
    }
}

TEST_F(DocumentTest, NewDocumentHoldsOneDefaultVersionUnmodified)
{
    CQuvDoc doc;
    doc.m_project.m_versions.AddNew();
    doc.m_project.m_versions.AddNew();
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.m_project.m_versions.GetSize(), 1);
    EXPECT_NE(doc.m_project.GetCurrentData(), nullptr);
    EXPECT_FALSE(doc.IsModified());
}

// A file that is not a whole project leaves the open project as it was: its data, its modified
// flag (the template restores it when the document reports no change) and its file's place
// among the scanned files. Only the read message is shown.
TEST_F(DocumentTest, AFileThatCannotBeReadLeavesTheOpenProject)
{
    std::string src = m_root + "src\\";
    CreateDirectoryA(src.c_str(), NULL);
    WriteFileBytes(src + "readme.txt", "hello", 5);
    std::string good = SaveProject("good.qpj", {src});
    std::vector<uint8_t> bytes = ReadFileBytes(good);
    ASSERT_GT(bytes.size(), 100u);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> content;
    } cases[] = {
        {"cut.qpj", std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2)},
        {"empty.qpj", {}},
        {"hello.qpj", {'h', 'e', 'l', 'l', 'o', '\n'}},
    };
    CQuvDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(good.c_str()));
    doc.m_project.m_strBkdTitle = "Changed since the save";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = m_root + c.name;
        WriteFileBytes(path, c.content);
        Answers answers(IDOK);
        EXPECT_FALSE(doc.OnOpenDocument(path.c_str()));
        EXPECT_EQ(answers.Texts().size(), 1u);
        EXPECT_FALSE(doc.IsModified());
        EXPECT_STREQ((const char*)doc.m_project.m_strBkdTitle, "Changed since the save");
        ASSERT_EQ(doc.m_project.m_versions.GetSize(), 1);
        CData* pData = doc.m_project.GetCurrentData();
        ASSERT_NE(pData, nullptr);
        EXPECT_STREQ((const char*)pData->m_sourceFolders[0], src.c_str());
        ASSERT_EQ(pData->m_fileLists[0]->GetSize(), 1);
        EXPECT_STREQ((const char*)GetEditedProjectFile(), good.c_str());
    }
}

// A project saved inside its own source folder is not one of its files when it is opened again;
// another project file there is.
TEST_F(DocumentTest, AProjectInItsSourceFolderIsNotOneOfItsFiles)
{
    std::string src = m_root + "product\\";
    CreateDirectoryA(src.c_str(), NULL);
    WriteFileBytes(src + "readme.txt", "hello", 5);
    std::string inside = SaveProject("product\\Install.qpj", {src});
    ASSERT_TRUE(CopyFileA(inside.c_str(), (src + "Other.qpj").c_str(), FALSE));
    g_added.clear();
    g_changedCalls = 0;
    SetFilesChangedProc(FilesChanged);
    CQuvDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(inside.c_str()));
    std::sort(g_added.begin(), g_added.end());
    EXPECT_EQ(g_added, (std::vector<std::string>{"Other.qpj", "readme.txt"}));
    CData* pData = doc.m_project.GetCurrentData();
    ASSERT_NE(pData, nullptr);
    EXPECT_EQ(pData->m_fileLists[0]->Find("Install.qpj"), nullptr);
    EXPECT_NE(pData->m_fileLists[0]->Find("Other.qpj"), nullptr);

    // Saved under the other name, that file is the project: the next scan leaves it out and
    // lists the first one again.
    ASSERT_TRUE(doc.OnSaveDocument((src + "Other.qpj").c_str()));
    doc.SetPathName((src + "Other.qpj").c_str(), FALSE);
    CStringArray folders;
    folders.Add(src.c_str());
    pData->RescanSourceDirectories(folders, pData->m_fileLists, NULL, NULL);
    EXPECT_NE(pData->m_fileLists[0]->Find("Install.qpj"), nullptr);
    EXPECT_EQ(pData->m_fileLists[0]->Find("Other.qpj"), nullptr);
    // A new project has no file: nothing is left out.
    doc.OnNewDocument();
    EXPECT_STREQ(GetEditedProjectFile(), "");
}

TEST(ProposeProjectFolder, NearestFolderOutsideEverySourceFolder)
{
    CDataArray project;
    project.Reset();
    CData* first = project.m_versions.AddNew();
    first->m_sourceFolders.RemoveAll();
    first->m_sourceFolders.Add("C:\\work\\product\\");
    first->m_sourceFolders.Add("D:\\data");  // no backslash at the end
    first->m_sourceFolders.Add("");
    CData* second = project.m_versions.AddNew();
    second->m_sourceFolders.RemoveAll();
    second->m_sourceFolders.Add("C:\\Work\\Other\\sub\\");
    struct Case
    {
        const char* start;
        const char* proposed;
    } cases[] = {
        {"C:\\work\\product", "C:\\work\\"},
        {"C:\\work\\product\\bin\\", "C:\\work\\"},
        {"c:\\WORK\\PRODUCT", "c:\\WORK\\"},
        {"C:\\work\\productivity", "C:\\work\\productivity\\"},  // a longer name is another folder
        {"C:\\work\\other\\sub\\deep", "C:\\work\\other\\"},  // a source folder of the second version
        {"D:\\data", "D:\\"},
        {"E:\\", "E:\\"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ((const char*)ProposeProjectFolder(project, c.start), c.proposed) << c.start;
    // A whole drive as a source folder leaves no folder to propose on it.
    first->m_sourceFolders.Add("C:\\");
    EXPECT_STREQ((const char*)ProposeProjectFolder(project, "C:\\work\\product"), "");
    EXPECT_STREQ((const char*)ProposeProjectFolder(project, "E:\\x"), "E:\\x\\");
}

// A build of a project without an output path proposes the project's name with ".exe" outside
// every source folder: beside the project file when that lies outside them, else where the
// project's first Save As would go from the current folder.
TEST(ProposeInstallerPath, ProjectsNameOutsideEverySourceFolder)
{
    CDataArray project;
    project.Reset();
    CData* version = project.m_versions.AddNew();
    version->m_sourceFolders.RemoveAll();
    version->m_sourceFolders.Add("C:\\work\\product\\");
    struct Case
    {
        const char *path, *title, *current, *proposed;
    } cases[] = {
        // A saved project beside its product: its own folder, wherever the scans left the current one.
        {"C:\\work\\Produit.qpj", "Produit.qpj", "C:\\work\\product", "C:\\work\\Produit.exe"},
        {"D:\\projects\\p.qpj", "p.qpj", "C:\\work\\product\\bin", "D:\\projects\\p.exe"},
        {"C:\\work\\My.Product.qpj", "My.Product.qpj", "C:\\work", "C:\\work\\My.Product.exe"},
        // A project file inside a source folder: the folder proposed from the current one.
        {"C:\\work\\product\\sub\\Inner.qpj", "Inner.qpj", "C:\\work\\product\\sub", "C:\\work\\Inner.exe"},
        {"c:\\WORK\\PRODUCT\\Inner.qpj", "Inner.qpj", "D:\\out", "D:\\out\\Inner.exe"},
        // A new project (no file yet, the default title).
        {"", "Install", "C:\\work\\product", "C:\\work\\Install.exe"},
        {"", "Install", "E:\\", "E:\\Install.exe"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ((const char*)ProposeInstallerPath(project, c.path, c.title, c.current), c.proposed) << c.path;
    // A whole drive as a source folder leaves no folder on it: the name alone.
    version->m_sourceFolders.Add("C:\\");
    EXPECT_STREQ((const char*)ProposeInstallerPath(project, "", "Install", "C:\\work\\product"), "Install.exe");
    EXPECT_STREQ((const char*)ProposeInstallerPath(project, "C:\\work\\p.qpj", "p.qpj", "E:\\x"), "E:\\x\\p.exe");
}

TEST(WizardChoices, ShortcutsViewRunAndUninstaller)
{
    CData data;
    data.m_strTitle = "Hello";
    data.m_sourceFolders.RemoveAll();
    data.m_fileLists.RemoveAll();
    data.m_sourceFolders.Add("C:\\src\\");
    CFileItemArray* pList = data.m_fileLists.AddNew();
    const char* names[] = {"bin\\hello.exe", "readme.txt", "run.exe"};
    for (const char* n : names)
        pList->AddNew()->m_strPath = n;
    data.m_strWizMainProgram = "c:\\SRC\\bin\\hello.exe";
    data.m_strWizShortcutName = "Hello World";
    data.m_strWizIconFile = "C:\\src\\hello.ico";
    data.m_bWizDesktopShortcut = 1;
    data.m_strWizFileToView = "C:\\src\\readme.txt";
    data.m_strWizFileToRun = "D:\\elsewhere\\run.exe";
    data.m_bWizUninstallerShortcut = 1;

    ApplyWizardChoices(data);

    CFileItem* pMain = pList->Find("bin\\hello.exe");
    ASSERT_NE(pMain, nullptr);
    EXPECT_STREQ((const char*)pMain->m_strMenuFolder, "Hello");
    EXPECT_STREQ((const char*)pMain->m_strMenuName, "Hello World");
    EXPECT_STREQ((const char*)pMain->m_strDesktopName, "Hello World");
    EXPECT_STREQ((const char*)pMain->m_strDesktopIcon, "C:\\src\\hello.ico");
    EXPECT_TRUE(data.m_strWizMainProgram.IsEmpty());
    EXPECT_TRUE(data.m_strWizShortcutName.IsEmpty());
    EXPECT_EQ(pList->Find("readme.txt")->m_dwFlags & 0xC000000, 0xC000000u);
    EXPECT_TRUE(data.m_strWizFileToView.IsEmpty());
    EXPECT_STREQ((const char*)(*data.m_texts[6])[3],
                 "Click the following button if you want to see the latest information concerning #title :");
    // Outside the source folder: nothing done, the choice stays.
    EXPECT_EQ(pList->Find("run.exe")->m_dwFlags & 0x4000000, 0u);
    EXPECT_STREQ((const char*)data.m_strWizFileToRun, "D:\\elsewhere\\run.exe");
    EXPECT_STREQ((const char*)data.m_strUninstallerFolder, "Hello");
    EXPECT_STREQ((const char*)data.m_strUninstallerShortcut, "Uninstall Hello");
    EXPECT_EQ(data.m_bWizUninstallerShortcut, 0);

    CData none;
    none.m_bWizUninstallerShortcut = 0;
    ApplyWizardChoices(none);
    EXPECT_TRUE(none.m_strUninstallerName.IsEmpty());
}

// After Finish the wizard's project is copied and scanned, its choices applied; a chosen file
// that the scan does not list (gone since it was chosen) is named, not dropped.
TEST_F(DocumentTest, WizardProjectIsScannedAndUnusableChoicesNamed)
{
    std::string src = m_root + "wsrc\\";
    CreateDirectoryA(src.c_str(), NULL);
    WriteFileBytes(src + "app.exe", "MZ", 2);
    WriteFileBytes(src + "readme.txt", "r", 1);
    CDataArray wizard;
    wizard.Reset();
    CData* pData = wizard.m_versions.AddNew();
    pData->m_strTitle = "Scanned";
    pData->m_sourceFolders.SetAt(0, CString(src.c_str()));
    pData->m_strWizMainProgram = (src + "app.exe").c_str();
    pData->m_strWizShortcutName = "App";
    pData->m_strWizFileToView = (src + "gone.txt").c_str();

    CDataArray project;
    CStringArray notApplied;
    TakeWizardProject(project, wizard, notApplied);
    ASSERT_EQ(project.m_versions.GetSize(), 1);
    CData& v = *project.m_versions[0];
    int folder = 0;
    CFileItem* pApp = v.FindFile("app.exe", folder);
    ASSERT_NE(pApp, nullptr);
    EXPECT_STREQ((const char*)pApp->m_strMenuName, "App");
    EXPECT_STREQ((const char*)pApp->m_strMenuFolder, "Scanned");
    EXPECT_NE(v.FindFile("readme.txt", folder), nullptr);
    ASSERT_EQ(notApplied.GetSize(), 1);
    EXPECT_STREQ((const char*)notApplied[0], (src + "gone.txt").c_str());
    // The wizard's own project is left as it was.
    EXPECT_EQ(wizard.m_versions[0]->m_fileLists[0]->GetSize(), 0);
    RemoveTree(src);
}

}  // namespace
