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
std::mutex g_lock;
std::vector<std::string> g_programCalls;   // "moment/kind/normal"
}  // namespace

uint32_t RunPrograms(uint32_t moment, int kindFilter, int normalRun)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_programCalls.push_back(std::to_string(moment) + "/" + std::to_string(kindFilter) + "/" +
                             std::to_string(normalRun));
    return 0;
}

namespace {

using walker::PageKind;

const int kW = 480, kH = 360, kBar = 48;
const int kNext = 1, kCancel = 2, kBack = 1045;

std::vector<std::string> ProgramCalls()
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_programCalls;
}

FixtureControl Static(int id, int top, int bottom)
{
    return {1, uint16_t(id), WS_CHILD | WS_VISIBLE, 0, 0, 10, top, 440, bottom};
}

FixtureControl Button(int id, uint32_t style, int top)
{
    return {uint16_t((style & BS_TYPEMASK) == BS_AUTOCHECKBOX ? 4
                     : (style & BS_TYPEMASK) == BS_AUTORADIOBUTTON ? 5 : 3),
            uint16_t(id), WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 0, 0, 10, top, 300, top + 20};
}

// Layouts of every page type the tests use, one plain control per text.
FixtureSettings PageSettings()
{
    FixtureSettings s;
    s.width = kW;
    s.height = kH;
    s.barHeight = kBar;
    s.font = ArialFont(-13);
    s.bar = StandardButtonBar(kW, kBar);
    auto page = [](std::vector<FixtureControl> controls) {
        FixturePage p;
        p.main = controls;
        return p;
    };
    s.pages[0] = page({Static(1000, 10, 40)});
    s.pages[2] = page({Static(1000, 10, 30), Static(1001, 35, 150),
                       Button(1002, BS_AUTORADIOBUTTON | WS_GROUP, 160),
                       Button(1003, BS_AUTORADIOBUTTON, 185)});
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
    s.pages[6] = page({Static(1000, 10, 30), Static(1001, 40, 60), Button(1014, BS_PUSHBUTTON, 70),
                       Static(1002, 100, 120), Button(1015, BS_AUTOCHECKBOX, 130),
                       Static(1003, 160, 180)});
    FixturePage version = page({Static(1000, 10, 30), Button(1021, BS_AUTORADIOBUTTON | WS_GROUP, 40),
                                Button(1022, BS_AUTORADIOBUTTON, 65),
                                Button(1023, BS_AUTORADIOBUTTON, 90)});
    version.topHeight = 60;
    version.top = StandardTopRow(kW);
    s.pages[10] = version;
    return s;
}

std::vector<uint8_t> Bytes(const std::string& text, size_t repeat = 1)
{
    std::vector<uint8_t> b;
    for (size_t i = 0; i < repeat; ++i)
        b.insert(b.end(), text.begin(), text.end());
    return b;
}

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
    v.flags = kVersionChangeFolder;
    v.installFolder = folder;
    v.name = "Version " + tag;
    memset(v.pageSequence, 0, sizeof v.pageSequence);
    for (size_t i = 0; i < sequence.size(); ++i)
        v.pageSequence[i] = sequence[i];
    v.pageSequence[sequence.size()] = 255;
    for (int g : {0, 2, 3, 4, 5, 6, 10})
        v.texts[g] = {"Title " + std::to_string(g) + tag, "Subtitle",
                      "Text 2 of page " + std::to_string(g) + tag, "", "", ""};
    v.texts[2][3] = "The licence";
    v.texts[2][4] = "I agree";
    v.texts[2][5] = "I do not agree";
    v.texts[3].resize(9);
    v.texts[3][6] = "Needed:";
    v.texts[3][7] = "Available:";
    v.texts[3][8] = "%d Mb";
    v.texts[4][3] = "Installing into %s.";
    v.texts[6] = {"End", "", "Done" + tag, "Text 3", "Text 4", "Failed because: %s", "View it",
                  "Launch it", "Restart now?", ""};
    v.texts[7] = {"Test Setup", "Choose a folder", "", "", "Checking...", "Invalid directory.",
                  "Create the folder?", "", "", "", "In use:\n%s", "Not enough space. Go on?",
                  "Out of memory!", "Stop installing?", "Exit the wizard?", "Not completed.",
                  "Cannot open:\n%s", "Cannot create:\n%s", "Corrupt:\n%s", "Cannot write:\n%s"};
    v.texts[7].resize(36);
    v.texts[7][31] = "Invalid data.";
    v.texts[7][35] = "Required file missing.";
    v.texts[8] = {"< &Back", "&Next >", "E&xit", "&Start", "OK", "&Cancel", "&Restart"};
    return v;
}

