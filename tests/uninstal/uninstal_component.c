/* Stands for a registered component: its DllUnregisterServer creates the file that the
   environment variable UNINSTAL_TEST_MARK names, so that a test can tell it was called. */
#include <windows.h>

__declspec(dllexport) HRESULT WINAPI DllUnregisterServer(void)
{
    char path[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("UNINSTAL_TEST_MARK", path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return E_FAIL;
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, 0, 0);
    if (file == INVALID_HANDLE_VALUE)
        return E_FAIL;
    CloseHandle(file);
    return S_OK;
}
