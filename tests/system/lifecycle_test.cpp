// The installation program's life as a process, walked like a person: the Installing page
// hidden, Cancel while a file unpacks, while a component registers and while a registration tool
// runs, a request to close (taskkill's) on a page and while installing, an uninstaller that cannot
// be written, and the background window's icon. The installers are the built Setup stub with
// packages written by the builder's record writer and encoders.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "guitest.h"
#include "icons.h"
#include "package_fixture.h"
#include "package_records.h"
#include "run_support.h"
#include "startup.h"
#include "state.h"
#include "system_support.h"
#include "testio.h"
#include "wizard_fixture.h"
#include "wizard_walker.h"

using runsupport::FullPath;
using systest::Exists;
using systest::RegValue;

namespace {

using walker::PageKind;

const int kNext = 1, kCancel = 2;
const char kLifecycleKey[] = "Software\\Borvane Tests\\Lifecycle";
const char kUninstallPrefix[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

FixtureControl Static(int id, int top, int bottom)
{
    return {1, uint16_t(id), WS_CHILD | WS_VISIBLE, 0, 0, 10, top, 440, bottom};
}

// Layouts of the Confirmation, Installing and End pages, one plain control per text; the small
// window, or the full-screen background with the wizard over it.
std::vector<uint8_t> PageSettings(bool fullScreen)
{
    FixtureSettings s = StandardSettings();
    if (fullScreen)
        s.flags |= kSetupFullScreen;
    FixturePage confirmation, installing, end;
    confirmation.main = {Static(1000, 10, 30), Static(1001, 40, 80), Static(1002, 90, 110),
                         Static(1003, 120, 140)};
    installing.main = {Static(1000, 10, 30), Static(1008, 40, 60),
                       {12, 1009, WS_CHILD | WS_VISIBLE, 0, 0, 10, 70, 440, 90},
                       Static(1010, 100, 120), Static(1001, 130, 150)};
    end.main = {Static(1000, 10, 60), Static(1001, 70, 90), Static(1002, 100, 120),
                Static(1003, 130, 150)};
    s.pages[4] = confirmation;
    s.pages[5] = installing;
    s.pages[6] = end;
    return BuildSettings(s);
}

// The end record that closes the builder's part of the uninstall data: an uninstaller entry with
// this data can be completed.
std::vector<uint8_t> UninstallerData()
{
    return fixture::RecordBytes(kRecordEnd, {}, false);
}

fixture::Entry FileEntry(const std::string& name, std::vector<uint8_t> data, uint32_t flags = 0)
{
    fixture::Entry e;
    e.strings[0] = name;
    e.data = std::move(data);
    e.hasData = true;
    e.flags = 0xFE000 | flags;
    return e;
}

// A program of moment 1 (after the files) that the installation waits for: it logs its start.
fixture::Entry AfterFilesProgram(const std::string& log)
{
    fixture::Entry e = FileEntry("recorder.exe", ReadFileBytes(systest::Fixture("sysfx_recorder.exe")),
                                 (1u << kEntryMomentShift) | kEntryWait);
    e.strings[8] = "\"" + log + "\" after_files";
    return e;
}

// A block of noise repeated: it packs small but takes its full size to unpack and write.
std::vector<uint8_t> RepeatedNoise(size_t size, uint32_t seed)
{
    std::vector<uint8_t> block(16384), data(size);
    for (uint8_t& b : block) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    for (size_t i = 0; i < size; ++i)
        data[i] = block[i % block.size()];
    return data;
}

// A version with the wizard's texts, everything that finishing writes (the Uninstall key, the
// folder record in the registry and an INI file, an INI and a registry entry) and the uninstaller
// as its first entry.
fixture::Version LifecycleVersion(const std::string& title, const std::string& folder,
                                  const std::string& target)
{
    fixture::Version v;
    v.title = title;
    v.installFolder = target;
    v.flags = kVersionInstalledProgramsEntry | kVersionWriteRegistry | kVersionWriteIni;
    v.folderRoot = 1;   // HKEY_CURRENT_USER
    v.folderKey = kLifecycleKey;
    v.folderValue = title;
    v.iniFile = folder + "folder.ini";
    v.iniSection = "Paths";
    v.iniKey = "Home";
    v.iniEntries = fixture::IniEntryListBody({{0, folder + "entries.ini", "Section", "Key", "value"}});
    v.registryEntries =
        fixture::RegistryEntryListBody({{1, 0, kLifecycleKey, title + " entry", "value"}});
    memset(v.pageSequence, 0, sizeof v.pageSequence);
    const uint8_t sequence[] = {4, 5, 6, 255};
    memcpy(v.pageSequence, sequence, sizeof sequence);
    for (int g : {4, 5, 6})
        v.texts[g] = {"Title " + std::to_string(g), "", "Text 2 of page " + std::to_string(g), "",
                      "", ""};
    v.texts[6] = {"End", "", "Done", "", "", "Failed because: %s", "", "", "", ""};
    v.texts[7] = {"Lifecycle Setup", "", "", "", "", "Invalid directory.", "", "", "", "",
                  "In use:\n%s", "Not enough space. Go on?", "Out of memory!", "Stop installing?",
                  "Exit the wizard?", "Not completed.", "Cannot open:\n%s", "Cannot create:\n%s",
                  "Corrupt:\n%s", "Cannot write:\n%s"};
    v.texts[7].resize(36);
    v.texts[7][31] = "Invalid data.";
    v.texts[8] = {"< &Back", "&Next >", "E&xit", "&Start", "OK", "&Cancel", "&Restart"};
    fixture::Entry uninstaller = FileEntry("Uninstal.exe", UninstallerData());
    uninstaller.kind = kEntryKindUninstaller;
    v.entries = {uninstaller};
    return v;
}

fixture::Package WizardPackage(const fixture::Version& version, bool fullScreen = false)
{
    fixture::Package p;
    p.settingsBody = PageSettings(fullScreen);
    p.uninstallerImage = fixture::UninstallerImage();
    p.versions = {version};
    return p;
}

// What finishing leaves behind for a version, and its removal.
struct Finished {
    std::string title, folder, target;

    bool UninstallKey() const
    {
        std::string key = kUninstallPrefix + title;
        return systest::RegKeyExists(HKEY_LOCAL_MACHINE, key) ||
               systest::RegKeyExists(HKEY_CURRENT_USER, key);
    }
    std::string FolderRecord() const { return RegValue(HKEY_CURRENT_USER, kLifecycleKey, title); }
    std::string RegistryEntry() const
    {
        return RegValue(HKEY_CURRENT_USER, kLifecycleKey, title + " entry");
    }
    std::string Ini(const std::string& file, const char* section, const char* key) const
    {
        char value[MAX_PATH] = "";
        GetPrivateProfileStringA(section, key, "", value, MAX_PATH, (folder + file).c_str());
        return value;
    }
    void Remove() const
    {
        std::string key = kUninstallPrefix + title;
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
        HKEY opened;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kLifecycleKey, 0, KEY_ALL_ACCESS, &opened) ==
            ERROR_SUCCESS) {
            RegDeleteValueA(opened, title.c_str());
            RegDeleteValueA(opened, (title + " entry").c_str());
            RegCloseKey(opened);
        }
    }
};

