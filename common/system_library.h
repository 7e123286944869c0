// Loading system libraries by name: always from the system folder, never from the folder the
// program was started from (where a planted copy could stand).
#pragma once

#include <windows.h>

// LoadLibrary of the system folder's file name; null when it is not there or does not load.
HMODULE LoadSystemLibrary(const char* name);
