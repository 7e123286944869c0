// The wizard's pages on the screen with the real page driver and engine: fixture packages read
// by the package reader, the wizard run on the test's main thread and walked from a test thread
// by the walker (pages found by their controls, buttons pressed, message boxes answered).
// Seams: the free-space query plays a small disk; the programs of the End page are recorded.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "install.h"
#include "integration.h"
#include "package_records.h"
#include "package.h"
#include "pages.h"
#include "run_support.h"
#include "startup.h"
#include "system_kind.h"
#include "state.h"
#include "guitest.h"
#include "testio.h"
#include "wizard.h"
#include "wizard_fixture.h"
#include "wizard_seam.h"
#include "wizard_walker.h"

// ---- The programs of the End page, recorded (the test's definitions come first) ---------------

namespace {
// The wizard appends to the list on the main thread while the walking thread polls it, so both
// sides take this lock.
std::mutex g_lock;
std::vector<std::string> g_programCalls;   // "moment/kind/normal"
}  // namespace

// It stands outside the unnamed namespace to keep external linkage, so that the wizard's calls
// reach it. Nothing is started: the call is noted and 0 returned.
uint32_t RunPrograms(uint32_t moment, int kindFilter, int normalRun)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_programCalls.push_back(std::to_string(moment) + "/" + std::to_string(kindFilter) + "/" +
                             std::to_string(normalRun));
    return 0;
}

namespace {

using walker::PageKind;

// Next and Cancel carry the values of IDOK and IDCANCEL, the commands a Windows dialog sends for
// Enter and Esc.
const int kNext = 1, kCancel = 2, kBack = 1045;

// Returns a copy made under the lock, so a caller can compare or count it while the wizard goes on
// recording.
std::vector<std::string> ProgramCalls()
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_programCalls;
}

// Text controls run from x 10 to 440. The failure report test counts on that width of 430.
FixtureControl Static(int id, int top, int bottom)
{
    return {1, uint16_t(id), WS_CHILD | WS_VISIBLE, 0, 0, 10, top, 440, bottom};
}

// The control's kind number follows from the button type: 4 for a check box, 5 for a radio button,
// 3 otherwise. The mask is needed because style may carry other bits too, such as WS_GROUP on the
// first radio button of a group.
FixtureControl Button(int id, uint32_t style, int top)
{
    return {uint16_t((style & BS_TYPEMASK) == BS_AUTOCHECKBOX ? 4
                     : (style & BS_TYPEMASK) == BS_AUTORADIOBUTTON ? 5 : 3),
            uint16_t(id), WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 0, 0, 10, top, 300, top + 20};
}

// Layouts of every page type the tests use, one plain control per text.
FixtureSettings PageSettings()
{
    // The index into pages is the same number that a version lists in its page sequence, so a test
    // may only use pages that have a layout here or in the standard settings.
    FixtureSettings s = StandardSettings();
    auto page = [](std::vector<FixtureControl> controls) {
        FixturePage p;
        p.main = controls;
        return p;
    };
    s.pages[0] = page({Static(1000, 10, 40)});
    // WS_GROUP on 1002 starts the radio group; 1003 follows without it and so belongs to the same
    // group, which makes the two exclude each other.
    s.pages[2] = page({Static(1000, 10, 30), Static(1001, 35, 150),
                       Button(1002, BS_AUTORADIOBUTTON | WS_GROUP, 160),
                       Button(1003, BS_AUTORADIOBUTTON, 185)});
    // 1004 is the folder's edit field and 1005 the button beside it. Below them 1017 and 1016 hold
    // the label and figure of the needed space, 1018 and 1019 those of the available space.
    s.pages[3] = page({Static(1000, 10, 30),
                       {2, 1004, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 0, 0, 10, 40, 380, 62},
                       {3, 1005, WS_CHILD | WS_VISIBLE, 0, 0, 390, 40, 440, 62},
                       {1, 1017, WS_CHILD | WS_VISIBLE, 0, 0, 10, 70, 200, 90},
                       {1, 1016, WS_CHILD | WS_VISIBLE, 0, 0, 210, 70, 400, 90},
                       {1, 1018, WS_CHILD | WS_VISIBLE, 0, 0, 10, 95, 200, 115},
                       {1, 1019, WS_CHILD | WS_VISIBLE, 0, 0, 210, 95, 400, 115},
                       Static(1001, 130, 150), Static(1002, 155, 175), Static(1003, 180, 200)});
    s.pages[4] = page({Static(1000, 10, 30), Static(1001, 40, 80), Static(1002, 90, 110),
                       Static(1003, 120, 140)});
    s.pages[5] = page({Static(1000, 10, 30), Static(1008, 40, 60),
                       {12, 1009, WS_CHILD | WS_VISIBLE, 0, 0, 10, 70, 440, 90},
                       Static(1010, 100, 120), Static(1001, 130, 150)});
    // The End page tests depend on these rows. The launch box 1015 starts at 130 and can move up
    // to the row of button 1014 at 70, and a failure report in 1000 stretches down to the bottom
    // of 1002 at 120.
    s.pages[6] = page({Static(1000, 10, 30), Static(1001, 40, 60), Button(1014, BS_PUSHBUTTON, 70),
                       Static(1002, 100, 120), Button(1015, BS_AUTOCHECKBOX, 130),
                       Static(1003, 160, 180)});
    // Of the pages laid out here this one alone sets a top area, 60 high. The version test reads
    // the title as well as the page's own texts, since both must change with the chosen version.
    FixturePage version = page({Static(1000, 10, 30), Button(1021, BS_AUTORADIOBUTTON | WS_GROUP, 40),
                                Button(1022, BS_AUTORADIOBUTTON, 65),
                                Button(1023, BS_AUTORADIOBUTTON, 90)});
    version.topHeight = 60;
    version.top = StandardTopRow(StandardSettings().width);
    s.pages[10] = version;
    return s;
}

// Appends the text repeat times, so Bytes("B", 100) gives 100 bytes and a repeat of 0 gives none.
std::vector<uint8_t> Bytes(const std::string& text, size_t repeat = 1)
{
    std::vector<uint8_t> b;
    for (size_t i = 0; i < repeat; ++i)
        b.insert(b.end(), text.begin(), text.end());
    return b;
}

