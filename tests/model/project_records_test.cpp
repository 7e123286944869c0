// Project records: defaults of a new project and version, the file items and their lists,
// deep copies that share nothing, reset.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include "dataarray.h"
#include "wizardres.h"

namespace {

// ---------------------------------------------------------------------------------------------
// File items

TEST(FileItem, DefaultFlagsByExtension)
{
    // 0xFE400 is the usual 0xFE000 plus bit 0x400, which .dll and .ocx names get in either case.
    // Only the last extension counts, so "x.dll.bak" does not get it, and neither does a bare
    // "dll" without a dot.
    struct Case
    {
        const char* path;
        DWORD flags;
    } cases[] = {
        {"readme.txt", 0xFE000},      {"Lib.OCX", 0xFE400},     {"bin\\tool.DLL", 0xFE400},
        {"x.dll", 0xFE400},           {"x.dll.bak", 0xFE000},   {"dll", 0xFE000},
        {"ocx", 0xFE000},             {"", 0xFE000},            {"a.dl", 0xFE000},
    };
    for (const Case& c : cases) {
        CFileItem item(c.path);
        EXPECT_EQ(item.m_dwFlags, c.flags) << c.path;
        // The lower-case comparison of the extension must not change the stored path.
        EXPECT_STREQ(item.m_strPath, c.path);
    }
    // An item made without a path starts with the same flags as one with an empty path.
    CFileItem plain;
    EXPECT_EQ(plain.m_dwFlags, 0xFE000u);
    EXPECT_TRUE(plain.m_strPath.IsEmpty());
    EXPECT_EQ(plain.m_nDestination, 0);
    EXPECT_EQ(plain.m_nReserved, 0);
    EXPECT_EQ(plain.m_nIconIndex, 0);
    EXPECT_TRUE(plain.m_strCustomDest.IsEmpty());
    EXPECT_TRUE(plain.m_strMenuName.IsEmpty());
    EXPECT_TRUE(plain.m_strDesktopName.IsEmpty());
}

// The text has eight columns, with a dot for each one that has nothing to show: menu shortcut,
// desktop shortcut, run or view, destination, shared count, uninstall and install marks, screen
// saver and register, and overwrite rule.
TEST(FileItem, OptionsText)
{
    // A column can hold more than one letter, which makes the text longer: 0x380 sets three bits
    // and gives "xNd" in the sixth column, ten characters in all, and 0x1800 gives "vo" in the
    // seventh, nine in all. Other columns pick one letter: 0x42 holds both skip bits and shows h,
    // not s.
    struct Case
    {
        const char* name;
        DWORD flags;
        int destination;
        // A custom path that is not empty shows p, even when the destination code has a letter of
        // its own, as code 3 has in the table.
        const char* custom;
        const char* menu;
        const char* desktop;
        const char* text;
    } cases[] = {
        {"new item", 0xFE000, 0, "", "", "", "........"},
        {"new .dll item: shared count in the installation folder", 0xFE400, 0, "", "", "", "........"},
        {"Start-menu shortcut", 0xFE000, 0, "", "Tool", "", "i......."},
        {"desktop shortcut", 0xFE000, 0, "", "", "Tool", ".s......"},
        {"run before the End page", 0xFE000 | 0x1000000, 0, "", "", "", "..r....."},
        {"view from the End page", 0xFE000 | 0x4000000 | 0x8000000, 0, "", "", "", "..v....."},
        {"view flag without a time", 0xFE000 | 0x8000000, 0, "", "", "", "........"},
        {"Windows", 0xFE000, 1, "", "", "", "...w...."},
        {"System", 0xFE000, 2, "", "", "", "...s...."},
        {"Fonts", 0xFE000, 3, "", "", "", "...f...."},
        {"code 4", 0xFE000, 4, "", "", "", "...c...."},
        {"Desktop", 0xFE000, 5, "", "", "", "...k...."},
        {"code 6", 0xFE000, 6, "", "", "", "...a...."},
        {"code 7", 0xFE000, 7, "", "", "", "...t...."},
        {"Other without a path", 0xFE000, 8, "", "", "", "...o...."},
        {"My Documents", 0xFE000, 9, "", "", "", "...m...."},
        {"Application Data", 0xFE000, 10, "", "", "", "...d...."},
        {"custom destination whatever the code", 0xFE000, 3, "#Windows#\\Media", "", "", "...p...."},
        {"shared count outside the installation folder", 0xFE400, 2, "", "", "", "...su..."},
        {"no uninstall, no install, folder only", 0xFE000 | 0x380, 0, "", "", "", ".....xNd.."},
        {"no install", 0xFE000 | 0x100, 0, "", "", "", ".....N.."},
        {"folder only", 0xFE000 | 0x200, 0, "", "", "", ".....d.."},
        {"screen saver and register", 0xFE000 | 0x1800, 0, "", "", "", "......vo."},
        {"register", 0xFE000 | 0x1000, 0, "", "", "", "......o."},
        {"skip if newer wins over skip if exists", 0xFE000 | 0x42, 0, "", "", "", ".......h"},
        {"skip if exists", 0xFE000 | 0x40, 0, "", "", "", ".......s"},
        {"everything", 0xFE000 | 0x8000000 | 0x2000000 | 0x400 | 0x80 | 0x1000 | 0x40, 9, "", "M", "D",
         "isvmuxos"},
    };
    // Bit 0x400 shows u only for a destination outside the installation folder. Bit 0x8000000
    // shows v only together with a bit that says when, such as 0x4000000 or 0x2000000, and a dot
    // when it stands alone.
    for (const Case& c : cases) {
        CFileItem item("file.bin");
        // Assigned outright, so the flags that the constructor derived from the name play no part.
        item.m_dwFlags = c.flags;
        item.m_nDestination = c.destination;
        item.m_strCustomDest = c.custom;
        item.m_strMenuName = c.menu;
        item.m_strDesktopName = c.desktop;
        EXPECT_STREQ(item.GetOptionsText(), c.text) << c.name;
    }
}

TEST(FileItem, SetFlagsAndDestination)
{
    // The result is the old value without the clear bits, then with the set bits added. In the
    // first row 0xFE0C0 loses 0x40 and becomes 0xFE080, then gains 0x1000 and becomes 0xFF080. In
    // the third row bit 0x4000000 is in both masks and ends up set.
    struct Case
    {
        DWORD before, set, clear, after;
    } cases[] = {
        {0xFE0C0, 0x1000, 0x40, 0xFF080},
        {0xFE040, 0x40, 0x40, 0xFE040}, // set wins over clear
        {0xFE000, 0xC000000, 0x7000000, 0xC0FE000},
        {0xFFFFFFFF, 0, 0xFFFFFFFF, 0},
    };
    for (const Case& c : cases) {
        CFileItem item;
        item.m_dwFlags = c.before;
        item.SetFlags(c.set, c.clear);
        EXPECT_EQ(item.m_dwFlags, c.after);
    }

    CFileItem item;
    // Code 8 is the destination that goes with a path of its own, so both are stored in one call.
    item.SetDestination(8, "#Windows#\\Media");
    EXPECT_EQ(item.m_nDestination, 8);
    EXPECT_STREQ(item.GetCustomDestination(), "#Windows#\\Media");
    // The returned text is changed here to show that the item's own string does not follow.
    CString copy = item.GetCustomDestination();
    copy += "x";
    EXPECT_STREQ(item.m_strCustomDest, "#Windows#\\Media");
    // Leaving out the path clears the old one. If it stayed, the item would still show as having a
    // custom destination.
    item.SetDestination(2);
    EXPECT_EQ(item.m_nDestination, 2);
    EXPECT_TRUE(item.m_strCustomDest.IsEmpty());
}

// Gives each string its own text, built from the tag and a field name, and gives the numbers
// values other than their defaults. A copy that skips a field or swaps two of them then shows up
// in ExpectSameItem, so a new field belongs in both functions.
void FillItem(CFileItem& f, const char* tag)
{
    std::string t = tag;
    // Filled as well, so that the copy test can prove this one is left behind.
    f.m_strScratch = (t + "scratch").c_str();
    f.m_strPath = (t + "path").c_str();
    f.m_dwFlags = 0x12345678;
    f.m_nReserved = 11;
    f.m_nDestination = 8;
    f.m_strCustomDest = (t + "dest").c_str();
    f.m_strMenuFolder = (t + "mfolder").c_str();
    f.m_strMenuName = (t + "mname").c_str();
    f.m_strMenuArgs = (t + "margs").c_str();
    f.m_nIconIndex = 3;
    f.m_strIconFile = (t + "icon").c_str();
    f.m_strDesktopName = (t + "dname").c_str();
    f.m_strDesktopArgs = (t + "dargs").c_str();
    f.m_strDesktopIcon = (t + "dicon").c_str();
    f.m_strRunArgs = (t + "run").c_str();
}

// Compares every field that FillItem sets except the scratch string, which copies do not carry
// over.
void ExpectSameItem(const CFileItem& a, const CFileItem& b)
{
    EXPECT_STREQ(a.m_strPath, b.m_strPath);
    EXPECT_EQ(a.m_dwFlags, b.m_dwFlags);
    EXPECT_EQ(a.m_nReserved, b.m_nReserved);
    EXPECT_EQ(a.m_nDestination, b.m_nDestination);
    EXPECT_STREQ(a.m_strCustomDest, b.m_strCustomDest);
    EXPECT_STREQ(a.m_strMenuFolder, b.m_strMenuFolder);
    EXPECT_STREQ(a.m_strMenuName, b.m_strMenuName);
    EXPECT_STREQ(a.m_strMenuArgs, b.m_strMenuArgs);
    EXPECT_EQ(a.m_nIconIndex, b.m_nIconIndex);
    EXPECT_STREQ(a.m_strIconFile, b.m_strIconFile);
    EXPECT_STREQ(a.m_strDesktopName, b.m_strDesktopName);
    EXPECT_STREQ(a.m_strDesktopArgs, b.m_strDesktopArgs);
    EXPECT_STREQ(a.m_strDesktopIcon, b.m_strDesktopIcon);
    EXPECT_STREQ(a.m_strRunArgs, b.m_strRunArgs);
}

// Copy construction and assignment treat the scratch string differently: a new item starts with an
// empty one, while an assigned item keeps the one it had.
TEST(FileItem, CopyTakesEveryFieldButTheScratchString)
{
    CFileItem src;
    FillItem(src, "a-");
    CFileItem copied(src);
    ExpectSameItem(copied, src);
    EXPECT_TRUE(copied.m_strScratch.IsEmpty());
    CFileItem assigned;
    // A value of its own tells "kept" apart from both "copied" and "cleared".
    assigned.m_strScratch = "mine";
    assigned = src;
    ExpectSameItem(assigned, src);
    EXPECT_STREQ(assigned.m_strScratch, "mine");
}

// ---------------------------------------------------------------------------------------------
// File lists

void AddItems(CFileItemArray& list, std::initializer_list<const char*> paths)
{
    // Each path becomes a heap item, and after Add the list holds the only pointer to it.
    for (const char* p : paths)
        list.Add(new CFileItem(p));
}

// Lookup compares whole paths without regard to case and gives the same answers with and without
// an index.
TEST(FileItemArray, FindWithAndWithoutIndex)
{
    CFileItemArray list;
    // The second and third paths differ only in case, so they count as equal, and a lookup has to
    // return the earlier one.
    AddItems(list, {"a.txt", "Sub\\B.txt", "sub\\b.TXT", "c.dll"});
    // The first pass runs before any index exists and the second builds one, so both ways of
    // searching face the same expectations.
    for (bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "with index" : "without index");
        if (indexed) {
            // The result is the number of items, with the two equal paths counted separately.
            EXPECT_EQ(list.BuildIndex(), 4);
        }
        EXPECT_EQ(list.HasIndex(), indexed);
        EXPECT_EQ(list.Find("A.TXT"), list[0]);
        EXPECT_EQ(list.Find("c.dll"), list[3]);
        EXPECT_EQ(list.Find("SUB\\b.txt"), list[1]); // the first of equal paths
        // A bare file name does not match an item stored under a folder.
        EXPECT_EQ(list.Find("b.txt"), nullptr);
        EXPECT_EQ(list.Find(""), nullptr);
    }
    list.FreeIndex();
    EXPECT_FALSE(list.HasIndex());
    // The path is changed behind the list's back, so the index is freed first. The lookup then
    // goes by the paths as they are now.
    list[0]->m_strPath = "renamed.txt";
    EXPECT_EQ(list.Find("renamed.txt"), list[0]);
}