class Lifecycle : public systest::FolderTest {
protected:
    void SetUp() override
    {
        systest::FolderTest::SetUp();
        installer_ = folder_ + "setup.exe";
        hold_ = folder_ + "hold.log";
        SetEnvironmentVariableA("BORVANE_HOLD", nullptr);
    }
    void TearDown() override
    {
        SetEnvironmentVariableA("BORVANE_HOLD", nullptr);
        systest::FolderTest::TearDown();
    }

    Finished Expect(const std::string& title)
    {
        Finished f{title, folder_, target_};
        f.Remove();
        return f;
    }

    // Waits until the file exists (the walked program still running); false when it ended first.
    bool WaitForFile(walker::Walker& walk, const std::string& path, const std::string& text = "")
    {
        while (walk.Running()) {
            if (Exists(path) &&
                (text.empty() || systest::ReadText(path).find(text) != std::string::npos))
                return true;
            Sleep(5);
        }
        return false;
    }

    // Yes to the Cancel question, OK to the notice that the installation did not complete.
    void ConfirmCancel(walker::Walker& walk, HWND box)
    {
        ASSERT_NE(nullptr, box);
        EXPECT_EQ("Stop installing?", walk.MessageText(box));
        walk.Answer(box, IDYES);
        HWND notice = walk.WaitForMessageBox();
        ASSERT_NE(nullptr, notice);
        EXPECT_EQ("Not completed.", walk.MessageText(notice)) << "the cancel is reported";
        walk.Answer(notice, IDOK);
    }

