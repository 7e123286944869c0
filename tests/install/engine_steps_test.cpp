// The engine driven step by step as the Installing page drives it: kept-back files before and
// after CommitDelayedFiles, an abort, and the questions it asks (message boxes answered by a
// watcher thread).
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "install.h"
#include "install_harness.h"
#include "package_records.h"
#include "paths.h"
#include "setup_test_support.h"
#include "state.h"
#include "testio.h"

namespace {

using harness::FileEntry;

// Any failure of the query reads as absent, and a folder counts as existing just as a file does.
bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Returns the folder with a closing backslash, so that callers can append a bare file name.
std::string SystemFolder()
{
    char path[MAX_PATH];
    GetSystemDirectoryA(path, MAX_PATH);
    return std::string(path) + "\\";
}

// Loads a package whose version keeps back a registered file and a System-folder file, with an
// ordinary file between them.
void LoadKeptBack(const std::string& folder)
{
    // Folder type 2 sends the file to the System folder, outside the test's work folder, so a test
    // that commits it has to delete it itself.
    fixture::Entry shared = FileEntry("engine_steps.dll", Bytes(3000, 2));
    shared.folderType = 2;
    fixture::Package p;
    fixture::Entry registered =
        FileEntry("reg.dll", harness::RegisteringLibrary(), 0xFE000 | kEntryRegister);
    // The order fixes the indexes the tests use: 0 is the registered library, 1 the plain file, 2
    // the System-folder file, both in g_setup.keptBack and in the status list.
    p.versions = {harness::Version({registered, FileEntry("plain.txt", Bytes(100, 3)), shared})};
    // A failed assertion leaves only this helper. The calling test runs on and meets its own
    // assertion on BeginInstall.
    ASSERT_TRUE(harness::LoadPackage(p, folder, {}));
}

// Steps through all three entries by hand to look at the state between the last file and the
// commit, which a whole installation passes through unseen.
TEST(KeptBack, WaitUnderTheirTemporaryNamesUntilCommitted)
{
    std::string f = setuptest::FreshFolder("keptback");
    std::string system = SystemFolder();
    // A taken first temporary name beside the System-folder target.
    WriteFileBytes(system + "engine_steps.$$A", Bytes(5, 9));
    LoadKeptBack(f);
    std::string t = harness::InstallFolder();
    ASSERT_TRUE(BeginInstall());
    EXPECT_TRUE(g_setup.installing);
    int steps = 0;
    // InstallNextFile returns true once for each entry it handled and false when none is left, so
    // three entries count three steps.
    while (InstallNextFile())
        ++steps;
    EXPECT_EQ(3, steps);
    harness::Result r = harness::Outcome();
    EXPECT_EQ(0, r.errorState);
    // 502 marks an entry that is unpacked but kept back. The plain file between them is already
    // final with 25.
    EXPECT_EQ((std::vector<uint16_t>{502, 25, 502}), r.status);
    EXPECT_FALSE(Exists(t + "reg.dll")) << "not in place before the end";
    EXPECT_FALSE(Exists(system + "engine_steps.dll"));
    // Asserted rather than expected, because the next lines read both names as strings and a null
    // pointer would crash the test.
    ASSERT_TRUE(g_setup.keptBack[0] && g_setup.keptBack[2]);
    // The temporary name replaces the extension: reg.dll waits as reg.$$A in the same folder.
    EXPECT_EQ(t + "reg.$$A", g_setup.keptBack[0]);
    // The letter moves on to B because the test itself put a file at engine_steps.$$A.
    EXPECT_EQ(system + "engine_steps.$$B", g_setup.keptBack[2]);
    // The waiting file already has its full contents, before anything is committed.
    EXPECT_EQ(Bytes(3000, 2), ReadFileBytes(g_setup.keptBack[2]));

    CommitDelayedFiles();
    // Outcome has to be read again, since r still holds the values from before the commit. Both
    // 502 entries must now read 25.
    r = harness::Outcome();
    EXPECT_EQ((std::vector<uint16_t>{25, 25, 25}), r.status);
    EXPECT_EQ(harness::RegisteringLibrary(), ReadFileBytes(t + "reg.dll"));
    EXPECT_EQ(Bytes(3000, 2), ReadFileBytes(system + "engine_steps.dll"));
    EXPECT_FALSE(Exists(t + "reg.$$A"));
    EXPECT_FALSE(Exists(system + "engine_steps.$$B"));
    // The file that occupied the first temporary name must survive both the unpacking and the
    // commit.
    EXPECT_EQ(Bytes(5, 9), ReadFileBytes(system + "engine_steps.$$A"));
    EXPECT_FALSE(g_setup.keptBack[0] || g_setup.keptBack[2]) << "the names are freed";
    harness::UnloadPackage();
    // The System folder outlives the test. A library left here would fail the check for its
    // absence in the next run.
    DeleteFileA((system + "engine_steps.dll").c_str());
    DeleteFileA((system + "engine_steps.$$A").c_str());
}

// Compares two entries with run flags, one for another system and one for this one, after
// BeginInstall alone. No file step is needed, because the flags are changed in the loaded records.
TEST(Begin, EntriesForOtherSystemsLoseWhatWouldRunThem)
{
    std::string f = setuptest::FreshFolder("othersystems");
    // The moment is a number stored from bit kEntryMomentShift upwards, so a 1 is shifted into
    // place, while the others are plain flag bits.
    const uint32_t runFlags = kEntryCheckInUse | kEntryScreenSaver | kEntryRegister |
                              (1u << kEntryMomentShift) | kEntryWait | kEntryAsk;
    fixture::Package p;
    p.versions = {harness::Version({FileEntry("other.exe", Bytes(10, 1), 0x2000 | runFlags),
                                    FileEntry("this.exe", Bytes(10, 2), 0xFE000 | kEntryWait |
                                                                            (1u << kEntryMomentShift))})};
    ASSERT_TRUE(harness::LoadPackage(p, f, {}));
    ASSERT_TRUE(BeginInstall());
    // Both pointers lead into the loaded package's records, so they are read before UnloadPackage.
    const uint8_t* other = g_setup.firstEntry;
    const uint8_t* here = NextFileEntry(other);
    // Only 0x2000 is left of 0x2000 | runFlags: the system bits stay and every run flag is
    // cleared. The entry for this system keeps its flags unchanged.
    EXPECT_EQ(0x2000u, LoadU32(other + kEntryFlags));
    EXPECT_EQ(0xFE000u | kEntryWait | (1u << kEntryMomentShift), LoadU32(here + kEntryFlags));
    AbortInstall();
    harness::UnloadPackage();
}

// Stops after the first of three entries, when one kept-back file is on disk and the data area is
// still open.
TEST(KeptBack, AnAbortDiscardsThem)
{
    std::string f = setuptest::FreshFolder("aborted");
    LoadKeptBack(f);
    std::string t = harness::InstallFolder();
    ASSERT_TRUE(BeginInstall());
    ASSERT_TRUE(InstallNextFile());
    ASSERT_TRUE(g_setup.keptBack[0]);
    // A copy of the name, so that the checks after AbortInstall do not read through the engine's
    // own pointer.
    std::string kept = g_setup.keptBack[0];
    EXPECT_TRUE(Exists(kept));
    AbortInstall();
    EXPECT_FALSE(g_setup.installing);
    EXPECT_FALSE(Exists(kept));
    EXPECT_FALSE(Exists(t + "reg.dll"));
    EXPECT_EQ(INVALID_HANDLE_VALUE, g_setup.dataHandle) << "the data area is closed";
    harness::UnloadPackage();
}

// CommitDelayedFiles looks at the error state: after a failure it deletes the waiting files
// instead of moving them to their targets.
TEST(KeptBack, ACommitAfterAFailureOnlyDeletes)
{
    std::string f = setuptest::FreshFolder("failed");
    LoadKeptBack(f);
    std::string t = harness::InstallFolder();
    ASSERT_TRUE(BeginInstall());
    ASSERT_TRUE(InstallNextFile());
    std::string kept = g_setup.keptBack[0];
    // Set by hand to stand for a failure in a later entry. The first file itself was unpacked
    // without error.
    g_setup.context.errorState = kStateCorrupt;
    CommitDelayedFiles();
    EXPECT_FALSE(Exists(kept));
    EXPECT_FALSE(Exists(t + "reg.dll"));
    // The status stays 502, so a discarded file is never reported as installed.
    EXPECT_EQ(502, harness::Outcome().status[0]);
    harness::UnloadPackage();
}

// Installs a file with a wrong checksum followed by a good one, once for each answer. The second
// file shows whether the installation went on.
TEST(Questions, ChecksumMismatchIsAsked)
{
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDNO ? "No" : "Yes");
        // Each answer gets its own folder, so files left by one round cannot satisfy the checks of
        // the other.
        std::string f = setuptest::FreshFolder(answer == IDNO ? "question_no" : "question_yes");
        std::vector<uint8_t> data = Bytes(4000, 4);
        fixture::Package p;
        uint32_t sum = RotateAddChecksum(0, data.data(), data.size());
        std::vector<uint8_t> after = Bytes(10, 1);
        // The first entry's checksum is one too high and the second's is right, so exactly one
        // question is due.
        p.versions = {harness::Version(
            {harness::StoredEntry("bad.bin", data, 4000, sum + 1, p),
             harness::StoredEntry("after.txt", after, 10,
                                  RotateAddChecksum(0, after.data(), after.size()), p)})};
        // The answerer must exist before the installation starts, because a message box blocks the
        // installing thread until someone answers it.
        setuptest::BoxAnswerer answerer([answer](const setuptest::Box&, size_t) { return answer; });
        harness::Result r = harness::Install(p, f, {});
        std::vector<setuptest::Box> boxes = answerer.Boxes();
        ASSERT_EQ(1u, boxes.size());
        std::string target = f + "target\\bad.bin";
        EXPECT_EQ("Data error in the following file:\n" + target +
                      "\n\nDo you want to continue anyway?",
                  boxes[0].text);
        // The temporary file must be gone after either answer: deleted after No, renamed to the
        // target after Yes.
        EXPECT_FALSE(Exists(f + "target\\bad.$$A"));
        if (answer == IDNO) {
            EXPECT_EQ(kStateChecksum, r.errorState);
            EXPECT_EQ(target, r.errorArgument);
            EXPECT_EQ((std::vector<uint16_t>{0, 0}), r.status) << "the installation stops there";
            EXPECT_FALSE(Exists(target));
            EXPECT_FALSE(Exists(f + "target\\after.txt"));
        } else {
            // Yes clears the matter completely: no error state remains and the entry counts as a
            // normal new file.
            EXPECT_EQ(0, r.errorState);
            EXPECT_EQ((std::vector<uint16_t>{25, 25}), r.status);
            EXPECT_EQ(data, ReadFileBytes(target));
            EXPECT_EQ(after, ReadFileBytes(f + "target\\after.txt"));
        }
    }
}