// Makes an entry that carries its own data. Tests that want a file without packed data clear
// hasData afterwards and set the size themselves.
fixture::Entry FileEntry(const std::string& name, std::vector<uint8_t> data)
{
    fixture::Entry e;
    e.strings[0] = name;
    e.data = std::move(data);
    e.hasData = true;
    return e;
}

// A version whose texts name their group and the version (so that a change of version shows).
fixture::Version PageVersion(std::vector<uint8_t> sequence, const std::string& folder,
                             const std::string& tag = "")
{
    fixture::Version v;
    // The folder can be edited by default; the test of the fixed folder sets flags back to 0, and
    // others add their bits to this one.
    v.flags = kVersionChangeFolder;
    v.installFolder = folder;
    v.name = "Version " + tag;
    // The sequence is closed by 255, so {3, 4} is stored as 3, 4, 255 and then zeros. The array
    // must have room for one number more than the sequence has pages.
    memset(v.pageSequence, 0, sizeof v.pageSequence);
    for (size_t i = 0; i < sequence.size(); ++i)
        v.pageSequence[i] = sequence[i];
    v.pageSequence[sequence.size()] = 255;
    // Each group number equals the number of the page that shows it. The tag ends the title and
    // text 2, so page 10 of version B reads "Text 2 of page 10B".
    for (int g : {0, 2, 3, 4, 5, 6, 10})
        v.texts[g] = {"Title " + std::to_string(g) + tag, "Subtitle",
                      "Text 2 of page " + std::to_string(g) + tag, "", "", ""};
    // The tests find these three on the License page as the licence text in 1001 and the labels of
    // the radio buttons 1002 and 1003.
    v.texts[2][3] = "The licence";
    v.texts[2][4] = "I agree";
    v.texts[2][5] = "I do not agree";
    // The loop above gave the group six texts, indexes 0 to 5, so it has to grow before 6 to 8 are
    // assigned.
    v.texts[3].resize(9);
    v.texts[3][6] = "Needed:";
    v.texts[3][7] = "Available:";
    // The format for both space figures: 5723 megabytes are shown as "5723 Mb".
    v.texts[3][8] = "%d Mb";
    v.texts[4][3] = "Installing into %s.";
    // Text 5 frames the failure report and text 8 is the restart question. Text 9 is a switch
    // rather than a shown text: when it is not empty the installation asks for a restart, which is
    // why it is empty here and set by single tests.
    v.texts[6] = {"End", "", "Done" + tag, "Text 3", "Text 4", "Failed because: %s", "View it",
                  "Launch it", "Restart now?", ""};
    // Positions count in this list. An error state picks the message of the same index: 15 is "Not
    // completed." and 19 "Cannot write:". Inserting or dropping a text would shift the messages
    // behind it and break the tests that set states by number.
    v.texts[7] = {"Test Setup", "Choose a folder", "", "", "Checking...", "Invalid directory.",
                  "Create the folder?", "", "", "", "In use:\n%s", "Not enough space. Go on?",
                  "Out of memory!", "Stop installing?", "Exit the wizard?", "Not completed.",
                  "Cannot open:\n%s", "Cannot create:\n%s", "Corrupt:\n%s", "Cannot write:\n%s"};
    // The list above ends at index 19; the growth makes room for 31 and 35 and leaves the texts
    // between them empty.
    v.texts[7].resize(36);
    v.texts[7][31] = "Invalid data.";
    v.texts[7][35] = "Required file missing.";
    // The labels of the button bar. Index 3 replaces "Next" on the page before the installation, 5
    // labels Cancel while files are installed, and 6 and 2 are the two buttons of the restart
    // question.
    v.texts[8] = {"< &Back", "&Next >", "E&xit", "&Start", "OK", "&Cancel", "&Restart"};
    return v;
}

// The test's working folder as it was at start (the installation program makes the folders it
// checks current).
const std::string& WorkDir()
{
    // Filled once, on the first call. That call comes from SetUp before a wizard has run, so later
    // changes of the current folder cannot alter the result.
    static std::string dir = [] {
        char path[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, path);
        return std::string(path);
    }();
    return dir;
}

std::string WorkFolder(const std::string& name)
{
    return WorkDir() + "\\" + name;
}

// True for files and folders alike, as any attributes at all mean that the path is there.
bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The figure that FakeFreeSpace returns, in KB. It is set before the wizard runs and has no effect
// until a test also puts the function into g_freeSpaceQuery.
int32_t g_fakeFreeKb = 0;
int32_t FakeFreeSpace(const char*, uint32_t* clusterKb)
{
    // The caller may pass null when it does not want the cluster size. With 4 KB clusters a file
    // of one byte counts as 4096 bytes.
    if (clusterKb)
        *clusterKb = 4;
    return g_fakeFreeKb;
}

// The usual order in a test is Show, then RunWalked, then checks on g_setup and the disk. g_setup
// is shared by the whole process, so a test that shows several wizards calls Close between them.
class Pages : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_programCalls.clear();
        g_freeSpaceQuery = GetFreeDiskSpaceKb;
        SetCurrentDirectoryA(WorkDir().c_str());
    }

    // After a test with a table this is a second Close in a row, so the calls in Close must also
    // work when nothing is left to free.
    void TearDown() override { Close(); }

    // Ends what Show made (also between the cases of a table).
    void Close()
    {
        // Windows does not remove a folder that is a process's current one. Without this step the
        // next RemoveTree could fail on the folder that the wizard entered last.
        SetCurrentDirectoryA(WorkDir().c_str());
        g_freeSpaceQuery = GetFreeDiskSpaceKb;
        // The window goes first, while the control links and the package records still exist; they
        // are freed after it.
        EXPECT_TRUE(DestroyMainWindowAndWait());
        FreeControlLinks();
        FreePackageRecords();
    }

    bool Show(fixture::Package& package)
    {
        package.settingsBody = BuildSettings(PageSettings());
        // A failed load creates no window. The tests assert on the result, since RunWalked needs
        // the window.
        if (!LoadWizardPackage(package, "pages.exe"))
            return false;
        // The entries are for every system; the running one is Vista or later.
        g_setup.osMask = kOsWindowsVista;
        return CreateMainWindow();
    }

    // Runs the wizard here while drive walks it from a test thread; a drive that stops early
    // ends the wizard with the quit message.
    void RunWalked(const std::function<void(walker::Walker&)>& drive)
    {
        // Taken here because inside the thread's function the same call would name the walking
        // thread, and the quit message would go to the wrong queue.
        DWORD uiThread = GetCurrentThreadId();
        std::atomic<bool> done{false};
        // A failed ASSERT inside drive returns from drive alone, with the wizard still open. The
        // thread then waits up to 30 seconds for the wizard to end and posts the quit message if
        // it has not, so that RunWizard returns and the test can finish.
        std::thread driver([&] {
            walker::Walker walk;
            walk.Attach(GetCurrentProcessId());
            drive(walk);
            guitest::WaitUntil([&] { return done.load(); }, 30000);
            if (!done)
                PostThreadMessageA(uiThread, WM_QUIT, 0, 0);
        });
        // The wizard stays on the thread that created its window, because Windows delivers a
        // window's messages to that thread.
        RunWizard();
        // Set before the join: it ends the wait in the thread, which otherwise would run its full
        // 30 seconds. The join also keeps the captured locals alive as long as the thread uses
        // them.
        done = true;
        driver.join();
    }
};