TEST(FileItemArray, CopiesAreDeepAndIndexed)
{
    CFileItemArray src;
    AddItems(src, {"one.exe", "two\\two.dll"});
    FillItem(*src[0], "x-");
    // FillItem has set the path to "x-path", so the name that the lookups below use is put back.
    src[0]->m_strPath = "one.exe";

    CFileItemArray copy(src);
    // The source has no index, so the copy must have built its own.
    EXPECT_TRUE(copy.HasIndex());
    ASSERT_EQ(copy.GetSize(), 2);
    // Equal contents at another address: the items were duplicated, not just their pointers.
    EXPECT_NE(copy[0], src[0]);
    ExpectSameItem(*copy[0], *src[0]);
    EXPECT_EQ(copy.Find("ONE.EXE"), copy[0]);
    EXPECT_EQ(copy.Find("two\\TWO.dll"), copy[1]);

    // Changes the second item, whose menu name is empty in the source because only the first one
    // was filled.
    copy[1]->m_strMenuName = "changed";
    EXPECT_TRUE(src[1]->m_strMenuName.IsEmpty());

    CFileItemArray assigned;
    // The old item must disappear on assignment, both from the list and from the index.
    AddItems(assigned, {"old.txt"});
    assigned = src;
    ASSERT_EQ(assigned.GetSize(), 2);
    EXPECT_TRUE(assigned.HasIndex());
    EXPECT_EQ(assigned.Find("old.txt"), nullptr);
    EXPECT_EQ(assigned.Find("one.exe"), assigned[0]);

    CFolderLists lists, listsCopy;
    // A filled list and an empty one, so that the copy is checked for both.
    lists.Add(new CFileItemArray(src));
    lists.AddNew();
    // The destination starts with one list. A copy that appended would end with three lists
    // instead of two.
    listsCopy.AddNew();
    CopyFolderLists(listsCopy, lists);
    ASSERT_EQ(listsCopy.GetSize(), 2);
    EXPECT_TRUE(listsCopy[0]->HasIndex());
    EXPECT_TRUE(listsCopy[1]->HasIndex());
    // An empty list gets an index too, so callers need not treat it as a special case.
    EXPECT_EQ(listsCopy[1]->GetSize(), 0);
    EXPECT_EQ(listsCopy[0]->Find("one.exe"), listsCopy[0]->GetAt(0));
    EXPECT_NE(listsCopy[0]->GetAt(0), lists[0]->GetAt(0));
}

