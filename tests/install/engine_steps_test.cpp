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

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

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
    fixture::Entry shared = FileEntry("engine_steps.dll", Bytes(3000, 2));
    shared.folderType = 2;
    fixture::Package p;
    p.versions = {harness::Version({FileEntry("reg.dll", Bytes(2000, 1), 0xFE000 | kEntryRegister),
                                    FileEntry("plain.txt", Bytes(100, 3)), shared})};
    ASSERT_TRUE(harness::LoadPackage(p, folder, {}));
}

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
    while (InstallNextFile())
        ++steps;
    EXPECT_EQ(3, steps);
    harness::Result r = harness::Outcome();
    EXPECT_EQ(0, r.errorState);
    EXPECT_EQ((std::vector<uint16_t>{502, 25, 502}), r.status);
    EXPECT_FALSE(Exists(t + "reg.dll")) << "not in place before the end";
    EXPECT_FALSE(Exists(system + "engine_steps.dll"));
    ASSERT_TRUE(g_setup.keptBack[0] && g_setup.keptBack[2]);
    EXPECT_EQ(t + "reg.$$A", g_setup.keptBack[0]);
    EXPECT_EQ(system + "engine_steps.$$B", g_setup.keptBack[2]);
    EXPECT_EQ(Bytes(3000, 2), ReadFileBytes(g_setup.keptBack[2]));

    CommitDelayedFiles();
    r = harness::Outcome();
    EXPECT_EQ((std::vector<uint16_t>{25, 25, 25}), r.status);
    EXPECT_EQ(Bytes(2000, 1), ReadFileBytes(t + "reg.dll"));
    EXPECT_EQ(Bytes(3000, 2), ReadFileBytes(system + "engine_steps.dll"));
    EXPECT_FALSE(Exists(t + "reg.$$A"));
    EXPECT_FALSE(Exists(system + "engine_steps.$$B"));
    EXPECT_EQ(Bytes(5, 9), ReadFileBytes(system + "engine_steps.$$A"));
    EXPECT_FALSE(g_setup.keptBack[0] || g_setup.keptBack[2]) << "the names are freed";
    harness::UnloadPackage();
    DeleteFileA((system + "engine_steps.dll").c_str());
    DeleteFileA((system + "engine_steps.$$A").c_str());
}

TEST(KeptBack, AnAbortDiscardsThem)
{
    std::string f = setuptest::FreshFolder("aborted");
    LoadKeptBack(f);
    std::string t = harness::InstallFolder();
    ASSERT_TRUE(BeginInstall());
    ASSERT_TRUE(InstallNextFile());
    ASSERT_TRUE(g_setup.keptBack[0]);
    std::string kept = g_setup.keptBack[0];
    EXPECT_TRUE(Exists(kept));
    AbortInstall();
    EXPECT_FALSE(g_setup.installing);
    EXPECT_FALSE(Exists(kept));
    EXPECT_FALSE(Exists(t + "reg.dll"));
    EXPECT_EQ(INVALID_HANDLE_VALUE, g_setup.dataHandle) << "the data area is closed";
    harness::UnloadPackage();
}

TEST(KeptBack, ACommitAfterAFailureOnlyDeletes)
{
    std::string f = setuptest::FreshFolder("failed");
    LoadKeptBack(f);
    std::string t = harness::InstallFolder();
    ASSERT_TRUE(BeginInstall());
    ASSERT_TRUE(InstallNextFile());
    std::string kept = g_setup.keptBack[0];
    g_setup.context.errorState = kStateCorrupt;
    CommitDelayedFiles();
    EXPECT_FALSE(Exists(kept));
    EXPECT_FALSE(Exists(t + "reg.dll"));
    EXPECT_EQ(502, harness::Outcome().status[0]);
    harness::UnloadPackage();
}

TEST(Questions, ChecksumMismatchAsksAndNoStops)
{
    std::string f = setuptest::FreshFolder("question");
    std::vector<uint8_t> data = Bytes(4000, 4);
    fixture::Package p;
    uint32_t sum = RotateAddChecksum(0, data.data(), data.size());
    p.versions = {harness::Version({harness::StoredEntry("bad.bin", data, 4000, sum + 1, p),
                                    FileEntry("after.txt", Bytes(10, 1))})};
    setuptest::BoxAnswerer answerer([](const setuptest::Box&, size_t) { return IDNO; });
    harness::Result r = harness::Install(p, f, {});
    std::vector<setuptest::Box> boxes = answerer.Boxes();
    ASSERT_EQ(1u, boxes.size());
    std::string target = f + "target\\bad.bin";
    EXPECT_EQ("Data error in the following file:\n" + target + "\n\nDo you want to continue anyway?",
              boxes[0].text);
    EXPECT_EQ(kStateChecksum, r.errorState);
    EXPECT_EQ(target, r.errorArgument);
    EXPECT_EQ((std::vector<uint16_t>{0, 0}), r.status) << "the installation stops at the entry";
    EXPECT_FALSE(Exists(target));
    EXPECT_FALSE(Exists(f + "target\\bad.$$A"));
    EXPECT_FALSE(Exists(f + "target\\after.txt"));
}

TEST(Questions, ChecksumMismatchAnsweredYesInstalls)
{
    std::string f = setuptest::FreshFolder("question_yes");
    std::vector<uint8_t> data = Bytes(4000, 4);
    fixture::Package p;
    uint32_t sum = RotateAddChecksum(0, data.data(), data.size());
    p.versions = {harness::Version({harness::StoredEntry("bad.bin", data, 4000, sum + 1, p)})};
    setuptest::BoxAnswerer answerer([](const setuptest::Box&, size_t) { return IDYES; });
    harness::Result r = harness::Install(p, f, {});
    EXPECT_EQ(1u, answerer.Boxes().size());
    EXPECT_EQ(0, r.errorState);
    EXPECT_EQ((std::vector<uint16_t>{25}), r.status);
    EXPECT_EQ(data, ReadFileBytes(f + "target\\bad.bin"));
}

}  // namespace
