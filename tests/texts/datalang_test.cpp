// A version's texts: defaults with the language file Default.txt, language files on disk, and
// the report of write errors.
#include "data.h"
#include "langfile.h"
#include "guitest.h"

#include <gtest/gtest.h>

#include "texts_test_support.h"

namespace {

// Builds texts in which every entry is "x", sized by the default counts, so that a later
// comparison shows up any entry an import failed to set.
TextGroupList AllSet()
{
    TextGroupList texts(kTextGroupCount);
    for (int g = 0; g < kTextGroupCount; ++g)
        texts[g].assign(GetDefaultTextCount(g), "x");
    return texts;
}

TEST(VersionTexts, NewVersionHasTheDefaults)
{
    CData data;
    TextGroupList texts = GetTextGroupList(data.m_texts);
    TextGroupList usage = GetTextGroupList(data.m_usageTexts);
    TextGroupList expectedTexts, expectedUsage;
    // The lists are compared with what the loader gives on its own; the literals below pin a few
    // entries, so that a shifted default set cannot pass by agreeing with itself.
    LoadDefaultTextGroups(expectedTexts, expectedUsage);
    EXPECT_EQ(expectedTexts, texts);
    EXPECT_EQ(expectedUsage, usage);
    EXPECT_EQ("Welcome", texts[0][0]);
    EXPECT_EQ("", texts[6][3]);
    EXPECT_EQ("", texts[6][4]);
    EXPECT_EQ("", texts[7][29]);
}

TEST(VersionTexts, ExportedFileBytes)
{
    CData data;
    (*data.m_texts[1])[2] = "line 1\n\nline 3";
    std::string path = WorkPath("exported.txt");
    ASSERT_TRUE(WriteLanguageTextFile(path.c_str(), data.m_texts));
    std::string bytes = ReadWholeFile(path);
    // An entry's number is its group and index, two digits each: group 1, index 2 is written as
    // *0102*. A blank line closes each entry.
    EXPECT_EQ(0u, bytes.find("#04#\r\n*0000*\r\nWelcome\r\n\r\n*0001*\r\n \r\n\r\n*0002*\r\n<b>"));
    // Line breaks inside a text, held as \n, go out as \r\n, so the blank line in the middle looks
    // just like the one that closes an entry.
    EXPECT_NE(std::string::npos, bytes.find("\r\n\r\n*0102*\r\nline 1\r\n\r\nline 3\r\n\r\n*0103*\r\n"));
    // An empty text adds no line of its own: its number is followed by one blank line.
    EXPECT_NE(std::string::npos, bytes.find("\r\n\r\n*0603*\r\n\r\n*0604*\r\n\r\n*0605*\r\n"));
    const std::string end = "*0914*\r\nRemoving registry keys...\r\n\r\n"
                            "*0915*\r\nFiles are in use. Please close the application and retry.\r\n\r\n";
    ASSERT_GE(bytes.size(), end.size());
    EXPECT_EQ(end, bytes.substr(bytes.size() - end.size()));
    // Written anew: a longer file of the same name leaves nothing behind.
    WriteWholeFile(path, std::string(bytes.size() * 2, 'z'));
    ASSERT_TRUE(WriteLanguageTextFile(path.c_str(), data.m_texts));
    EXPECT_EQ(bytes, ReadWholeFile(path));
}

TEST(VersionTexts, ExportThenImportGivesTheTextsBack)
{
    // The changed texts cover what the format could lose: single and double blank lines inside a
    // text, an emptied text, one that is empty by default, and leading and trailing spaces.
    CData source;
    (*source.m_texts[2])[3] = "LICENSE\n\n1. Use.\n\n2. Warranty.\n\n\n3. End.";
    (*source.m_texts[0])[1] = "";
    (*source.m_texts[7])[29] = "restored question";
    (*source.m_texts[9])[0] = "  spaced  ";
    std::string path = WorkPath("roundtrip.txt");
    ASSERT_TRUE(WriteLanguageTextFile(path.c_str(), source.m_texts));

    CData target;
    // Filled with "x" first: otherwise entries equal to the defaults would match even if the file
    // had not supplied them.
    SetTextGroups(target.m_texts, AllSet());
    target.ReadTextsFile(path.c_str());
    EXPECT_EQ(GetTextGroupList(source.m_texts), GetTextGroupList(target.m_texts));
}

TEST(VersionTexts, MissingFileChangesNothing)
{
    CData data;
    TextGroupList before = GetTextGroupList(data.m_texts);
    data.ReadTextsFile(WorkPath("no such file.txt").c_str());
    EXPECT_EQ(before, GetTextGroupList(data.m_texts));
}

TEST(VersionTexts, FileCreationErrorIsReported)
{
    CData data;
    std::string path = WorkPath("no such folder\\texts.txt");
    MessageCapture capture;
    EXPECT_FALSE(WriteLanguageTextFile(path.c_str(), data.m_texts));
    ASSERT_EQ(1u, MessageCapture::Messages().size());
    EXPECT_NE(std::string::npos, MessageCapture::Messages()[0].find("texts.txt"));
}

// A write that fails half-way shows the file error's own message.
TEST(VersionTexts, WriteErrorIsReportedWithTheFileErrorMessage)
{
    std::string path = WorkPath("readonly.txt");
    WriteWholeFile(path, "old");
    // Opened for reading only: every write fails.
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));

    CData data;
    MessageCapture capture;
    EXPECT_FALSE(WriteLanguageTextFile(file, data.m_texts));
    ASSERT_EQ(1u, MessageCapture::Messages().size());
    // The expected message is built from the same cause, system error and path rather than spelled
    // out, so the check does not depend on its wording.
    char expected[512];
    CFileException(CFileException::accessDenied, ERROR_ACCESS_DENIED, file.GetFilePath())
        .GetErrorMessage(expected, sizeof expected);
    EXPECT_EQ(std::string(expected), MessageCapture::Messages()[0]);
    file.Close();
    EXPECT_EQ("old", ReadWholeFile(path));
}

