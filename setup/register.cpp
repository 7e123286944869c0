// Registration of installed components.
#include "register.h"

#include <windows.h>
#include <oleauto.h>
#include <string.h>

#include "file_io.h"
#include "install.h"
#include "install_steps.h"
#include "package_records.h"
#include "paths.h"
#include "programs.h"
#include "relaunch.h"
#include "state.h"
#include "system_library.h"

namespace {

// RunOnce commands of registrations at the restart; the path follows in double quotes.
const char kRestartRegisterLibrary[] = "regsvr32 /s";
const char kRestartRegisterTypeLibrary[] = "regtlib -q";

// The file that will replace the target at the restart: the entry's kept-back file, else the
// engine's temporary file.
const char* PendingFile(const uint8_t* entry)
{
    const uint8_t* e = g_setup.firstEntry;
    for (uint32_t i = 0; g_setup.keptBack && i < g_setup.installCount && e;
         ++i, e = NextFileEntry(e)) {
        if (e == entry && g_setup.keptBack[i])
            return g_setup.keptBack[i];
    }
    return g_setup.tempPath[0] ? g_setup.tempPath : g_setup.targetPath;
}

// The full path of a program of the system folder (or the Windows folder); never one found beside
// the installation program. false when it is not there.
bool SystemProgramPath(char* path, const char* name, bool windowsFolder)
{
    UINT n = windowsFolder ? GetWindowsDirectoryA(path, kPathSize)
                           : GetSystemDirectoryA(path, kPathSize);
    if (n == 0 || n + 2 + strlen(name) >= kPathSize)
        return false;
    AddBackslash(path);
    strcat(path, name);
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// Runs a system program with "<switch> "<path>"" and waits for it. How it ends is its own
// affair: a component that does not register does not stop the installation.
void RunRegistrationTool(const char* program, const char* option, const char* path)
{
    char arguments[kPathSize + 8];
    if (strlen(option) + strlen(path) + 4 > sizeof arguments)
        return;
    wsprintfA(arguments, "%s \"%s\"", option, path);
    RunProgram(program, arguments, true);
}

// A registry script starts with the registry editor's header (plain or UTF-16 text).
bool IsRegistryScript(const char* path)
{
    static const char* const kHeaders[] = {"REGEDIT4", "Windows Registry Editor Version 5.00"};
    char head[2 * 40] = {};
    HANDLE file = OpenFileHandle(path, kOpenRead);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD got = 0;
    ReadFile(file, head, sizeof head, &got, nullptr);
    CloseFileHandle(file);
    char text[41] = {};
    bool wide = got >= 2 && uint8_t(head[0]) == 0xFF && uint8_t(head[1]) == 0xFE;
    for (DWORD i = 0; i < 40; ++i)
        text[i] = wide ? (2 * i + 2 < got ? head[2 * i + 2] : 0) : (i < got ? head[i] : 0);
    for (const char* header : kHeaders) {
        if (strncmp(text, header, strlen(header)) == 0)
            return true;
    }
    return false;
}

// The registry editor imports the script; a file that is no registry script is not handed to it.
void ImportRegistryScript(const char* path)
{
    char program[kPathSize];
    if (IsRegistryScript(path) && SystemProgramPath(program, "regedit.exe", true))
        RunRegistrationTool(program, "-s", path);
}

typedef HRESULT(WINAPI* LoadTypeLibExProc)(LPCOLESTR, REGKIND, ITypeLib**);
typedef HRESULT(WINAPI* RegisterTypeLibProc)(ITypeLib*, LPCOLESTR, LPCOLESTR);

// Loads the type library from source and registers it under the target path (the same path
// unless the file replaces the target at the restart).
bool RegisterTypeLibrary(const char* source, const char* target)
{
    HMODULE automation = LoadSystemLibrary("oleaut32.dll");
    if (!automation)
        return false;
    LoadTypeLibExProc load = reinterpret_cast<LoadTypeLibExProc>(
        reinterpret_cast<void*>(GetProcAddress(automation, "LoadTypeLibEx")));
    RegisterTypeLibProc registerLib = reinterpret_cast<RegisterTypeLibProc>(
        reinterpret_cast<void*>(GetProcAddress(automation, "RegisterTypeLib")));
    WCHAR wideSource[kPathSize], wideTarget[kPathSize];
    ITypeLib* library = nullptr;
    bool ok = load && registerLib &&
              MultiByteToWideChar(CP_ACP, 0, source, -1, wideSource, kPathSize) &&
              MultiByteToWideChar(CP_ACP, 0, target, -1, wideTarget, kPathSize) &&
              SUCCEEDED(load(wideSource, REGKIND_NONE, &library)) && library;
    if (ok) {
        ok = SUCCEEDED(registerLib(library, wideTarget, nullptr));
        library->Release();
    }
    FreeLibrary(automation);
    return ok;
}

// Stores "<command> "<target>"" under RunOnce.
bool StoreRestartRegistration(const char* command)
{
    char line[3 * kPathSize];
    if (strlen(command) + strlen(g_setup.targetPath) + 4 > sizeof line)
        return false;
    wsprintfA(line, "%s \"%s\"", command, g_setup.targetPath);
    return RegisterRunOnceCommand(line, &g_startup.runOnceCounter);
}

// One call of a registration entry point on a thread of its own. An exception that the library
// does not handle itself reaches the process's top-level filter, which ends that thread alone:
// this compiler has no structured exception handling to catch it on the calling thread, and a
// raising component must not end the installation. The thread is the program's only one; while it
// runs, the installation waits without dispatching messages (a Cancel acts after the file).
struct GuardedCall {
    FARPROC entry;
    DWORD thread;
    volatile LONG raised;
    LPTOP_LEVEL_EXCEPTION_FILTER previous;
};
GuardedCall* g_guardedCall;
const DWORD kRaisedExitCode = 0xE0000001;

LONG WINAPI GuardFilter(EXCEPTION_POINTERS* info)
{
    GuardedCall* call = g_guardedCall;
    if (call && GetCurrentThreadId() == call->thread) {
        call->raised = 1;
        ExitThread(kRaisedExitCode);
    }
    return call && call->previous ? call->previous(info) : EXCEPTION_CONTINUE_SEARCH;
}

DWORD WINAPI GuardedThread(void* parameter)
{
    typedef HRESULT(WINAPI * EntryPoint)();
    GuardedCall* call = static_cast<GuardedCall*>(parameter);
    HRESULT com = CoInitialize(nullptr);
    HRESULT result = reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(call->entry))();
    if (SUCCEEDED(com))
        CoUninitialize();
    return static_cast<DWORD>(result);
}

bool CallGuarded(FARPROC entry)
{
    GuardedCall call = {entry, 0, 0, nullptr};
    g_guardedCall = &call;
    call.previous = SetUnhandledExceptionFilter(GuardFilter);
    HANDLE thread = CreateThread(nullptr, 0, GuardedThread, &call, CREATE_SUSPENDED, &call.thread);
    bool ok = false;
    if (thread) {
        ResumeThread(thread);
        WaitPeekingMessages(thread);
        DWORD code = kRaisedExitCode;
        ok = GetExitCodeThread(thread, &code) && !call.raised &&
             SUCCEEDED(static_cast<HRESULT>(code));
        CloseHandle(thread);
    }
    SetUnhandledExceptionFilter(call.previous);
    g_guardedCall = nullptr;
    return ok;
}

} // namespace

