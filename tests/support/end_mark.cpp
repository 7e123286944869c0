// The end mark of a program that wine-run.sh starts with --end-mark: the file named by
// BORVANE_END_MARK gets the line "ended" when the program reaches its own end, that is when main
// returns or exit() is called. A program that a signal, TerminateProcess or ExitProcess ends never
// writes it, whatever exit code the system then gives (Wine gives 0 for a process that a signal
// ended), and wine-run.sh then says that the program did not finish.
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

// Written last: atexit handlers run in the reverse order of their registration, and this one is
// registered before main. A mark that cannot be written stays without its end.
void WriteEnd()
{
    HANDLE file = CreateFileW(g_mark, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    bool written = false;
    if (file != INVALID_HANDLE_VALUE) {
        static const char kEnd[] = "ended\n";
        DWORD count = 0;
        written = WriteFile(file, kEnd, sizeof kEnd - 1, &count, nullptr) &&
                  count == sizeof kEnd - 1 && FlushFileBuffers(file);
        written = CloseHandle(file) && written;
    }
    if (!written)
        fprintf(stderr, "end mark: cannot write %ls (error %lu)\n", g_mark, GetLastError());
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
        atexit(WriteEnd);
    }
} g_end_mark;

}  // namespace
