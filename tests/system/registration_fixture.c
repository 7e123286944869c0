/* Self-registering libraries for the registration tests. Each one records under
   HKEY_CURRENT_USER\Software\Borvane Tests\Registration, as a value named by its own path, what
   was last asked of it: "registered", "unregistered" or, before it fails, "attempted".
   REGISTRATION_FAILS answers E_FAIL; REGISTRATION_RAISES raises an access violation.
   REGISTRATION_WAITS records "attempted", then, when the environment names a hold file
   (BORVANE_HOLD), waits until "<hold file>.release" exists before it records "registered". */
#include <windows.h>

static HINSTANCE g_instance;

static void Record(const char* what)
{
    char path[MAX_PATH];
    HKEY key;
    GetModuleFileNameA(g_instance, path, MAX_PATH);
    if (RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Borvane Tests\\Registration", &key) ==
        ERROR_SUCCESS) {
        RegSetValueExA(key, path, 0, REG_SZ, (const BYTE*)what, lstrlenA(what) + 1);
        RegCloseKey(key);
    }
}

__declspec(dllexport) HRESULT WINAPI DllRegisterServer(void)
{
#if defined(REGISTRATION_FAILS)
    Record("attempted");
    return E_FAIL;
#elif defined(REGISTRATION_RAISES)
    Record("attempted");
    {
        int* volatile nowhere = (int*)(ULONG_PTR)16;
        *nowhere = 1;
    }
    return S_OK;
#else
#if defined(REGISTRATION_WAITS)
    {
        char hold[MAX_PATH];
        Record("attempted");
        if (GetEnvironmentVariableA("BORVANE_HOLD", hold, MAX_PATH - 16) > 0) {
            lstrcatA(hold, ".release");
            while (GetFileAttributesA(hold) == INVALID_FILE_ATTRIBUTES)
                Sleep(20);
        }
    }
#endif
    Record("registered");
    return S_OK;
#endif
}

__declspec(dllexport) HRESULT WINAPI DllUnregisterServer(void)
{
    Record("unregistered");
    return S_OK;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH)
        g_instance = instance;
    return TRUE;
}
