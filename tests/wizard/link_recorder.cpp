// Stands in for the program registered for the test documents' extension: appends its command
// line (without its own name) as one line to the file named by the environment variable
// BORVANE_OPENED.
#include <windows.h>
#include <stdio.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    char path[MAX_PATH];
    if (!GetEnvironmentVariableA("BORVANE_OPENED", path, sizeof path))
        return 1;
    FILE* f = fopen(path, "ab");
    if (!f)
        return 1;
    fprintf(f, "%s\n", commandLine);
    fclose(f);
    return 0;
}
