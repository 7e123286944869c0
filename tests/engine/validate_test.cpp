// Validation of a project before a build: errors, texts refused at once, warnings.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>

#include "build_engine.h"
#include "engine_strings.h"
#include "engine_test_support.h"

using namespace enginetest;

namespace {

struct Outcome
{
    BOOL result;
    std::vector<std::string> lines;
    std::vector<Box> boxes;
};

Outcome Validate(CDataArray& project, int answer = IDYES)
{
    RecordingLog log;
    MessageBoxScript script([answer](const std::string&, unsigned) { return answer; });
    Outcome outcome;
    outcome.result = ValidateProject(&project, &log);
    outcome.lines = log.Texts();
    outcome.boxes = script.boxes;
    return outcome;
}

// A project refused with one stop box of the expected text, or accepted without a box when the
// text is empty; nothing in the log either way.
void ExpectRefusedInABox(const Outcome& o, const std::string& expected)
{
    EXPECT_EQ(expected.empty(), o.result != FALSE);
    EXPECT_TRUE(o.lines.empty());
    if (expected.empty()) {
        EXPECT_TRUE(o.boxes.empty());
        return;
    }
    ASSERT_EQ(1u, o.boxes.size());
    EXPECT_EQ(expected, o.boxes[0].text);
    EXPECT_EQ((unsigned)(MB_OK | MB_ICONSTOP), o.boxes[0].type);
}

std::unique_ptr<CDataArray> TwoFolders()
{
    auto project = NewProject("C:\\a\\", "C:\\out\\setup.exe");
    CData& v = *project->m_versions[0];
    v.m_sourceFolders.Add("C:\\b\\");
    v.m_sourceFolders.Add("C:\\c\\");
    v.m_fileLists.SetSize(3);
    return project;
}

} // namespace

TEST(Validate, CleanProjectPassesSilently)
{
    auto project = NewProject("C:\\a\\", "C:\\out\\setup.exe");
    CFileItem* item = AddItem(*project, "app.exe");
    item->m_strMenuName = "App";
    item->m_strMenuFolder = "#Start Menu#";
    item->m_strIconFile = "app.exe";
    Outcome o = Validate(*project);
    EXPECT_TRUE(o.result);
    EXPECT_TRUE(o.lines.empty());
    EXPECT_TRUE(o.boxes.empty());
}

TEST(Validate, SamePathInSeveralFoldersIsAnError)
{
    auto project = TwoFolders();
    AddItem(*project, "Dup.txt", 0, 0);
    AddItem(*project, "dup.TXT", 0, 1);
    AddItem(*project, "DUP.txt", 0, 2);
    AddItem(*project, "single.txt", 0, 2);
    Outcome o = Validate(*project);
    EXPECT_FALSE(o.result);
    // One header; a path line per pair of folders (0-1, 0-2, 1-2).
    std::vector<std::string> expected = {LoadText(IDS_BUILD_SAME_PATH), "Dup.txt", "Dup.txt",
                                         "dup.TXT"};
    EXPECT_EQ(expected, o.lines);
    ASSERT_EQ(1u, o.boxes.size());
    EXPECT_EQ("Cannot build the install program. Please fix the reported errors, and retry.",
              o.boxes[0].text);
    EXPECT_EQ((unsigned)(MB_OK | MB_ICONSTOP), o.boxes[0].type);
}

TEST(Validate, ShortcutIconMustBeAProjectFile)
{
    auto project = NewProject("C:\\a\\", "C:\\out\\setup.exe");
    CFileItem* item = AddItem(*project, "app.exe");
    item->m_strMenuName = "App";
    item->m_strIconFile = "missing.ico";
    item->m_strDesktopName = "App";
    item->m_strDesktopIcon = "APP.EXE"; // in the list: letter case does not matter
    CFileItem* other = AddItem(*project, "tool.exe");
    other->m_strIconFile = "gone.ico"; // no menu name: not checked
    Outcome o = Validate(*project);
    EXPECT_FALSE(o.result);
    std::vector<std::string> expected = {
        "Error: the following icon file is not in the source directory:", "missing.ico"};
    EXPECT_EQ(expected, o.lines);
    ASSERT_EQ(1u, o.boxes.size());
    EXPECT_EQ(LoadText(IDS_BUILD_CANNOT_BUILD), o.boxes[0].text);
}

