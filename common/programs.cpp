#include "programs.h"

#include <shellapi.h>
#include <string.h>

#include "registry.h"

namespace {

const size_t kCommandSize = 520;

// Appends text to command (of kCommandSize bytes); false when it does not fit.
bool Append(char* command, const char* text)
{
    size_t n = strlen(command), m = strlen(text);
    if (n + m >= kCommandSize)
        return false;
    memcpy(command + n, text, m + 1);
    return true;
}

} // namespace

INT_PTR OpenDocument(const char* path, const char* extension)
{
    INT_PTR shell = (INT_PTR)ShellExecuteA(nullptr, "open", path, nullptr, nullptr, SW_SHOWNORMAL);
    if (shell > 32)
        return shell;

    char type[MAX_PATH], key[MAX_PATH + 32], command[kCommandSize];
    LONG r = ReadRegDefaultValue(HKEY_CLASSES_ROOT, extension, type);
    if (r != ERROR_SUCCESS)
        return r;
    if (strlen(type) + 20 >= sizeof key)
        return ERROR_BUFFER_OVERFLOW;
    strcpy(key, type);
    strcat(key, "\\shell\\open\\command");
    r = ReadRegDefaultValue(HKEY_CLASSES_ROOT, key, command);
    if (r != ERROR_SUCCESS)
        return r;

    char* cut = strstr(command, "\"%1\"");
    if (!cut)
        cut = strstr(command, "%1");
    if (cut)
        *cut = 0;
    // The path is appended in quotes, so that one with blanks arrives as one argument.
    size_t n = strlen(command);
    if (n && command[n - 1] == ' ')
        command[n - 1] = 0;
    if (!Append(command, " \"") || !Append(command, path) || !Append(command, "\""))
        return ERROR_BUFFER_OVERFLOW;
    return (INT_PTR)WinExec(command, SW_SHOWNORMAL);
}

bool StartProgram(const char* path, const char* arguments, HANDLE* process)
{
    *process = nullptr;
    char command[kCommandSize] = "\"";
    // A command that does not fit is not started cut short.
    if (!Append(command, path) || !Append(command, "\""))
        return false;
    if (arguments && arguments[0] && (!Append(command, " ") || !Append(command, arguments)))
        return false;

    char previous[MAX_PATH], folder[MAX_PATH];
    DWORD had = GetCurrentDirectoryA(MAX_PATH, previous);
    lstrcpynA(folder, path, MAX_PATH);
    char* slash = strrchr(folder, '\\');
    if (slash) {
        slash[slash == folder + 2 && folder[1] == ':' ? 1 : 0] = 0; // C:\ keeps its backslash
        SetCurrentDirectoryA(folder);
    }

    STARTUPINFOA si;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    BOOL ok = CreateProcessA(nullptr, command, nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS,
                             nullptr, nullptr, &si, &pi);
    if (had && had < MAX_PATH)
        SetCurrentDirectoryA(previous);
    if (!ok)
        return false;
    CloseHandle(pi.hThread);
    *process = pi.hProcess;
    return true;
}

bool IsProcessRunning(HANDLE process)
{
    return WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
}

void WaitPeekingMessages(HANDLE object)
{
    // Posted messages (a click, a repaint) stay queued for the caller's loop; a message that
    // another thread sends is answered by the peek, so that a program or component that sends
    // to this thread's windows while we wait cannot hang both of us.
    const DWORD kPeekIntervalMs = 100;
    for (;;) {
        DWORD r = MsgWaitForMultipleObjects(1, &object, FALSE, kPeekIntervalMs, QS_SENDMESSAGE);
        if (r == WAIT_OBJECT_0 || r == WAIT_FAILED)
            return;
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }
}

bool RunProgram(const char* path, const char* arguments, bool wait, DWORD* exitCode)
{
    HANDLE process;
    if (!StartProgram(path, arguments, &process))
        return false;
    if (wait) {
        WaitPeekingMessages(process);
        if (exitCode && !GetExitCodeProcess(process, exitCode))
            *exitCode = STILL_ACTIVE;
    }
    CloseHandle(process);
    return true;
}
