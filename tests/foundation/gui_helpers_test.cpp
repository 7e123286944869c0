// The GUI helpers against a program that opens a window.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include "guitest.h"

#include <tlhelp32.h>

using namespace guitest;

TEST(GuiHelpers, DriveSkeletonWindow)
{
    HANDLE proc = StartProgram("skeleton_window.exe");
    ASSERT_NE(proc, nullptr);
    HWND main = WaitForWindow("SkeletonWindow", nullptr);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(GetText(main), "Skeleton");
    EXPECT_EQ(WaitForWindow(nullptr, "No such window", 100), nullptr);

    HWND edit = FindControl(main, 100), check = FindControl(main, 101);
    HWND copy = FindControl(main, 102), label = FindControl(main, 103);
    ASSERT_TRUE(edit && check && copy && label);
    EXPECT_EQ(FindControl(main, 999), nullptr);

    SetText(edit, "hello from the test");
    Click(copy);
    EXPECT_EQ(GetText(label), "hello from the test");

    EXPECT_FALSE(IsChecked(check));
    Click(check);
    EXPECT_TRUE(IsChecked(check));
    SetChecked(check, false);
    EXPECT_FALSE(IsChecked(check));

    // The client area is painted red; sample a pixel below the controls.
    RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_TRUE(WaitPainted(main));
    POINT p = { 250, 150 };
    ClientToScreen(main, &p);
    EXPECT_EQ(ScreenPixel(p.x, p.y), RGB(255, 0, 0));

    std::string shot = SaveScreenshot("skeleton_window");
    ASSERT_FALSE(shot.empty());
    HANDLE f = CreateFileA(shot.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    unsigned char sig[8] = {};
    DWORD got = 0;
    ReadFile(f, sig, 8, &got, nullptr);
    CloseHandle(f);
    EXPECT_EQ(got, 8u);
    EXPECT_EQ(memcmp(sig, "\x89PNG\r\n\x1a\n", 8), 0);

    SendKey(main, VK_ESCAPE);
    EXPECT_EQ(WaitForExit(proc), 0u);
    CloseHandle(proc);
}

namespace {

// Runs the copy's test below alone.
const char kRecordRun[] =
    "--gtest_also_run_disabled_tests --gtest_filter=GuiHelpers.DISABLED_RecordRunAndFail";
// Its own exit code: not one that gtest or Wine gives.
const DWORD kCopyExitCode = 7;

std::string ReadText(const std::string& path)
{
    std::string text;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buffer[256];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        fclose(f);
    }
    return text;
}

int CountOf(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

}  // namespace

// A start that failed is tried again, each failure said with its error; a program that started
// is never started again, even when it then fails. The program to start is a copy of this one
// that is missing until a chosen try, so that the earlier tries fail as a start Wine failed would.
TEST(GuiHelpers, StartTriesAgainOnlyAStartThatFailed)
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    char current[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, current);
    const std::string folder = std::string(current) + "\\start tries\\";
    const std::string exe = folder + "late copy.exe", runs = folder + "runs.txt";
    CreateDirectoryA(folder.c_str(), nullptr);
    struct Case {
        int presentFrom;  // the try before which the program is put in place; 3: never
        bool started;
        int failures;     // the failed tries said on the standard error
    };
    const Case cases[] = {{0, true, 0}, {1, true, 1}, {2, true, 2}, {3, false, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE("program in place from try " + std::to_string(c.presentFrom));
        DeleteFileA(exe.c_str());
        DeleteFileA(runs.c_str());
        StartOptions options;
        options.folder = folder;
        int tries = 0;
        options.beforeTry = [&](int attempt) {
            EXPECT_EQ(tries++, attempt);
            if (attempt == c.presentFrom) {
                ASSERT_TRUE(CopyFileA(self, exe.c_str(), FALSE));
            }
        };
        PROCESS_INFORMATION pi;
        testing::internal::CaptureStderr();
        bool started = StartProcess(exe, "\"" + exe + "\" " + kRecordRun, &pi, options);
        DWORD error = GetLastError();
        std::string said = testing::internal::GetCapturedStderr();
        fputs(said.c_str(), stderr);  // in the test's log too
        ASSERT_EQ(c.started, started) << said;
        EXPECT_EQ(c.started ? c.failures + 1 : c.failures, tries);
        EXPECT_EQ(c.failures, CountOf(said, "guitest: try ")) << said;
        if (c.failures > 0) {
            // The first failure, with the error the loader gave and its text.
            EXPECT_NE(std::string::npos, said.find("guitest: try 1 of 3 to start \"" + exe + "\" "))
                << said;
            EXPECT_NE(std::string::npos, said.find("failed: error 2 (")) << said;
        }
        if (started) {
            CloseHandle(pi.hThread);
            EXPECT_EQ(kCopyExitCode, WaitForExit(pi.hProcess, 60000));
            CloseHandle(pi.hProcess);
            // It ran once, in its folder, and its failure did not start it again.
            EXPECT_EQ("ran\n", ReadText(runs));
        } else {
            EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), error);
            EXPECT_EQ("", ReadText(runs));
        }
    }
    DeleteFileA(exe.c_str());
    DeleteFileA(runs.c_str());
    RemoveDirectoryA(folder.c_str());
}