// Waits for the next page and checks its kind.
#define EXPECT_PAGE(walk, page, expected)                                     \
    do {                                                                      \
        ASSERT_TRUE((walk).WaitForPage(&(page), 30000)) << "no next page";    \
        EXPECT_STREQ(walker::KindName(expected), walker::KindName((page).kind)); \
    } while (0)

// From the Confirmation page through the installation to the End page.
void InstallToEndPage(walker::Walker& walk, walker::Page* page)
{
    // An ASSERT ends the function it stands in and needs a void return type, so the page is handed
    // back through the pointer. After a failure here the caller's code still goes on.
    EXPECT_PAGE(walk, *page, PageKind::kText);
    walk.PressBar(kNext);
    ASSERT_TRUE(walk.WaitForPage(page));
    // A small package may be installed before the walker notices the Installing page. The page is
    // therefore optional here, and the next one is awaited only if it was seen.
    if (page->kind == PageKind::kInstalling) {
        ASSERT_TRUE(walk.WaitForPage(page));
    }
    EXPECT_STREQ("end", walker::KindName(page->kind));
}

// Cancel on a page whose Cancel asks: Yes to the question, OK to the notice that follows.
void ExitWizard(walker::Walker& walk, const char* question = "Exit the wizard?")
{
    // The question depends on the page: the Installing page asks "Stop installing?", the others
    // tested here use the default. Both boxes have to be answered, or the wizard would stay open
    // behind the second one.
    walk.PressBar(kCancel);
    HWND box = walk.WaitForMessageBox();
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(question, walk.MessageText(box));
    walk.Answer(box, IDYES);
    box = walk.WaitForMessageBox();
    ASSERT_NE(nullptr, box);
    EXPECT_EQ("Not completed.", walk.MessageText(box));
    walk.Answer(box, IDOK);
}

// ---- License -----------------------------------------------------------------------------------

TEST_F(Pages, LicenseNextOnlyWhileAgreed)
{
    fixture::Package package;
    package.versions = {PageVersion({0, 2, 4}, WorkFolder("licence"))};
    ASSERT_TRUE(Show(package));
    RunWalked([](walker::Walker& walk) {
        walker::Page page;
        EXPECT_PAGE(walk, page, PageKind::kText);
        // Page 0 comes first in the sequence, so there is nothing to go back to; on the licence
        // page Back is enabled.
        EXPECT_FALSE(IsWindowEnabled(walk.Control(kBack))) << "no Back on the first page";
        walk.PressBar(kNext);
        EXPECT_PAGE(walk, page, PageKind::kLicense);
        EXPECT_EQ("The licence", walk.Text(1001));
        EXPECT_EQ("I agree", walk.Text(1002));
        EXPECT_TRUE(guitest::IsChecked(walk.Control(1003)));
        EXPECT_FALSE(IsWindowEnabled(walk.Control(kNext)));
        EXPECT_TRUE(IsWindowEnabled(walk.Control(kBack)));
        // Enter while Next is disabled does not pass the page.
        walk.PressBar(kNext);
        // There is no event to wait for when nothing should happen. The pause gives a wrong page
        // change time to occur, and the old page's window would then be gone.
        Sleep(300);
        EXPECT_TRUE(IsWindow(page.body));
        struct Step {
            int radio;
            bool nextEnabled;
        } steps[] = {{1002, true}, {1003, false}, {1002, true}};
        // Going to agree, to disagree and to agree again shows that Next follows the choice both
        // ways and is not merely switched on once.
        for (const Step& s : steps) {
            walk.Press(walk.Control(s.radio));
            // The result of the wait is not used: if the state never comes, the check below fails
            // and names the radio button.
            guitest::WaitUntil([&] { return (IsWindowEnabled(walk.Control(kNext)) != FALSE) == s.nextEnabled; });
            EXPECT_EQ(s.nextEnabled, IsWindowEnabled(walk.Control(kNext)) != FALSE) << s.radio;
        }
        walk.PressBar(kNext);
        EXPECT_PAGE(walk, page, PageKind::kText);
        EXPECT_EQ("Installing into " + WorkFolder("licence") + ".", walk.Text(1001));
        EXPECT_EQ("&Start", walk.Text(kNext));
        walk.PressBar(kBack);
        EXPECT_PAGE(walk, page, PageKind::kLicense);
        EXPECT_FALSE(IsWindowEnabled(walk.Control(kNext))) << "the agreement is asked again";
        ExitWizard(walk);
    });
    // Read after RunWalked has returned, when the wizard has ended and the walking thread is
    // joined.
    EXPECT_EQ(1, g_setup.aborted);
}


// ---- Version -----------------------------------------------------------------------------------

std::string TopTitle()
{
    // Searches from the wizard's dialog because the title is not part of the page's body. A
    // missing control gives an empty text, so the comparison fails instead of reading a null
    // window.
    HWND title = guitest::FindControl(g_setup.context.wizardDialog, 1046);
    return title ? guitest::GetText(title) : "";
}