TEST(FileItemArray, StringArrayCopyReplacesTheDestination)
{
    CStringArray src, dst;
    src.Add("a");
    src.Add("");
    src.Add("c");
    // With this string already there, a copy that appended would give four entries instead of
    // three.
    dst.Add("old");
    CopyStringArray(dst, src);
    ASSERT_EQ(dst.GetSize(), 3);
    EXPECT_STREQ(dst[0], "a");
    // The empty string keeps its place, so the positions of the later ones do not move.
    EXPECT_STREQ(dst[1], "");
    EXPECT_STREQ(dst[2], "c");
    // Copying an array onto itself must leave it whole. Emptying the destination first would
    // destroy the source.
    CopyStringArray(dst, dst);
    EXPECT_EQ(dst.GetSize(), 3);
}

// ---------------------------------------------------------------------------------------------
// Small records

TEST(SmallRecords, DefaultsAndCopies)
{
    // Without arguments the picture size is 640 by 480, not zero.
    CBkdBitmap bmp;
    EXPECT_TRUE(bmp.m_strPath.IsEmpty());
    EXPECT_EQ(bmp.m_nWidth, 640);
    EXPECT_EQ(bmp.m_nHeight, 480);
    CBkdBitmap big("C:\\b.bmp", 1024, 768);
    CBkdBitmap bigCopy(big);
    EXPECT_STREQ(bigCopy.m_strPath, "C:\\b.bmp");
    EXPECT_EQ(bigCopy.m_nWidth, 1024);
    EXPECT_EQ(bigCopy.m_nHeight, 768);

    CIniInfo ini;
    EXPECT_EQ(ini.m_nFlags, 0);
    ini.m_strFirst = "1";
    ini.m_strSecond = "2";
    ini.m_strThird = "3";
    ini.m_strFourth = "4";
    ini.m_nFlags = 5;
    CIniInfo iniCopy(ini);
    // Joining four one-character strings checks all of them and their order at once: a swapped or
    // missing field changes "1234".
    EXPECT_STREQ(iniCopy.m_strFirst + iniCopy.m_strSecond + iniCopy.m_strThird + iniCopy.m_strFourth, "1234");
    EXPECT_EQ(iniCopy.m_nFlags, 5);

    CRegInfo reg;
    EXPECT_EQ(reg.m_nRoot, 0);
    EXPECT_EQ(reg.m_nFlags, 0);
    reg.m_nRoot = 2;
    reg.m_strKey = "Software\\X";
    reg.m_strValueName = "v";
    reg.m_strValue = "1";
    reg.m_nFlags = REGINFO_DWORD;
    CRegInfo regCopy;
    // This record goes through assignment, while its neighbours are tested with copy construction.
    regCopy = reg;
    EXPECT_EQ(regCopy.m_nRoot, 2);
    // The bars keep the parts apart, so text that slipped from one field into the next would show.
    EXPECT_STREQ(regCopy.m_strKey + "|" + regCopy.m_strValueName + "|" + regCopy.m_strValue, "Software\\X|v|1");
    EXPECT_EQ(regCopy.m_nFlags, 2);

    CFileInfo fi;
    EXPECT_EQ(fi.m_nFirst, 0);
    // The only number in this record that does not start at zero. The test leaves it alone, so the
    // copy further down must carry the default 512 along.
    EXPECT_EQ(fi.m_nSecond, 512);
    EXPECT_EQ(fi.m_nThird, 0);
    fi.m_strFirst = "a";
    fi.m_strSecond = "b";
    fi.m_strThird = "c";
    fi.m_nFirst = 1;
    fi.m_nThird = 3;
    CFileInfo fiCopy(fi);
    EXPECT_STREQ(fiCopy.m_strFirst + fiCopy.m_strSecond + fiCopy.m_strThird, "abc");
    EXPECT_EQ(fiCopy.m_nFirst, 1);
    EXPECT_EQ(fiCopy.m_nSecond, 512);
    EXPECT_EQ(fiCopy.m_nThird, 3);

    // Run-time class information and creation by name.
    CObject* made = RUNTIME_CLASS(CBkdBitmap)->CreateObject();
    // Creation through the run-time class returns a plain CObject pointer, null on failure.
    // Checking it first keeps the cast below from using a null pointer.
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CBkdBitmap)));
    EXPECT_EQ(static_cast<CBkdBitmap*>(made)->m_nWidth, 640);
    // Deleting through the base pointer works because CObject has a virtual destructor.
    delete made;
}

