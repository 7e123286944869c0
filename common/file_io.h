// Files of Setup and Uninstal: thin wrappers with the programs' return conventions (results.h).
// Every handle is the platform's; INVALID_HANDLE_VALUE means failure. Paths are ANSI.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "results.h"

// Opens an existing file in a FileMode; INVALID_HANDLE_VALUE when it cannot be opened.
HANDLE OpenFileHandle(const char* path, int mode);
// Creates or truncates a file for writing, shared with nobody; INVALID_HANDLE_VALUE on failure.
HANDLE CreateFileHandle(const char* path);
// kFileOk when exactly n bytes were read; kFileReadError on failure or a short read.
int ReadFileBytes(HANDLE file, void* buffer, uint32_t n);
// kFileOk when all n bytes were written; kFileWriteError on failure; kFileDiskFull on a short write.
int WriteFileBytes(HANDLE file, const void* buffer, uint32_t n);
// Current position.
uint32_t GetFilePosition(HANDLE file);
// Move the position (from the start, the current position or the end) and return the new one.
uint32_t SeekFileFromStart(HANDLE file, int32_t distance);
uint32_t SeekFileFromCurrent(HANDLE file, int32_t distance);
uint32_t SeekFileFromEnd(HANDLE file, int32_t distance);
// The file's size; the position is kept.
uint32_t GetFileSizeKeepPosition(HANDLE file);
// Closes the handle (an invalid one is ignored).
void CloseFileHandle(HANDLE file);
// Closes the handle when it is valid and sets it to INVALID_HANDLE_VALUE.
void CloseAndInvalidate(HANDLE& file);

// True when the file exists and cannot be opened for reading and writing (someone holds it).
// A read-only file is tested with its attribute cleared for the moment and gets it back.
// A missing file is not in use.
bool IsFileInUse(const char* path);

// Creates a new file in the temporary folder named by pattern (one "%d", n from 1 to 998, the
// first name that no file has yet); the name goes to path (260 bytes). INVALID_HANDLE_VALUE when
// every name is taken or cannot be created.
HANDLE CreateTempFile(char* path, const char* pattern);

// Writes the text's length as a u16, then its characters without the NUL; a FileResult.
int WriteCountedString(HANDLE file, const char* text);