TEST(Validate, ForbiddenCharactersAreRefusedAtOnce)
{
    struct Case
    {
        const char* menuName;
        const char* menuFolder;
        const char* uninstShortcut;
        const char* uninstFolder;
        const char* expected; // the box text; null: accepted
    };
    const Case cases[] = {
        {"a/b", "", "", "", "Invalid icon name: a/b\n\nAn icon name cannot contain the following "
                            "characters:\n\n\\ / : * ? < > | \""},
        {"a\\b", "", "", "", "Invalid icon name: a\\b\n\nAn icon name cannot contain the following "
                             "characters:\n\n\\ / : * ? < > | \""},
        {"ok", "x|y", "", "", "Invalid icon folder: x|y\n\nThe folder name of an icon cannot "
                              "contain the following characters:\n\n/ : * ? < > | \""},
        {"ok", "sub\\folder", "", "", nullptr},
        {"", "", "Remove?", "Folder", "Invalid icon name: Remove?\n\nAn icon name cannot contain "
                                      "the following characters:\n\n\\ / : * ? < > | \""},
        {"", "", "Remove", "F\"", "Invalid icon folder: F\"\n\nThe folder name of an icon cannot "
                                  "contain the following characters:\n\n/ : * ? < > | \""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menuName + std::string("|") + c.menuFolder + "|" + c.uninstShortcut);
        auto project = NewProject("C:\\a\\", "C:\\out\\setup.exe");
        CFileItem* item = AddItem(*project, "app.exe");
        item->m_strMenuName = c.menuName;
        item->m_strMenuFolder = c.menuFolder;
        CData& v = *project->m_versions[0];
        v.m_strUninstallerName = "Uninstal.exe";
        v.m_strUninstallerShortcut = c.uninstShortcut;
        v.m_strUninstallerFolder = c.uninstFolder;
        if (!*c.uninstShortcut)
            v.m_strUninstallerName = "";
        ExpectRefusedInABox(Validate(*project), c.expected ? c.expected : "");
    }
}

// A desktop shortcut's name is refused by the menu name's rule: the installation program makes no
// shortcut whose name holds a folder, a drive or a character that a file name cannot have. Names
// and folders are checked as the installation program gets them, with the title macro expanded.
TEST(Validate, DesktopNamesAndTitlesInNamesAreRefusedLikeMenuNames)
{
    const std::string rule =
        "\n\nAn icon name cannot contain the following characters:\n\n\\ / : * ? < > | \"";
    const std::string folderRule = "\n\nThe folder name of an icon cannot contain the following "
                                   "characters:\n\n/ : * ? < > | \"";
    struct Case
    {
        const char* title;
        const char* desktopName;
        const char* menuName;
        const char* menuFolder;
        std::string expected; // the box text; empty: accepted
    };
    const Case cases[] = {
        {"Hello", "Desk\\Hello Desk", "", "", "Invalid icon name: Desk\\Hello Desk" + rule},
        {"Hello", "Sub/Readme Desk", "", "", "Invalid icon name: Sub/Readme Desk" + rule},
        {"Hello", "C:Colon Desk", "", "", "Invalid icon name: C:Colon Desk" + rule},
        {"Hello", "Star*", "", "", "Invalid icon name: Star*" + rule},
        {"Hello", "#Title Desk", "", "", ""},
        {"Hello", "Plain. Desk (1)", "", "", ""},
        {"Vendor/Hello", "#Title", "", "", "Invalid icon name: Vendor/Hello" + rule},
        {"Hello: Deluxe", "", "#Title", "", "Invalid icon name: Hello: Deluxe" + rule},
        {"Vendor/Hello", "", "App", "#Title", "Invalid icon folder: Vendor/Hello" + folderRule},
        {"Vendor\\Hello", "", "App", "#Title", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + "|" + c.desktopName + "|" + c.menuName);
        auto project = NewProject("C:\\a\\", "C:\\out\\setup.exe");
        CFileItem* item = AddItem(*project, "app.exe");
        item->m_strDesktopName = c.desktopName;
        item->m_strMenuName = c.menuName;
        item->m_strMenuFolder = c.menuFolder;
        project->m_versions[0]->m_strTitle = c.title;
        ExpectRefusedInABox(Validate(*project), c.expected);
    }
}