// ---------------------------------------------------------------------------------------------
// Versions

TEST(Data, DefaultsOfANewVersion)
{
    // A new version can be used at once: it has a name, a title and an install folder, and one
    // empty file list to go with its one source folder.
    CData d;
    EXPECT_STREQ(d.m_strName, "Default");
    EXPECT_STREQ(d.m_strTitle, "MyProduct");
    EXPECT_STREQ(d.m_strInstallFolder, "#Program Files#\\MyProduct");
    EXPECT_STREQ(d.m_strUninstallerName, "Uninstal.exe");
    EXPECT_EQ(d.m_bIncludeSubFolders, 1);
    // One source folder whose text is empty, not an empty array, so that entry 0 exists from the
    // start.
    ASSERT_EQ(d.m_sourceFolders.GetSize(), 1);
    EXPECT_TRUE(d.m_sourceFolders[0].IsEmpty());
    ASSERT_EQ(d.m_fileLists.GetSize(), 1);
    EXPECT_EQ(d.m_fileLists[0]->GetSize(), 0);
    EXPECT_EQ(d.m_dwFlags, 0x22u);
    EXPECT_EQ(d.m_dwPageFlags, 0u);
    EXPECT_EQ(d.m_dwUninstallSettings, 0u);
    EXPECT_EQ(d.m_dwReservedA, 0u);
    EXPECT_EQ(d.m_dwReservedB, 0u);
    EXPECT_EQ(d.m_nFolderRoot, 0);
    EXPECT_EQ(d.m_bBuildWhenShown, 0);
    EXPECT_EQ(d.m_bWizDesktopShortcut, 0);
    EXPECT_EQ(d.m_bWizUninstallerShortcut, 1);
    EXPECT_EQ(d.m_removeKeys.GetSize(), 0);
    EXPECT_EQ(d.m_reservedList.GetSize(), 0);
    // Sizes cannot be negative, so a sum of 0 means that all three lists are empty.
    EXPECT_EQ(d.m_legacyIni.GetSize() + d.m_legacyReg.GetSize() + d.m_legacyFiles.GetSize(), 0);
    EXPECT_TRUE(d.m_strUninstallerFolder.IsEmpty());
    EXPECT_TRUE(d.m_strFolderKey.IsEmpty());
    // Ten groups of texts with their usage notes, of the same shape.
    ASSERT_EQ(d.m_texts.GetSize(), 10);
    ASSERT_EQ(d.m_usageTexts.GetSize(), 10);
    // The number of texts in each group, in group order. Texts are addressed by group and
    // position, as in FillData, so adding or removing one changes this table.
    const int sizes[10] = {6, 4, 6, 9, 6, 4, 10, 33, 7, 16};
    for (int g = 0; g < 10; g++) {
        EXPECT_EQ(d.m_texts[g]->GetSize(), sizes[g]) << "group " << g;
        // A usage note is found by the same group and position as its text, so both sides must
        // have equal sizes.
        EXPECT_EQ(d.m_usageTexts[g]->GetSize(), sizes[g]) << "group " << g;
    }
    EXPECT_STREQ(d.GetSourceFolder(0), "");
}