bool CallDllRegisterServer(int registerIt)
{
    UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // Libraries it needs that lie beside it are found there.
    HMODULE library = LoadLibraryExA(g_setup.targetPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    bool ok = false;
    if (library) {
        FARPROC entry =
            GetProcAddress(library, registerIt ? "DllRegisterServer" : "DllUnregisterServer");
        ok = entry && CallGuarded(entry);
        FreeLibrary(library);
    }
    SetErrorMode(mode);
    return ok;
}

bool RegisterInstalledFile(const uint8_t* entry)
{
    uint16_t status = GetEntryStatus(entry);
    uint32_t second = LoadU32(entry + kEntrySecondFlags);
    bool atRestart = status == kStatusAtRestart;
    const char* source = atRestart ? PendingFile(entry) : g_setup.targetPath;
    // A registration that fails or raises counts as done: the installation must not fail on a
    // machine where one component does not register. Only a registration for the restart that
    // cannot be stored is a failure (the component would never be registered).
    if (second & kEntryRegistryScript) {
        ImportRegistryScript(source);
        return true;
    }
    if (second & kEntryTypeLibrary) {
        if (RegisterTypeLibrary(source, g_setup.targetPath))
            return true;
        if (atRestart)
            return StoreRestartRegistration(kRestartRegisterTypeLibrary);
        char program[kPathSize];
        if (SystemProgramPath(program, "regtlib.exe", false) ||
            SystemProgramPath(program, "regtlib.exe", true))
            RunRegistrationTool(program, "-q", g_setup.targetPath);
        return true;
    }
    if (atRestart) {
        if (!StoreRestartRegistration(kRestartRegisterLibrary))
            return false;
        // The file still at the target gives way to the new one.
        CallDllRegisterServer(0);
        return true;
    }
    if (status == kStatusReplaced || status == kStatusInstalledNew || status == kStatusUnchanged)
        CallDllRegisterServer(1);
    return true;
}