TEST_F(Pages, VersionPageSwitchesTextsKeepsTypedFoldersAndInstallsOnlyTheChosenVersion)
{
    const std::string root = WorkFolder("versions");
    // Files of an earlier run would spoil the checks below that nothing of the other versions
    // exists.
    RemoveTree(root);
    CreateDirectoryA(root.c_str(), nullptr);
    const std::string tags[3] = {"A", "B", "C"};
    fixture::Package package;
    // The versions share the name common.txt with different contents and each adds a file of its
    // own. The contents then tell which version was installed, and the extra files whether another
    // one slipped in.
    for (int v = 0; v < 3; ++v) {
        fixture::Version version =
            PageVersion({10, 3, 4, 5, 6}, root + "\\default" + tags[v], tags[v]);
        version.entries = {FileEntry("common.txt", Bytes("common of " + tags[v])),
                           FileEntry("only" + tags[v] + ".txt", Bytes(tags[v], 100))};
        package.versions.push_back(version);
    }
    ASSERT_TRUE(Show(package));
    const std::string typed = root + "\\typed for B";
    RunWalked([&](walker::Walker& walk) {
        walker::Page page;
        EXPECT_PAGE(walk, page, PageKind::kVersion);
        // The radio buttons have consecutive ids, so version v belongs to 1021 + v.
        for (int v = 0; v < 3; ++v)
            EXPECT_EQ("Version " + tags[v], walk.Text(1021 + v));
        EXPECT_TRUE(guitest::IsChecked(walk.Control(1021)));
        EXPECT_EQ("Text 2 of page 10A", walk.Text(1000));
        walk.Press(walk.Control(1022));
        // Waits for the check mark and the text together, as the text may change a moment after
        // the button does.
        guitest::WaitUntil([&] { return guitest::IsChecked(walk.Control(1022)) && walk.Text(1000) == "Text 2 of page 10B"; });
        EXPECT_EQ("Text 2 of page 10B", walk.Text(1000)) << "the page shows B's texts at once";
        EXPECT_EQ("Title 10B", TopTitle());
        walk.PressBar(kNext);
        EXPECT_PAGE(walk, page, PageKind::kDirectory);
        EXPECT_EQ(root + "\\defaultB", walk.Text(1004));
        // The walk from here is B with a typed folder, C, and B again. C must show its own
        // default, which proves that the typed folder belongs to B and is not carried over to the
        // next version.
        walk.Type(1004, typed.c_str());
        walk.PressBar(kBack);
        EXPECT_PAGE(walk, page, PageKind::kVersion);
        EXPECT_TRUE(guitest::IsChecked(walk.Control(1022)));
        walk.Press(walk.Control(1023));
        guitest::WaitUntil([&] { return guitest::IsChecked(walk.Control(1023)); });
        walk.PressBar(kNext);
        EXPECT_PAGE(walk, page, PageKind::kDirectory);
        EXPECT_EQ(root + "\\defaultC", walk.Text(1004));
        walk.PressBar(kBack);
        EXPECT_PAGE(walk, page, PageKind::kVersion);
        walk.Press(walk.Control(1022));
        guitest::WaitUntil([&] { return guitest::IsChecked(walk.Control(1022)); });
        walk.PressBar(kNext);
        EXPECT_PAGE(walk, page, PageKind::kDirectory);
        EXPECT_EQ(typed, walk.Text(1004)) << "the folder typed for B is kept";
        // The typed folder does not exist yet, so going on raises the question about creating it.
        walk.PressBar(kNext);
        HWND box = walk.WaitForMessageBox();
        ASSERT_NE(nullptr, box);
        EXPECT_EQ("Create the folder?", walk.MessageText(box));
        walk.Answer(box, IDYES);
        InstallToEndPage(walk, &page);
        EXPECT_EQ("DoneB", walk.Text(1000));
        walk.PressBar(kCancel);
    });
    // Versions count from 0, so B is 1.
    EXPECT_EQ(1, g_setup.context.selectedVersion);
    EXPECT_EQ(0u, g_setup.context.errorState) << g_setup.errorArgument;
    // The wizard stores the folder with a closing backslash although it was typed without one.
    EXPECT_EQ(typed + "\\", g_setup.installFolder);
    EXPECT_EQ(Bytes("common of B"), ReadFileBytes(typed + "\\common.txt"));
    EXPECT_EQ(Bytes("B", 100), ReadFileBytes(typed + "\\onlyB.txt"));
    for (const char* other : {"\\onlyA.txt", "\\onlyC.txt"})
        EXPECT_FALSE(Exists(typed + other)) << other;
    // The defaults of B and C were shown on the Directory page but not accepted, and showing a
    // folder must not create it.
    for (const char* folder : {"\\defaultA", "\\defaultB", "\\defaultC"})
        EXPECT_FALSE(Exists(root + folder)) << folder;
}

// ---- Directory ---------------------------------------------------------------------------------

struct FolderCase {
    const char* name;
    const char* typed;          // below the test's folder; "<file>" names an existing file
    // With 0 the real query stays in place, so those rows need a disk with room for the 200000
    // bytes of the package.
    int32_t freeKb;             // 0: the real free space
    // The boxes must come in this order. An empty list means that the page passes without a
    // question.
    std::vector<std::pair<std::string, int>> answers;   // expected question, button pressed
    bool goesOn;                // the wizard passes to the next page
    bool created;               // the typed folder exists afterwards
};