// Moves the fields away from the defaults of a new version. A copy that forgot one would show the
// default there and fail in ExpectSameData.
void FillData(CData& d)
{
    d.m_strName = "v2";
    d.m_strReservedA = "ra";
    d.m_dwReservedA = 7;
    d.m_bIncludeSubFolders = 0;
    // A new version already holds one empty folder and one empty list. Both arrays are emptied so
    // that they end up with exactly two entries each.
    d.m_sourceFolders.RemoveAll();
    d.m_sourceFolders.Add("C:\\src\\");
    d.m_sourceFolders.Add("D:\\more\\");
    d.m_fileLists.RemoveAll();
    // AddNew returns the list it has just appended, which is then filled in place. The first list
    // gets two items and the second gets one, so lists in the wrong order would differ in size.
    CFileItemArray* first = d.m_fileLists.AddNew();
    first->Add(new CFileItem("app.exe"));
    first->Add(new CFileItem("lib.dll"));
    d.m_fileLists.AddNew()->Add(new CFileItem("readme.txt"));
    d.m_reservedList.Add("rl");
    d.m_dwReservedB = 9;
    d.m_strTitle = "Product";
    d.m_dwPageFlags = 0x20000005;
    (*d.m_texts[3])[2] = "text 3/2";
    (*d.m_usageTexts[6])[1] = "usage 6/1";
    d.m_dwUninstallSettings = 1;
    d.m_strUninstallerName = "Remove.exe";
    d.m_strUninstallerFolder = "uf";
    d.m_strUninstallerShortcut = "us";
    d.m_strReservedB = "rb";
    d.m_strRunBeforeRemoval = "before.exe";
    d.m_strOpenAfterRemoval = "after.txt";
    d.m_removeKeys.Add("HKEY_CURRENT_USER\\Software\\P");
    d.m_strInstallFolder = "C:\\P";
    d.m_dwFlags = 0x3F;
    // Any value but the default 0 would do for the copy test.
    d.m_nFolderRoot = 4;
    d.m_strFolderKey = "fk";
    d.m_strFolderValue = "fv";
    d.m_strFolderIniFile = "fi";
    d.m_strFolderIniSection = "fs";
    d.m_strFolderIniEntry = "fe";
    // Each of the three record lists gets one entry, with one field set to recognise it by.
    d.m_legacyIni.AddNew()->m_strFirst = "ini";
    d.m_legacyReg.AddNew()->m_strKey = "reg";
    d.m_legacyFiles.AddNew()->m_strFirst = "file";
    d.m_bBuildWhenShown = 1;
    d.m_strWizMainProgram = "C:\\src\\app.exe";
    d.m_strWizShortcutName = "App";
    d.m_strWizIconFile = "app.ico";
    d.m_bWizDesktopShortcut = 1;
    d.m_bWizUninstallerShortcut = 0;
    d.m_strWizFileToView = "readme.txt";
    d.m_strWizFileToRun = "app.exe";
}

// Compares two versions field by field. Sizes are checked with ASSERT before the loops that index
// both sides, so a shorter list ends the comparison instead of being read past its end. ASSERT
// leaves only this function, and the calling test goes on with the failure recorded.
void ExpectSameData(const CData& a, const CData& b)
{
    EXPECT_STREQ(a.m_strName, b.m_strName);
    EXPECT_STREQ(a.m_strReservedA, b.m_strReservedA);
    EXPECT_EQ(a.m_dwReservedA, b.m_dwReservedA);
    EXPECT_EQ(a.m_bIncludeSubFolders, b.m_bIncludeSubFolders);
    ASSERT_EQ(a.m_sourceFolders.GetSize(), b.m_sourceFolders.GetSize());
    for (INT_PTR i = 0; i < a.m_sourceFolders.GetSize(); i++)
        EXPECT_STREQ(a.m_sourceFolders[i], b.m_sourceFolders[i]);
    ASSERT_EQ(a.m_fileLists.GetSize(), b.m_fileLists.GetSize());
    // List by list and item by item, so the order counts as well as the content.
    for (INT_PTR i = 0; i < a.m_fileLists.GetSize(); i++) {
        ASSERT_EQ(a.m_fileLists.GetAt(i)->GetSize(), b.m_fileLists.GetAt(i)->GetSize());
        for (INT_PTR k = 0; k < a.m_fileLists.GetAt(i)->GetSize(); k++)
            ExpectSameItem(*a.m_fileLists.GetAt(i)->GetAt(k), *b.m_fileLists.GetAt(i)->GetAt(k));
    }
    // For this list the number of entries is compared, not their text.
    ASSERT_EQ(a.m_reservedList.GetSize(), b.m_reservedList.GetSize());
    EXPECT_EQ(a.m_dwReservedB, b.m_dwReservedB);
    EXPECT_STREQ(a.m_strTitle, b.m_strTitle);
    EXPECT_EQ(a.m_dwPageFlags, b.m_dwPageFlags);
    ASSERT_EQ(a.m_texts.GetSize(), b.m_texts.GetSize());
    // Texts and usage notes are walked in one loop over the groups, because both arrays have one
    // entry per group.
    for (INT_PTR g = 0; g < a.m_texts.GetSize(); g++) {
        ASSERT_EQ(a.m_texts.GetAt(g)->GetSize(), b.m_texts.GetAt(g)->GetSize());
        for (INT_PTR t = 0; t < a.m_texts.GetAt(g)->GetSize(); t++)
            EXPECT_STREQ(a.m_texts.GetAt(g)->GetAt(t), b.m_texts.GetAt(g)->GetAt(t));
        ASSERT_EQ(a.m_usageTexts.GetAt(g)->GetSize(), b.m_usageTexts.GetAt(g)->GetSize());
        for (INT_PTR t = 0; t < a.m_usageTexts.GetAt(g)->GetSize(); t++)
            EXPECT_STREQ(a.m_usageTexts.GetAt(g)->GetAt(t), b.m_usageTexts.GetAt(g)->GetAt(t));
    }
    EXPECT_EQ(a.m_dwUninstallSettings, b.m_dwUninstallSettings);
    EXPECT_STREQ(a.m_strUninstallerName, b.m_strUninstallerName);
    EXPECT_STREQ(a.m_strUninstallerFolder, b.m_strUninstallerFolder);
    EXPECT_STREQ(a.m_strUninstallerShortcut, b.m_strUninstallerShortcut);
    EXPECT_STREQ(a.m_strReservedB, b.m_strReservedB);
    EXPECT_STREQ(a.m_strRunBeforeRemoval, b.m_strRunBeforeRemoval);
    EXPECT_STREQ(a.m_strOpenAfterRemoval, b.m_strOpenAfterRemoval);
    ASSERT_EQ(a.m_removeKeys.GetSize(), b.m_removeKeys.GetSize());
    for (INT_PTR i = 0; i < a.m_removeKeys.GetSize(); i++)
        EXPECT_STREQ(a.m_removeKeys[i], b.m_removeKeys[i]);
    EXPECT_STREQ(a.m_strInstallFolder, b.m_strInstallFolder);
    EXPECT_EQ(a.m_dwFlags, b.m_dwFlags);
    EXPECT_EQ(a.m_nFolderRoot, b.m_nFolderRoot);
    EXPECT_STREQ(a.m_strFolderKey, b.m_strFolderKey);
    EXPECT_STREQ(a.m_strFolderValue, b.m_strFolderValue);
    EXPECT_STREQ(a.m_strFolderIniFile, b.m_strFolderIniFile);
    EXPECT_STREQ(a.m_strFolderIniSection, b.m_strFolderIniSection);
    EXPECT_STREQ(a.m_strFolderIniEntry, b.m_strFolderIniEntry);
    // These three compare sizes. The content of a record is looked at in the copy test, which
    // changes one and reads the source again.
    ASSERT_EQ(a.m_legacyIni.GetSize(), b.m_legacyIni.GetSize());
    ASSERT_EQ(a.m_legacyReg.GetSize(), b.m_legacyReg.GetSize());
    ASSERT_EQ(a.m_legacyFiles.GetSize(), b.m_legacyFiles.GetSize());
    EXPECT_EQ(a.m_bBuildWhenShown, b.m_bBuildWhenShown);
    EXPECT_STREQ(a.m_strWizMainProgram, b.m_strWizMainProgram);
    EXPECT_STREQ(a.m_strWizShortcutName, b.m_strWizShortcutName);
    EXPECT_STREQ(a.m_strWizIconFile, b.m_strWizIconFile);
    EXPECT_EQ(a.m_bWizDesktopShortcut, b.m_bWizDesktopShortcut);
    EXPECT_EQ(a.m_bWizUninstallerShortcut, b.m_bWizUninstallerShortcut);
    EXPECT_STREQ(a.m_strWizFileToView, b.m_strWizFileToView);
    EXPECT_STREQ(a.m_strWizFileToRun, b.m_strWizFileToRun);
}

