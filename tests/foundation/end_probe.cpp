// A GoogleTest program linked as the project's test programs are (gtest_main, the end mark), for
// the tests of wine-run.sh --end-mark; wine_run_test.sh picks its cases with --gtest_filter. Each
// case's last test fails when it runs: a run that ends before it must not pass either.
#include <windows.h>

#include <gtest/gtest.h>

#include "guitest.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <thread>

namespace {

// Ends the process with exit code 0, as a signal does under Wine, when the program is already
// past main's return and past the end mark's own end of the run: its priority makes it the first
// static object to be built, and so the last to be destroyed.
struct KillAtEnd {
    bool armed = false;
    ~KillAtEnd()
    {
        if (armed)
            TerminateProcess(GetCurrentProcess(), 0);
    }
};
KillAtEnd g_kill_at_end __attribute__((init_priority(101)));

std::string OwnPath()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, n);
}

// Starts this program with ARGS through the tests' start helper and returns its exit code (~0u
// when it did not start).
DWORD RunCopy(const std::string& args)
{
    HANDLE process = guitest::StartPath(OwnPath(), args);
    if (!process)
        return ~0u;
    DWORD code = guitest::WaitForExit(process, INFINITE);
    CloseHandle(process);
    return code;
}

}  // namespace

// A test calls exit(0): the tests after it never run.
TEST(ExitInTest, CallsExit)
{
    fflush(stdout);
    exit(0);
}
TEST(ExitInTest, RunsAfterIt) { FAIL() << "a test ran after exit()"; }

// A worker thread calls exit(0) while a test waits for it.
TEST(ExitInThread, WorkerCallsExit)
{
    fflush(stdout);
    std::thread worker([] { exit(0); });
    worker.join();
}
TEST(ExitInThread, RunsAfterIt) { FAIL() << "a test ran after a worker's exit()"; }

// Main returns 1 (a test failed), then the process is killed with exit code 0.
TEST(KilledAfterReturn, Fails)
{
    g_kill_at_end.armed = true;
    ADD_FAILURE() << "the failure that the exit code must carry";
}

// Programs that the tests start end as they like, before their tests did too: a death test's
// child, a copy of this program that calls exit() in a test. Neither is the program's own end.
TEST(Children, DeathTestChildExits)
{
    EXPECT_EXIT(exit(3), ::testing::ExitedWithCode(3), "");
}
TEST(Children, StartedCopyExits)
{
    EXPECT_EQ(0u, RunCopy("--gtest_filter=ExitInTest.CallsExit"));
}