TEST_F(Pages, DirectoryChecksTheFolderBeforeGoingOn)
{
    const std::string root = WorkFolder("folders");
    const FolderCase cases[] = {
        {"missing, created after Yes", "new\\deep", 0, {{"Create the folder?", IDYES}}, true, true},
        {"missing, No stays without a further message", "declined", 0,
         {{"Create the folder?", IDNO}}, false, false},
        {"cannot be made", "<file>\\sub", 0,
         {{"Create the folder?", IDYES}, {"Invalid directory.", IDOK}}, false, false},
        {"too little space, No stays", "existing", 1, {{"Not enough space. Go on?", IDNO}}, false,
         true},
        {"too little space, Yes goes on", "existing", 1, {{"Not enough space. Go on?", IDYES}},
         true, true},
        {"existing folder goes on without a question", "existing", 0, {}, true, true},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from the same tree: root with an empty folder "existing" and a file
        // "file". What an earlier row created, such as "new\deep", has to be gone, or its question
        // would not come.
        SetCurrentDirectoryA(WorkDir().c_str());
        RemoveTree(root);
        CreateDirectoryA(root.c_str(), nullptr);
        CreateDirectoryA((root + "\\existing").c_str(), nullptr);
        WriteFileBytes(root + "\\file", Bytes("a file"));
        std::string typed = root + "\\" + c.typed;
        size_t marker = typed.find("<file>");
        if (marker != std::string::npos)
            typed.replace(marker, 6, "file");
        fixture::Package package;
        package.versions = {PageVersion({3, 4}, root + "\\default")};
        package.versions[0].entries = {FileEntry("data.bin", Bytes("x", 200000))};
        ASSERT_TRUE(Show(package));
        // The package needs 200000 bytes, 49 clusters or 196 KB, so a single free KB is too
        // little. Close puts the real query back, which is why it is replaced anew for each row
        // that needs it.
        g_fakeFreeKb = c.freeKb;
        if (c.freeKb)
            g_freeSpaceQuery = FakeFreeSpace;
        RunWalked([&](walker::Walker& walk) {
            walker::Page page;
            EXPECT_PAGE(walk, page, PageKind::kDirectory);
            walk.Type(1004, typed.c_str());
            walk.PressBar(kNext);
            // A row that expects two boxes answers them one after the other, since the second
            // appears only after the first is closed.
            for (const auto& answer : c.answers) {
                HWND box = walk.WaitForMessageBox();
                ASSERT_NE(nullptr, box) << c.name << ": " << answer.first;
                EXPECT_EQ(answer.first, walk.MessageText(box));
                walk.Answer(box, answer.second);
            }
            if (c.goesOn) {
                EXPECT_PAGE(walk, page, PageKind::kText);
            } else {
                // Half a second without a box shows that the answer was final. The same body
                // window afterwards means that the page was neither left nor built again.
                EXPECT_EQ(nullptr, walk.WaitForMessageBox(500)) << "no further message";
                walker::Page now;
                ASSERT_TRUE(walk.CurrentPage(&now));
                EXPECT_EQ(page.body, now.body) << "the Directory page stays";
            }
            // Either way the wizard is still open, on the Directory page or the one after it, and
            // both ask the same question on Cancel.
            ExitWizard(walk);
        });
        // For "existing" this is true even when the wizard stays, because the test itself made
        // that folder.
        EXPECT_EQ(c.created, Exists(typed));
        EXPECT_FALSE(Exists(root + "\\default")) << "the default folder is never made";
        Close();
    }
}

TEST_F(Pages, DirectoryShowsSpaceInMegabytesAboveFourGigabytesAndLocksAFixedFolder)
{
    fixture::Package package;
    fixture::Version version = PageVersion({3}, WorkFolder("space"));
    // Clearing the flags takes away the permission that PageVersion sets.
    version.flags = 0;   // the folder may not be changed
    // The sum passes 32 bits. In 4 KB clusters 3000000000 becomes 3000000512, so two of them and
    // one cluster of 4096 make 6000005120 bytes, a little over 5722 MB. The entries get sizes
    // without bytes, so the test needs no such files.
    for (uint32_t size : {3000000000u, 3000000000u, 1u}) {
        fixture::Entry e;
        e.strings[0] = "big" + std::to_string(version.entries.size());
        e.keepValues = true;
        e.size = size;
        version.entries.push_back(e);
    }
    package.versions = {version};
    ASSERT_TRUE(Show(package));
    // 5 GB are 5120 MB; the one KB more makes the figure round up to 5121.
    g_fakeFreeKb = 5 * 1024 * 1024 + 1;   // a little over 5 GB
    g_freeSpaceQuery = FakeFreeSpace;     // 4 KB clusters
    RunWalked([&](walker::Walker& walk) {
        walker::Page page;
        EXPECT_PAGE(walk, page, PageKind::kDirectory);
        // 2 x 3,000,000,000 bytes (cluster-rounded) and one 4 KB cluster: 5723 MB.
        EXPECT_EQ("5723 Mb", walk.Text(1016));
        EXPECT_EQ("5121 Mb", walk.Text(1019));
        EXPECT_EQ("Needed:", walk.Text(1017));
        EXPECT_EQ("Available:", walk.Text(1018));
        EXPECT_EQ("...", walk.Text(1005));
        // With a fixed folder both ways to change it are closed: the button is disabled and the
        // edit field is read-only.
        EXPECT_FALSE(IsWindowEnabled(walk.Control(1005)));
        EXPECT_TRUE(GetWindowLongA(walk.Control(1004), GWL_STYLE) & ES_READONLY);
        ExitWizard(walk);
    });
}


// ---- Installing --------------------------------------------------------------------------------

// Bytes that do not pack: the installation of many of them takes a while.
std::vector<uint8_t> NoiseBytes(size_t n, uint32_t seed)
{
    // The same size and seed give the same bytes again, so a test can rebuild a file's expected
    // contents without keeping them.
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) {
        // Unsigned arithmetic wraps at 32 bits by definition, as this generator needs. The top
        // byte is used because the low bits of such a sequence repeat after short periods.
        seed = seed * 1664525u + 1013904223u;
        b[i] = uint8_t(seed >> 24);
    }
    return b;
}