// A custom destination folder must be a full path on every computer: a folder macro, a drive or
// a network share at its start. Any other is refused with the file and the folder named, in a box
// and in the log.
TEST(Validate, CustomDestinationsThatNoComputerCanPlaceAreRefused)
{
    struct Case
    {
        const char* folder;
        bool accepted;
        DWORD flags;
    };
    const Case cases[] = {
        {"#AppData#/HD Vendor/Fwd", true, 0},
        {"#windows#/HaFwd//sub/", true, 0},
        {"#InstallDir#", true, 0},
        {"#Program Files#\\#Title\\Data", true, 0},
        {"C:\\Data", true, 0},
        {"d:/Data", true, 0},
        {"\\\\server\\share\\Data", true, 0},
        {"//server/share", true, 0},
        {"HD Rel\\Sub", false, 0},
        {"HD Rel", false, 0},
        {"\\Rooted", false, 0},
        {"C:Colon", false, 0},
        {"", false, 0},
        {"#Date#\\Sub", false, 0},
        {"#Desktop#\\Sub", false, 0},
        {"#Unknown#\\Sub", false, 0},
        {"#Title\\Sub", false, 0},
        // A file that is not installed stays beside the installation program.
        {"HD Rel\\Sub", true, FIO_NOINSTALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        auto project = NewProject("C:\\a\\", "C:\\out\\setup.exe");
        project->m_versions[0]->m_strTitle = "Hello";
        AddItem(*project, "readme.txt");
        CFileItem* item = AddItem(*project, "sub\\fwd.txt");
        item->SetDestination(FDEST_OTHER, c.folder);
        item->m_dwFlags |= c.flags;
        Outcome o = Validate(*project);
        EXPECT_EQ(c.accepted, o.result != FALSE);
        if (c.accepted) {
            EXPECT_TRUE(o.boxes.empty());
            EXPECT_TRUE(o.lines.empty());
            continue;
        }
        std::string folder = c.folder;
        if (folder.rfind("#Title", 0) == 0)
            folder = "Hello" + folder.substr(6);
        std::string text = "Invalid destination folder of the file sub\\fwd.txt: " + folder +
                           "\n\nThe destination folder must be a full path: it must begin with a "
                           "drive (C:\\...), a network share (\\\\server\\share) or a folder macro "
                           "(#AppData#, #Program Files#, ...).";
        ASSERT_EQ(1u, o.boxes.size());
        EXPECT_EQ(text, o.boxes[0].text);
        EXPECT_EQ((unsigned)(MB_OK | MB_ICONSTOP), o.boxes[0].type);
        ASSERT_FALSE(o.lines.empty());
        EXPECT_EQ("Invalid destination folder of the file sub\\fwd.txt: " + folder, o.lines[0]);
    }
}

TEST(Validate, WarningsAskWhetherToGoOn)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> folders; // menu folders of the items
        const char* uninstShortcut;
        const char* uninstFolder;
        std::vector<unsigned> warnings;
    };
    const Case cases[] = {
        {"same folders any case", {"Demo", "DEMO"}, "", "", {}},
        {"different folders", {"Demo", "Other"}, "", "", {IDS_BUILD_FOLDERS_DIFFER}},
        {"lists and special folders not compared", {"Demo", "A;B", "#startup#", "x,y"}, "", "", {}},
        // No folder puts the shortcut among the programs: a folder of its own.
        {"no folder and a folder", {"", "Demo"}, "", "", {IDS_BUILD_FOLDERS_DIFFER}},
        {"no folder, uninstaller in a folder", {""}, "Remove", "Tools",
         {IDS_BUILD_UNINST_FOLDER_DIFF}},
        {"uninstaller folder empty", {"Demo"}, "Remove", "", {IDS_BUILD_UNINST_FOLDER_EMPTY}},
        {"uninstaller folder differs", {"Demo"}, "Remove", "Tools", {IDS_BUILD_UNINST_FOLDER_DIFF}},
        {"all three", {"Demo", "Other"}, "Remove", "Demo",
         {IDS_BUILD_FOLDERS_DIFFER, IDS_BUILD_UNINST_FOLDER_DIFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int answer : {IDYES, IDNO}) {
            auto project = NewProject("C:\\a\\", "C:\\out\\setup.exe");
            int i = 0;
            for (const char* folder : c.folders) {
                CFileItem* item = AddItem(*project, "f" + std::to_string(i++) + ".exe");
                item->m_strMenuName = "Name";
                item->m_strMenuFolder = folder;
            }
            CData& v = *project->m_versions[0];
            v.m_strUninstallerName = *c.uninstShortcut ? "Uninstal.exe" : "";
            v.m_strUninstallerShortcut = c.uninstShortcut;
            v.m_strUninstallerFolder = c.uninstFolder;
            Outcome o = Validate(*project, answer);
            std::vector<std::string> expected;
            for (unsigned id : c.warnings)
                expected.push_back(LoadText(id));
            EXPECT_EQ(expected, o.lines);
            if (c.warnings.empty()) {
                EXPECT_TRUE(o.result);
                EXPECT_TRUE(o.boxes.empty());
            } else {
                EXPECT_EQ(answer == IDYES, o.result != FALSE);
                ASSERT_EQ(1u, o.boxes.size());
                EXPECT_EQ("Warnings occured. Do you want to continue?", o.boxes[0].text);
                EXPECT_EQ((unsigned)(MB_YESNO | MB_ICONQUESTION), o.boxes[0].type);
            }
        }
    }
}

