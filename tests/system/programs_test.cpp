// Programs and documents run or opened at the installation's moments: which entries each call
// takes, with their arguments, waits and deletion.
#include <gtest/gtest.h>

#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include "guitest.h"
#include "install_harness.h"
#include "integration.h"
#include "package_records.h"
#include "setup_test_support.h"
#include "state.h"
#include "system_support.h"
#include "testio.h"

using systest::ReadText;

namespace {

uint32_t Moment(uint32_t m)
{
    return m << kEntryMomentShift;
}

// An entry that runs the recorder (which stays beside the installer, under name) with its tag.
fixture::Entry Program(const std::string& name, uint32_t flags, const std::string& tag,
                       const std::string& more = "")
{
    fixture::Entry e = harness::FileEntry(name, {}, 0xFE000 | kEntryNotInstalled | flags);
    e.hasData = false;
    e.strings[8] = "\"#InstallDir#\\run.log\" " + tag + (more.empty() ? "" : " " + more);
    return e;
}

// The log of the recorders of the tags (blank-separated, in order) when each was waited for: its
// start line and then its exit line, one program after the other. A program that never ran leaves
// neither line, one that could not write its line says so on the standard error.
std::string WaitedLog(const std::string& tags)
{
    std::string log, tag;
    std::istringstream in(tags);
    while (in >> tag)
        log += "start " + tag + "\nexit " + tag + " 0\n";
    return log;
}

class Programs : public systest::FolderTest {
protected:
    void SetUp() override
    {
        FolderTest::SetUp();
        recorder_ = systest::Fixture("sysfx_recorder.exe");
        CopyFileA(recorder_.c_str(), (folder_ + "recorder.exe").c_str(), FALSE);
        log_ = target_ + "run.log";
    }
    void Load(const std::vector<fixture::Entry>& entries) { Load(harness::Version(entries)); }
    void Load(const fixture::Version& version)
    {
        package_.versions = {version};
        ASSERT_TRUE(harness::LoadPackage(package_, folder_, {}));
    }
    // Running a program makes the install folder current.
    void TearDown() override
    {
        harness::UnloadPackage();
        FolderTest::TearDown();
    }
    fixture::Package package_;
    std::string recorder_, log_;
};

TEST_F(Programs, EachMomentTakesItsEntries)
{
    const uint32_t wait = kEntryWait;
    Load({
        Program("recorder.exe", Moment(1) | wait, "A"),
        Program("recorder.exe", Moment(1) | wait | kEntryAfterRestart, "B"),
        Program("recorder.exe", Moment(2) | wait, "C"),
        Program("recorder.exe", Moment(3) | wait, "D"),
        Program("recorder.exe", Moment(4) | wait, "E"),
        Program("recorder.exe", Moment(2) | wait | kEntryAfterRestart, "F"),
        Program("recorder.exe", 0, "never"),
    });
    struct {
        uint32_t moment;
        int kinds;
        int normalRun;
        bool restartPending;
        const char* started;
    } cases[] = {
        {1, kProgramsBoth, 1, false, "A B"},
        {1, kProgramsBoth, 1, true, "A"},
        {1, kProgramsBoth, 0, true, "B"},
        {2, kProgramsBoth, 1, false, "C F"},
        {2, kProgramsBoth, 0, true, "F"},
        {3, kProgramsBoth, 1, false, "D"},
        {3, kProgramsBoth, 1, true, ""},
        {3, kProgramsBoth, 0, true, "D"},
        {4, kProgramsRunOnly, 1, false, "E"},
        {4, kProgramsRunOnly, 1, true, ""},
        {4, kProgramsOpenOnly, 1, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.moment) + (c.normalRun ? " normal" : " after restart") +
                     (c.restartPending ? ", restart pending" : ""));
        DeleteFileA(log_.c_str());
        g_setup.context.rebootNeeded = c.restartPending;
        uint32_t count = RunPrograms(c.moment, c.kinds, c.normalRun);
        EXPECT_EQ(ReadText(log_), WaitedLog(c.started));
        EXPECT_EQ(count, std::string(c.started).empty() ? 0u : (std::string(c.started).size() + 1) / 2);
    }
    // Nothing runs in a preview.
    DeleteFileA(log_.c_str());
    g_setup.context.rebootNeeded = 0;
    g_setup.context.preview = 1;
    EXPECT_EQ(RunPrograms(1, kProgramsBoth, 1), 0u);
    EXPECT_EQ(ReadText(log_), "");
}