// Run by the test above in a copy of this program: notes the run in runs.txt of its working
// folder and ends with an exit code of its own.
TEST(GuiHelpers, DISABLED_RecordRunAndFail)
{
    if (FILE* f = fopen("runs.txt", "ab")) {
        fputs("ran\n", f);
        fclose(f);
    }
    fflush(stdout);
    std::exit(int(kCopyExitCode));
}

namespace {

// A tree of process_tree_probe.exe processes that a test starts: the event that its child sets
// once the whole tree runs, and the folder where each writes its process id.
struct ProbeTree {
    std::string ready, folder;
    HANDLE readyEvent = nullptr;

    ProbeTree()
    {
        static int s_trees = 0;
        ready = "guitest-probe-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++s_trees);
        char current[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, current);
        folder = std::string(current) + "\\process tree " + std::to_string(s_trees);
        CreateDirectoryA(folder.c_str(), nullptr);
        DeleteFileA((folder + "\\parent.pid").c_str());
        DeleteFileA((folder + "\\child.pid").c_str());
        readyEvent = CreateEventA(nullptr, TRUE, FALSE, ready.c_str());
    }
    ~ProbeTree() { CloseHandle(readyEvent); }
    std::string Args(const char* mode) const { return std::string(mode) + " " + ready + " \"" + folder + "\""; }
    // Waits until the child runs; then a handle of the process whose id the file holds.
    HANDLE Open(const char* role) const
    {
        if (WaitForSingleObject(readyEvent, 60000) != WAIT_OBJECT_0)
            return nullptr;
        DWORD id = strtoul(ReadText(folder + "\\" + role + ".pid").c_str(), nullptr, 10);
        return OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    }
};

// How many process_tree_probe.exe processes run.
int ProbesRunning()
{
    int n = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (lstrcmpiA(entry.szExeFile, "process_tree_probe.exe") != 0)
            continue;
        HANDLE p = OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID);
        if (p && Running(p))
            n++;
        if (p)
            CloseHandle(p);
    }
    CloseHandle(snapshot);
    return n;
}

DWORD ExitCodeOf(HANDLE process)
{
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return code;
}

}  // namespace

