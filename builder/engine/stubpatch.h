// Adapting a restored installer stub: the application title written into the placeholder slots
// of its version texts.
#pragma once
#include <windows.h>

// Characters in each slot of the version texts; the placeholder starts the slot.
const int VERSION_TITLE_SLOT = 60;
// Slots replaced at most.
const int VERSION_TITLE_MAX_SLOTS = 4;

// Writes the title over the placeholder "Qx Install Program" in the version block that starts at
// block (at most blockSize bytes; the block's own length field may say less): at most four slots,
// each receiving at most 60 UTF-16 characters of the title followed by zeros up to 60. Nothing is
// changed when the block has no fixed file information. Returns the number of slots written.
int ReplaceVersionPlaceholders(BYTE* block, DWORD blockSize, const WCHAR* title);

// The same on the version resource of a program image. The title is ANSI text of the system's
// code page. Returns the number of slots written (0 when the image has no version resource).
int PatchVersionTitle(BYTE* image, DWORD length, const char* title);
