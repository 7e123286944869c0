// The selected version's INI entries, registry entries and text-file edits (entry_lists.h), applied
// by the finishing step in that order (declared in integration.h). An entry that cannot be applied
// is skipped silently.
#pragma once

#include <windows.h>
#include <stdint.h>

// The file position right behind the first occurrence of the search text (n > 0 bytes) in the
// open file, read in windows from its start; -1 when it does not occur or cannot be read.
int64_t FindBehindText(HANDLE file, const uint8_t* search, uint32_t n);
