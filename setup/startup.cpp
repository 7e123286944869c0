/*
 * Brings up what a run needs and takes it down at the end. InitInstaller comes first: it clears
 * g_setup and then fills it, and RegisterBackgroundClass reads the instance stored there.
 * ReleasePackage and FreeInstaller give back what the run holds, GetExitCode turns its outcome
 * into one number, and RestartWindows is reached through a replaceable handler.
 */
#include "startup.h"

#include <ole2.h>
#include <string.h>

#include "integration.h"
#include "package.h"
#include "single_instance.h"
#include "state.h"
#include "system_kind.h"
#include "system_library.h"
#include "ui.h"
#include "wizard_seam.h"

StartupState g_startup;
RestartHandler g_restartHandler = RestartWindows;

namespace {

void RecognizeRunningSystem()
{
    OSVERSIONINFOA info;
    memset(&info, 0, sizeof info);
    // GetVersionExA fails unless the structure's size is filled in first; a failure is passed on
    // as 0, 0, 0.
    info.dwOSVersionInfoSize = sizeof info;
    SystemKind kind = {};
    if (GetVersionExA(&info))
        kind = RecognizeSystem(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion);
    else
        kind = RecognizeSystem(0, 0, 0);
    g_setup.osMask = kind.osMask;
    g_setup.isNT = kind.nt;
    g_setup.isNT4 = kind.nt4;
    g_setup.isVista = kind.vista;
}

}  // namespace

int InitInstaller(HINSTANCE instance)
{
    InitSetupState();
    DWORD n = GetModuleFileNameA(nullptr, g_setup.packagePath, kPathSize);
    // A path that fills the buffer may come back without its NUL, which the strlen in
    // GetPathChecksum needs.
    if (n >= kPathSize)
        g_setup.packagePath[kPathSize - 1] = 0;
    g_setup.pathChecksum = GetPathChecksum(g_setup.packagePath);
    // Tested before OLE and the rich-edit library are loaded, so returning 0 leaves neither to be
    // released.
    if (ActivateRunningCopy(g_setup.pathChecksum))
        return 0;
    g_setup.context.selectedVersion = -1;
    g_setup.context.instance = instance;
    RecognizeRunningSystem();
    OleInitialize(nullptr);
    InitControls();
    g_startup.richEditModule = LoadSystemLibrary("RICHED20.DLL");
    if (g_startup.richEditModule)
        g_startup.richEdit20 = 1;
    else
        g_startup.richEditModule = LoadSystemLibrary("RICHED32.DLL");
    return 1;
}

ATOM RegisterBackgroundClass()
{
    WNDCLASSA wc;
    memset(&wc, 0, sizeof wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = BackgroundWindowProc;
    wc.hInstance = g_setup.context.instance;
    wc.hIcon = LoadIconA(g_setup.context.instance, MAKEINTRESOURCEA(800));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    wc.lpszClassName = kBackgroundClassName;
    return RegisterClassA(&wc);
}

void ReleasePackage()
{
    UnloadPlugin();
    FreePackageRecords();
}

void FreeInstaller()
{
    DeleteDownloadFolder();
    // Null when neither library loaded; cleared afterwards so that a second call does not free it
    // again.
    if (g_startup.richEditModule) {
        FreeLibrary(g_startup.richEditModule);
        g_startup.richEditModule = nullptr;
    }
    FreeControlLinks();
    FreeUiResources();
    OleUninitialize();
}

// With error state 12, a needed restart gives -2 even if failed is set; without the restart,
// failed gives -1, and with neither the result is 12.
int GetExitCode(int failed, uint32_t errorState, uint32_t rebootNeeded)
{
    if (rebootNeeded != kRebootNone)
        return -2;
    if (failed)
        return -1;
    return static_cast<int>(errorState);
}

void RestartWindows(int nt)
{
    if (nt) {
        HANDLE token;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
            return;
        // NT refuses the reboot unless this privilege is enabled in the token, where it is
        // normally held but disabled.
        TOKEN_PRIVILEGES privileges;
        memset(&privileges, 0, sizeof privileges);
        LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid);
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
        CloseHandle(token);
    }
    ExitWindowsEx(EWX_REBOOT, 0);
}
