// The installation program run as a process: programs run at the end of the files and when it
// ends; when a restart is pending, the programs kept for after it run in the continuation.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "package_fixture.h"
#include "package_records.h"
#include "run_support.h"
#include "system_support.h"
#include "testio.h"

using runsupport::FullPath;

namespace {

fixture::Entry Recorder(const std::string& name, uint32_t flags, const std::string& arguments)
{
    fixture::Entry e;
    e.strings[0] = name;
    e.data = ReadFileBytes(systest::Fixture("sysfx_recorder.exe"));
    e.hasData = true;
    e.flags = 0xFE000 | flags;
    e.strings[8] = arguments;
    return e;
}

TEST(SetupPrograms, AfterRestartProgramsRunInTheContinuation)
{
    std::string folder = FullPath("programs_run");
    RemoveTree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string log = folder + "\\run.log";
    // A file in use makes the installation need a restart.
    std::string busy = folder + "\\busy.txt";
    systest::WriteText(busy, "old");
    fixture::Package package;
    package.settingsFlags |= kSetupSilent;
    fixture::Version version;
    version.title = "Programs run test";
    version.installFolder = folder + "\\";
    const uint32_t wait = kEntryWait;
    version.entries = {
        fixture::Entry(),
        Recorder("recorder.exe", (1u << kEntryMomentShift) | wait, "\"" + log + "\" first 0 3"),
        Recorder("later.exe", (1u << kEntryMomentShift) | wait | kEntryAfterRestart,
                 "\"" + log + "\" after_restart"),
        Recorder("last.exe", (3u << kEntryMomentShift) | wait, "\"" + log + "\" at_exit"),
    };
    version.entries[0].strings[0] = "busy.txt";
    version.entries[0].data = {'n', 'e', 'w'};
    version.entries[0].hasData = true;
    package.versions = {version};
    std::string installer = folder + "_setup.exe";
    runsupport::WriteInstaller(installer, package);
    systest::RunOnceCommands(" /B1 ", true);

    HANDLE held = CreateFileA(busy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(runsupport::RunProgram(installer, ""), static_cast<DWORD>(-2));
    CloseHandle(held);
    EXPECT_EQ(systest::ReadText(log), "start first 0 3\nexit first 3\n")
        << "only the program not kept for after the restart ran, with its arguments";

    // The restart: the continuation registered under RunOnce runs.
    std::vector<std::string> continuations = systest::RunOnceCommands(" /B1 ", true);
    ASSERT_EQ(continuations.size(), 1u);
    EXPECT_EQ(systest::RunCommand(continuations[0]), 0u) << continuations[0];
    EXPECT_EQ(systest::ReadText(log),
              "start first 0 3\nexit first 3\nstart after_restart\nexit after_restart 0\n"
              "start at_exit\nexit at_exit 0\n");
}

}  // namespace
