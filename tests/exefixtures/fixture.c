/* Small programs and libraries with chosen imports and exports, read by the executable reader's
   tests. No C runtime: each one imports exactly what its source calls. */
#include <windows.h>

#if defined(FIXTURE_EXPORTS_HELPER) || defined(FIXTURE_ABSENT_DEPENDENCY)
#define FIXTURE_EXPORT __declspec(dllexport)
#endif

#ifdef FIXTURE_ABSENT_DEPENDENCY
FIXTURE_EXPORT int __cdecl AbsentFunction(void)
{
    return 7;
}
#endif

#ifdef FIXTURE_EXPORTS_HELPER
FIXTURE_EXPORT int __cdecl Helper(void)
{
    return 1;
}
#endif

#ifdef FIXTURE_IMPORTS_HELPER
__declspec(dllimport) int __cdecl Helper(void);
#endif
#ifdef FIXTURE_IMPORTS_ABSENT
__declspec(dllimport) int __cdecl AbsentFunction(void);
#endif

#ifdef FIXTURE_REGISTERS
__declspec(dllexport) HRESULT WINAPI DllRegisterServer(void)
{
    /* Success with no work done: a caller that registers this library leaves the registry as it
       was. */
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI DllUnregisterServer(void)
{
    return S_OK;
}
#endif

/* Calls one function for each define that is set, as an import is written only for a function the
   code refers to. */
static DWORD UseImports(void)
{
    DWORD value = GetTickCount();
#ifdef FIXTURE_USER32
    MessageBeep(0);
#endif
#ifdef FIXTURE_GDI32
    value += (DWORD)(DWORD_PTR)GetStockObject(WHITE_BRUSH);
#endif
#ifdef FIXTURE_ADVAPI32
    {
        HKEY key;
        if (RegOpenKeyA(HKEY_CURRENT_USER, "Software", &key) == ERROR_SUCCESS)
            RegCloseKey(key);
    }
#endif
#ifdef FIXTURE_IMPORTS_HELPER
    value += Helper();
#endif
#ifdef FIXTURE_IMPORTS_ABSENT
    value += AbsentFunction();
#endif
    return value;
}

#ifdef FIXTURE_PROGRAM
void mainCRTStartup(void)
{
    /* Exits with 0 unless the sum is exactly 0xFFFFFFFF, which gives 1. */
    ExitProcess(UseImports() == 0xFFFFFFFF);
}
#else
BOOL WINAPI DllMainCRTStartup(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reserved;
    /* The loader passes reasons 0 to 3, so loading the library skips this call and returns TRUE.
       The compiler cannot rule the value out, so the call, and with it the imports, stays. */
    if (reason == 0xFFFF)
        return UseImports() != 0;
    return TRUE;
}
#endif
