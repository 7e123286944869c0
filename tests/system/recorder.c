/* A program that the programs tests run: recorder <log> <tag> [sleep ms] [exit code] appends
   "start <tag> <the rest of its arguments>" to the log, sleeps, appends "exit <tag> <code>" and
   ends with that code. Instead of a time, "hold" makes it wait until the file <log>.release
   exists (at most a minute), so that a test decides when it ends. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static void Append(const char* log, const char* line)
{
    FILE* f = fopen(log, "ab");
    if (f) {
        fputs(line, f);
        fputs("\n", f);
        fclose(f);
    }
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
