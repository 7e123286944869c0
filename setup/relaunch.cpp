/*
 * Builds a shortened copy of the running package and arranges for it to run, either at once or
 * through RunOnce. RelaunchFromTemp drives the sequence: it creates the temporary file, has
 * WriteTemporaryCopy fill and close it, then builds a command line and passes it to LaunchProgram
 * or RegisterRunOnceCommand. The package path, header end and selected version come from g_setup,
 * while the RunOnce counter lives in g_startup, so successive registrations continue the
 * numbering.
 */
#include "relaunch.h"

#include <stdio.h>
#include <string.h>

#include "file_io.h"
#include "package.h"
#include "package_format.h"
#include "state.h"

bool MeasureStubAndHeaders(HANDLE file, uint32_t packageStart, uint32_t* length)
{
    // Stands at a record header at the top of each pass, and bodies are skipped by arithmetic
    // without being read.
    uint32_t position = packageStart;
    for (;;) {
        if (SetFilePointer(file, static_cast<LONG>(position), nullptr, FILE_BEGIN) != position)
            return false;
        uint8_t bytes[kRecordHeaderSize];
        if (ReadFileBytes(file, bytes, kRecordHeaderSize) != 0)
            return false;
        PackageRecordHeader header = DecodeRecordHeader(bytes);
        position += kRecordHeaderSize;
        if (header.id == kRecordEnd) {
            *length = position + kEndRecordTrailerSize;
            return true;
        }
        // A size that would wrap the 32-bit position is refused: at position 0x1000 a size of
        // 0xFFFFF000 would lead back to 0, and the walk could repeat without end.
        if (header.size > 0xFFFFFFFFu - position)
            return false;
        position += header.size;
    }
}

bool CopyFileStart(HANDLE from, HANDLE to, uint32_t length)
{
    if (SetFilePointer(from, 0, nullptr, FILE_BEGIN) != 0)
        return false;
    // The whole length is held in one block; a zero length still asks for one byte.
    void* block = HeapAlloc(GetProcessHeap(), 0, length ? length : 1);
    if (!block)
        return false;
    bool ok = ReadFileBytes(from, block, length) == 0 && WriteFileBytes(to, block, length) == 0;
    HeapFree(GetProcessHeap(), 0, block);
    return ok;
}

bool MakeRelaunchCommand(char* command, uint32_t capacity, const char* copyPath,
                         const char* packagePath)
{
    int n = _snprintf(command, capacity, "\"%s\" /S \"%s\" /DEL", copyPath, packagePath);
    // _snprintf returns a negative number when the text is too long, and exactly capacity when
    // there is no room for the NUL; both count as not fitting.
    return n >= 0 && static_cast<uint32_t>(n) < capacity;
}

bool MakeContinuationCommand(char* command, uint32_t capacity, const char* copyPath,
                             int32_t version, bool launch)
{
    int n = _snprintf(command, capacity, "\"%s\" /B%d /DEL%s", copyPath, version,
                      launch ? "" : " /N");
    return n >= 0 && static_cast<uint32_t>(n) < capacity;
}

bool LaunchProgram(const char* path, const char* command, int show)
{
    char line[1024];
    uint32_t length = static_cast<uint32_t>(strlen(command));
    // The longest command accepted is 1023 characters, which leaves room for the NUL.
    if (length >= sizeof line)
        return false;
    memcpy(line, command, length + 1);  // CreateProcessA may write into the command line
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show);
    PROCESS_INFORMATION process;
    if (!CreateProcessA(path, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    // Closing the handles does not end the new process; it runs on independently.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

bool RegisterRunOnceCommand(const char* command, uint32_t* counter)
{
    HKEY key;
    // The current user's key is tried only when the machine-wide one cannot be opened or created.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRunOnceKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS &&
        RegCreateKeyExA(HKEY_CURRENT_USER, kRunOnceKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;
    bool stored = false;
    while (*counter < kRunOnceNameLimit) {
        char name[16];
        _snprintf(name, sizeof name, "QxLaunch%3.3u", *counter);
        // Advanced before the name is tested, so a taken name is not tried again: from 7, with
        // QxLaunch007 taken, the command goes to QxLaunch008 and the counter ends at 9.
        ++*counter;
        if (RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
            continue;
        // The stored size counts the terminating NUL.
        stored = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(command),
                                static_cast<DWORD>(strlen(command) + 1)) == ERROR_SUCCESS;
        // A failed write also ends the search; only a taken name leads to the next number.
        break;
    }
    RegCloseKey(key);
    return stored;
}

namespace {

// Writes the stub and header records of the package file into the new copy; the copy is
// deleted when it cannot be written whole.
bool WriteTemporaryCopy(HANDLE copy, const char* copyPath, int afterRestart)
{
    HANDLE package = OpenFileHandle(g_setup.packagePath, kOpenRead);
    bool ok = package != INVALID_HANDLE_VALUE;
    // For a restart the known header end is used; otherwise the length is measured from the
    // package file.
    uint32_t length = g_setup.headerEnd;
    if (ok && !afterRestart)
        ok = FindPackageStart(package) &&
             MeasureStubAndHeaders(package, g_setup.packageStart, &length);
    ok = ok && length != 0 && CopyFileStart(package, copy, length);
    CloseFileHandle(package);
    // Closed before the deletion below and before the caller starts the copy, since an open write
    // handle would get in the way of both.
    CloseFileHandle(copy);
    if (!ok)
        DeleteFileA(copyPath);
    return ok;
}

}  // namespace

bool RelaunchFromTemp(int show, int afterRestart)
{
    char copyPath[kPathSize];
    HANDLE copy = CreateTempFile(copyPath, "_inst%d.exe");
    if (copy == INVALID_HANDLE_VALUE)
        return false;
    if (!WriteTemporaryCopy(copy, copyPath, afterRestart))
        return false;
    char command[3 * kPathSize];
    if (!afterRestart) {
        if (MakeRelaunchCommand(command, sizeof command, copyPath, g_setup.packagePath) &&
            LaunchProgram(copyPath, command, show))
            return true;
        // Nothing will run this copy, so it is removed here.
        DeleteFileA(copyPath);
        return false;
    }
    // The continuation runs from RunOnce, where the short path keeps the command short.
    char shortPath[kPathSize];
    DWORD n = GetShortPathNameA(copyPath, shortPath, sizeof shortPath);
    // Zero means failure and a larger value a buffer too small; either way the long path serves.
    if (n == 0 || n >= sizeof shortPath)
        strcpy(shortPath, copyPath);
    // selectedVersion counts from 0 and the switch from 1, so the first version gives /B1.
    if (MakeContinuationCommand(command, sizeof command, shortPath,
                                g_setup.context.selectedVersion + 1, g_setup.launch != 0))
        RegisterRunOnceCommand(command, &g_startup.runOnceCounter);
    return true;
}
