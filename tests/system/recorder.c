/* A program that the programs tests run: recorder <log> <tag> [sleep ms] [exit code] appends
   "start <tag> <the rest of its arguments>" to the log, sleeps, appends "exit <tag> <code>" and
   ends with that code. Instead of a time, "hold" makes it wait until the file <log>.release
   exists (at most a minute), so that a test decides when it ends.
   Recorders that run at once append one after the other: Wine's appends (the C library's "a"
   mode and FILE_APPEND_DATA alike) find the end of the file and then write there, so that two at
   once can write at one offset and one line is lost. A line that cannot be appended is said on
   the standard error, with the system's error code, and ends the recorder with exit code 98. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

enum { kCannotRecord = 98 };

static void Fail(const char* what, const char* log, const char* line)
{
    fprintf(stderr, "recorder: cannot %s %s to record \"%s\": error %lu\n", what, log, line,
            GetLastError());
    fflush(stderr);
    exit(kCannotRecord);
}

static void Append(const char* log, const char* line)
{
    char text[2100];
    DWORD length = (DWORD)snprintf(text, sizeof text, "%s\n", line), written = 0;
    HANDLE lock = CreateMutexA(NULL, FALSE, "BorvaneTestRecorderLog");
    HANDLE file;
    DWORD waited;
    if (!lock)
        Fail("make the lock for", log, line);
    waited = WaitForSingleObject(lock, INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED)
        Fail("take the lock for", log, line);
    file = CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        Fail("open", log, line);
    if (!WriteFile(file, text, length, &written, NULL) || written != length)
        Fail("write", log, line);
    CloseHandle(file);
    ReleaseMutex(lock);
    CloseHandle(lock);
}

int main(int argc, char** argv)
{
    char line[2048];
    int i, code;
    if (argc < 3)
        return 99;
    snprintf(line, sizeof line, "start %s", argv[2]);
    for (i = 3; i < argc; ++i) {
        strncat(line, " ", sizeof line - strlen(line) - 1);
        strncat(line, argv[i], sizeof line - strlen(line) - 1);
    }
    Append(argv[1], line);
    if (argc > 3 && strcmp(argv[3], "hold") == 0) {
        char release[MAX_PATH + 16];
        DWORD waited = 0;
        snprintf(release, sizeof release, "%s.release", argv[1]);
        while (GetFileAttributesA(release) == INVALID_FILE_ATTRIBUTES && waited < 60000) {
            Sleep(20);
            waited += 20;
        }
    } else if (argc > 3) {
        Sleep((DWORD)atoi(argv[3]));
    }
    code = argc > 4 ? atoi(argv[4]) : 0;
    snprintf(line, sizeof line, "exit %s %d", argv[2], code);
    Append(argv[1], line);
    return code;
}