TEST(Questions, AreOwnedByTheWizardAndCaptionedWithTheProgramTitle)
{
    // Two top-level windows as the background window and the (full-screen) wizard dialog: the
    // question must keep the wizard from being clicked while it is open.
    HWND background = CreateWindowExA(0, "STATIC", "background", WS_POPUP, 0, 0, 50, 50, nullptr,
                                      nullptr, GetModuleHandleA(nullptr), nullptr);
    HWND wizard = CreateWindowExA(0, "STATIC", "wizard", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(background && wizard);
    std::string f = setuptest::FreshFolder("question_owner");
    std::vector<uint8_t> data = Bytes(100, 5);
    fixture::Package p;
    // The checksum is off by one, which is the simplest way to make the engine ask something.
    fixture::Version v = harness::Version(
        {harness::StoredEntry("bad.bin", data, 100, RotateAddChecksum(0, data.data(), 100) + 1, p)});
    v.title = "Product title";
    // Differs from the version's title, so the caption check can tell which of the two texts the
    // engine took.
    v.texts[kTextGroupMessages][0] = "Program title";
    p.versions = {v};
    ASSERT_TRUE(harness::LoadPackage(p, f, {}));
    g_setup.context.mainWindow = background;
    // Two different windows are set, so the owner check shows that the dialog is preferred to the
    // background window.
    g_setup.context.wizardDialog = wizard;
    std::vector<setuptest::Box> boxes;
    {
        // InstallSilently still asks here, as the package was loaded with default options. No ends
        // the installation after one box.
        setuptest::BoxAnswerer answerer([](const setuptest::Box&, size_t) { return IDNO; });
        InstallSilently();
        boxes = answerer.Boxes();
    }
    // The handles are cleared before the windows are destroyed, and the checks come last, so a
    // failed assertion cannot leave dead windows in the shared state.
    g_setup.context.mainWindow = g_setup.context.wizardDialog = nullptr;
    harness::UnloadPackage();
    DestroyWindow(wizard);
    DestroyWindow(background);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Program title", boxes[0].title);
    EXPECT_EQ(wizard, boxes[0].owner);
}

}  // namespace

