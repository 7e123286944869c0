// Restoring the installer stub that the builder carries as a resource and adapting it to a
// project: the author's icon and the application title.
#pragma once
#include <windows.h>
#include <stdint.h>

class CFile;

// Restores the program stored as RCDATA resource id (500 or 501) of the resource module: the u32
// head, the scrambled packed stream, unpacked. Returns the program's bytes (the caller frees them
// with free) and their count, or NULL when the resource is missing, holds 4 bytes or less, or
// does not unpack to anything.
BYTE* RestoreStub(UINT stubId, DWORD& length);

// Writes the restored stub to the output at its current position, with the icons of iconPath
// (when not empty) and the title in its version texts; returns the length written, or 0 without
// writing anything when the stub cannot be restored. The title is the text that the version
// texts show, already expanded. Write failures of the output raise its file exception.
uint32_t WriteAdaptedStub(CFile* output, UINT stubId, const char* iconPath, const char* title);
