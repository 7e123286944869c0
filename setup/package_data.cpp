/*
 * Passes each read straight to ReadFileBytes and ignores the flag.
 */
#include "package_data.h"

#include "file_routines.h"

int ReadPackageData(HANDLE& handle, void* buffer, uint32_t count, bool)
{
    return ReadFileBytes(handle, buffer, count);
}
