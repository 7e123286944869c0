// The stored installer stubs: the scrambling shared with the build-time tool, restoring them from
// the resources, and the adapted stub that a build writes.
#include <gtest/gtest.h>
#include "stub.h"
#include "stubcode.h"
#include "resfinder.h"
#include "titlemacro.h"
#include "builder.h"
#include "dataarray.h"
#include "classlib.h"
#include "guitest.h"
#include "testfiles.h"

using namespace testfiles;

namespace {

// Resource type 10 is RT_RCDATA. The bytes come back as they are stored, with no restoring, and a
// missing id gives an empty vector. The locked data belongs to the module, so it is copied and not
// freed.
std::vector<BYTE> RawResource(UINT id)
{
    HRSRC r = FindResourceA(NULL, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(10));
    if (!r)
        return {};
    const BYTE* p = (const BYTE*)LockResource(LoadResource(NULL, r));
    return std::vector<BYTE>(p, p + SizeofResource(NULL, r));
}

std::wstring VersionText(const std::string& path, const char* name)
{
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    // The buffer has at least one byte, and size is tested before the read, so a file without
    // version data ends in the marker text.
    std::vector<BYTE> info(size ? size : 1);
    if (!size || !GetFileVersionInfoA(path.c_str(), 0, size, info.data()))
        return L"<no version>";
    std::string query = std::string("\\StringFileInfo\\040904b0\\") + name;
    std::wstring wquery(query.begin(), query.end());
    WCHAR* text = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(info.data(), wquery.c_str(), (void**)&text, &length))
        return L"<missing>";
    return text;
}