// Default.txt lives in the template folder beside the program; the check runs in a copy of this
// program in a folder of its own, so that no other test program sees the file.
TEST(VersionTexts, DefaultLanguageFileOfTheTemplateFolder)
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string folder = WorkPath("with default");
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA((folder + "\\Templ").c_str(), nullptr);
    std::string copy = folder + "\\texts_test.exe";
    ASSERT_TRUE(CopyFileA(self, copy.c_str(), FALSE));
    // A few entries are enough: *0603* is there to be ignored, and entries left out must keep
    // their defaults, which the checks in the copy look at.
    WriteWholeFile(folder + "\\Templ\\Default.txt",
                   "#04#\r\n*0000*\r\nBienvenue\r\n\r\n*0102*\r\nPremier\r\n\r\nSecond\r\n\r\n"
                   "*0603*\r\nignored\r\n\r\n*0801*\r\n&Suivant >\r\n\r\n");

    // The DISABLED_ prefix keeps the checks out of ordinary runs, so the copy has to be told to
    // run them. The filter must match the name of the test below, so rename both together:
    // googletest by default exits with 0 when nothing matches.
    std::string command = "\"" + copy + "\" --gtest_also_run_disabled_tests"
                          " --gtest_filter=VersionTexts.DISABLED_DefaultLanguageFileInCopy";
    PROCESS_INFORMATION pi;
    guitest::StartOptions options;
    options.folder = folder;
    ASSERT_TRUE(guitest::StartProcess("", command, &pi, options)) << "error " << GetLastError();
    guitest::ExitCode code = guitest::WaitForExit(pi.hProcess, 60000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(0u, code) << "the checks in the copy failed";
}

// Run by the test above in the copy of this program.
TEST(VersionTexts, DISABLED_DefaultLanguageFileInCopy)
{
    CData data;
    TextGroupList texts = GetTextGroupList(data.m_texts);
    EXPECT_EQ("Bienvenue", texts[0][0]);
    // The \r\n pairs of the file come back as single \n, blank line included.
    EXPECT_EQ("Premier\n\nSecond", texts[1][2]);
    EXPECT_EQ("&Suivant >", texts[8][1]);
    // Still empty, although the file gives *0603* a text.
    EXPECT_EQ("", texts[6][3]);
    // Absent from the file, so the default remains.
    EXPECT_EQ("&Start", texts[8][3]);
    EXPECT_EQ("Title of the wizard page, displayed either to the right of the application title in "
              "small window mode, either as title of the wizard dialog box in full window mode.",
              std::string((*data.m_usageTexts[0])[0]));
}

}  // namespace