TEST_F(Programs, ArgumentsWaitsAndDeletion)
{
    CopyFileA(recorder_.c_str(), (folder_ + "once.exe").c_str(), FALSE);
    Load({
        Program("recorder.exe", Moment(1), "N1", "hold 0"),
        Program("recorder.exe", Moment(1) | kEntryWait, "W1", "300 7"),
        Program("recorder.exe", Moment(1) | kEntryWait, "W2", "0 0 #InstallDir#"),
        Program("once.exe", Moment(1) | kEntryWait | kEntryDeleteAfterRun, "D"),
    });
    EXPECT_EQ(RunPrograms(1, kProgramsBoth, 1), 4u);
    std::string log = ReadText(log_);
    std::string folder = target_.substr(0, target_.size() - 1);
    // W1 is waited for before W2 starts; N1 is not waited for: it is still held when all is done.
    EXPECT_LT(log.find("exit W1 7"), log.find("start W2"));
    EXPECT_NE(log.find("start W2 0 0 " + folder + "\n"), std::string::npos)
        << "arguments with the install folder expanded\n" << log;
    EXPECT_NE(log.find("start N1 hold 0"), std::string::npos) << log;
    EXPECT_EQ(log.find("exit N1"), std::string::npos) << log;
    EXPECT_NE(log.find("exit D 0"), std::string::npos);
    EXPECT_FALSE(systest::Exists(folder_ + "once.exe")) << "deleted after it ran";
    // Released, it ends by itself.
    systest::WriteText(log_ + ".release", "");
    bool ended = false;
    for (ULONGLONG deadline = GetTickCount64() + 60000; !ended && GetTickCount64() < deadline; Sleep(20))
        ended = ReadText(log_).find("exit N1 0") != std::string::npos;
    EXPECT_TRUE(ended) << ReadText(log_);
    DeleteFileA((log_ + ".release").c_str());
}

TEST_F(Programs, AskedFirstWhenTheEntrySaysSo)
{
    fixture::Version v = harness::Version({
        Program("recorder.exe", Moment(1) | kEntryWait | kEntryAsk, "refused"),
        Program("recorder.exe", Moment(1) | kEntryWait | kEntryAsk, "accepted"),
    });
    v.texts[kTextGroupMessages].resize(35);
    v.texts[kTextGroupMessages][33] = "Do you want to run %s now?";
    Load(v);
    setuptest::BoxAnswerer answerer(
        [](const setuptest::Box&, size_t index) { return index == 0 ? IDNO : IDYES; });
    EXPECT_EQ(RunPrograms(1, kProgramsBoth, 1), 1u);
    EXPECT_EQ(ReadText(log_), WaitedLog("accepted"));
    std::vector<setuptest::Box> boxes = answerer.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Do you want to run recorder.exe now?");
}

TEST_F(Programs, DocumentsOpenWithTheirProgram)
{
    // A document type of this test whose open command is the recorder.
    std::string command = "\"" + recorder_ + "\" \"" + log_ + "\" opened \"%1\"";
    systest::RegSetString(HKEY_CLASSES_ROOT, ".bvtestdoc", "", "BorvaneTest.Document");
    systest::RegSetString(HKEY_CLASSES_ROOT, "BorvaneTest.Document\\shell\\open\\command", "",
                          command);
    systest::WriteText(folder_ + "readme.bvtestdoc", "text");
    Load({Program("readme.bvtestdoc", Moment(4) | kEntryView, "x"),
          Program("missing.bvtestdoc", Moment(4) | kEntryView, "y")});
    RunPrograms(4, kProgramsOpenOnly, 1);
    // The document's program is not waited for: its whole run is, until its exit line (the
    // deadline only guards against a hang).
    std::string started;
    guitest::WaitUntil([&] {
        started = ReadText(log_);
        return started.find("exit opened") != std::string::npos;
    }, 300000);
    EXPECT_NE(started.find("start opened"), std::string::npos) << started;
    char shortPath[MAX_PATH];
    GetShortPathNameA((folder_ + "readme.bvtestdoc").c_str(), shortPath, MAX_PATH);
    EXPECT_NE(started.find(std::string("opened ") + shortPath + "\n"), std::string::npos)
        << "opened by its short path: " << started;
    EXPECT_EQ(started.find("missing"), std::string::npos) << "a missing document is skipped";
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ".bvtestdoc");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "BorvaneTest.Document");
}

TEST(AfterRebootPrograms, FoundByMomentAndMark)
{
    struct {
        uint32_t flags;
        bool expected;
    } cases[] = {
        {0, false},
        {Moment(1), false},
        {Moment(2), false},
        {Moment(1) | kEntryAfterRestart, true},
        {Moment(2) | kEntryAfterRestart, true},
        {Moment(3), true},
        {Moment(4) | kEntryView, true},
        {kEntryAfterRestart, false},
    };
    for (const auto& c : cases) {
        fixture::Package package;
        package.versions = {harness::Version({Program("p.exe", c.flags, "t")})};
        std::string folder = setuptest::FreshFolder("reboot_programs");
        ASSERT_TRUE(harness::LoadPackage(package, folder, {}));
        EXPECT_EQ(HasAfterRebootPrograms(), c.expected) << std::hex << c.flags;
        harness::UnloadPackage();
    }
}

}  // namespace