TEST(Data, CopyTakesEveryFieldAndSharesNothing)
{
    CData src;
    FillData(src);
    // The copy constructor starts from nothing, while the assignment below lands on a version that
    // already holds defaults and has to replace them.
    CData copy(src);
    ExpectSameData(copy, src);
    CData assigned;
    assigned = src;
    ExpectSameData(assigned, src);

    // Nothing is shared: changing the copy leaves the source as it was.
    EXPECT_NE(copy.m_fileLists[0], src.m_fileLists[0]);
    // The items themselves must be new objects as well. Separate lists that pointed to the same
    // items would still share every change.
    EXPECT_NE(copy.m_fileLists[0]->GetAt(0), src.m_fileLists[0]->GetAt(0));
    EXPECT_NE(copy.m_texts[3], src.m_texts[3]);
    EXPECT_TRUE(copy.m_fileLists[0]->HasIndex());
    // Found despite the other case, and the result is the copy's own item, so the index does not
    // point into the source.
    EXPECT_EQ(copy.m_fileLists[0]->Find("LIB.DLL"), copy.m_fileLists[0]->GetAt(1));
    copy.m_fileLists[0]->GetAt(0)->m_strMenuName = "changed";
    (*copy.m_texts[3])[2] = "changed";
    // One change each at several depths: an item in a list, a text in a group, a plain string
    // array and a record.
    copy.m_sourceFolders[0] = "changed";
    copy.m_legacyReg[0]->m_strKey = "changed";
    // Each of these reads the source where the copy was changed and expects the value that
    // FillData left there.
    EXPECT_TRUE(src.m_fileLists[0]->GetAt(0)->m_strMenuName.IsEmpty());
    EXPECT_STREQ((*src.m_texts[3])[2], "text 3/2");
    EXPECT_STREQ(src.m_sourceFolders[0], "C:\\src\\");
    EXPECT_STREQ(src.m_legacyReg[0]->m_strKey, "reg");
}

// ---------------------------------------------------------------------------------------------
// The project

