// launcher RECORD_FILE PROGRAM [ARGS...]: starts PROGRAM with its arguments, exactly as they
// stand on this program's command line, waits for it and writes in RECORD_FILE what became of the
// start. wine-run.sh starts every Windows program through it, so that a start that never happened
// is told from a program that ran and failed by what this program saw, not by the text a run
// wrote. Each line of the record is written and flushed as soon as it holds:
//   starting                 before the program is started
//   not-started ERROR TEXT   CreateProcess failed: the system's error code and its text
//   started PID              the program runs
//   ended CODE MS [TEXT]     its whole exit code (8 hex digits), how long it ran (ms) and, for
//                            an NT status (an exception, say), the system's text for it
// No record at all: this program itself never ran. "starting" alone: it ended (was killed) while
// it started the program, which may have run. The program gets this program's standard handles,
// folder and environment. Exit code: the program's, or 255 when it did not start.
#include <windows.h>

#include <stdio.h>
#include <string.h>

namespace {

// The text behind the n-th token of a command line (0: the program's own name), split as the
// C runtime splits it into arguments: white space ends a token outside double quotes, and a
// quote preceded by an odd number of backslashes is no quote.
const char* SkipTokens(const char* line, int n)
{
    const char* p = line;
    for (int k = 0; k < n; k++) {
        while (*p == ' ' || *p == '\t')
            p++;
        bool quoted = false;
        // The program's own name ends at its closing quote, backslashes or not.
        if (k == 0 && *p == '"') {
            const char* end = strchr(p + 1, '"');
            p = end ? end + 1 : p + strlen(p);
            continue;
        }
        while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
            if (*p == '\\') {
                const char* q = p;
                while (*q == '\\')
                    q++;
                // 2n backslashes and a quote: n backslashes, then the quote counts.
                p = (*q == '"' && (q - p) % 2 == 1) ? q + 1 : q;
                continue;
            }
            if (*p == '"')
                quoted = !quoted;
            p++;
        }
    }
    while (*p == ' ' || *p == '\t')
        p++;
    return p;
}

HANDLE g_record = INVALID_HANDLE_VALUE;

void Record(const char* text)
{
    DWORD written = 0;
    WriteFile(g_record, text, (DWORD)strlen(text), &written, nullptr);
    FlushFileBuffers(g_record);
}

// The system's text on one line.
void OneLine(char* text)
{
    for (char* c = text; *c; c++)
        if (*c == '\r' || *c == '\n')
            *c = ' ';
}

// A handle of this program's that the started program inherits (null when there is none).
HANDLE InheritableCopy(DWORD which)
{
    HANDLE h = GetStdHandle(which), copy = nullptr;
    if (h == nullptr || h == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: launcher RECORD_FILE PROGRAM [ARGS...]\n");
        return 255;
    }
    g_record = CreateFileA(argv[1], GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (g_record == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "launcher: cannot write %s (error %lu)\n", argv[1], GetLastError());
        return 255;
    }
    // The program's command line: everything behind the record file's name, as it stands.
    const char* rest = SkipTokens(GetCommandLineA(), 2);
    char* line = new char[strlen(rest) + 1];
    strcpy(line, rest);

    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = InheritableCopy(STD_INPUT_HANDLE);
    si.hStdOutput = InheritableCopy(STD_OUTPUT_HANDLE);
    si.hStdError = InheritableCopy(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi = {};
    Record("starting\n");
    ULONGLONG began = GetTickCount64();
    if (!CreateProcessA(nullptr, line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        DWORD error = GetLastError();
        char text[512] = "";
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                       text, sizeof text, nullptr);
        OneLine(text);
        char entry[640];
        snprintf(entry, sizeof entry, "not-started %lu %s\n", error, text);
        Record(entry);
        return 255;
    }
    char entry[64];
    snprintf(entry, sizeof entry, "started %lu\n", pi.dwProcessId);
    Record(entry);
    CloseHandle(pi.hThread);
    // Only the program holds the standard handles from now on.
    HANDLE handles[] = {si.hStdInput, si.hStdOutput, si.hStdError};
    for (HANDLE h : handles)
        if (h)
            CloseHandle(h);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    char text[512] = "";
    // The exit codes that Windows itself gives (0xC0000005 of an access violation, say) are NT
    // statuses, whose texts the system's ntdll carries.
    if (code >= 0xC0000000 &&
        FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                       GetModuleHandleA("ntdll.dll"), code, 0, text, sizeof text, nullptr))
        OneLine(text);
    char ended[640];
    snprintf(ended, sizeof ended, "ended %08lX %llu %s\n", code, GetTickCount64() - began, text);
    Record(ended);
    CloseHandle(g_record);
    return (int)code;
}
