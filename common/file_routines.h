// File routines of Setup and Uninstal (return conventions used throughout both programs).
#pragma once

#include <windows.h>
#include <stdint.h>

// 0 when exactly n bytes were read; 1 on failure or a short read.
int ReadFileBytes(HANDLE file, void* buffer, uint32_t n);
// 0 when all n bytes were written; 2 on failure; 3 on a short write (disk full).
int WriteFileBytes(HANDLE file, const void* buffer, uint32_t n);
// Current position.
uint32_t GetFilePosition(HANDLE file);
// The file's size; the position is kept.
uint32_t GetFileSizeKeepPosition(HANDLE file);
