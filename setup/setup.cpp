// The installation program: finds the package appended to its own file and installs it, silently
// or through the wizard; the special runs (continuation after a restart, autorun, relaunch from
// removable media) leave the road early. The exit code: 0 success (and every special run), the
// error state, -1 when the package cannot be read or the main window not made, -2 when a
// restart is needed.
#include <windows.h>
#include <string.h>

#include "command_line.h"
#include "install.h"
#include "integration.h"
#include "package.h"
#include "package_records.h"
#include "registry.h"
#include "relaunch.h"
#include "startup.h"
#include "state.h"
#include "target.h"
#include "ui.h"
#include "wizard_seam.h"

namespace {

// Reads the package once; false ends the run with -1.
bool ReadPackage()
{
    if (g_startup.packageRead)
        return true;
    if (!ReadPackageHeader())
        return false;
    g_startup.packageRead = 1;
    return true;
}

// "/B" n: the programs due after the restart, for version n (1-based), and nothing else.
void RunContinuation()
{
    int version = g_setup.restartVersion;
    if (version > (int)g_setup.context.versionCount || !SelectVersion(version - 1)) {
        g_startup.failed = 1;
        return;
    }
    RunPrograms(kMomentAfterFiles, kProgramsBoth, 0);
    RunPrograms(kMomentEndPage, kProgramsBoth, 0);
    RunPrograms(kMomentExit, kProgramsBoth, 0);
    if (g_setup.launch)
        RunPrograms(kMomentOnRequest, kProgramsRunOnly, 0);
}

// The settings name a registry key for the autorun check, and it exists.
bool AutorunKeyExists()
{
    const uint8_t* settings = g_setup.settings.data;
    uint32_t length = g_setup.settings.length;
    if (!settings || length < kSetupSettingsHeadSize)
        return false;
    uint32_t root = LoadU32(settings + kSettingsAutorunRoot);
    const char* key = RecordStringField(settings, length, kSettingsAutorunKey);
    if (root == 0 || !key)
        return false;
    HKEY opened;
    if (RegOpenKeyExA(RootKeyFromValue(root), key, 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

// Started from a removable drive or a CD-ROM: the run goes on from a temporary copy.
bool RelaunchFromRemovableMedia(int show)
{
    if (g_setup.tempCopy)
        return false;
    char root[kPathSize];
    if (!GetModuleFileNameA(nullptr, root, sizeof root) || root[0] == 0 ||
        (root[0] == '\\' && root[1] == '\\') || root[1] != ':')
        return false;
    root[3] = 0;
    root[2] = '\\';
    UINT type = GetDriveTypeA(root);
    return (type == DRIVE_REMOVABLE || type == DRIVE_CDROM) && RelaunchFromTemp(show, 0);
}

// The installation itself: silently, or through the wizard on the background window.
void Install()
{
    if (g_setup.context.silent) {
        LoadPlugin();
        InstallSilently();
        return;
    }
    const uint8_t* settings = g_setup.settings.data;
    uint32_t wizardFlags = settings ? LoadU32(settings + kSettingsWizardFlags) : 0;
    if (!(wizardFlags & 0x2))   // the author keeps visual styles in the client area
        DisableClientThemes();
    if (!CreateMainWindow()) {
        g_startup.failed = 1;
        return;
    }
    LoadPlugin();
    RunWizard();
}

// The screen saver that the engine installed is handed to the display settings.
void InstallScreenSaver()
{
    if (g_setup.context.preview || g_setup.context.errorState != 0 || !g_setup.screenSaverEntry)
        return;
    ResolveTargetPath(g_setup.screenSaverEntry);
    // rundll32 from the system folder by its full path, never one that lies beside the installer.
    char program[kPathSize];
    UINT n = GetSystemDirectoryA(program, kPathSize);
    if (n == 0 || n + sizeof "\\rundll32.exe" > kPathSize)
        return;
    lstrcatA(program, "\\rundll32.exe");
    char command[4 * kPathSize];
    wsprintfA(command, "\"%s\" desk.cpl,InstallScreenSaver %s", program, g_setup.targetPath);
    LaunchProgram(program, command, SW_SHOWNORMAL);
}

// After the installation: continuation registered and the restart question, when a restart is
// needed.
void AskForRestart(int show)
{
    PluginContext& context = g_setup.context;
    if (context.rebootNeeded == kRebootNone)
        return;
    // After a failure a silent installation asks nothing (its exit code -2 tells); the wizard's
    // End page kept the flag only for replacements that the engine had already scheduled, and
    // those still need the restart.
    if (context.errorState != 0 && context.silent)
        return;
    if (!context.preview && !g_setup.aborted && HasAfterRebootPrograms())
        RelaunchFromTemp(show, 1);
    const uint8_t* settings = g_setup.settings.data;
    bool asks = !context.silent ||
                (settings && (LoadU32(settings + kSettingsFlags) & kSetupSilentAsksRestart));
    if (asks && AskRestart(context.wizardDialog) == 1 && !context.preview)
        context.rebootNeeded = kRebootNow;
}

// Destroys the background window and lets it end the message loop.
void CloseMainWindow()
{
    PluginContext& context = g_setup.context;
    if (!context.mainWindow)
        return;
    DestroyWindow(context.mainWindow);
    if (context.rebootNeeded != kRebootNow) {
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    context.mainWindow = nullptr;
    context.wizardDialog = nullptr;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show)
{
    if (!InitInstaller(instance))
        return 0;
    g_setup.screenWidth = GetSystemMetrics(SM_CXSCREEN);
    g_setup.screenHeight = GetSystemMetrics(SM_CYSCREEN);
    ParseCommandLine(commandLine ? commandLine : "");
    PluginContext& context = g_setup.context;

    if (g_setup.tempCopy) {
        char own[kPathSize];
        if (GetModuleFileNameA(nullptr, own, sizeof own))
            MoveFileOnReboot(nullptr, own);
    }
    bool done = false;
    if (g_setup.restartVersion || g_setup.autorun) {
        if (!ReadPackage()) {
            g_startup.failed = 1;
            done = true;
        } else if (g_setup.restartVersion) {
            RunContinuation();
            done = true;
        }
    }
    if (!done && !RegisterBackgroundClass()) {
        g_startup.failed = 1;
        done = true;
    }
    if (!done && g_setup.autorun && AutorunKeyExists())
        done = true;
    if (!done && RelaunchFromRemovableMedia(show))
        done = true;
    if (!done && !ReadPackage()) {
        g_startup.failed = 1;
        done = true;
    }
    if (!done) {
        Install();
        if (!g_startup.failed) {
            InstallScreenSaver();
            if (context.mainWindow)
                ShowWindow(context.mainWindow, SW_HIDE);
            AskForRestart(show);
            CloseMainWindow();
            if (!context.preview && context.rebootNeeded == kRebootNone && !g_setup.aborted &&
                context.errorState == 0) {
                RunPrograms(kMomentExit, kProgramsBoth, 1);
                if (g_setup.launch)
                    RunPrograms(kMomentOnRequest, kProgramsRunOnly, 1);
            }
        }
    }

    if (g_startup.packageRead)
        ReleasePackage();
    FreeInstaller();
    if (context.rebootNeeded == kRebootNow)
        g_restartHandler(g_setup.isNT);
    return GetExitCode(g_startup.failed, context.errorState, context.rebootNeeded);
}

// Static constructors, listed by the linker: a count (or -1) first, then the functions, ended by
// a null entry.
extern "C" void (*__CTOR_LIST__[])();

// The program starts here rather than in the C runtime's start-up code, which brings some 10 KB
// that this program has no use for: argument vectors with wildcard expansion, thread-local
// storage callbacks, run-time relocation of imported data, an exception filter of its own.
// WinMain gets what the runtime would give it: the command line behind the program's name and
// the show state from the start-up information; static constructors run first, as there. The
// process then ends with WinMain's result.
// Windows starts a 32-bit program on a stack aligned to 4 bytes; the compiler keeps 16.
extern "C" __attribute__((noreturn, force_align_arg_pointer)) void StartSetup()
{
    size_t count = (size_t)__CTOR_LIST__[0];
    if (count == (size_t)-1)
        for (count = 0; __CTOR_LIST__[count + 1]; ++count) {
        }
    for (size_t i = count; i >= 1; --i)
        __CTOR_LIST__[i]();

    STARTUPINFOA startup;
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
    char* arguments = const_cast<char*>(SkipProgramName(GetCommandLineA()));
    ExitProcess(WinMain(GetModuleHandleA(nullptr), nullptr, arguments, show));
}