// Each warning text once, however many versions give it.
TEST(Validate, EachWarningLoggedOnce)
{
    auto project = NewProject("C:\\a\\", "C:\\out\\setup.exe");
    for (int v = 0; v < 3; v++) {
        if (v > 0)
            AddVersion(*project, "C:\\a\\");
        CFileItem* item = AddItem(*project, "f.exe", v);
        item->m_strMenuName = "Name";
        item->m_strMenuFolder = v == 0 ? "One" : "Two";
        CData& version = *project->m_versions[v];
        version.m_strUninstallerName = "Uninstal.exe";
        version.m_strUninstallerShortcut = "Remove";
        version.m_strUninstallerFolder = "";
    }
    Outcome o = Validate(*project);
    std::vector<std::string> expected = {LoadText(IDS_BUILD_UNINST_FOLDER_EMPTY),
                                         LoadText(IDS_BUILD_FOLDERS_DIFFER)};
    EXPECT_EQ(expected, o.lines);
    EXPECT_TRUE(o.result);
}

TEST(Validate, WizardWithoutAnyControlIsRefused)
{
    // What a project gets when its template's dialogs cannot be made (no display): no control
    // in the button bar or on any page. Such an installer would show a wizard without pages.
    auto project = NewProject("C:\\a\\", "C:\\out\\setup.exe");
    CInstWizTemplate& tpl = project->m_template;
    ASSERT_GT(tpl.m_barControls.GetSize(), 0);
    tpl.m_barControls.RemoveAll();
    for (INT_PTR i = 0; i < tpl.m_pages.GetSize(); i++) {
        tpl.m_pages[i]->m_controls.RemoveAll();
        tpl.m_pages[i]->m_topControls.RemoveAll();
    }
    Outcome o = Validate(*project);
    EXPECT_FALSE(o.result);
    EXPECT_EQ(std::vector<std::string>{LoadText(IDS_BUILD_NO_WIZARD_LAYOUT)}, o.lines);
    ASSERT_EQ(1u, o.boxes.size());
    EXPECT_EQ(LoadText(IDS_BUILD_NO_WIZARD_LAYOUT), o.boxes[0].text);

    // One control anywhere is a layout the author made: it builds.
    tpl.m_pages[3]->m_topControls.AddNew();
    EXPECT_TRUE(Validate(*project).result);
}