// The number of files in the folder that carry their final ".bin" name.
int InstalledFiles(const std::string& folder)
{
    int count = 0;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    // A folder that is missing counts as empty, so the function can be polled before anything has
    // been installed.
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    do {
        std::string name = found.cFileName;
        // The comparison adds 1 or 0. The length test comes first because size() - 4 would wrap
        // for shorter names such as ".".
        count += name.size() > 4 && name.compare(name.size() - 4, 4, ".bin") == 0;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return count;
}

TEST_F(Pages, CancelWhileInstallingStopsAtTheNextFileAndKeepsNothingHalfWritten)
{
    const std::string folder = WorkFolder("cancelled");
    RemoveTree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    // 40 files of 512 KB make 20 MB, meant to keep the installation busy long enough for the walk
    // to interrupt it.
    const int kFiles = 40;
    fixture::Package package;
    package.versions = {PageVersion({4, 5, 6}, folder)};
    // The index serves as name and as seed, so the checks can rebuild a file's bytes from its name
    // alone.
    for (int i = 0; i < kFiles; ++i)
        package.versions[0].entries.push_back(
            FileEntry("file" + std::to_string(i) + ".bin", NoiseBytes(512 * 1024, uint32_t(i))));
    ASSERT_TRUE(Show(package));
    RunWalked([&](walker::Walker& walk) {
        walker::Page page;
        EXPECT_PAGE(walk, page, PageKind::kText);
        walk.PressBar(kNext);
        EXPECT_PAGE(walk, page, PageKind::kInstalling);
        // On this page the label changes from "E&xit" to "&Cancel", while Next and Back are
        // disabled so that the page cannot be left during the work.
        EXPECT_EQ("&Cancel", walk.Text(kCancel));
        EXPECT_FALSE(IsWindowEnabled(walk.Control(kNext)));
        EXPECT_FALSE(IsWindowEnabled(walk.Control(kBack)));
        // No: the installation goes on.
        walk.PressBar(kCancel);
        HWND box = walk.WaitForMessageBox();
        ASSERT_NE(nullptr, box);
        EXPECT_EQ("Stop installing?", walk.MessageText(box));
        walk.Answer(box, IDNO);
        // Gives a wrongly accepted answer time to change the page before the body window is
        // compared.
        Sleep(100);
        walker::Page now;
        ASSERT_TRUE(walk.CurrentPage(&now));
        EXPECT_EQ(page.body, now.body);
        // The installation goes on: a first file arrives under its own name.
        EXPECT_TRUE(guitest::WaitUntil([&] { return InstalledFiles(folder) > 0; }, 30000));
        // By now a whole file is there, so the second Cancel is sure to find something that must
        // be kept.
        ExitWizard(walk, "Stop installing?");
    });
    EXPECT_EQ(1, g_setup.aborted);
    EXPECT_EQ(0, g_setup.installing);
    // What is there is whole; no temporary file is left; the rest was never written.
    int installed = 0;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    ASSERT_NE(INVALID_HANDLE_VALUE, search);
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        ASSERT_EQ(0u, name.find("file")) << name;
        // The check before it ensures at least four characters, so size() - 4 cannot wrap.
        ASSERT_EQ(".bin", name.substr(name.size() - 4)) << name << " is a temporary file";
        // Skips "file"; atoi stops at the dot, so "file12.bin" gives 12, the seed of its contents.
        int i = atoi(name.c_str() + 4);
        EXPECT_EQ(NoiseBytes(512 * 1024, uint32_t(i)), ReadFileBytes(folder + "\\" + name)) << name;
        ++installed;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // Both bounds are needed: none would mean that nothing was kept, all 40 that the cancel had no
    // effect.
    EXPECT_GT(installed, 0);
    EXPECT_LT(installed, kFiles) << "the installation stopped";
}

// The quit message while files are being installed ends the page as Cancel does and stops the
// installation as a confirmed Cancel: it counts as aborted, so that nothing is run at exit as
// after a completed installation.
TEST_F(Pages, CancelByTheQuitMessageWhileInstallingCountsAsAborted)
{
    const std::string folder = WorkFolder("quit");
    RemoveTree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    const int kFiles = 40;
    fixture::Package package;
    package.versions = {PageVersion({4, 5, 6}, folder)};
    for (int i = 0; i < kFiles; ++i)
        package.versions[0].entries.push_back(
            FileEntry("file" + std::to_string(i) + ".bin", NoiseBytes(512 * 1024, uint32_t(i))));
    ASSERT_TRUE(Show(package));
    // The walk runs on another thread, so the id is taken here and captured.
    const DWORD uiThread = GetCurrentThreadId();
    RunWalked([&](walker::Walker& walk) {
        walker::Page page;
        EXPECT_PAGE(walk, page, PageKind::kText);
        walk.PressBar(kNext);
        EXPECT_PAGE(walk, page, PageKind::kInstalling);
        // Waiting for a first file makes sure that the quit message arrives during the
        // installation and not before it.
        EXPECT_TRUE(guitest::WaitUntil([&] { return InstalledFiles(folder) > 0; }, 30000));
        PostThreadMessageA(uiThread, WM_QUIT, 0, 0);
    });
    // No box is answered in this test: the message leads straight to the result that a confirmed
    // Cancel gives.
    EXPECT_EQ(kPageCancel, g_setup.pageResult);
    EXPECT_EQ(1, g_setup.aborted);
    EXPECT_EQ(0, g_setup.installing);
    EXPECT_LT(InstalledFiles(folder), kFiles) << "the installation stopped";
}

// ---- End ---------------------------------------------------------------------------------------

TEST_F(Pages, EndPageReportsTheSystemTextOfTheKeptErrorCode)
{
    const std::string folder = WorkFolder("unreadable");
    RemoveTree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    fixture::Package package;
    package.versions = {PageVersion({4, 5, 6}, folder + "\\product")};
    CreateDirectoryA((folder + "\\product").c_str(), nullptr);
    // This entry installs normally, so the failure comes from the second one and the report has to
    // name that file.
    fixture::Entry first = FileEntry("first.txt", Bytes("first"));
    // Its data lies beside the installation program, which cannot read it while the test holds
    // it open.
    fixture::Entry outside = FileEntry("outside.txt", Bytes("outside"));
    outside.flags |= 0x20;
    outside.hasData = false;
    outside.keepValues = true;
    // The length of "outside", the contents written beside the program below. It is set by hand
    // since the entry has no packed data.
    outside.size = 7;
    package.versions[0].entries = {first, outside};
    ASSERT_TRUE(Show(package));
    WriteFileBytes(WorkFolder("outside.txt"), Bytes("outside"));
    // A share mode of 0 refuses every further open, also one from the same process. The handle
    // stays open until the wizard has ended, so the read fails with ERROR_SHARING_VIOLATION.
    HANDLE locked = CreateFileA(WorkFolder("outside.txt").c_str(), GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, locked);
    char system[600] = "";
    // Asking Windows for the text of the same code makes the test independent of the system's
    // language.
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   ERROR_SHARING_VIOLATION, 0, system, sizeof system, nullptr);
    std::string expected = system;
    // System messages end in a line break and sometimes a blank, which the report leaves out.
    while (!expected.empty() && strchr("\r\n ", expected.back()))
        expected.pop_back();
    RunWalked([&](walker::Walker& walk) {
        walker::Page page;
        InstallToEndPage(walk, &page);
        EXPECT_EQ("Failed because: outside.txt: " + expected, walk.Text(1000));
        // A failure hides the other texts, the View button and the launch box, as the report takes
        // over their space.
        EXPECT_FALSE(IsWindowVisible(walk.Control(1001)));
        EXPECT_FALSE(IsWindowVisible(walk.Control(1002)));
        EXPECT_FALSE(IsWindowVisible(walk.Control(1014)));
        EXPECT_FALSE(IsWindowVisible(walk.Control(1015)));
        RECT text, below;
        GetWindowRect(walk.Control(1000), &text);
        GetWindowRect(walk.Control(1002), &below);
        EXPECT_EQ(below.bottom, text.bottom) << "the report reaches down to text 4's bottom";
        // The control keeps its width, 440 less 10; it grows downwards only.
        EXPECT_EQ(430, text.right - text.left);
        walk.PressBar(kCancel);   // ends the wizard without a question
    });
    CloseHandle(locked);
    EXPECT_EQ(uint32_t(kStateSystemError), g_setup.context.errorState);
    EXPECT_EQ(1, g_setup.aborted);
}