// The test's working folder as it was at start (the installation program makes the folders it
// checks current).
const std::string& WorkDir()
{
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

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

int32_t g_fakeFreeKb = 0;
int32_t FakeFreeSpace(const char*, uint32_t* clusterKb)
{
    if (clusterKb)
        *clusterKb = 4;
    return g_fakeFreeKb;
}

class Pages : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_programCalls.clear();
        g_freeSpaceQuery = GetFreeDiskSpaceKb;
        SetCurrentDirectoryA(WorkDir().c_str());
    }

    void TearDown() override
    {
        SetCurrentDirectoryA(WorkDir().c_str());
        g_freeSpaceQuery = GetFreeDiskSpaceKb;
        EXPECT_TRUE(DestroyMainWindowAndWait());
        FreeControlLinks();
        FreePackageRecords();
    }

    bool Show(fixture::Package& package)
    {
        package.settingsBody = BuildSettings(PageSettings());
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
        DWORD uiThread = GetCurrentThreadId();
        std::atomic<bool> done{false};
        std::thread driver([&] {
            walker::Walker walk;
            walk.Attach(GetCurrentProcessId());
            drive(walk);
            for (int i = 0; i < 150 && !done; ++i)
                Sleep(20);
            if (!done)
                PostThreadMessageA(uiThread, WM_QUIT, 0, 0);
        });
        RunWizard();
        done = true;
        driver.join();
    }
};

// Waits for the next page and checks its kind.
#define EXPECT_PAGE(walk, page, expected)                                     \
    do {                                                                      \
        ASSERT_TRUE((walk).WaitForPage(&(page), 10000)) << "no next page";    \
        EXPECT_STREQ(walker::KindName(expected), walker::KindName((page).kind)); \
    } while (0)

// ---- License -----------------------------------------------------------------------------------

TEST_F(Pages, LicenseNextOnlyWhileAgreed)
{
    fixture::Package package;
    package.versions = {PageVersion({0, 2, 4}, WorkFolder("licence"))};
    ASSERT_TRUE(Show(package));
    RunWalked([](walker::Walker& walk) {
        walker::Page page;
        EXPECT_PAGE(walk, page, PageKind::kText);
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
        Sleep(300);
        EXPECT_TRUE(IsWindow(page.body));
        struct Step {
            int radio;
            bool nextEnabled;
        } steps[] = {{1002, true}, {1003, false}, {1002, true}};
        for (const Step& s : steps) {
            walk.Press(walk.Control(s.radio));
            Sleep(200);
            EXPECT_EQ(s.nextEnabled, IsWindowEnabled(walk.Control(kNext)) != FALSE) << s.radio;
        }
        walk.PressBar(kNext);
        EXPECT_PAGE(walk, page, PageKind::kText);
        EXPECT_EQ("Installing into " + WorkFolder("licence") + ".", walk.Text(1001));
        EXPECT_EQ("&Start", walk.Text(kNext));
        walk.PressBar(kBack);
        EXPECT_PAGE(walk, page, PageKind::kLicense);
        EXPECT_FALSE(IsWindowEnabled(walk.Control(kNext))) << "the agreement is asked again";
        walk.PressBar(kCancel);
        HWND box = walk.WaitForMessageBox();
        ASSERT_NE(nullptr, box);
        EXPECT_EQ("Exit the wizard?", walk.MessageText(box));
        walk.Answer(box, IDYES);
    });
    EXPECT_EQ(1, g_setup.aborted);
}


// ---- Version -----------------------------------------------------------------------------------

std::string TopTitle()
{
    HWND title = guitest::FindControl(g_setup.context.wizardDialog, 1046);
    return title ? guitest::GetText(title) : "";
}

