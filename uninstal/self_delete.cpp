// The batch file that deletes the uninstaller.
#include "self_delete.h"

#include <windows.h>
#include <string.h>

#include "alloc.h"
#include "file_io.h"
#include "paths.h"
#include "results.h"
#include "state.h"

namespace {

// Four paths of up to 260 bytes, each possibly doubled by '%' escapes, and the fixed text.
const size_t kBatchSize = 8 * 260 + 512;

// Appends text to the batch, replacing "%1" ... "%3" by the quoted paths.
struct BatchWriter {
    char* out;
    size_t size;
    size_t used;
    bool ok;

    void Put(char c)
    {
        if (used + 1 >= size) {
            ok = false;
            return;
        }
        out[used++] = c;
        out[used] = 0;
    }
    void PutPath(const char* path)
    {
        Put('"');
        for (; *path; ++path) {
            // A '%' in a batch line would start a variable name.
            if (*path == '%')
                Put('%');
            Put(*path);
        }
        Put('"');
    }
    void PutText(const char* text, const char* const* paths)
    {
        for (; *text; ++text) {
            if (text[0] == '%' && text[1] >= '1' && text[1] <= '3') {
                PutPath(paths[text[1] - '1']);
                ++text;
            } else {
                Put(*text);
            }
        }
    }
};

// %1 the program, %2 the folder, %3 the batch file. The counter grows by one letter per try, which
// both cmd.exe and command.com understand; ping waits about a second between the tries.
const char kBatchHead[] =
    "@echo off\r\n"
    "set n=\r\n"
    ":Repeat\r\n"
    "del %1\r\n"
    "if not exist %1 goto Removed\r\n"
    "ping -n 2 127.0.0.1 >nul\r\n"
    "set n=%n%x\r\n"
    "if not \"%n%\"==\"";
const char kBatchTail[] =
    "\" goto Repeat\r\n"
    ":Removed\r\n"
    "set n=\r\n"
    "rmdir %2\r\n"
    "del %3\r\n";

void GetShortPath(const char* path, char* shortPath)
{
    DWORD n = GetShortPathNameA(path, shortPath, kPathSize);
    if (n == 0 || n >= kPathSize)
        strcpy(shortPath, path);
}

}  // namespace

bool FormatSelfDeleteBatch(char* text, size_t size, const char* program, const char* folder,
                           const char* batch)
{
    const char* paths[3] = {program, folder, batch};
    BatchWriter w = {text, size, 0, size > 0};
    if (size > 0)
        text[0] = 0;
    w.PutText(kBatchHead, paths);
    for (int i = 0; i < kSelfDeleteTries; ++i)
        w.Put('x');
    w.PutText(kBatchTail, paths);
    return w.ok;
}

void DeleteSelf()
{
    char folder[kPathSize], program[kPathSize], batch[kPathSize], shortBatch[kPathSize];
    GetShortPath(g_state.installDir, folder);
    RemoveBackslash(folder);
    GetShortPath(g_state.ownPath, program);

    // The batch must not stand in the folder it removes.
    char system[kPathSize];
    UINT n = g_state.isNT ? GetSystemDirectoryA(system, kPathSize)
                          : GetWindowsDirectoryA(system, kPathSize);
    if (n && n < kPathSize)
        SetCurrentDirectoryA(system);

    HANDLE file = CreateTempFile(batch, "delme%d.bat");
    if (file == INVALID_HANDLE_VALUE)
        return;
    GetShortPath(batch, shortBatch);
    CharToOemA(folder, folder);
    CharToOemA(program, program);
    char oemBatch[kPathSize];
    CharToOemA(shortBatch, oemBatch);

    char* text;
    bool written = false;
    if (AllocRetry(kBatchSize, &text)) {
        written = FormatSelfDeleteBatch(text, kBatchSize, program, folder, oemBatch) &&
                  WriteFileBytes(file, text, static_cast<uint32_t>(strlen(text))) == kFileOk;
        FreeBlock(&text);
    }
    CloseFileHandle(file);

    char interpreter[kPathSize];
    n = GetEnvironmentVariableA("COMSPEC", interpreter, kPathSize);
    if (n == 0 || n >= kPathSize)
        strcpy(interpreter, g_state.isNT ? "cmd.exe" : "command.com");
    char command[2 * kPathSize + 16];
    strcpy(command, "\"");
    strcat(command, interpreter);
    strcat(command, "\" /C ");
    // command.com takes no quotes; the short path has no blanks.
    if (g_state.isNT)
        strcat(command, "\"");
    strcat(command, shortBatch);
    if (g_state.isNT)
        strcat(command, "\"");

    STARTUPINFOA startup;
    memset(&startup, 0, sizeof(startup));
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process;
    if (written && CreateProcessA(0, command, 0, 0, FALSE, 0, 0, 0, &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        DeleteFileA(batch);
    }
}