struct EndCase {
    const char* name;
    uint16_t flags;            // View button and Launch box flags of the version
    const char* text3;
    // Copied into text 9 of group 6; what it says does not matter, only whether it is empty.
    const char* text9;         // not empty: a restart is needed
    // launchMoved means that the launch box stands in the row of the hidden View button.
    bool viewShown, launchShown, launchMoved;
};

TEST_F(Pages, EndPageOffersViewAndLaunch)
{
    const std::string folder = WorkFolder("finished");
    const EndCase cases[] = {
        {"view and launch", kVersionViewButton | kVersionLaunchCheckBox, "Text 3", "", true, true,
         false},
        {"a restart hides the launch box", kVersionViewButton | kVersionLaunchCheckBox, "Text 3",
         "x", true, false, false},
        {"launch alone takes the view button's row", kVersionLaunchCheckBox, "", "", false, true,
         true},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetCurrentDirectoryA(WorkDir().c_str());
        {
            // The inner block frees the lock before the wizard starts. RunPrograms takes it on
            // this same thread, and a std::mutex must not be locked twice by one thread.
            std::lock_guard<std::mutex> hold(g_lock);
            g_programCalls.clear();
        }
        RemoveTree(folder);
        CreateDirectoryA(folder.c_str(), nullptr);
        fixture::Package package;
        package.versions = {PageVersion({4, 5, 6}, folder)};
        fixture::Version& v = package.versions[0];
        // Adds the row's bits and keeps the permission to change the folder.
        v.flags |= c.flags;
        v.texts[6][3] = c.text3;
        v.texts[6][9] = c.text9;
        v.entries = {FileEntry("readme.txt", Bytes("read me"))};
        ASSERT_TRUE(Show(package));
        RunWalked([&](walker::Walker& walk) {
            walker::Page page;
            InstallToEndPage(walk, &page);
            EXPECT_EQ("Done", walk.Text(1000)) << c.name;
            EXPECT_EQ(c.viewShown, IsWindowVisible(walk.Control(1014)) != FALSE) << c.name;
            EXPECT_EQ(c.launchShown, IsWindowVisible(walk.Control(1015)) != FALSE) << c.name;
            EXPECT_FALSE(IsWindowVisible(walk.Control(kNext)));
            EXPECT_FALSE(IsWindowVisible(walk.Control(kBack)));
            EXPECT_EQ("", walk.Text(1003));
            if (c.viewShown) {
                EXPECT_EQ("View it", walk.Text(1014));
            }
            if (c.launchShown) {
                EXPECT_EQ("Launch it", walk.Text(1015));
                EXPECT_TRUE(guitest::IsChecked(walk.Control(1015)));
                RECT box, view;
                GetWindowRect(walk.Control(1015), &box);
                GetWindowRect(walk.Control(1014), &view);
                // A hidden window still has its rectangle, so the tops can be compared. In the
                // layout they lie at 70 and 130 and are equal only after the move.
                EXPECT_EQ(c.launchMoved, box.top == view.top) << c.name;
                // When the box moves up, the text above it becomes "Text 4"; otherwise the control
                // shows text 3.
                EXPECT_EQ(c.launchMoved ? "Text 4" : c.text3, walk.Text(1001)) << c.name;
                // The box starts checked. Clearing it must be seen in g_setup.launch later, where
                // a row without the box still has 1.
                walk.Press(walk.Control(1015));
                guitest::WaitUntil([&] { return !guitest::IsChecked(walk.Control(1015)); });
            }
            if (c.viewShown) {
                walk.Press(walk.Control(1014));
                // Two calls came before the button was pressed, so the third is the one from View.
                // Without the wait, Cancel could end the wizard before it is recorded.
                guitest::WaitUntil([&] { return ProgramCalls().size() == 3; });
            }
            walk.PressBar(kCancel);
        });
        // The numbers are moment, kind filter and normal run, in the order of the calls.
        std::vector<std::string> expected = {"1/0/1", "2/0/1"};   // after the files, the End page
        if (c.viewShown)
            expected.push_back("4/2/1");   // View opens the open-only entries of moment 4
        EXPECT_EQ(expected, ProgramCalls());
        EXPECT_EQ(c.launchShown ? 0 : 1, g_setup.launch) << "the box's check mark is the flag";
        EXPECT_EQ(c.text9[0] ? 1u : 0u, g_setup.context.rebootNeeded);
        EXPECT_EQ(0, g_setup.aborted);
        Close();
    }
}

struct RestartCase {
    const char* name;
    // 0 stands for success. Other values choose the message of that index in group 7.
    uint32_t errorState;
    uint32_t scheduled;        // the engine's reboot-needed flag before the End page
    const char* text9;
    uint32_t rebootNeeded;     // after the End page
    const char* report;
};

