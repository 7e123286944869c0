/*
 * Wraps the Win32 file calls so that block reads and writes give a result code and a failed open
 * gives INVALID_HANDLE_VALUE. The in-use test and the temporary-file search are built on the open
 * and create wrappers, the counted-string writer on the block writer. Nothing is kept between
 * calls: the position belongs to the handle, so the order of seeks, reads and writes is the
 * caller's.
 */
#include "file_io.h"

#include <string.h>

HANDLE OpenFileHandle(const char* path, int mode)
{
    DWORD access = GENERIC_READ, share = FILE_SHARE_READ;
    // Plain writing shares the file with nobody; the other modes let others read, but fail while
    // someone has the file open for writing.
    if (mode == kOpenWrite) {
        access = GENERIC_WRITE;
        share = 0;
    } else if (mode == kOpenReadWrite) {
        access = GENERIC_READ | GENERIC_WRITE;
    }
    return CreateFileA(path, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE CreateFileHandle(const char* path)
{
    return CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

int ReadFileBytes(HANDLE file, void* buffer, uint32_t n)
{
    DWORD done = 0;
    // At the end of the file ReadFile succeeds with a smaller count, so the count is compared too.
    if (!ReadFile(file, buffer, n, &done, nullptr) || done != n)
        return kFileReadError;
    return kFileOk;
}

int WriteFileBytes(HANDLE file, const void* buffer, uint32_t n)
{
    DWORD done = 0;
    if (!WriteFile(file, buffer, n, &done, nullptr))
        return kFileWriteError;
    return done == n ? kFileOk : kFileDiskFull;
}

uint32_t GetFilePosition(HANDLE file)
{
    return SetFilePointer(file, 0, nullptr, FILE_CURRENT);
}

uint32_t SeekFileFromStart(HANDLE file, int32_t distance)
{
    return SetFilePointer(file, distance, nullptr, FILE_BEGIN);
}

uint32_t SeekFileFromCurrent(HANDLE file, int32_t distance)
{
    return SetFilePointer(file, distance, nullptr, FILE_CURRENT);
}

uint32_t SeekFileFromEnd(HANDLE file, int32_t distance)
{
    return SetFilePointer(file, distance, nullptr, FILE_END);
}

uint32_t GetFileSizeKeepPosition(HANDLE file)
{
    // GetFileSize does not move the file pointer.
    return GetFileSize(file, nullptr);
}

void CloseFileHandle(HANDLE file)
{
    if (file != INVALID_HANDLE_VALUE && file != nullptr)
        CloseHandle(file);
}

void CloseAndInvalidate(HANDLE& file)
{
    CloseFileHandle(file);
    file = INVALID_HANDLE_VALUE;
}

namespace {

// True when the file opens for reading and writing (and is closed again).
bool OpensForUpdate(const char* path)
{
    HANDLE h = OpenFileHandle(path, kOpenReadWrite);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

} // namespace

bool IsFileInUse(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    if (!(attributes & FILE_ATTRIBUTE_READONLY))
        return !OpensForUpdate(path);
    // A read-only file refuses every open for writing, so the attribute has to go before the test;
    // if it cannot be cleared, the file counts as in use.
    if (!SetFileAttributesA(path, attributes & ~FILE_ATTRIBUTE_READONLY))
        return true;
    bool free = OpensForUpdate(path);
    SetFileAttributesA(path, attributes);
    return !free;
}

HANDLE CreateTempFile(char* path, const char* pattern)
{
    char folder[MAX_PATH];
    DWORD n = GetTempPathA(MAX_PATH, folder);
    // Leaves room for the backslash and the NUL: the longest accepted n is 258, which puts them at
    // 258 and 259.
    if (n == 0 || n >= MAX_PATH - 1)
        return INVALID_HANDLE_VALUE;
    if (folder[n - 1] != '\\')
        strcpy(folder + n++, "\\");
    char name[MAX_PATH];
    for (int i = 1; i <= 998; i++) {
        // The pattern is the program's own ("_inst%d.exe", "tmp%d.tmp", "delme%d.bat"), short
        // enough for the name buffer. wsprintf keeps the C library's formatter out of the program.
        wsprintfA(name, pattern, i);
        if (strlen(folder) + strlen(name) >= MAX_PATH)
            return INVALID_HANDLE_VALUE;
        strcpy(path, folder);
        strcat(path, name);
        HANDLE existing = OpenFileHandle(path, kOpenRead);
        if (existing != INVALID_HANDLE_VALUE) {
            CloseHandle(existing);
            continue;
        }
        if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
            continue; // there but not readable: taken all the same
        // CreateFileHandle truncates a file that exists, so it runs only after both tests found
        // none of this name.
        HANDLE h = CreateFileHandle(path);
        if (h != INVALID_HANDLE_VALUE)
            return h;
    }
    path[0] = 0;
    return INVALID_HANDLE_VALUE;
}

int WriteCountedString(HANDLE file, const char* text)
{
    size_t n = strlen(text);
    // The count has 16 bits, so a longer text is cut to 65535 characters.
    if (n > 0xFFFF)
        n = 0xFFFF;
    // Low byte first: a text of 300 characters starts with 0x2C 0x01.
    uint8_t length[2] = {(uint8_t)n, (uint8_t)(n >> 8)};
    int r = WriteFileBytes(file, length, 2);
    return r != kFileOk ? r : WriteFileBytes(file, text, (uint32_t)n);
}