    // Nothing of finishing was done, and the uninstaller the installation wrote is gone.
    void ExpectNothingRegistered(const Finished& f, const std::string& log)
    {
        EXPECT_FALSE(f.UninstallKey());
        EXPECT_FALSE(Exists(target_ + "Uninstal.exe"));
        EXPECT_EQ("<missing>", f.FolderRecord());
        EXPECT_EQ("<missing>", f.RegistryEntry());
        EXPECT_EQ("", f.Ini("folder.ini", "Paths", "Home"));
        EXPECT_EQ("", f.Ini("entries.ini", "Section", "Key"));
        EXPECT_EQ("", systest::ReadText(log)) << "no program of moment 1 ran";
    }

    std::string installer_, hold_;
};

// ---- The Installing page hidden ------------------------------------------------------------------

// The file offset of an entry's packed data: the data area closes the program file, and the
// entries' data fills it in their order.
uint32_t DataFileOffset(const std::string& path, const fixture::Version& v, size_t index)
{
    const fixture::Entry& last = v.entries.back();
    uint32_t areaLength = last.offset + last.packed;
    return uint32_t(ReadFileBytes(path).size()) - areaLength + v.entries[index].offset;
}

TEST_F(Lifecycle, HiddenInstallingPageInstallsOnceAndShowsTheEndPage)
{
    for (bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged data area" : "intact");
        RemoveTree(target_);
        CreateDirectoryA(target_.c_str(), nullptr);
        std::string log = folder_ + "programs.log";
        DeleteFileA(log.c_str());
        Finished finished = Expect("Borvane Lifecycle Hidden");
        fixture::Version v = LifecycleVersion(finished.title, folder_, target_);
        v.pageFlags = kPageFlagInstallingHidden;
        const uint8_t sequence[] = {4, 6, 255};
        memcpy(v.pageSequence, sequence, sizeof sequence);
        v.entries.push_back(FileEntry("data.bin", RepeatedNoise(256 * 1024, 7)));
        v.entries.push_back(AfterFilesProgram(log));
        fixture::Package package = WizardPackage(v);
        runsupport::WriteInstaller(installer_, package);
        if (damaged) {
            // Bytes in the middle of data.bin's packed stream changed.
            std::vector<uint8_t> bytes = ReadFileBytes(installer_);
            const fixture::Entry& data = package.versions[0].entries[1];
            uint32_t at = DataFileOffset(installer_, package.versions[0], 1) + data.packed / 2;
            for (uint32_t i = 0; i < 64; ++i)
                bytes[at + i] ^= 0xA5;
            WriteFileBytes(installer_, bytes);
        }

        walker::Walker walk;
        ASSERT_TRUE(walk.Start(installer_));
        walker::Page page;
        ASSERT_TRUE(walk.WaitForPage(&page));
        EXPECT_EQ("Text 2 of page 4", walk.Text(1000));
        walk.PressBar(kNext);
        ASSERT_TRUE(walk.WaitForPage(&page)) << "a page after the Confirmation page";
        EXPECT_STREQ("end", walker::KindName(page.kind)) << walk.Text(1000);
        if (!damaged) {
            EXPECT_EQ("Done", walk.Text(1000));
        } else {
            EXPECT_EQ(0u, walk.Text(1000).find("Failed because: ")) << walk.Text(1000);
        }
        walk.PressBar(kCancel);   // ends the wizard without a question
        EXPECT_EQ(damaged ? 31u : 0u, walk.WaitForExit());
        if (!damaged) {
            EXPECT_EQ(package.versions[0].entries[1].data, ReadFileBytes(target_ + "data.bin"));
            EXPECT_EQ("start after_files\nexit after_files 0\n", systest::ReadText(log))
                << "installed once";
            EXPECT_TRUE(finished.UninstallKey());
            EXPECT_EQ(target_.substr(0, target_.size() - 1), finished.FolderRecord());
        } else {
            EXPECT_FALSE(Exists(target_ + "data.bin"));
            EXPECT_EQ("", systest::ReadText(log));
            EXPECT_FALSE(finished.UninstallKey());
        }
        finished.Remove();
    }
}

