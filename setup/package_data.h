// Reading package data. The decoders take every byte of a packed stream through this routine,
// so that data may run across volume files: when the handle is the data-area handle, the reader
// may replace it (and the caller's copy) with the next volume's handle.
#pragma once

#include <windows.h>
#include <stdint.h>

// Reads exactly count bytes from handle into buffer: 0, or 1 on a failed or short read.
// With a handle other than the data-area handle it is a plain read of count bytes.
int ReadPackageData(HANDLE& handle, void* buffer, uint32_t count, bool flag);
