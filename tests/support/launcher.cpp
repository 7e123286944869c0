// launcher RECORD_FILE PROGRAM [ARGS...]: starts PROGRAM with its arguments, exactly as they
// stand on this program's command line, waits for it and writes in RECORD_FILE what became of the
// start. wine-run.sh starts every Windows program through it, so that a start that never happened
// is told from a program that ran and failed by what this program saw, not by the text a run
// wrote. The record is the caller's file, which holds one line when this program runs:
//   ready                    written by the caller: the file this program sees under the name is
//                            the one that its caller will read (not another file of that name, on
//                            a disk that Wine's server sees otherwise than the caller does)
// Each line of its own is written and flushed as soon as it holds (texts in UTF-8), the first one
// read back before the program is started:
//   starting                 before the program is started
//   not-started ERROR TEXT   CreateProcess failed: the system's error code and its text
//   started PID              the program runs
//   ended CODE MS [TEXT]     its whole exit code (8 hex digits), how long it ran (ms) and, for
//                            an NT status (an exception, say), the system's text for it or, where
//                            the system has none, the status's name
//   unknown REASON           the wait for the program failed, or the system gives its exit code
//                            as STILL_ACTIVE (259): its end and exit code are unknown
// "ready" alone: this program itself never ran, or it started nothing (exit code 254). "starting"
// last: it ended (was killed) while it started the program, which may have run. The program gets
// this program's standard handles, folder and environment. Exit code: the program's, or 255 when it did not start or its exit code
// is unknown.
//
// Every read and write of the record is checked. One that fails is said on the standard error:
//   launcher: not started: cannot write the record FILE: error N (TEXT)
//   launcher: not started: cannot read the record FILE: error N (TEXT)
//   launcher: not started: finds the record FILE otherwise than its caller wrote it: N bytes, not
//     the line "ready"
//   launcher: not started: cannot keep the record FILE: it reads back as N bytes, not the M written
//     before the start: the program is not started, and the exit code is 254 (the message may be
//     lost with the record, on a full disk, say);
//   launcher: cannot write the record FILE: error N (TEXT)
//     after the start: the program runs on and the launcher waits for it as ever.
// The command line, the names and the record are read and written as wide text, so that any name
// (Cyrillic, Japanese, ...) reaches the program as it was written.
#include <windows.h>

#include <stdio.h>
#include <string.h>
#include <wchar.h>

