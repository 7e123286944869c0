// The order in which a build writes the files.
#include <gtest/gtest.h>
#include <windows.h>

#include "build_engine.h"
#include "engine_test_support.h"

using namespace enginetest;

namespace {

// Runs OrderSetupFiles and flattens its result to plain paths, so the tests compare names and
// positions only. The paths keep the spelling and sub-folder they were added with.
std::vector<std::string> Order(CDataArray& project)
{
    CStringItemArray names;
    OrderSetupFiles(&project, names);
    std::vector<std::string> paths;
    for (INT_PTR i = 0; i < names.GetSize(); i++)
        paths.push_back((LPCSTR)names[i]->m_str);
    return paths;
}

std::string Fixtures()
{
    return FullPath("..\\..\\fixtures\\pe64") + "\\";
}

} // namespace

// Position comes from a table, not from the project: MFC42.DLL is added before OLEAUT32.DLL yet
// must come after it. sub\msvcrt.dll shows that a library in a sub-folder is still recognised.
// app.exe, added first, ends up behind readme.txt.
TEST(SetupOrder, RuntimeLibrariesComeFirstInTableOrder)
{
    auto project = NewProject("C:\\nowhere\\", "C:\\out\\setup.exe");
    for (const char* p : {"app.exe", "sub\\msvcrt.dll", "MFC42.DLL", "readme.txt", "OLEAUT32.DLL"})
        AddItem(*project, p);
    std::vector<std::string> expected = {"sub\\msvcrt.dll", "OLEAUT32.DLL", "MFC42.DLL",
                                         "readme.txt", "app.exe"};
    EXPECT_EQ(expected, Order(*project));
}

// foo.tlb is added first but must come out behind foo.dll, the library with the same base name.
TEST(SetupOrder, TypeLibraryAfterItsLibrary)
{
    auto project = NewProject("C:\\nowhere\\", "C:\\out\\setup.exe");
    for (const char* p : {"foo.tlb", "a.txt", "foo.dll"})
        AddItem(*project, p);
    std::vector<std::string> expected = {"foo.dll", "a.txt", "foo.tlb"};
    EXPECT_EQ(expected, Order(*project));
}

TEST(SetupOrder, ImportedLibraryBeforeTheProgramThatNeedsIt)
{
    // The order here depends on the import tables of real files, so the source folder has to be
    // the fixtures folder.
    auto project = NewProject(Fixtures(), "C:\\out\\setup.exe");
    AddItem(*project, "mixed.dll");      // imports noregister.dll
    AddItem(*project, "noregister.dll");
    std::vector<std::string> expected = {"noregister.dll", "mixed.dll"};
    EXPECT_EQ(expected, Order(*project));
}

TEST(SetupOrder, LeftOutAndListedOnce)
{
    // The output path differs from the source path only in letter case, and setup.exe must still
    // be recognised as the output and left out.
    auto project = NewProject("C:\\src\\", "c:\\SRC\\setup.exe");
    AddItem(*project, "setup.exe"); // the output itself
    CFileItem* sys = AddItem(*project, "KERNEL32.dll");
    // The destination decides here: a system library bound for the system folder is left out,
    // while user32.dll bound for the install folder stays.
    sys->SetDestination(FDEST_SYSTEM);
    CFileItem* kept = AddItem(*project, "sub\\user32.dll");
    kept->SetDestination(FDEST_INSTALLDIR);
    AddItem(*project, "a.txt");
    // Of the second version's three files, a.txt is dropped because version 0 already listed that
    // exact path.
    AddVersion(*project, "C:\\other\\");
    AddItem(*project, "b.txt", 1);
    AddItem(*project, "A.TXT", 1); // another letter case is another path
    AddItem(*project, "a.txt", 1);
    std::vector<std::string> expected = {"sub\\user32.dll", "a.txt", "b.txt", "A.TXT"};
    EXPECT_EQ(expected, Order(*project));
}

TEST(SetupOrder, DependencyGroupsMoveBeforeTheirDependents)
{
    struct Case
    {
        // The first name in a group is the file itself, and the names after it are what it depends
        // on. In the second case a.dll lists b.dll, so b.dll moves ahead; the third case is
        // already in that order and stays unchanged.
        std::vector<std::vector<const char*>> groups;
        std::vector<const char*> expected; // names of the groups after ordering
    };
    const Case cases[] = {
        {{{"a.dll", "c.dll"}, {"b.dll", "c.dll"}, {"c.dll", "x.dll"}}, {"b.dll", "c.dll", "a.dll"}},
        {{{"a.dll", "b.dll"}, {"b.dll", "z.dll"}}, {"b.dll", "a.dll"}},
        {{{"b.dll", "z.dll"}, {"a.dll", "b.dll"}}, {"b.dll", "a.dll"}},
        {{{"a.exe", "B.DLL"}, {"b.dll", "c.dll"}, {"c.dll", "d.dll"}}, {"c.dll", "a.exe", "b.dll"}},
    };
    for (const Case& c : cases) {
        CRecordArray<CStringArray> groups;
        for (const auto& g : c.groups) {
            CStringArray* added = groups.AddNew();
            for (const char* name : g)
                added->Add(name);
        }
        OrderDependencyGroups(groups);
        std::vector<std::string> names;
        for (INT_PTR i = 0; i < groups.GetSize(); i++)
            names.push_back((LPCSTR)(*groups[i])[0]);
        EXPECT_EQ(std::vector<std::string>(c.expected.begin(), c.expected.end()), names);
    }
}

TEST(SetupOrder, ReplaceFileExtension)
{
    // The new extension may come with or without its dot. In the last line the only dot belongs to
    // the folder, so the extension is appended instead of cutting the path at a.b.
    EXPECT_EQ("foo.ocx", std::string(ReplaceFileExtension("foo.tlb", ".ocx")));
    EXPECT_EQ("foo.dll", std::string(ReplaceFileExtension("foo.tlb", "dll")));
    EXPECT_EQ("a.b\\foo.dll", std::string(ReplaceFileExtension("a.b\\foo", ".dll")));
}
