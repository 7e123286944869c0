/*
 * Moves blocks of bytes through Win32 handles and reduces each outcome to a small code, and
 * reports a handle's position and size.
 */
#include "file_routines.h"

int ReadFileBytes(HANDLE file, void* buffer, uint32_t n)
{
    DWORD done = 0;
    // ReadFile also succeeds at the end of the file, so the count decides.
    if (!ReadFile(file, buffer, n, &done, nullptr) || done != n)
        return 1;
    return 0;
}

int WriteFileBytes(HANDLE file, const void* buffer, uint32_t n)
{
    DWORD done = 0;
    if (!WriteFile(file, buffer, n, &done, nullptr))
        return 2;
    return done == n ? 0 : 3;
}

uint32_t GetFilePosition(HANDLE file)
{
    return SetFilePointer(file, 0, nullptr, FILE_CURRENT);
}

uint32_t GetFileSizeKeepPosition(HANDLE file)
{
    // The size is read without moving the file pointer.
    return GetFileSize(file, nullptr);
}
