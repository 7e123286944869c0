// The GUI helpers against a program that opens a window.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include "guitest.h"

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