// ---- Cancel ----------------------------------------------------------------------------------

TEST_F(Lifecycle, CancelWhileAFileUnpacksRegistersNothing)
{
    std::string log = folder_ + "programs.log";
    Finished finished = Expect("Borvane Lifecycle Cancel");
    fixture::Version v = LifecycleVersion(finished.title, folder_, target_);
    const int kFiles = 12;
    for (int i = 0; i < kFiles; ++i)
        v.entries.push_back(FileEntry("big" + std::to_string(i) + ".bin",
                                      RepeatedNoise(16 * 1024 * 1024, uint32_t(i + 1))));
    v.entries.push_back(AfterFilesProgram(log));
    fixture::Package package = WizardPackage(v);
    runsupport::WriteInstaller(installer_, package);

    walker::Walker walk;
    ASSERT_TRUE(walk.Start(installer_));
    walker::Page page;
    ASSERT_TRUE(walk.WaitForPage(&page));
    walk.PressBar(kNext);
    // The first big file is being written under its temporary name.
    ASSERT_TRUE(WaitForFile(walk, target_ + "big0.$$A"));
    walk.PressBar(kCancel);
    HWND box = walk.WaitForMessageBox();
    // The files whose temporary file is there while the question is open are in the middle.
    std::vector<int> unpacking;
    for (int i = 0; i < kFiles; ++i)
        if (Exists(target_ + "big" + std::to_string(i) + ".$$A"))
            unpacking.push_back(i);
    ConfirmCancel(walk, box);
    EXPECT_EQ(0u, walk.WaitForExit()) << "a cancelled run ends as a run without error";

    ExpectNothingRegistered(finished, log);
    EXPECT_FALSE(Exists(target_ + "recorder.exe"));
    int installed = 0;
    for (int i = 0; i < kFiles; ++i) {
        std::string name = target_ + "big" + std::to_string(i);
        EXPECT_FALSE(Exists(name + ".$$A")) << "no temporary file is left";
        if (Exists(name + ".bin")) {
            EXPECT_EQ(package.versions[0].entries[1 + i].data, ReadFileBytes(name + ".bin"))
                << "what is installed is whole";
            ++installed;
        }
    }
    EXPECT_LT(installed, kFiles) << "the installation stopped";
    for (int i : unpacking)
        EXPECT_FALSE(Exists(target_ + "big" + std::to_string(i) + ".bin"))
            << "the file being unpacked when Cancel was confirmed is discarded";
    finished.Remove();
}

// Clears what the registration fixtures recorded for the library at path.
void ForgetRegistration(const std::string& path)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Borvane Tests\\Registration", 0, KEY_ALL_ACCESS,
                      &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, path.c_str());
        RegCloseKey(key);
    }
}