// A shortcut whose path may pass the path limit on the end user's computer is named in a warning:
// the installation program would skip it without a word. The bound is the per-user Programs folder
// of a user with a name of 20 characters (83 characters), and likewise for the other locations.
TEST(Validate, ShortcutsThatMayNotFitAreNamed)
{
    struct Shortcut
    {
        std::string shown;
        int length;
    };
    struct Case
    {
        const char* name;
        std::string title, menuFolder, menuName, desktopName, uninstFolder, uninstShortcut;
        std::vector<Shortcut> warned;
    };
    const std::string t80(80, 'A'), t81(81, 'B'), t85(85, 'C'), t86(86, 'D');
    const Case cases[] = {
        // What the new-project wizard makes: the title as the folder of both shortcuts.
        {"title of 80", t80, "#Title", "#Title", "", "#Title", "Uninstall #Title", {}},
        {"title of 81", t81, "#Title", "#Title", "", "#Title", "Uninstall #Title",
         {{t81 + "\\Uninstall " + t81, 261}}},
        {"title of 85", t85, "#Title", "#Title", "", "#Title", "Uninstall #Title",
         {{t85 + "\\Uninstall " + t85, 269}}},
        {"title of 86", t86, "#Title", "#Title", "", "#Title", "Uninstall #Title",
         {{t86 + "\\Uninstall " + t86, 271}, {t86 + "\\" + t86, 261}}},
        // The Start menu itself is 9 characters shorter than its Programs folder.
        {"start menu", "T", "#Start Menu#\\" + std::string(80, 'f'), std::string(100, 'n'), "", "", "",
         {{"#Start Menu#\\" + std::string(80, 'f') + "\\" + std::string(100, 'n'), 260}}},
        {"start menu fits", "T", "#Start Menu#\\" + std::string(80, 'f'), std::string(99, 'n'), "", "", "", {}},
        {"startup", "T", "#Startup#", std::string(164, 's'), "", "", "", {{"#Startup#\\" + std::string(164, 's'), 260}}},
        {"startup fits", "T", "#Startup#", std::string(163, 's'), "", "", "", {}},
        // Each folder of a list on its own; an empty last part ends the list.
        {"list", "T", "Short;" + std::string(170, 'l') + ";", "N", "", "", "",
         {{std::string(170, 'l') + "\\N", 83 + 1 + 170 + 1 + 1 + 4}}},
        {"programs folder itself", "T", "", std::string(172, 'p'), "", "", "", {{std::string(172, 'p'), 260}}},
        {"desktop", "T", "", "", std::string(218, 'k'), "", "", {{"#Desktop#\\" + std::string(218, 'k'), 260}}},
        {"desktop fits", "T", "", "", std::string(217, 'k'), "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int answer : {IDYES, IDNO}) {
            auto project = NewProject("C:\\a\\", "C:\\out\\setup.exe");
            CData& v = *project->m_versions[0];
            v.m_strTitle = c.title.c_str();
            CFileItem* item = AddItem(*project, "app.exe");
            item->m_strMenuFolder = c.menuFolder.c_str();
            item->m_strMenuName = c.menuName.c_str();
            item->m_strDesktopName = c.desktopName.c_str();
            v.m_strUninstallerName = c.uninstShortcut.empty() ? "" : "Uninstal.exe";
            v.m_strUninstallerFolder = c.uninstFolder.c_str();
            v.m_strUninstallerShortcut = c.uninstShortcut.c_str();
            Outcome o = Validate(*project, answer);
            std::vector<std::string> expected;
            for (const Shortcut& s : c.warned) {
                char line[1024];
                snprintf(line, sizeof line, LoadText(IDS_BUILD_SHORTCUT_TOO_LONG).c_str(), s.shown.c_str(), s.length,
                         259);
                expected.push_back(line);
            }
            EXPECT_EQ(expected, o.lines);
            if (c.warned.empty()) {
                EXPECT_TRUE(o.result);
                EXPECT_TRUE(o.boxes.empty());
            } else {
                EXPECT_EQ(answer == IDYES, o.result != FALSE);
                ASSERT_EQ(1u, o.boxes.size());
                EXPECT_EQ(LoadText(IDS_BUILD_WARNINGS_CONTINUE), o.boxes[0].text);
            }
        }
    }
}
