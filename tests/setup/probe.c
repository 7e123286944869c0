/* A program that the tests of Setup's routines start: "exit N [MS]" waits MS milliseconds and
   exits with code N; otherwise it writes its first argument (as the C runtime splits the command
   line) and the number of arguments to the file named by the environment variable PROBE_OUT. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

int main(int argc, char** argv)
{
    if (argc >= 3 && strcmp(argv[1], "exit") == 0) {
        if (argc >= 4)
            Sleep((DWORD)atoi(argv[3]));
        return atoi(argv[2]);
    }
    const char* out = getenv("PROBE_OUT");
    if (!out)
        return 1;
    FILE* f = fopen(out, "wb");
    if (!f)
        return 1;
    fprintf(f, "%d\n%s", argc - 1, argc > 1 ? argv[1] : "");
    fclose(f);
    return 0;
}