// A component whose registration holds until the test lets it go, or the type-library
// registration tool (a stand-in installed under its name) likewise: Cancel pressed meanwhile
// acts once that file is done, and the next kept-back file is never put in place.
TEST_F(Lifecycle, CancelWhileRegisteringActsWhenTheFileIsDone)
{
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    const std::string regtlib = std::string(system) + "\\regtlib.exe";
    ASSERT_TRUE(CopyFileA(systest::Fixture("sysfx_waiter.exe").c_str(), regtlib.c_str(), FALSE));
    struct Case {
        const char* name;
        fixture::Entry holding;
    };
    fixture::Entry component = FileEntry("holding.dll",
                                         ReadFileBytes(systest::Fixture("sysfx_regwait.dll")),
                                         kEntryRegister);
    // No type library the automation library could load: the tool is run and waited for.
    fixture::Entry types = FileEntry("holding.tlb", {'n', 'o', 't', ' ', 'a', ' ', 't', 'l', 'b'},
                                     kEntryRegister);
    types.secondFlags = kEntryTypeLibrary;
    const Case cases[] = {{"a component's own entry point", component},
                          {"a registration tool waited for", types}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(target_);
        CreateDirectoryA(target_.c_str(), nullptr);
        DeleteFileA(hold_.c_str());
        DeleteFileA((hold_ + ".release").c_str());
        std::string log = folder_ + "programs.log";
        DeleteFileA(log.c_str());
        Finished finished = Expect("Borvane Lifecycle Registering");
        fixture::Version v = LifecycleVersion(finished.title, folder_, target_);
        v.entries.push_back(FileEntry("plain.txt", {'p'}));
        v.entries.push_back(c.holding);
        v.entries.push_back(FileEntry("next.dll", ReadFileBytes(systest::Fixture("sysfx_regok.dll")),
                                      kEntryRegister));
        v.entries.push_back(AfterFilesProgram(log));
        fixture::Package package = WizardPackage(v);
        runsupport::WriteInstaller(installer_, package);
        std::string holding = target_ + c.holding.strings[0];
        ForgetRegistration(holding);
        ForgetRegistration(target_ + "next.dll");

        SetEnvironmentVariableA("BORVANE_HOLD", hold_.c_str());
        walker::Walker walk;
        ASSERT_TRUE(walk.Start(installer_));
        walker::Page page;
        ASSERT_TRUE(walk.WaitForPage(&page));
        walk.PressBar(kNext);
        bool tool = c.holding.secondFlags & kEntryTypeLibrary;
        if (tool) {
            ASSERT_TRUE(WaitForFile(walk, hold_, "start -q"));
        } else {
            while (systest::RegistrationRecord(holding) != "attempted") {
                ASSERT_TRUE(walk.Running());
                Sleep(5);
            }
        }
        walk.PressBar(kCancel);
        systest::WriteText(hold_ + ".release", "");
        HWND box = walk.WaitForMessageBox();
        // The question comes only once the registration is over.
        if (tool) {
            EXPECT_NE(std::string::npos, systest::ReadText(hold_).find("exit"));
        } else {
            EXPECT_EQ("registered", systest::RegistrationRecord(holding));
        }
        ConfirmCancel(walk, box);
        EXPECT_EQ(0u, walk.WaitForExit());
        SetEnvironmentVariableA("BORVANE_HOLD", nullptr);

        EXPECT_EQ(c.holding.data, ReadFileBytes(holding)) << "the file being registered is done";
        EXPECT_FALSE(Exists(target_ + "next.dll")) << "the next kept-back file is discarded";
        EXPECT_EQ("<missing>", systest::RegistrationRecord(target_ + "next.dll"));
        ExpectNothingRegistered(finished, log);
        finished.Remove();
    }
    DeleteFileA(regtlib.c_str());
}

// ---- A request to close ------------------------------------------------------------------------

// How the test asks the running program to close: the system's taskkill without /F (Windows'
// End task sends the same), or WM_CLOSE posted to each top-level window of the process as
// taskkill does.
enum class CloseBy { kTaskkill, kPostedClose };