guitest::ExitCode RunProgram(const std::string& path)
{
    PROCESS_INFORMATION pi;
    // Not -1: that is the exit code of a stub that starts and ends.
    if (!guitest::StartProcess("", "\"" + path + "\"", &pi))
        return guitest::ExitCode(0xDEADBEEF, path + " did not start");
    // The wait uses pi.hProcess, so the handles are closed only after it returns.
    guitest::ExitCode code = guitest::WaitForExit(pi.hProcess, 20000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

// The 24 x 24 image is of a kind that is not taken over; the other five are. Index 3, the 32 x 32
// image with 16 colours, is picked out by the project test, so the order must stay.
std::vector<IconSpec> AuthorIcons()
{
    return {{24, 24, 8, 0x70},        {48, 48, 8, 0x71}, {32, 32, 8, 0x72}, {32, 32, 4, 0x73},
            {16, 16, 8, 0x74},        {16, 16, 4, 0x75}};
}

}  // namespace

TEST(StubCode, RestoringUndoesScrambling)
{
    std::vector<BYTE> data(3000);
    // The values would repeat every 256 bytes but for the block number added: data[0] is 0, and
    // data[256] is 1792 + 1, cut to 1.
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (BYTE)(i * 7 + i / 256);
    for (uint32_t head : {0u, 1u, 0xFFu, 0x12345678u, 0xFFFFFFFFu}) {
        std::vector<BYTE> stored = data;
        ScrambleStubBytes(head, stored.data(), stored.size());
        size_t same = 0;
        for (size_t i = 0; i < data.size(); i++)
            same += stored[i] == data[i];
        // Chance alone would leave about one byte in 256 the same, some 12 of 3000; the limit is
        // 187. Head 0 must scramble as well as the others.
        EXPECT_LT(same, data.size() / 16) << head;
        RestoreStubBytes(head, stored.data(), stored.size());
        EXPECT_EQ(data, stored) << head;
    }
    // The head's low byte seeds the key: another head restores other bytes.
    std::vector<BYTE> stored = data;
    ScrambleStubBytes(0x10, stored.data(), stored.size());
    RestoreStubBytes(0x11, stored.data(), stored.size());
    EXPECT_NE(data, stored);
}

TEST(StubCode, StoredProgramsRestoreToTheBuiltOnes)
{
    for (UINT id : {500u, 501u}) {
        DWORD length = 0;
        // RestoreStub hands over a heap block and puts its size into the reference argument; the
        // caller releases the block with free.
        BYTE* image = RestoreStub(id, length);
        ASSERT_NE(nullptr, image) << id;
        std::vector<BYTE> built =
            ReadFileBytes(guitest::BinDir() + "Setup" + std::to_string(id) + ".exe");
        ASSERT_FALSE(built.empty());
        EXPECT_EQ(built, std::vector<BYTE>(image, image + length)) << id;
        free(image);
        // Stored packed: far smaller than the program (machine code packs to about half; a
        // program stored as it is would be at least as large).
        std::vector<BYTE> raw = RawResource(id);
        EXPECT_LT(raw.size(), built.size() * 2 / 3);
    }
    // The uninstaller is stored as it is.
    EXPECT_EQ(ReadFileBytes(guitest::BinDir() + "Uninstal.exe"), RawResource(503));
}

TEST(StubCode, MissingOrDamagedStubsWriteNothing)
{
    for (UINT id : {502u, 508u, 509u}) {
        // The length starts as 7 to show that a failed restore sets it to 0 and does not leave the
        // old value.
        DWORD length = 7;
        EXPECT_EQ(nullptr, RestoreStub(id, length)) << id;
        EXPECT_EQ(0u, length);
        CMemFile output;
        EXPECT_EQ(0u, WriteAdaptedStub(&output, id, "", "Title")) << id;
        EXPECT_EQ(0u, output.GetLength()) << id;
    }
}

TEST(StubCode, WrittenStubRunsWithTheTitleAndTheAuthorsIcons)
{
    WriteFileBytes("author.ico", IconFile(AuthorIcons()));
    std::vector<BYTE> original = ReadFileBytes(guitest::BinDir() + "Setup501.exe");
    // With an empty icon name the title is still written, and each picture must stay the stub's
    // own.
    for (const char* icon : {"author.ico", ""}) {
        uint32_t length;
        {
            // The file has to be closed before it is read back and started below.
            CFile output("built.exe", CFile::modeCreate | CFile::modeWrite);
            length = WriteAdaptedStub(&output, 501, icon, "Fine Product 2.0");
            output.Close();
        }
        std::vector<BYTE> built = ReadFileBytes("built.exe");
        // Texts and pictures are replaced in place, so the adapted stub is exactly as long as the
        // built program.
        ASSERT_EQ(original.size(), length);
        ASSERT_EQ(length, built.size());
        // Without a package behind it the installation program ends with -1.
        EXPECT_EQ(0xFFFFFFFFu, RunProgram("built.exe")) << "the adapted stub starts and ends";
        EXPECT_EQ(L"Fine Product 2.0", VersionText("built.exe", "ProductName"));
        EXPECT_EQ(L"Fine Product 2.0", VersionText("built.exe", "FileDescription"));
        // InternalName must keep its value although other texts of the same block are replaced.
        EXPECT_EQ(L"Setup", VersionText("built.exe", "InternalName"));

        CImageResFinder now(built.data(), (DWORD)built.size());
        CImageResFinder was(original.data(), (DWORD)original.size());
        for (const IconSpec& spec : AuthorIcons()) {
            BYTE* mine = now.FindIcon(spec.width, spec.bits);
            ASSERT_NE(nullptr, mine);
            // GetResultSize belongs to the finder's latest search, so each picture is copied right
            // after its own FindIcon.
            std::vector<BYTE> picture(mine, mine + now.GetResultSize());
            BYTE* stubs = was.FindIcon(spec.width, spec.bits);
            ASSERT_NE(nullptr, stubs);
            std::vector<BYTE> own(stubs, stubs + was.GetResultSize());
            std::vector<BYTE> authors = IconImage(spec);
            // Width 24 is excepted because that picture is kept even when an icon file is given.
            bool replaced = *icon && spec.width != 24;
            if (replaced) {
                EXPECT_EQ(authors, picture) << spec.width << "x" << spec.bits;
            } else {
                EXPECT_EQ(own, picture) << spec.width << "x" << spec.bits << " icon '" << icon << "'";
            }
        }
    }

    // An empty title leaves empty texts.
    {
        CFile output("untitled.exe", CFile::modeCreate | CFile::modeWrite);
        EXPECT_NE(0u, WriteAdaptedStub(&output, 500, "", ""));
    }
    EXPECT_EQ(L"", VersionText("untitled.exe", "ProductName"));
}

TEST(TitleMacro, ExpandsBothFormsOfTheMacro)
{
    struct Case
    {
        const char* text;
        const char* title;
        const char* expected;
    };
    // The lower-case form inserts the title as it is; #Title also raises the letter that then
    // stands in its place. With an empty title that is the text behind the macro, so #Titlex
    // becomes X. The macro is case-sensitive, and #TITLE is plain text.
    const Case cases[] = {
        {"Welcome to #title Setup", "myApp", "Welcome to myApp Setup"},
        {"#Title Setup", "myApp", "MyApp Setup"},
        {"#title and #Title and #title", "zed", "zed and Zed and zed"},
        {"#TITLE stays", "x", "#TITLE stays"},
        {"#Title", "9 lives", "9 lives"},
        {"#Title", "\xE9t\xE9", "\xE9t\xE9"},       // only a to z change case
        {"#Titlex", "", "X"},                      // an empty title: the next letter is raised
        {"#title", "my #title", "#title"},         // a title holding the macro changes nothing
        {"a #title b", "#Title", "a #title b"},
        {"no macro", "t", "no macro"},
    };
    for (const Case& c : cases) {
        CString text(c.text);
        ExpandTitleMacro(text, CString(c.title));
        EXPECT_STREQ(c.expected, (const char*)text) << c.text << " / " << c.title;
    }
}

TEST(StubCode, WriteStubTakesTheIconAndTheTitleTextFromTheProject)
{
    WriteFileBytes("project.ico", IconFile(AuthorIcons()));
    struct Case
    {
        const char* what;
        int versions;
        const char* titleText;   // first text of group 7 (NULL: the group has no text)
        const char* icon;
        std::wstring expected;
    };
    // The title comes from the first text of group 7, with the macro expanded from the version's
    // own title: #Title Installer and myApp give MyApp Installer. Without a text or without a
    // version the product name becomes empty; in the last case the icon is replaced all the same.
    const Case cases[] = {
        {"title text with the macro", 1, "#Title Installer", "project.ico", L"MyApp Installer"},
        {"no icon", 1, "#title", "", L"myApp"},
        {"empty group", 1, NULL, "", L""},
        {"no version", 0, NULL, "project.ico", L""},
    };
    for (const Case& c : cases) {
        CDataArray project;
        for (int v = 0; v < c.versions; v++) {
            CData* version = project.m_versions.AddNew();
            version->m_strTitle = "myApp";
            if (c.titleText)
                version->m_texts[7]->SetAt(0, CString(c.titleText));
            else
                version->m_texts[7]->RemoveAll();
        }
        project.m_strInstallerIcon = c.icon;
        uint32_t length;
        {
            CFile output("project.exe", CFile::modeCreate | CFile::modeWrite);
            CBuilder builder;
            length = builder.WriteStub(&output, 500, &project);
        }
        std::vector<BYTE> built = ReadFileBytes("project.exe");
        EXPECT_EQ(built.size(), length) << c.what;
        EXPECT_EQ(c.expected, VersionText("project.exe", "ProductName")) << c.what;
        CImageResFinder finder(built.data(), (DWORD)built.size());
        BYTE* icon = finder.FindIcon(32, 4);
        ASSERT_NE(nullptr, icon);
        std::vector<BYTE> authors = IconImage(AuthorIcons()[3]);
        // The comparison works both ways: with an icon file the picture must equal the author's,
        // without one it must differ.
        EXPECT_EQ(*c.icon != 0, 0 == memcmp(icon, authors.data(), authors.size())) << c.what;
    }
}
