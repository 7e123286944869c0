// The version information of a program file, read from the file's own bytes: the version block
// is found among the resources by the resource finder and walked with every length checked
// against the block, so a damaged or hostile file never reaches the system's loader or its
// version routines and costs no more than its own size.
#pragma once
#include <windows.h>

// What a version block says: the four version words of its fixed information and, when the block
// lists one, its first translation (language in the low word, code page in the high word).
struct FileVersionValues
{
    DWORD fileVersionMS;
    DWORD fileVersionLS;
    DWORD productVersionMS;
    DWORD productVersionLS;
    DWORD translation;
    bool hasTranslation;
};

// Reads a version block (the data of a version resource, length bytes). FALSE when the block
// holds no fixed version information (its root value is shorter than the 52-byte fixed
// information or lacks its signature, or a length of the root lies outside the block).
BOOL ParseVersionBlock(const BYTE* block, DWORD length, FileVersionValues& values);

// The version information of the PE program or library at path. FALSE when the file cannot be
// opened, is no PE image, has no version resource or ParseVersionBlock refuses it.
// With file given (an open handle to the file at path), the file is read through it.
BOOL ReadFileVersionValues(const char* path, FileVersionValues& values,
                           HANDLE file = INVALID_HANDLE_VALUE);