// The sequence holds just the End page, so nothing is installed and the states an installation
// would leave are set by hand. Text 9 counts only without an error, whereas a restart already
// scheduled survives one.
TEST_F(Pages, EndPageKeepsARestartThatTheEngineScheduledEvenAfterAFailure)
{
    const RestartCase cases[] = {
        {"text 9 asks for a restart", 0, 0, "x", 1, "Done"},
        {"text 9 does not count after a failure", 19, 0, "x", 0,
         "Failed because: Cannot write:\nC:\\x.dll"},
        {"a scheduled replacement still needs the restart", 19, 1, "", 1,
         "Failed because: Cannot write:\nC:\\x.dll"},
        {"a cancelled volume shows message 15 alone", 15, 0, "", 0, "Not completed."},
    };
    for (const RestartCase& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::Package package;
        package.versions = {PageVersion({6}, WorkFolder("restart"))};
        package.versions[0].texts[6][9] = c.text9;
        ASSERT_TRUE(Show(package));
        // Set after Show has loaded the package and before the page opens, since the End page
        // takes its report from them.
        g_setup.context.errorState = c.errorState;
        g_setup.context.rebootNeeded = c.scheduled;
        // Fills the %s of message 19. Message 15 has no place for it and is shown alone, without
        // the failure frame of text 5.
        SetErrorArgument("C:\\x.dll");
        RunWalked([&](walker::Walker& walk) {
            walker::Page page;
            EXPECT_PAGE(walk, page, PageKind::kEnd);
            EXPECT_EQ(c.report, walk.Text(1000)) << c.name;
            walk.PressBar(kNext);   // Enter ends the wizard as Cancel does
        });
        EXPECT_EQ(c.rebootNeeded, g_setup.context.rebootNeeded);
        // An error state counts as an aborted installation even though the user reached the End
        // page.
        EXPECT_EQ(c.errorState != 0, g_setup.aborted != 0);
        Close();
    }
}

TEST_F(Pages, RestartQuestionShowsItsTextsAndTellsTheAnswer)
{
    fixture::Package package;
    package.versions = {PageVersion({6}, WorkFolder("restart"))};
    ASSERT_TRUE(Show(package));
    // AskRestart keeps this thread busy until the dialog closes, so the answer has to come from
    // another thread, started first.
    for (int button : {IDOK, IDCANCEL}) {
        std::thread driver([&] {
            // "#32770" is the window class of standard Windows dialogs; the title is text 0 of
            // group 7.
            HWND dialog = guitest::WaitForWindow("#32770", "Test Setup", 30000);
            ASSERT_NE(nullptr, dialog);
            EXPECT_EQ("&Restart", guitest::GetText(GetDlgItem(dialog, IDOK)));
            EXPECT_EQ("E&xit", guitest::GetText(GetDlgItem(dialog, IDCANCEL)));
            EXPECT_EQ("Restart now?", guitest::GetText(GetDlgItem(dialog, 1000)));
            // Posting returns at once, whereas a sent click would hold this thread until the
            // dialog had handled it.
            PostMessageA(GetDlgItem(dialog, button), BM_CLICK, 0, 0);
        });
        EXPECT_EQ(button == IDOK ? 1 : 0, AskRestart(g_setup.context.wizardDialog));
        // The thread uses the loop's button by reference, so it must end before the next round
        // changes it.
        driver.join();
    }
}


// ---- The restart after a failure, in the installation program itself ---------------------------

struct FailedRunCase {
    const char* name;
    // This alone separates the two rows: both fail on the missing file, but only a held target
    // leaves a replacement for the restart.
    bool targetInUse;          // a target held open: its replacement waits for the restart
    bool asksRestart;
    // Declining the restart yields -2, a run with no restart to offer ends with the error state.
    DWORD exitCode;
};

TEST_F(Pages, RestartIsOfferedAfterAFailedInstallationOnlyForReplacementsItScheduled)
{
    const FailedRunCase cases[] = {
        {"a replacement scheduled before the failure", true, true, DWORD(-2)},
        {"nothing scheduled", false, false, DWORD(kStateSystemError)},
    };
    for (const FailedRunCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = WorkFolder("failed run") + "\\";
        RemoveTree(folder);
        CreateDirectoryA(folder.c_str(), nullptr);
        CreateDirectoryA((folder + "target").c_str(), nullptr);
        fixture::Package package;
        package.settingsBody = BuildSettings(PageSettings());
        package.versions = {PageVersion({4, 5, 6}, folder + "target")};
        // The second entry's data should lie beside the installation program; it is missing.
        fixture::Entry missing = FileEntry("missing.txt", Bytes("missing"));
        missing.flags |= 0x20;
        missing.hasData = false;
        missing.keepValues = true;
        // The length of "missing". No such file is written beside the installer, so the entry is
        // bound to fail.
        missing.size = 7;
        package.versions[0].entries = {FileEntry("held.txt", Bytes("new")), missing};
        // Here the installer is a program of its own, started and walked as another process, so
        // that its exit code and its question after the wizard can be seen.
        const std::string installer = folder + "Setup.exe";
        runsupport::WriteInstaller(installer, package);
        WriteFileBytes(folder + "target\\held.txt", Bytes("old"));
        HANDLE held = INVALID_HANDLE_VALUE;
        // FILE_SHARE_READ lets others read the file but neither write nor delete it, so it cannot
        // be replaced while the handle is open. As the held file is the first entry, its
        // replacement is scheduled before the second entry fails.
        if (c.targetInUse)
            held = CreateFileA((folder + "target\\held.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                               nullptr, OPEN_EXISTING, 0, nullptr);

        walker::Walker walk;
        ASSERT_TRUE(walk.Start(installer));
        walker::Page page;
        InstallToEndPage(walk, &page);
        // Position 0 means that the report starts this way. The rest is the system's text, which
        // differs by language.
        EXPECT_EQ(0u, walk.Text(1000).find("Failed because: missing.txt: ")) << walk.Text(1000);
        walk.PressBar(kCancel);
        // Where no question is expected the wait runs its whole time, so it is kept to 1.5
        // seconds.
        HWND dialog = guitest::WaitForWindow("#32770", "Test Setup", c.asksRestart ? 10000 : 1500);
        EXPECT_EQ(c.asksRestart, dialog != nullptr);
        if (dialog) {
            EXPECT_EQ("Restart now?", guitest::GetText(GetDlgItem(dialog, 1000)));
            // The choice of IDCANCEL matters: the other button would accept the restart of the
            // machine that runs the tests.
            PostMessageA(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);   // not now
        }
        EXPECT_EQ(c.exitCode, walk.WaitForExit(30000));
        // Closed only after the installer has exited, so the target was in use for the whole run.
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        // A file in use is replaced only at the restart; a free one at once.
        EXPECT_EQ(Bytes(c.targetInUse ? "old" : "new"), ReadFileBytes(folder + "target\\held.txt"));
    }
}

}  // namespace