// A program that a wait gives up on is ended with the process it started, and the failure says so
// in words: on the standard error, and where an assertion prints the result. A test's clean-up
// ends what still runs in the same way.
TEST(GuiHelpers, AProgramNotEndedInTimeIsEndedWithWhatItStarted)
{
    struct Case {
        const char* name;
        bool clean;  // ended by EndStarted instead of by a wait's limit
        const char* said;
    };
    const Case cases[] = {
        {"a wait's limit", false, "process_tree_probe.exe did not end within 0.5 s; it was ended"},
        {"a test's clean-up", true, "process_tree_probe.exe still ran at the end of its test; it was ended"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeTree tree;
        HANDLE program = StartProgram("process_tree_probe.exe", tree.Args("hang-with-child"));
        ASSERT_NE(program, nullptr);
        HANDLE child = tree.Open("child");
        ASSERT_NE(child, nullptr) << "the program's child did not start";
        testing::internal::CaptureStderr();
        ExitCode code;
        if (c.clean)
            EndStarted(program, "at the end of its test");
        else
            code = WaitForExit(program, 500);
        std::string said = testing::internal::GetCapturedStderr();
        fputs(said.c_str(), stderr);
        EXPECT_EQ("guitest: " + std::string(c.said) + "\n", said);
        if (!c.clean) {
            EXPECT_EQ(kEndedAfterLimit, DWORD(code));
            EXPECT_EQ(c.said, code.Failure());
            EXPECT_EQ(c.said, testing::PrintToString(code)) << "what an assertion on it prints";
        }
        // Both ended by the time the helper returned, with nothing left of the tree.
        EXPECT_FALSE(Running(program));
        EXPECT_FALSE(Running(child));
        EXPECT_EQ(kEndedAfterLimit, ExitCodeOf(program));
        EXPECT_EQ(kEndedAfterLimit, ExitCodeOf(child));
        EXPECT_EQ(0, ProbesRunning());
        CloseHandle(child);
        CloseHandle(program);
    }
}

// A program that ends within the limit gives its own exit code, 259 (STILL_ACTIVE's value)
// included, and nothing is said; one that does not start says so.
TEST(GuiHelpers, AProgramThatEndsGivesItsOwnExitCode)
{
    struct Case {
        const char* program;
        const char* args;
        DWORD code;
        const char* failure;  // the start of the words
    };
    const Case cases[] = {
        {"process_tree_probe.exe", "exit 0", 0, ""},
        {"process_tree_probe.exe", "exit 7", 7, ""},
        {"process_tree_probe.exe", "exit 259", 259, ""},
        {"no such program.exe", "", (DWORD)-1, "no such program.exe did not start (error 2: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.args);
        testing::internal::CaptureStderr();
        ExitCode code = RunProgram(c.program, c.args, 60000);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.code, DWORD(code));
        EXPECT_EQ(0u, code.Failure().rfind(c.failure, 0)) << code.Failure();
        if (!*c.failure) {
            EXPECT_EQ("", code.Failure());
            EXPECT_EQ("", said);
            EXPECT_EQ(std::to_string(c.code), testing::PrintToString(code));
        }
    }
}

// What a program started and left running when it ended is waited for, and ended when it does
// not end within the limit; and a program's end ends what it started through the helpers, as
// this program's end ends what its tests started.
TEST(GuiHelpers, WhatAProgramStartedEndsWithItsWaitOrWithTheProgram)
{
    {
        SCOPED_TRACE("a child left running");
        ProbeTree tree;
        HANDLE program = StartProgram("process_tree_probe.exe", tree.Args("leave-child"));
        ASSERT_NE(program, nullptr);
        HANDLE child = tree.Open("child");
        ASSERT_NE(child, nullptr) << "the program's child did not start";
        EXPECT_EQ(0u, DWORD(WaitForExit(program, 60000)));
        EXPECT_TRUE(Running(child)) << "the end of the program itself leaves its child running";
        testing::internal::CaptureStderr();
        EXPECT_FALSE(WaitForStartedToEnd(program, 500));
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ("guitest: what process_tree_probe.exe started did not end within 0.5 s; it was ended\n", said);
        EXPECT_FALSE(Running(child));
        CloseHandle(child);
        CloseHandle(program);
    }
    {
        SCOPED_TRACE("a program that ends");
        ProbeTree tree;
        std::string go = tree.ready + "-go";
        HANDLE goEvent = CreateEventA(nullptr, TRUE, FALSE, go.c_str());
        HANDLE starter = StartProgram("process_tree_probe.exe", tree.Args("start-and-end") + " " + go);
        ASSERT_NE(starter, nullptr);
        HANDLE parent = tree.Open("parent"), child = tree.Open("child");
        ASSERT_NE(parent, nullptr) << "the tree did not start";
        ASSERT_NE(child, nullptr) << "the tree did not start";
        SetEvent(goEvent);
        EXPECT_EQ(0u, DWORD(WaitForExit(starter, 60000)));
        // The process ends as the starter's end closes its job; a deadline for a busy machine.
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(parent, 30000));
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(child, 30000));
        EXPECT_EQ(0, ProbesRunning());
        CloseHandle(parent);
        CloseHandle(child);
        CloseHandle(starter);
        CloseHandle(goEvent);
    }
}
