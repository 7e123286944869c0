/* Stands for an author's program run before the removal: after a moment, creates the file that
   the environment variable UNINSTAL_TEST_MARK names, so that a test can tell it ran (and that it
   was waited for). */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    char path[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("UNINSTAL_TEST_MARK", path, MAX_PATH);
    (void)instance, (void)previous, (void)commandLine, (void)show;
    if (n == 0 || n >= MAX_PATH)
        return 1;
    Sleep(500);
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, 0, 0);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    CloseHandle(file);
    return 0;
}