TEST_F(Pages, VersionPageSwitchesTextsKeepsTypedFoldersAndInstallsOnlyTheChosenVersion)
{
    const std::string root = WorkFolder("versions");
    RemoveTree(root);
    CreateDirectoryA(root.c_str(), nullptr);
    const std::string tags[3] = {"A", "B", "C"};
    fixture::Package package;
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
        for (int v = 0; v < 3; ++v)
            EXPECT_EQ("Version " + tags[v], walk.Text(1021 + v));
        EXPECT_TRUE(guitest::IsChecked(walk.Control(1021)));
        EXPECT_EQ("Text 2 of page 10A", walk.Text(1000));
        walk.Press(walk.Control(1022));
        Sleep(300);
        EXPECT_EQ("Text 2 of page 10B", walk.Text(1000)) << "the page shows B's texts at once";
        EXPECT_EQ("Title 10B", TopTitle());
        walk.PressBar(kNext);
        EXPECT_PAGE(walk, page, PageKind::kDirectory);
        EXPECT_EQ(root + "\\defaultB", walk.Text(1004));
        walk.Type(1004, typed.c_str());
        walk.PressBar(kBack);
        EXPECT_PAGE(walk, page, PageKind::kVersion);
        EXPECT_TRUE(guitest::IsChecked(walk.Control(1022)));
        walk.Press(walk.Control(1023));
        Sleep(200);
        walk.PressBar(kNext);
        EXPECT_PAGE(walk, page, PageKind::kDirectory);
        EXPECT_EQ(root + "\\defaultC", walk.Text(1004));
        walk.PressBar(kBack);
        EXPECT_PAGE(walk, page, PageKind::kVersion);
        walk.Press(walk.Control(1022));
        Sleep(200);
        walk.PressBar(kNext);
        EXPECT_PAGE(walk, page, PageKind::kDirectory);
        EXPECT_EQ(typed, walk.Text(1004)) << "the folder typed for B is kept";
        walk.PressBar(kNext);
        HWND box = walk.WaitForMessageBox();
        ASSERT_NE(nullptr, box);
        EXPECT_EQ("Create the folder?", walk.MessageText(box));
        walk.Answer(box, IDYES);
        EXPECT_PAGE(walk, page, PageKind::kText);
        walk.PressBar(kNext);
        EXPECT_PAGE(walk, page, PageKind::kEnd);
        EXPECT_EQ("DoneB", walk.Text(1000));
        walk.PressBar(kCancel);
    });
    EXPECT_EQ(1, g_setup.context.selectedVersion);
    EXPECT_EQ(0u, g_setup.context.errorState) << g_setup.errorArgument;
    EXPECT_EQ(typed + "\\", g_setup.installFolder);
    EXPECT_EQ(Bytes("common of B"), ReadFileBytes(typed + "\\common.txt"));
    EXPECT_EQ(Bytes("B", 100), ReadFileBytes(typed + "\\onlyB.txt"));
    for (const char* other : {"\\onlyA.txt", "\\onlyC.txt"})
        EXPECT_FALSE(Exists(typed + other)) << other;
    for (const char* folder : {"\\defaultA", "\\defaultB", "\\defaultC"})
        EXPECT_FALSE(Exists(root + folder)) << folder;
}

// ---- Directory ---------------------------------------------------------------------------------

struct FolderCase {
    const char* name;
    const char* typed;          // below the test's folder; "<file>" names an existing file
    int32_t freeKb;             // 0: the real free space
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
        g_fakeFreeKb = c.freeKb;
        if (c.freeKb)
            g_freeSpaceQuery = FakeFreeSpace;
        RunWalked([&](walker::Walker& walk) {
            walker::Page page;
            EXPECT_PAGE(walk, page, PageKind::kDirectory);
            walk.Type(1004, typed.c_str());
            walk.PressBar(kNext);
            for (const auto& answer : c.answers) {
                HWND box = walk.WaitForMessageBox();
                ASSERT_NE(nullptr, box) << c.name << ": " << answer.first;
                EXPECT_EQ(answer.first, walk.MessageText(box));
                walk.Answer(box, answer.second);
            }
            Sleep(300);
            EXPECT_EQ(nullptr, walk.WaitForMessageBox(200)) << "no further message";
            walker::Page now;
            ASSERT_TRUE(walk.CurrentPage(&now));
            EXPECT_STREQ(walker::KindName(c.goesOn ? PageKind::kText : PageKind::kDirectory),
                         walker::KindName(now.kind));
            walk.PressBar(kCancel);
            if (HWND box = walk.WaitForMessageBox())
                walk.Answer(box, IDYES);
        });
        EXPECT_EQ(c.created, Exists(typed));
        EXPECT_FALSE(Exists(root + "\\default")) << "the default folder is never made";
        g_freeSpaceQuery = GetFreeDiskSpaceKb;
        EXPECT_TRUE(DestroyMainWindowAndWait());
        FreePackageRecords();
    }
}

TEST_F(Pages, DirectoryShowsSpaceInMegabytesAboveFourGigabytesAndLocksAFixedFolder)
{
    fixture::Package package;
    fixture::Version version = PageVersion({3}, WorkFolder("space"));
    version.flags = 0;   // the folder may not be changed
    for (uint32_t size : {3000000000u, 3000000000u, 1u}) {
        fixture::Entry e;
        e.strings[0] = "big" + std::to_string(version.entries.size());
        e.keepValues = true;
        e.size = size;
        version.entries.push_back(e);
    }
    package.versions = {version};
    ASSERT_TRUE(Show(package));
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
        EXPECT_FALSE(IsWindowEnabled(walk.Control(1005)));
        EXPECT_TRUE(GetWindowLongA(walk.Control(1004), GWL_STYLE) & ES_READONLY);
        walk.PressBar(kCancel);
        if (HWND box = walk.WaitForMessageBox())
            walk.Answer(box, IDYES);
    });
}

}  // namespace