void ExpectNewProjectSettings(const CDataArray& p)
{
    // Shared by the test of a new project and the test of Reset. It leaves out the title font and
    // the batch flag, because Reset keeps those two. A new project has no version yet; the caller
    // adds the first one.
    EXPECT_EQ(p.m_versions.GetSize(), 0);
    EXPECT_EQ(p.m_nCurrent, 0);
    // The size is asserted before the entries are read. A new project shows the pages in the order
    // 0, 1, 2.
    ASSERT_EQ(p.m_pageOrder.GetSize(), 3);
    EXPECT_EQ(p.m_pageOrder[0], 0);
    EXPECT_EQ(p.m_pageOrder[1], 1);
    EXPECT_EQ(p.m_pageOrder[2], 2);
    EXPECT_EQ(p.m_nWindowMode, 0);
    EXPECT_EQ(p.m_bitmaps.GetSize(), 0);
    EXPECT_STREQ(p.m_strBkdTitle, "MyProduct");
    EXPECT_EQ(p.m_crShadow, 0u);
    EXPECT_EQ(p.m_crText, 0xFFFFFFu);
    EXPECT_EQ(p.m_crBack1, 0xFF0000u);
    EXPECT_EQ(p.m_crBack2, 0u);
    EXPECT_EQ(p.m_dwWindowFlags, 3u);
    EXPECT_EQ(p.m_dwUninstallOthers, 0u);
    EXPECT_TRUE(p.m_strAttachedFile.IsEmpty());
    EXPECT_EQ(p.m_dwAttachedSize, 0u);
    // A size of 0 and a null pointer go together when nothing is attached.
    EXPECT_EQ(p.m_pAttachedData, nullptr);
    for (const CString& s : p.m_strReserved)
        EXPECT_TRUE(s.IsEmpty());
    EXPECT_TRUE(p.m_strInstallerIcon.IsEmpty());
    EXPECT_TRUE(p.m_strUninstallerIcon.IsEmpty());
    EXPECT_TRUE(p.m_strOutputPath.IsEmpty());
    EXPECT_EQ(p.m_nReserved, 1);
    EXPECT_EQ(p.m_dwMaxPartSize, 0u);
    EXPECT_EQ(p.m_dwCompression, 0u);
    // The page template is filled at construction, so code may index its ten pages without adding
    // any.
    ASSERT_EQ(p.m_template.m_pages.GetSize(), 10);
    EXPECT_EQ(p.m_template.m_barControls.GetSize(), 3);
}

TEST(Project, DefaultsOfANewProject)
{
    CDataArray p;
    ExpectNewProjectSettings(p);
    // Checked here and not in the shared function, since after a reset the flag keeps its old
    // value.
    EXPECT_EQ(p.m_bBatch, 0);
    const LOGFONTA& f = p.m_titleFont;
    // A positive height asks for the cell height of the font, not the character height.
    EXPECT_EQ(f.lfHeight, 50);
    EXPECT_EQ(f.lfWidth, 0);
    EXPECT_EQ(f.lfEscapement, 0);
    EXPECT_EQ(f.lfOrientation, 0);
    // 900 is FW_HEAVY, the heaviest of the standard weights.
    EXPECT_EQ(f.lfWeight, 900);
    EXPECT_EQ(f.lfItalic, 1);
    EXPECT_EQ(f.lfUnderline, 0);
    EXPECT_EQ(f.lfStrikeOut, 0);
    // 1 is DEFAULT_CHARSET, which leaves the choice to the system's locale.
    EXPECT_EQ(f.lfCharSet, 1);
    EXPECT_EQ(f.lfOutPrecision, 0);
    EXPECT_EQ(f.lfClipPrecision, 0);
    // 2 is PROOF_QUALITY.
    EXPECT_EQ(f.lfQuality, 2);
    EXPECT_EQ(f.lfPitchAndFamily, 0);
    EXPECT_STREQ(f.lfFaceName, "Arial");
}

// Gives the project values that differ from the defaults, for the copy and reset tests. The first
// version stays as created and the second is filled, so exchanged versions would be noticed.
void FillProject(CDataArray& p)
{
    p.m_versions.Add(new CData);
    p.m_versions.Add(new CData);
    FillData(*p.m_versions[1]);
    // Points at the filled version. An index of 1 is valid only because two versions were added
    // above.
    p.m_nCurrent = 1;
    p.m_template.m_nWidth = 999;
    // Page 4 exists because the template already has its ten pages in a new project.
    p.m_template.m_pages[4]->m_strLeftBitmap = "C:\\side.bmp";
    // Two pages in another order replace the default three, so a copy that kept or appended to the
    // defaults would have the wrong size.
    p.m_pageOrder.RemoveAll();
    p.m_pageOrder.Add(2);
    p.m_pageOrder.Add(0);
    p.m_nWindowMode = 1;
    p.m_bitmaps.Add(new CBkdBitmap("C:\\bk.bmp", 800, 600));
    p.m_strBkdTitle = "Title";
    lstrcpyA(p.m_titleFont.lfFaceName, "Courier");
    p.m_titleFont.lfHeight = 20;
    p.m_crShadow = 1;
    p.m_crText = 2;
    p.m_crBack1 = 3;
    p.m_crBack2 = 4;
    p.m_dwWindowFlags = 0x85;
    p.m_dwUninstallOthers = 1;
    p.m_strAttachedFile = "C:\\data.bin";
    // The size is kept apart from the buffer and has to match the five bytes allocated on the next
    // line.
    p.m_dwAttachedSize = 5;
    // The smart pointer takes over the array and frees it, so nothing here deletes it.
    p.m_pAttachedData.reset(new BYTE[5]{1, 2, 3, 4, 5});
    // Each string gets its own index as text, "0" to "3", so strings copied to the wrong place
    // would show.
    for (int i = 0; i < 4; i++)
        p.m_strReserved[i] = std::to_string(i).c_str();
    p.m_strInstallerIcon = "setup.ico";
    p.m_strUninstallerIcon = "remove.ico";
    p.m_strOutputPath = "C:\\out\\setup.exe";
    p.m_nReserved = 7;
    p.m_dwMaxPartSize = 1440;
    p.m_dwCompression = 2;
    p.m_bBatch = 1;
}