void RequestClose(const walker::Walker& walk, CloseBy by, const std::string& program)
{
    if (by == CloseBy::kTaskkill) {
        std::string image = program.substr(program.rfind('\\') + 1);
        EXPECT_EQ(0u, guitest::Taskkill(image)) << "taskkill found no window of " << image;
    } else {
        EXPECT_GT(guitest::PostCloseToProcess(walk.ProcessId()), 0);
    }
}

// The files that have arrived under their own names.
int ArrivedFiles(const std::string& folder, int count)
{
    int arrived = 0;
    for (int i = 0; i < count; ++i)
        arrived += Exists(folder + "big" + std::to_string(i) + ".bin");
    return arrived;
}

// A close on a wizard page is its Cancel: Cancel's question once per close (in full-screen mode
// the background window and the wizard dialog both receive it), No keeps the page and the
// window, Yes ends the process with the exit code of a cancelled run and nothing installed.
TEST_F(Lifecycle, CloseOnAWizardPageIsCancelAndTheProgramEnds)
{
    struct Case {
        const char* name;
        bool fullScreen;
        CloseBy first, second;
    };
    const Case cases[] = {
        {"small window", false, CloseBy::kTaskkill, CloseBy::kPostedClose},
        {"full screen", true, CloseBy::kPostedClose, CloseBy::kTaskkill},
    };
    const std::string program = folder_ + "closing.exe";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Finished finished = Expect("Borvane Lifecycle Close");
        fixture::Version v = LifecycleVersion(finished.title, folder_, target_);
        v.entries.push_back(FileEntry("data.bin", {'d'}));
        fixture::Package package = WizardPackage(v, c.fullScreen);
        runsupport::WriteInstaller(program, package);

        walker::Walker walk;
        ASSERT_TRUE(walk.Start(program));
        walker::Page page;
        ASSERT_TRUE(walk.WaitForPage(&page));
        RequestClose(walk, c.first, program);
        HWND box = walk.WaitForMessageBox();
        ASSERT_NE(nullptr, box) << "a close asks Cancel's question";
        EXPECT_EQ("Exit the wizard?", walk.MessageText(box));
        walk.Answer(box, IDNO);
        // Time for a second question, which must not come.
        EXPECT_EQ(nullptr, walk.WaitForMessageBox(1000)) << "one close, one question";
        walker::Page now;
        ASSERT_TRUE(walk.CurrentPage(&now)) << "No keeps the wizard";
        EXPECT_EQ(page.body, now.body);

        RequestClose(walk, c.second, program);
        box = walk.WaitForMessageBox();
        ASSERT_NE(nullptr, box);
        EXPECT_EQ("Exit the wizard?", walk.MessageText(box));
        walk.Answer(box, IDYES);
        box = walk.WaitForMessageBox();
        ASSERT_NE(nullptr, box);
        EXPECT_EQ("Not completed.", walk.MessageText(box));
        walk.Answer(box, IDOK);
        EXPECT_EQ(0u, walk.WaitForExit()) << "the program ends as a cancelled run";
        EXPECT_FALSE(Exists(target_ + "data.bin"));
        EXPECT_FALSE(finished.UninstallKey());
    }
}