namespace {

// The text behind the n-th token of a command line (0: the program's own name), split as the
// C runtime splits it into arguments: white space ends a token outside double quotes, and a
// quote preceded by an odd number of backslashes is no quote.
const wchar_t* SkipTokens(const wchar_t* line, int n)
{
    const wchar_t* p = line;
    for (int k = 0; k < n; k++) {
        while (*p == L' ' || *p == L'\t')
            p++;
        bool quoted = false;
        // The program's own name ends at its closing quote, backslashes or not.
        if (k == 0 && *p == L'"') {
            const wchar_t* end = wcschr(p + 1, L'"');
            p = end ? end + 1 : p + wcslen(p);
            continue;
        }
        while (*p && (quoted || (*p != L' ' && *p != L'\t'))) {
            if (*p == L'\\') {
                const wchar_t* q = p;
                while (*q == L'\\')
                    q++;
                // 2n backslashes and a quote: n backslashes, then the quote counts.
                p = (*q == L'"' && (q - p) % 2 == 1) ? q + 1 : q;
                continue;
            }
            if (*p == L'"')
                quoted = !quoted;
            p++;
        }
    }
    while (*p == L' ' || *p == L'\t')
        p++;
    return p;
}

// UTF-8 of a wide text, cut at the buffer's end.
void Utf8(const wchar_t* text, char* out, int size)
{
    if (!WideCharToMultiByte(CP_UTF8, 0, text, -1, out, size, nullptr, nullptr))
        out[0] = '\0';
    out[size - 1] = '\0';
}

// The system's text for an error or status, on one line, in UTF-8 ("" when it has none).
void SystemText(DWORD flags, HMODULE module, DWORD code, char* out, int size)
{
    wchar_t text[512] = L"";
    if (!FormatMessageW(flags | FORMAT_MESSAGE_IGNORE_INSERTS, module, code, 0, text, ARRAYSIZE(text),
                        nullptr))
        text[0] = L'\0';
    for (wchar_t* c = text; *c; c++)
        if (*c == L'\r' || *c == L'\n')
            *c = L' ';
    // No blank at the end (the system's texts end with a line break).
    for (size_t n = wcslen(text); n > 0 && text[n - 1] == L' '; n--)
        text[n - 1] = L'\0';
    Utf8(text, out, size);
}

// The names of the NT statuses that end a program most often, for a system that has no text for
// them (Wine has none).
const char* StatusName(DWORD code)
{
    static const struct {
        DWORD code;
        const char* name;
    } kNames[] = {
        {0xC0000005, "access violation"},
        {0xC0000006, "in-page error"},
        {0xC0000008, "invalid handle"},
        {0xC0000017, "out of memory"},
        {0xC000001D, "illegal instruction"},
        {0xC0000025, "non-continuable exception"},
        {0xC000007B, "invalid image format"},
        {0xC000008C, "array bounds exceeded"},
        {0xC000008E, "floating-point divide by zero"},
        {0xC0000090, "floating-point invalid operation"},
        {0xC0000094, "integer divide by zero"},
        {0xC0000095, "integer overflow"},
        {0xC0000096, "privileged instruction"},
        {0xC00000FD, "stack overflow"},
        {0xC0000135, "DLL not found"},
        {0xC0000138, "ordinal not found"},
        {0xC0000139, "entry point not found"},
        {0xC000013A, "Ctrl+C"},
        {0xC0000142, "DLL initialization failed"},
        {0xC0000374, "heap corruption"},
        {0xC0000409, "stack buffer overrun"},
        {0xC0000417, "invalid C runtime parameter"},
    };
    for (const auto& n : kNames)
        if (n.code == code)
            return n.name;
    return "";
}

// The exit code of a launcher that started nothing because its record could not be written.
const int kRecordRefused = 254;

// The system's text for an error code; a wait hit by a signal gives an NT status instead.
void ErrorText(DWORD error, char* out, int size)
{
    SystemText(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error, out, size);
    if (!out[0])
        snprintf(out, size, "%s", StatusName(error));
}

HANDLE g_record = INVALID_HANDLE_VALUE;
char g_record_name[4 * MAX_PATH];

// Says that the record could not be written, with PREFIX ("not started: " before the start).
void SayRecordFailure(const char* prefix, DWORD error)
{
    char reason[1024];
    SystemText(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error, reason, sizeof reason);
    fprintf(stderr, "launcher: %scannot write the record %s: error %lu (%s)\n", prefix, g_record_name,
            error, reason);
    fflush(stderr);
}

// Appends a line to the record; false, after saying so, when it did not reach the file whole.
bool Record(const char* text, const char* prefix = "")
{
    DWORD length = (DWORD)strlen(text), written = 0;
    bool ok = SetFilePointer(g_record, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
              WriteFile(g_record, text, length, &written, nullptr) && written == length &&
              FlushFileBuffers(g_record);
    if (!ok)
        SayRecordFailure(prefix, GetLastError());
    return ok;
}

// True when the record, read from its start, holds TEXT and nothing else; else false, after saying
// so as a failure before the start. WRITTEN: TEXT ends with this program's own line, just written
// and flushed. A write and a flush that the system took are not enough: a record that does not
// keep them would not tell of the start, which would be taken for one that never happened and
// made again.
bool RecordHolds(const char* text, bool written)
{
    DWORD length = (DWORD)strlen(text), count = 0;
    char kept[64];
    if (SetFilePointer(g_record, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !ReadFile(g_record, kept, sizeof kept, &count, nullptr)) {
        DWORD error = GetLastError();
        char reason[1024];
        SystemText(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error, reason, sizeof reason);
        fprintf(stderr, "launcher: not started: cannot read the record %s: error %lu (%s)\n",
                g_record_name, error, reason);
    } else if (count == length && memcmp(kept, text, length) == 0) {
        return true;
    } else if (!written) {
        fprintf(stderr,
                "launcher: not started: finds the record %s otherwise than its caller wrote it: %lu "
                "bytes, not the line \"ready\"\n",
                g_record_name, count);
    } else {
        fprintf(stderr,
                "launcher: not started: cannot keep the record %s: it reads back as %lu bytes, not "
                "the %lu written\n",
                g_record_name, count, length);
    }
    fflush(stderr);
    return false;
}

// A job that ends every process in it when its last handle closes (this program's end); null when
// the system gives none.
HANDLE KillOnCloseJob()
{
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job && !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(job);
        job = nullptr;
    }
    return job;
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

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: launcher RECORD_FILE PROGRAM [ARGS...]\n");
        return 255;
    }
    Utf8(argv[1], g_record_name, sizeof g_record_name);
    // The caller's file, never one of this program's making.
    g_record = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (g_record == INVALID_HANDLE_VALUE) {
        SayRecordFailure("not started: ", GetLastError());
        return kRecordRefused;
    }
    // The program's command line: everything behind the record file's name, as it stands.
    const wchar_t* rest = SkipTokens(GetCommandLineW(), 2);
    wchar_t* line = new wchar_t[wcslen(rest) + 1];
    wcscpy(line, rest);

    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = InheritableCopy(STD_INPUT_HANDLE);
    si.hStdOutput = InheritableCopy(STD_OUTPUT_HANDLE);
    si.hStdError = InheritableCopy(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi = {};
    // Nothing is started that the record could not tell of.
    if (!RecordHolds("ready\n", false) || !Record("starting\n", "not started: ") ||
        !RecordHolds("ready\nstarting\n", true))
        return kRecordRefused;
    // A test program or tool of the project (run with --end-mark) runs in a job that ends what it
    // started and left running when this program ends: also when a time limit kills this
    // program, which alone its killer reaches (a program that Wine starts is no child of its
    // starter on the Linux side, and would run on). Wine's own programs run without one: the
    // system processes that a session's wineboot starts must run on after it.
    HANDLE job = GetEnvironmentVariableW(L"BORVANE_END_MARK", nullptr, 0) > 0 ? KillOnCloseJob() : nullptr;
    ULONGLONG began = GetTickCount64();
    if (!CreateProcessW(nullptr, line, nullptr, nullptr, TRUE, job ? CREATE_SUSPENDED : 0, nullptr,
                        nullptr, &si, &pi)) {
        DWORD error = GetLastError();
        char text[1024];
        SystemText(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error, text, sizeof text);
        char entry[1100];
        snprintf(entry, sizeof entry, "not-started %lu %s\n", error, text);
        Record(entry);
        return 255;
    }
    // A program that the system puts in no job runs as it would without one.
    if (job)
        AssignProcessToJobObject(job, pi.hProcess);
    char entry[64];
    snprintf(entry, sizeof entry, "started %lu\n", pi.dwProcessId);
    Record(entry);
    if (job)
        ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);
    // Only the program holds the standard handles from now on.
    HANDLE handles[] = {si.hStdInput, si.hStdOutput, si.hStdError};
    for (HANDLE h : handles)
        if (h)
            CloseHandle(h);
    DWORD waited = WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD wait_error = GetLastError();
    DWORD code = 0;
    char ended[1200];
    if (waited != WAIT_OBJECT_0) {
        char text[1024];
        ErrorText(wait_error, text, sizeof text);
        snprintf(ended, sizeof ended, "unknown the wait for it failed (result 0x%lX, error 0x%lX: %s)\n",
                 waited, wait_error, text);
        code = 255;
    } else if (!GetExitCodeProcess(pi.hProcess, &code)) {
        DWORD error = GetLastError();
        char text[1024];
        ErrorText(error, text, sizeof text);
        snprintf(ended, sizeof ended, "unknown the system did not give its exit code (error %lu: %s)\n",
                 error, text);
        code = 255;
    } else if (code == STILL_ACTIVE) {
        snprintf(ended, sizeof ended, "unknown the system gives its exit code as STILL_ACTIVE (259)\n");
        code = 255;
    } else {
        char text[1024] = "";
        // The exit codes that Windows itself gives (0xC0000005 of an access violation, say) are NT
        // statuses, whose texts the system's ntdll carries, where it carries them.
        if (code >= 0xC0000000) {
            SystemText(FORMAT_MESSAGE_FROM_HMODULE, GetModuleHandleW(L"ntdll.dll"), code, text,
                       sizeof text);
            if (!text[0])
                snprintf(text, sizeof text, "%s", StatusName(code));
        }
        snprintf(ended, sizeof ended, "ended %08lX %llu %s\n", code, GetTickCount64() - began, text);
    }
    Record(ended);
    CloseHandle(g_record);
    return (int)code;
}