namespace {

// The version and first language of a file with a version resource.
bool FileVersion(const std::string& path, uint32_t* high, uint32_t* low, uint16_t* language)
{
    DWORD handle = 0, size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    // This buffer owns the data that fixed and translation point into, so the results are copied
    // out before it goes.
    std::vector<uint8_t> info(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    uint16_t* translation = nullptr;
    UINT n = 0;
    // The calls run in this order and stop at the first failure, so a file without a version
    // resource (size 0) is never queried.
    if (!size || !GetFileVersionInfoA(path.c_str(), 0, size, info.data()) ||
        !VerQueryValueA(info.data(), "\\", (void**)&fixed, &n) ||
        !VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", (void**)&translation, &n))
        return false;
    *high = fixed->dwFileVersionMS;
    *low = fixed->dwFileVersionLS;
    *language = translation[0];
    return true;
}

TEST(Questions, InstalledVersionAndLanguage)
{
    // A system library serves as the installed file because it carries a real version resource. It
    // is only read and copied.
    std::string library = SystemFolder() + "kernel32.dll";
    uint32_t high, low;
    uint16_t language;
    ASSERT_TRUE(FileVersion(library, &high, &low, &language));
    std::vector<uint8_t> installed = ReadFileBytes(library);
    // Each row pairs an entry version with the installed one. The row with high - 1 and 0xFFFFFFFF
    // shows that the high half decides first: the entry is older despite its larger low half.
    // Silent runs keep a newer file but replace one in another language.
    struct Case {
        const char* name;
        bool silent;
        uint32_t flags;
        uint32_t high, low;   // the entry's version
        bool otherLanguage;
        int answer;
        uint32_t boxes;
        uint16_t status;
    } cases[] = {
        {"newer installed, silent: kept without a question", true, 0x2, high, low - 1, false, IDYES, 0, 501},
        {"newer installed, answered No: kept", false, 0x2, high, low - 1, false, IDNO, 1, 501},
        {"newer installed, answered Yes: replaced", false, 0x2, high - 1, 0xFFFFFFFF, false, IDYES, 1, 23},
        {"older installed: replaced without a question", false, 0x2, high, low + 1, false, IDNO, 0, 23},
        {"other language, answered No: kept", false, 0x6, high, low, true, IDNO, 1, 501},
        {"other language, silent: replaced without a question", true, 0x6, high, low, true, IDNO, 0, 23},
        {"same language: replaced without a question", false, 0x6, high, low, false, IDNO, 0, 23},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string f = setuptest::FreshFolder("version" + std::to_string(n++));
        // The target folder must exist before the earlier file can be written into it.
        CreateDirectoryA((f + "target").c_str(), nullptr);
        WriteFileBytes(f + "target\\lib.dll", installed);
        fixture::Entry e = FileEntry("lib.dll", Bytes(3000, 8), 0xFE000 | c.flags);
        StoreU32(e.versionBlock, c.high);
        StoreU32(e.versionBlock + 4, c.low);
        // Flipping the lowest bit always gives a different language: 0x0409 becomes 0x0408.
        StoreU16(e.versionBlock + 16, c.otherLanguage ? uint16_t(language ^ 1) : language);
        fixture::Package p;
        p.versions = {harness::Version({e})};
        int answer = c.answer;
        // Runs even in rows that expect no box, so an unexpected question is counted instead of
        // blocking the test.
        setuptest::BoxAnswerer answerer([answer](const setuptest::Box&, size_t) { return answer; });
        harness::Options options;
        options.silent = c.silent;
        harness::Result r = harness::Install(p, f, options);
        std::vector<setuptest::Box> boxes = answerer.Boxes();
        EXPECT_EQ(c.boxes, boxes.size());
        if (!boxes.empty()) {
            // A position of 0 means that the text begins with the target path; a text without it
            // gives npos and fails.
            EXPECT_EQ(0u, boxes[0].text.find(f + "target\\lib.dll\n\nThis file exists"))
                << boxes[0].text;
        }
        // Keeping the installed file is a normal outcome, not an error, whoever decided it.
        EXPECT_EQ(0, r.errorState);
        EXPECT_EQ((std::vector<uint16_t>{c.status}), r.status);
        EXPECT_EQ(c.status == 501 ? installed : Bytes(3000, 8), ReadFileBytes(f + "target\\lib.dll"));
    }
}

}  // namespace