TEST(Project, CopyTakesEveryFieldAndSharesNothing)
{
    CDataArray src;
    FillProject(src);
    CDataArray copy(src);
    CDataArray assigned;
    assigned = src;
    // Both ways of copying must give the same result, so one set of checks runs on each of the two
    // projects.
    for (CDataArray* c : {&copy, &assigned}) {
        ASSERT_EQ(c->m_versions.GetSize(), 2);
        // The pointers must differ while the contents compare equal. Together these two checks
        // describe a deep copy.
        EXPECT_NE(c->m_versions[1], src.m_versions[1]);
        ExpectSameData(*c->m_versions[1], *src.m_versions[1]);
        EXPECT_EQ(c->m_nCurrent, 1);
        EXPECT_EQ(c->m_template.m_nWidth, 999);
        EXPECT_STREQ(c->m_template.m_pages[4]->m_strLeftBitmap, "C:\\side.bmp");
        // The pages of the template are separate objects as well, even though the template itself
        // is a plain member.
        EXPECT_NE(c->m_template.m_pages[4], src.m_template.m_pages[4]);
        ASSERT_EQ(c->m_pageOrder.GetSize(), 2);
        EXPECT_EQ(c->m_pageOrder[0], 2);
        EXPECT_EQ(c->m_nWindowMode, 1);
        ASSERT_EQ(c->m_bitmaps.GetSize(), 1);
        EXPECT_NE(c->m_bitmaps[0], src.m_bitmaps[0]);
        EXPECT_EQ(c->m_bitmaps[0]->m_nWidth, 800);
        EXPECT_STREQ(c->m_strBkdTitle, "Title");
        // Compares the whole structure, including the bytes after the end of the face name, so the
        // font must be copied as a block and not just by its name.
        EXPECT_EQ(memcmp(&c->m_titleFont, &src.m_titleFont, sizeof(LOGFONTA)), 0);
        EXPECT_EQ(c->m_crShadow, 1u);
        EXPECT_EQ(c->m_crText, 2u);
        EXPECT_EQ(c->m_crBack1, 3u);
        EXPECT_EQ(c->m_crBack2, 4u);
        EXPECT_EQ(c->m_dwWindowFlags, 0x85u);
        EXPECT_EQ(c->m_dwUninstallOthers, 1u);
        EXPECT_STREQ(c->m_strAttachedFile, "C:\\data.bin");
        // Size and pointer are asserted before the five bytes are compared, as memcmp would
        // otherwise read from a null or shorter buffer.
        ASSERT_EQ(c->m_dwAttachedSize, 5u);
        ASSERT_NE(c->m_pAttachedData, nullptr);
        EXPECT_NE(c->m_pAttachedData.get(), src.m_pAttachedData.get()); // a buffer of its own
        EXPECT_EQ(memcmp(c->m_pAttachedData.get(), src.m_pAttachedData.get(), 5), 0);
        for (int i = 0; i < 4; i++)
            EXPECT_STREQ(c->m_strReserved[i], std::to_string(i).c_str());
        EXPECT_STREQ(c->m_strInstallerIcon, "setup.ico");
        EXPECT_STREQ(c->m_strUninstallerIcon, "remove.ico");
        EXPECT_STREQ(c->m_strOutputPath, "C:\\out\\setup.exe");
        EXPECT_EQ(c->m_nReserved, 7);
        EXPECT_EQ(c->m_dwMaxPartSize, 1440u);
        EXPECT_EQ(c->m_dwCompression, 2u);
        EXPECT_EQ(c->m_bBatch, 1);
    }
    // From here on the copy is changed in each part that lives behind a pointer. A shared buffer,
    // item, bitmap or page would carry the change back to the source.
    copy.m_pAttachedData[0] = 99;
    copy.m_versions[1]->m_fileLists[0]->GetAt(0)->m_strPath = "changed";
    copy.m_bitmaps[0]->m_strPath = "changed";
    copy.m_template.m_pages[4]->m_strLeftBitmap = "changed";
    // The source still has its first byte, 1, and not the 99 written to the copy.
    EXPECT_EQ(src.m_pAttachedData[0], 1);
    EXPECT_STREQ(src.m_versions[1]->m_fileLists[0]->GetAt(0)->m_strPath, "app.exe");
    EXPECT_STREQ(src.m_bitmaps[0]->m_strPath, "C:\\bk.bmp");
    EXPECT_STREQ(src.m_template.m_pages[4]->m_strLeftBitmap, "C:\\side.bmp");

    // A project without attached data copies none.
    CDataArray empty;
    // The copy holds five attached bytes and two versions at this point, so assigning an empty
    // project must also drop what was there.
    copy = empty;
    EXPECT_EQ(copy.m_pAttachedData, nullptr);
    // The size has to fall to 0 along with the pointer, or later code would expect bytes that are
    // gone.
    EXPECT_EQ(copy.m_dwAttachedSize, 0u);
    EXPECT_EQ(copy.m_versions.GetSize(), 0);
}

// Reset is run on a project whose settings were changed first, so each default found afterwards
// was put back by the call.
TEST(Project, ResetGivesANewProjectButKeepsTheTitleFontAndBatchFlag)
{
    CDataArray p;
    FillProject(p);
    p.Reset();
    ExpectNewProjectSettings(p);
    // The font and the batch flag still have the values from FillProject, not "Arial", 50 and 0.
    EXPECT_STREQ(p.m_titleFont.lfFaceName, "Courier");
    EXPECT_EQ(p.m_titleFont.lfHeight, 20);
    EXPECT_EQ(p.m_bBatch, 1);
    // The width of a new template is not fixed by this test; it is enough that the changed 999 is
    // gone, which shows that the template was reset too.
    EXPECT_NE(p.m_template.m_nWidth, 999);

    // The document then adds the first version.
    p.m_versions.Add(new CData);
    // The version brings its own defaults, so the project is ready for use again after a reset and
    // one Add.
    EXPECT_STREQ(p.m_versions[0]->m_strTitle, "MyProduct");
}

}  // namespace
