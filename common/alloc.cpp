#include "alloc.h"

#include <windows.h>

namespace {

bool Allocate(size_t size, void** block, DWORD flags)
{
    HANDLE heap = GetProcessHeap();
    // A block of 0 bytes is still a block: callers keep records of length 0.
    *block = HeapAlloc(heap, flags, size ? size : 1);
    if (!*block) {
        HeapCompact(heap, 0);
        *block = HeapAlloc(heap, flags, size ? size : 1);
    }
    return *block != nullptr;
}

} // namespace

bool AllocRetry(size_t size, void** block)
{
    return Allocate(size, block, 0);
}

bool CallocRetry(size_t size, void** block)
{
    return Allocate(size, block, HEAP_ZERO_MEMORY);
}

void FreeBlock(void** block)
{
    if (*block) {
        HeapFree(GetProcessHeap(), 0, *block);
        *block = nullptr;
    }
}