// A close while files are being installed asks the Installing page's question: No lets the
// installation go on, Yes stops it as Cancel does, and the program ends. (The closes are posted
// as taskkill posts them: taskkill itself may take longer to start than the installation lasts.)
TEST_F(Lifecycle, CloseWhileInstallingAsksAndNoLetsTheInstallationGoOn)
{
    std::string log = folder_ + "programs.log";
    Finished finished = Expect("Borvane Lifecycle Close Installing");
    fixture::Version v = LifecycleVersion(finished.title, folder_, target_);
    const int kFiles = 12;
    for (int i = 0; i < kFiles; ++i)
        v.entries.push_back(FileEntry("big" + std::to_string(i) + ".bin",
                                      RepeatedNoise(16 * 1024 * 1024, uint32_t(i + 1))));
    v.entries.push_back(AfterFilesProgram(log));
    const std::string program = folder_ + "closing.exe";
    fixture::Package package = WizardPackage(v, true);
    runsupport::WriteInstaller(program, package);

    walker::Walker walk;
    ASSERT_TRUE(walk.Start(program));
    walker::Page page;
    ASSERT_TRUE(walk.WaitForPage(&page));
    walk.PressBar(kNext);
    ASSERT_TRUE(WaitForFile(walk, target_ + "big0.$$A"));
    RequestClose(walk, CloseBy::kPostedClose, program);
    HWND box = walk.WaitForMessageBox();
    ASSERT_NE(nullptr, box) << "a close asks Cancel's question";
    EXPECT_EQ("Stop installing?", walk.MessageText(box));
    // The engine waits while the question is open.
    int arrived = ArrivedFiles(target_, kFiles);
    EXPECT_LT(arrived, kFiles);
    walk.Answer(box, IDNO);
    EXPECT_EQ(nullptr, walk.WaitForMessageBox(1000)) << "one close, one question";
    EXPECT_TRUE(guitest::WaitUntil([&] { return ArrivedFiles(target_, kFiles) > arrived; }, 60000))
        << "No lets the installation go on";

    RequestClose(walk, CloseBy::kPostedClose, program);
    ConfirmCancel(walk, walk.WaitForMessageBox());
    EXPECT_EQ(0u, walk.WaitForExit()) << "the program ends as a cancelled run";
    ExpectNothingRegistered(finished, log);
    EXPECT_LT(ArrivedFiles(target_, kFiles), kFiles) << "the installation stopped";
    for (int i = 0; i < kFiles; ++i)
        EXPECT_FALSE(Exists(target_ + "big" + std::to_string(i) + ".$$A"))
            << "no temporary file is left";
    finished.Remove();
}

// ---- Finishing -----------------------------------------------------------------------------------

TEST_F(Lifecycle, FinishingRunsWhenTheUninstallerCannotBeCompletedOrIsHeldOpen)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        bool held;
        DWORD exitCode;
        bool key;
    };
    const Case cases[] = {
        // Data without the end record that closes the builder's part: no key names an
        // uninstaller that does not work.
        {"cannot be completed", {'t', 't', 't'}, false, 0, false},
        // An uninstaller that is there already (installed only if missing) and that another
        // program holds open for reading: it is completed on a copy, which takes its place at
        // the restart (-2: needed), and the key names it.
        {"held open", UninstallerData(), true, 0xFFFFFFFE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(target_);
        CreateDirectoryA(target_.c_str(), nullptr);
        std::string log = folder_ + "programs.log";
        DeleteFileA(log.c_str());
        DeleteFileA((folder_ + "folder.ini").c_str());
        DeleteFileA((folder_ + "entries.ini").c_str());
        Finished finished = Expect("Borvane Lifecycle Uninstaller");
        fixture::Version v = LifecycleVersion(finished.title, folder_, target_);
        v.entries[0].data = c.data;
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.held) {
            v.entries[0].flags |= kEntryOnlyIfMissing;
            WriteFileBytes(target_ + "Uninstal.exe", c.data);
            held = CreateFileA((target_ + "Uninstal.exe").c_str(), GENERIC_READ, FILE_SHARE_READ,
                               nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, held);
        }
        v.entries.push_back(FileEntry("b.txt", {'b'}));
        v.entries.push_back(AfterFilesProgram(log));
        fixture::Package package = WizardPackage(v);
        package.settingsFlags |= kSetupSilent;
        package.settingsBody.clear();
        runsupport::WriteInstaller(installer_, package);

        EXPECT_EQ(c.exitCode, runsupport::RunProgram(installer_, "")) << "the product is installed";
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        EXPECT_EQ(c.key, finished.UninstallKey());
        EXPECT_EQ(target_.substr(0, target_.size() - 1), finished.FolderRecord());
        EXPECT_EQ(target_.substr(0, target_.size() - 1), finished.Ini("folder.ini", "Paths", "Home"));
        EXPECT_EQ("value", finished.Ini("entries.ini", "Section", "Key"));
        EXPECT_EQ("value", finished.RegistryEntry());
        EXPECT_EQ("start after_files\nexit after_files 0\n", systest::ReadText(log));
        finished.Remove();
    }
}

