/* Stands in for a program that Setup starts and waits for (installed by a test under the name of
   a system tool). When the environment names a hold file (BORVANE_HOLD), it appends
   "start <its arguments>" to that file, waits until "<hold file>.release" exists, appends "exit"
   and ends with 0; without it, it ends at once with 0, so that no other run ever waits on it. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

static void Append(const char* path, const char* line)
{
    FILE* f = fopen(path, "ab");
    if (f) {
        fputs(line, f);
        fputs("\n", f);
        fclose(f);
    }
}

int main(int argc, char** argv)
{
    char hold[MAX_PATH], release[MAX_PATH + 16], line[2048] = "start";
    int i;
    if (GetEnvironmentVariableA("BORVANE_HOLD", hold, MAX_PATH) == 0)
        return 0;
    for (i = 1; i < argc; ++i) {
        strncat(line, " ", sizeof line - strlen(line) - 1);
        strncat(line, argv[i], sizeof line - strlen(line) - 1);
    }
    Append(hold, line);
    snprintf(release, sizeof release, "%s.release", hold);
    while (GetFileAttributesA(release) == INVALID_FILE_ATTRIBUTES)
        Sleep(20);
    Append(hold, "exit");
    return 0;
}
