// Memory of Setup and Uninstal: blocks from the process heap, with one retry after the heap
// has given its free memory back to the system. Blocks are freed with FreeBlock only.
#pragma once

#include <stddef.h>

// Allocates size bytes into *block; on failure compacts the heap and tries exactly once more.
// false (and *block null) when both attempts fail.
bool AllocRetry(size_t size, void** block);
// The same for zero-filled memory.
bool CallocRetry(size_t size, void** block);
// Frees a non-null block and clears the pointer.
void FreeBlock(void** block);

// Typed forms.
template <typename T> bool AllocRetry(size_t size, T** block)
{
    return AllocRetry(size, reinterpret_cast<void**>(block));
}
template <typename T> bool CallocRetry(size_t size, T** block)
{
    return CallocRetry(size, reinterpret_cast<void**>(block));
}
template <typename T> void FreeBlock(T** block)
{
    FreeBlock(reinterpret_cast<void**>(block));
}