// ---- The background window -------------------------------------------------------------------

// An icon file with the five kinds the builder takes (48, 32 and 16 pixels with 256 colours,
// 32 and 16 with 16 colours), every pixel of palette colour 1.
std::vector<uint8_t> SolidIconFile(RGBQUAD colour)
{
    const struct {
        int size, bits;
    } kinds[] = {{48, 8}, {32, 8}, {32, 4}, {16, 8}, {16, 4}};
    std::vector<std::vector<uint8_t>> images;
    for (const auto& k : kinds) {
        int colours = 1 << k.bits;
        int xorStride = (k.size * k.bits + 31) / 32 * 4, andStride = (k.size + 31) / 32 * 4;
        std::vector<uint8_t> image(40 + 4 * colours + (xorStride + andStride) * k.size, 0);
        BITMAPINFOHEADER h = {};
        h.biSize = 40;
        h.biWidth = k.size;
        h.biHeight = 2 * k.size;
        h.biPlanes = 1;
        h.biBitCount = uint16_t(k.bits);
        memcpy(image.data(), &h, sizeof h);
        memcpy(image.data() + 40 + 4, &colour, 4);   // palette entry 1
        uint8_t index = k.bits == 8 ? 0x01 : 0x11;
        memset(image.data() + 40 + 4 * colours, index, size_t(xorStride) * k.size);
        images.push_back(image);
    }
    std::vector<uint8_t> file = {0, 0, 1, 0, uint8_t(images.size()), 0};
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        uint8_t entry[16] = {uint8_t(kinds[i].size), uint8_t(kinds[i].size),
                             uint8_t(kinds[i].bits == 4 ? 16 : 0), 0, 1, 0,
                             uint8_t(kinds[i].bits), 0};
        uint32_t size = uint32_t(images[i].size());
        memcpy(entry + 8, &size, 4);
        memcpy(entry + 12, &offset, 4);
        file.insert(file.end(), entry, entry + 16);
        offset += size;
    }
    for (const auto& image : images)
        file.insert(file.end(), image.begin(), image.end());
    return file;
}

TEST_F(Lifecycle, BackgroundWindowClassHasTheProjectsIcon)
{
    std::string icon = folder_ + "author.ico";
    WriteFileBytes(icon, SolidIconFile({0, 0, 255, 0}));   // red
    fixture::Package package = WizardPackage(LifecycleVersion("Borvane Icon", folder_, target_));
    runsupport::WriteInstaller(installer_, package);
    // The builder puts the author's icon into the stub as it writes it.
    std::vector<uint8_t> bytes = ReadFileBytes(installer_);
    ReplaceExeIcons(bytes.data(), DWORD(bytes.size()), icon.c_str());
    WriteFileBytes(installer_, bytes);

    HMODULE image = LoadLibraryExA(installer_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, image);
    g_setup.context.instance = reinterpret_cast<HINSTANCE>(image);
    ASSERT_NE(0, RegisterBackgroundClass());
    WNDCLASSA wc = {};
    ASSERT_TRUE(GetClassInfoA(reinterpret_cast<HINSTANCE>(image), "RovelClass", &wc));
    ASSERT_NE(nullptr, wc.hIcon) << "the class has the program's icon";
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 32, 32);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    RECT all = {0, 0, 32, 32};
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    DrawIconEx(dc, 0, 0, wc.hIcon, 32, 32, 0, nullptr, DI_NORMAL);
    COLORREF centre = GetPixel(dc, 16, 16), corner = GetPixel(dc, 2, 2);
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    UnregisterClassA("RovelClass", reinterpret_cast<HINSTANCE>(image));
    FreeLibrary(image);
    g_setup.context.instance = nullptr;
    EXPECT_EQ(RGB(255, 0, 0), centre);
    EXPECT_EQ(RGB(255, 0, 0), corner);
}

}  // namespace
