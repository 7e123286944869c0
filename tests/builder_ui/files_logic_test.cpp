// The Files page's rules without windows: row keys, the list's order, the selection's common
// flags and destination, the End-page moments and the exclusive boxes.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>
#include "fileitem.h"
#include "fileselection.h"

namespace {

// Folder lists with the given number of files in each; file j of folder i is "f<i>_<j>".
void MakeLists(CFolderLists& lists, const std::vector<int>& sizes)
{
    // Empties the object first, so a caller may pass lists that are already filled.
    lists.RemoveAll();
    for (size_t i = 0; i < sizes.size(); i++) {
        // The list is added before its size matters, so a folder with 0 files still takes an index
        // and the folders after it keep theirs.
        CFileItemArray* pList = lists.AddNew();
        for (int j = 0; j < sizes[i]; j++) {
            CString name;
            name.Format("f%d_%d.txt", (int)i, j);
            pList->Add(new CFileItem(name));
        }
    }
}

TEST(FileRowKeys, EveryFileOfLargeFoldersHasItsOwnKey)
{
    CFolderLists lists;
    MakeLists(lists, {3, 70000, 0, 65537});
    // First and last files, and both sides of index 65536. Folder 2 is empty and has no entry
    // here, but it must not shift the keys of folder 3.
    const FileRef cases[] = {{0, 0}, {0, 2}, {1, 0}, {1, 65535}, {1, 65536}, {1, 69999}, {3, 0}, {3, 65536}};
    for (const FileRef& ref : cases) {
        // Starts at -1, which is no valid index, so a lookup that reports success without filling
        // it fails the comparisons below.
        FileRef back = {-1, -1};
        DWORD_PTR key = FileRowKey(lists, ref.nFolder, ref.nFile);
        ASSERT_TRUE(FileFromRowKey(lists, key, back)) << ref.nFolder << "/" << ref.nFile;
        EXPECT_EQ(back.nFolder, ref.nFolder);
        EXPECT_EQ(back.nFile, ref.nFile);
    }
    // Files 65536 apart in one folder, and the same index in different folders, differ.
    EXPECT_NE(FileRowKey(lists, 1, 1), FileRowKey(lists, 1, 65537));
    EXPECT_NE(FileRowKey(lists, 1, 0), FileRowKey(lists, 3, 0));
    FileRef beyond;
    // The sum 135540 is the number of files in all four lists; as a key it must be refused.
    EXPECT_FALSE(FileFromRowKey(lists, 3 + 70000 + 65537, beyond));
}

TEST(FileListOrder, RootFilesFirstThenFolderAndNameWithoutCase)
{
    std::vector<std::string> paths = {"sub\\B.txt", "b.txt", "Zed\\c.txt", "SUB\\a.txt", "A.txt",
                                      "aa\\y.txt", "sub\\deep\\a.txt", "x.dll"};
    // std::sort needs a strict "less than", so equal paths (result 0) must give false.
    std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        return CompareRelativePaths(a.c_str(), b.c_str()) < 0;
    });
    // A plain comparison without case would put "aa\\y.txt" before "b.txt"; here the files without
    // a folder come first. "SUB\\a.txt" before "sub\\B.txt" shows that case counts in neither the
    // folder nor the name.
    const std::vector<std::string> expected = {"A.txt",     "b.txt",      "x.dll",           "aa\\y.txt",
                                               "SUB\\a.txt", "sub\\B.txt", "sub\\deep\\a.txt", "Zed\\c.txt"};
    EXPECT_EQ(paths, expected);

    const struct
    {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"a.txt", "a.txt", 0},         {"x.txt", "d\\a.txt", -1},      {"d\\a.txt", "x.txt", 1},
        {"D\\A.TXT", "d\\a.txt", 0},   {"d\\b.txt", "D\\a.txt", 1},    {"a\\z.txt", "b\\a.txt", -1},
    };
    for (const auto& c : cases) {
        int n = CompareRelativePaths(c.a, c.b);
        // Reduces the result to -1, 0 or 1, because only its sign matters: 7 gives 1 - 0 = 1, and
        // -3 gives 0 - 1 = -1.
        EXPECT_EQ((n > 0) - (n < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(FileSelection, CommonFlagsAndEditableMask)
{
    CFolderLists lists;
    MakeLists(lists, {2, 2});
    lists[0]->GetAt(0)->m_dwFlags = 0x40 | 0x80 | 0x100;
    lists[0]->GetAt(1)->m_dwFlags = 0x40 | 0x80;
    lists[1]->GetAt(0)->m_dwFlags = 0x40;
    // No file may install to the installation folder yet, or the full masks expected in the table
    // would lack a bit.
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++)
            lists[i]->GetAt(j)->m_nDestination = FDEST_SYSTEM;

    const struct
    {
        std::vector<FileRef> sel;
        DWORD values;
        DWORD mask;
    } cases[] = {
        {{}, 0, 0},
        {{{0, 0}}, 0x1C0, 0xFFFFFFFF},
        {{{0, 0}, {0, 1}}, 0xC0, 0xFFFFFFFF},
        {{{0, 0}, {0, 1}, {1, 0}}, 0x40, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        // Junk start values prove that both outputs are written even for an empty selection, which
        // must give 0 and 0.
        DWORD values = 0xDEAD, mask = 0xBEEF;
        GetCommonFlags(lists, c.sel, values, mask);
        // The common flags are the AND of the selected files: 0x1C0 & 0xC0 = 0xC0, and with the
        // third file 0xC0 & 0x40 = 0x40.
        EXPECT_EQ(values, c.values) << c.sel.size();
        EXPECT_EQ(mask, c.mask) << c.sel.size();
    }
    // One file installing to the installation folder makes the DLL count uneditable for all.
    lists[1]->GetAt(1)->m_nDestination = FDEST_INSTALLDIR;
    DWORD values = 0, mask = 0;
    GetCommonFlags(lists, {{0, 0}, {1, 1}}, values, mask);
    EXPECT_EQ(mask, ~(DWORD)FIO_SHAREDCOUNT);

    // Setting and clearing reach the selected files only.
    ApplyFlags(lists, {{0, 0}, {1, 0}}, 0x200, 0x40);
    // 0x1C0 without 0x40 is 0x180, and with 0x200 it is 0x380. ApplyFlags changes just the bits it
    // is given: 0x80 and 0x100 stay although ExclusiveFlagsOf names them as exclusive with 0x200,
    // so clearing those is up to the caller.
    EXPECT_EQ(lists[0]->GetAt(0)->m_dwFlags, 0x200u | 0x80 | 0x100);
    EXPECT_EQ(lists[1]->GetAt(0)->m_dwFlags, 0x200u);
    EXPECT_EQ(lists[0]->GetAt(1)->m_dwFlags, 0x40u | 0x80);
}

TEST(FileSelection, CommonDestination)
{
    CFolderLists lists;
    MakeLists(lists, {4});
    auto item = [&](int j) { return lists[0]->GetAt(j); };
    item(0)->SetDestination(FDEST_OTHER, "#Windows#\\a");
    item(1)->SetDestination(FDEST_OTHER, "#Windows#\\b");
    item(2)->SetDestination(FDEST_OTHER, "#Windows#\\a");
    item(3)->SetDestination(FDEST_SYSTEM);

    const struct
    {
        std::vector<FileRef> sel;
        // FALSE just for an empty selection; files that differ still give TRUE, with code -1 or an
        // empty path.
        BOOL result;
        int code;
        const char* path;
    } cases[] = {
        {{}, FALSE, -1, ""},
        {{{0, 0}, {0, 2}}, TRUE, FDEST_OTHER, "#Windows#\\a"},
        {{{0, 0}, {0, 1}}, TRUE, FDEST_OTHER, ""},
        {{{0, 0}, {0, 1}, {0, 2}}, TRUE, FDEST_OTHER, ""},
        // Different codes: no code, the first file's path stays.
        {{{0, 0}, {0, 3}}, TRUE, -1, "#Windows#\\a"},
        {{{0, 3}, {0, 0}}, TRUE, -1, ""},
    };
    for (const auto& c : cases) {
        // 99 and "x" match no expected result, so an output left unwritten shows up.
        int code = 99;
        CString path = "x";
        EXPECT_EQ(GetCommonDestination(lists, c.sel, code, path), c.result);
        EXPECT_EQ(code, c.code);
        EXPECT_STREQ(path, c.path);
    }
}

TEST(FileMoments, EndPageButtonBelongsToOneFilePerKind)
{
    CFolderLists lists;
    MakeLists(lists, {2, 2});
    // The explicit DWORD& return type lets the test assign through the call; a plain auto return
    // would yield a copy.
    auto flags = [&](int i, int j) -> DWORD& { return lists[i]->GetAt(j)->m_dwFlags; };
    // The moment is a number stored inside the flags from bit FIO_WHENSHIFT up, so it must be
    // shifted before it is combined with single bits.
    const DWORD run4 = (DWORD)FIO_WHEN_ENDBUTTON << FIO_WHENSHIFT;
    flags(0, 0) = run4 | FIO_WAIT;             // runs from the Launch check box
    flags(0, 1) = run4 | FIO_VIEW;             // viewed from the View button
    flags(1, 0) = 0;
    flags(1, 1) = 0;
    std::vector<FileRef> changed;
    // FALSE asks for the run kind, TRUE for the view kind. The last argument collects the other
    // files that lost their moment; the file being set is not reported, and NULL is accepted when
    // the caller doesn't need them.
    SetFileMoment(lists, {1, 0}, FIO_WHEN_ENDBUTTON, FALSE, &changed);
    EXPECT_EQ(FileMoment(flags(0, 0)), 0);
    // Only the moment is reset; the file's other options survive.
    EXPECT_EQ(flags(0, 0) & FIO_WAIT, (DWORD)FIO_WAIT);
    EXPECT_EQ(flags(0, 1), run4 | FIO_VIEW);   // the view file is untouched
    EXPECT_EQ(FileMoment(flags(1, 0)), 4);
    EXPECT_EQ(flags(1, 0) & FIO_VIEW, 0u);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].nFolder, 0);
    EXPECT_EQ(changed[0].nFile, 0);

    // The View box: the old view file drops to 0 but stays a view file.
    SetFileMoment(lists, {1, 1}, FIO_WHEN_ENDBUTTON, TRUE, NULL);
    EXPECT_EQ(flags(0, 1), (DWORD)FIO_VIEW);
    EXPECT_EQ(flags(1, 1), run4 | FIO_VIEW);
    // Other moments touch no other file; the Run box clears the view bit.
    SetFileMoment(lists, {1, 1}, FIO_WHEN_ONEND, FALSE, NULL);
    EXPECT_EQ(flags(1, 1), (DWORD)FIO_WHEN_ONEND << FIO_WHENSHIFT);
    // The run file set earlier keeps the button through both later calls: the first was for the
    // view kind, the second for another moment.
    EXPECT_EQ(FileMoment(flags(1, 0)), 4);
}

TEST(FileOptions, ExclusiveBoxesFolderTextsAndIconPaths)
{
    const struct
    {
        DWORD bit;
        // The bits that cannot stand beside this one. 0x80, 0x100 and 0x200 form one group, so
        // 0x100 gives 0x200 | 0x80 = 0x280; 0x40 and 0x2 form a pair, and 0x400 excludes nothing.
        DWORD others;
    } exclusive[] = {{0x100, 0x280}, {0x80, 0x300}, {0x200, 0x180}, {0x40, 0x2}, {0x2, 0x40}, {0x400, 0}};
    for (const auto& e : exclusive)
        EXPECT_EQ(ExclusiveFlagsOf(e.bit), e.others) << std::hex << e.bit;

    EXPECT_STREQ(WithBackslash("C:\\src"), "C:\\src\\");
    EXPECT_STREQ(WithBackslash("C:\\src\\"), "C:\\src\\");
    // An empty text stays empty, since a lone backslash would mean the root of the current drive.
    EXPECT_STREQ(WithBackslash(""), "");

    CStringArray folders;
    folders.Add("C:\\src\\");
    // Left without its closing backslash, so the match must end at a folder boundary:
    // "D:\\artwork" begins with "D:\\art" but is a different folder.
    folders.Add("D:\\art");
    const struct
    {
        const char* chosen;
        BOOL found;
        const char* relative;
    } icons[] = {
        {"c:\\SRC\\icons\\app.ico", TRUE, "icons\\app.ico"},
        {"D:\\art\\x.ico", TRUE, "x.ico"},
        {"D:\\artwork\\x.ico", FALSE, ""},
        {"E:\\x.ico", FALSE, ""},
    };
    for (const auto& c : icons) {
        CString relative;
        EXPECT_EQ(RelativeToSourceFolders(folders, c.chosen, relative), c.found) << c.chosen;
        EXPECT_STREQ(relative, c.relative) << c.chosen;
    }
}

}  // namespace
