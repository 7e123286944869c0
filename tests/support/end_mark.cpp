// The end mark of a program that wine-run.sh starts with --end-mark: the file named by
// BORVANE_END_MARK tells how the program ended, one line:
//   returned CODE [tests N]
//                   its main returned CODE (8 hex digits): every test ran, and the program's exit
//                   code is to be CODE. A GoogleTest program adds how many tests it ran
//                   (tests/support/test_count.cpp): one that ran none passes nothing, whatever it
//                   returned (a filter that no longer names a test, a stray GTEST_FILTER);
//   exit            it called exit() (from a test, a worker thread, the code under test) before
//                   its main returned: its tests did not all run, whatever its exit code.
// A program that a signal, TerminateProcess or ExitProcess ends before either leaves the mark
// empty, whatever exit code the system then gives (Wine gives 0 for a process that a signal
// ended). The line is written as soon as it holds, and wine-run.sh compares the code with the
// exit code that the launcher saw: a program killed after its main returned (in a static
// destructor, say) does not end with the code that its main returned.
//
// The program's main is reached through __wrap_main below: every program that links this object
// is linked with -Wl,--wrap=main (see tests/CMakeLists.txt), so that the C runtime's call of main
// comes here first, whether main is the program's own, GoogleTest's (gtest_main) or the runtime's
// own that calls WinMain. A program whose entry is wmain cannot link it.
//
// Linked as an object into every test program, so that this file's start-up code always runs. The
// variable is taken out of the environment (the C runtime's copy and the process's own) before
// main runs: the programs this one starts (death-test children, copies of itself, the programs
// under test) never write into its mark. Without the variable nothing happens.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

namespace {

wchar_t g_mark[MAX_PATH * 4];
bool g_armed = false;
// Which end came first: 0 none yet, 1 main returned, 2 exit() was called. The first one is the
// program's end; a worker thread's exit() and main's return do not both write.
volatile LONG g_end = 0;
// How many tests the program ran, where it is a GoogleTest program (null in every other).
int (*g_tests_run)() = nullptr;

// Replaces the mark's content with TEXT. A mark that cannot be written stays without its end.
void WriteMark(const char* text, DWORD length)
{
    HANDLE file = CreateFileW(g_mark, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    bool written = false;
    if (file != INVALID_HANDLE_VALUE) {
        DWORD count = 0;
        written = WriteFile(file, text, length, &count, nullptr) && count == length &&
                  FlushFileBuffers(file);
        written = CloseHandle(file) && written;
    }
    if (!written)
        fprintf(stderr, "end mark: cannot write %ls (error %lu)\n", g_mark, GetLastError());
}

// Run by exit(): main's return passes its code to exit() too, and has then written its line.
void WriteExit()
{
    if (InterlockedCompareExchange(&g_end, 2, 0) != 0)
        return;
    static const char kExit[] = "exit\n";
    WriteMark(kExit, sizeof kExit - 1);
}

struct EndMark {
    EndMark()
    {
        DWORD n = GetEnvironmentVariableW(L"BORVANE_END_MARK", g_mark, ARRAYSIZE(g_mark));
        if (n == 0)
            return;
        _putenv("BORVANE_END_MARK=");
        _wputenv(L"BORVANE_END_MARK=");
        SetEnvironmentVariableW(L"BORVANE_END_MARK", nullptr);
        if (n >= ARRAYSIZE(g_mark)) {
            // Too long to keep: the mark stays without its end.
            fprintf(stderr, "end mark: the name of the mark file is too long\n");
            return;
        }
        g_armed = true;
        atexit(WriteExit);
    }
} g_end_mark;

}  // namespace

// Called by a GoogleTest program before its main (tests/support/test_count.cpp), so that its end
// tells how many tests it ran.
extern "C" void end_mark_counts_tests(int (*tests_run)())
{
    g_tests_run = tests_run;
}

extern "C" int __real_main(int argc, char** argv, char** envp);

extern "C" int __wrap_main(int argc, char** argv, char** envp)
{
    int code = __real_main(argc, argv, envp);
    if (g_armed && InterlockedCompareExchange(&g_end, 1, 0) == 0) {
        char line[64];
        int length = g_tests_run
                         ? snprintf(line, sizeof line, "returned %08X tests %d\n", unsigned(code), g_tests_run())
                         : snprintf(line, sizeof line, "returned %08X\n", unsigned(code));
        WriteMark(line, DWORD(length));
    }
    return code;
}
