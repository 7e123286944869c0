// How an existing target gives way to a new file: version and language questions, replacement
// now or at the next restart, and the shared-component count.
#include "target.h"

#include <windows.h>
#include <string.h>

#include "alloc.h"
#include "file_io.h"
#include "install.h"
#include "install_steps.h"
#include "messages.h"
#include "package_records.h"
#include "paths.h"
#include "state.h"
#include "target_rules.h"

namespace {

const uint32_t kCompareChunk = 8192;
const char kSharedDllsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
// The old target is moved aside under this name while the new file takes its place.
const char kAsideExtension[] = ".$OA";

bool IsUseError(DWORD error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
           error == ERROR_LOCK_VIOLATION;
}

// A free name beside path with the given extension family; false when every name is taken or
// the name does not fit.
bool FindFreeName(char* out, const char* path, const char* extension)
{
    lstrcpynA(out, path, kPathSize);
    if (!ReplaceExtension(out, extension))
        return false;
    while (GetFileAttributesA(out) != INVALID_FILE_ATTRIBUTES) {
        if (!NextTemporaryName(out))
            return false;
    }
    return true;
}

// The question of message n (29 or 30) about the target; true when the answer is Yes.
bool AskOverwrite(uint32_t n)
{
    return ShowInstallerMessage(n, "", g_setup.targetPath, 0,
                                MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// Windows 95 family: the rename (or, without a target, the deletion) as a line of the section
// "Rename" of WININIT.INI.
bool ScheduleInWininit(const char* target, const char* source)
{
    char ini[kPathSize], shortSource[kPathSize], shortTarget[kPathSize];
    GetWindowsDirectoryA(ini, kPathSize);
    AddBackslash(ini);
    if (strlen(ini) + 12 >= kPathSize)
        return false;
    strcat(ini, "WININIT.INI");
    if (!GetShortPathNameA(source, shortSource, kPathSize))
        lstrcpynA(shortSource, source, kPathSize);
    if (target) {
        // The target may not exist yet; its long name is used then.
        if (!GetShortPathNameA(target, shortTarget, kPathSize))
            lstrcpynA(shortTarget, target, kPathSize);
        bool written = WritePrivateProfileStringA("Rename", shortTarget, shortSource, ini) != 0;
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini);
        return written;
    }
    // A deletion is a line whose key is "NUL"; the profile functions keep one value per key, so
    // the line is written under a placeholder key and renamed in the file.
    if (!WritePrivateProfileStringA("Rename", "xyz", shortSource, ini))
        return false;
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini);
    HANDLE file = OpenFileHandle(ini, kOpenReadWrite);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool done = false;
    uint32_t size = GetFileSizeKeepPosition(file);
    char* text = nullptr;
    if (size != 0xFFFFFFFF && AllocRetry(size + 1, &text) &&
        ReadFileBytes(file, text, size) == kFileOk) {
        text[size] = 0;
        char line[kPathSize + 8];
        lstrcpyA(line, "xyz=");
        lstrcatA(line, shortSource);
        char* at = strstr(text, line);
        if (at) {
            memcpy(at, "NUL", 3);
            SeekFileFromStart(file, 0);
            done = WriteFileBytes(file, text, size) == kFileOk;
        }
    }
    FreeBlock(&text);
    CloseFileHandle(file);
    return done;
}

} // namespace

bool FilesAreIdentical(const char* path, const char* other, uint32_t size)
{
    HANDLE a = OpenFileHandle(path, kOpenRead);
    if (a == INVALID_HANDLE_VALUE)
        return false;
    HANDLE b = OpenFileHandle(other, kOpenRead);
    bool same = b != INVALID_HANDLE_VALUE && GetFileSizeKeepPosition(a) == size &&
                GetFileSizeKeepPosition(b) == size;
    uint8_t* buffer = nullptr;
    if (same && !AllocRetry(2 * kCompareChunk, &buffer))
        same = false;
    for (uint32_t left = size; same && left != 0;) {
        uint32_t n = left < kCompareChunk ? left : kCompareChunk;
        same = ReadFileBytes(a, buffer, n) == kFileOk &&
               ReadFileBytes(b, buffer + kCompareChunk, n) == kFileOk &&
               memcmp(buffer, buffer + kCompareChunk, n) == 0;
        left -= n;
    }
    FreeBlock(&buffer);
    CloseFileHandle(b);
    CloseFileHandle(a);
    return same;
}

bool CheckFileVersion(const uint8_t* entry)
{
    uint32_t flags = LoadU32(entry + kEntryFlags);
    const uint8_t* block = entry + kFileEntryFixedSize;
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(g_setup.targetPath, &handle);
    void* info = nullptr;
    if (size == 0 || !AllocRetry(size, &info))
        return true;
    bool install = true;
    if (GetFileVersionInfoA(g_setup.targetPath, 0, size, info)) {
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        if ((flags & kEntryCompareVersions) &&
            VerQueryValueA(info, "\\", reinterpret_cast<void**>(&fixed), &length) && fixed &&
            length >= sizeof(VS_FIXEDFILEINFO)) {
            uint32_t high = LoadU32(block), low = LoadU32(block + 4);
            bool newer = fixed->dwFileVersionMS > high ||
                         (fixed->dwFileVersionMS == high && fixed->dwFileVersionLS > low);
            if (newer) {
                if (!*GetInstallerMessage(29, "") || g_setup.context.silent)
                    install = false;
                else
                    install = AskOverwrite(29);
            }
        }
        uint16_t* translation = nullptr;
        if (install && (flags & kEntryTranslationKnown) && !g_setup.context.silent &&
            VerQueryValueA(info, "\\VarFileInfo\\Translation",
                           reinterpret_cast<void**>(&translation), &length) &&
            translation && length >= 2 && translation[0] != LoadU16(block + 16)) {
            install = AskOverwrite(30);
        }
    }
    FreeBlock(&info);
    return install;
}

bool MoveFileOnReboot(const char* target, const char* source)
{
    if (target)
        SetReadOnly(target, false);
    if (g_setup.isNT) {
        DWORD how = MOVEFILE_DELAY_UNTIL_REBOOT | (target ? MOVEFILE_REPLACE_EXISTING : 0);
        return MoveFileExA(source, target, how) != 0;
    }
    return ScheduleInWininit(target, source);
}

bool ReplaceInUseFile(uint8_t* entry, const char* tempPath)
{
    if (FilesAreIdentical(g_setup.targetPath, tempPath, LoadU32(entry + kEntryFileSize))) {
        DeleteFileA(tempPath);
        SetEntryStatus(entry, kStatusReplaced);
        return true;
    }
    if (MoveFileOnReboot(g_setup.targetPath, tempPath)) {
        g_setup.context.rebootNeeded = 1;
        SetEntryStatus(entry, kStatusAtRestart);
    }
    return true;
}

bool IsFolderAtTarget()
{
    DWORD attributes = GetFileAttributesA(g_setup.targetPath);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void ReplaceTargetFile(uint8_t* entry, const char* tempPath)
{
    const char* target = g_setup.targetPath;
    SetEntryStatus(entry, kStatusAccessDenied);
    DWORD attributes = GetFileAttributesA(target);
    bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    // Moving a folder aside would take the user's files with it, and its deletion would be
    // scheduled for the restart.
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return;
    bool readOnly = exists && (attributes & FILE_ATTRIBUTE_READONLY);
    if (readOnly)
        SetReadOnly(target, false);

    // The old file is moved aside rather than deleted, so that it can be put back when the new
    // one cannot take its place. Moving refuses a file in use just as deleting does.
    char aside[kPathSize];
    if (exists) {
        if (!FindFreeName(aside, target, kAsideExtension)) {
            if (readOnly)
                SetReadOnly(target, true);
            return;
        }
        if (!MoveFileA(target, aside)) {
            DWORD error = GetLastError();
            if (readOnly || IsUseError(error)) {
                ReplaceInUseFile(entry, tempPath);
                if (readOnly && LoadU16(entry + kEntryKind) != kStatusAtRestart)
                    SetReadOnly(target, true);
            } else if (readOnly) {
                SetReadOnly(target, true);
            }
            return;
        }
    }
    if (!MoveFileA(tempPath, target)) {
        g_setup.context.lastSystemError = GetLastError();
        if (exists) {
            MoveFileA(aside, target);
            if (readOnly)
                SetReadOnly(target, true);
        }
        return;
    }
    if (exists && !DeleteFileA(aside))
        MoveFileOnReboot(nullptr, aside);
    if (readOnly)
        SetReadOnly(target, true);
    SetEntryStatus(entry, exists ? kStatusReplaced : kStatusInstalledNew);
}

long IncrementSharedDllCount()
{
    HKEY key;
    long r = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSharedDllsKey, 0, KEY_ALL_ACCESS, &key);
    if (r != ERROR_SUCCESS)
        return r;
    DWORD type = 0, count = 0, size = sizeof count;
    r = RegQueryValueExA(key, g_setup.targetPath, nullptr, &type,
                         reinterpret_cast<BYTE*>(&count), &size);
    if (r == ERROR_SUCCESS && size == sizeof count) {
        ++count;
    } else {
        count = 1;
        type = REG_DWORD;
    }
    r = RegSetValueExA(key, g_setup.targetPath, 0, type, reinterpret_cast<const BYTE*>(&count),
                       sizeof count);
    RegCloseKey(key);
    return r;
}
