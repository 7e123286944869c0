// Start and end of the uninstaller, its command line, the uninstall data and its texts.
#pragma once

#include <windows.h>
#include <stddef.h>
#include <stdint.h>

// Remembers the instance, starts OLE, the visual-style library and the common controls,
// allocates the three path buffers and sets the own path and the install folder (the own
// file's folder with a trailing backslash). False when the paths cannot be allocated.
bool InitUninstaller(HINSTANCE instance);
// Ends OLE, frees the paths and the dialog font and unloads the visual-style library.
void ExitUninstaller();

// Reads the switches at the start of a command line: "/Q" (or "-Q") quiet, "/X" quiet and
// remove only; letters in either case, other letters ignored, the rest of a switch's word
// skipped. Parsing ends at text that does not start with '-' or '/'.
void ParseUninstallSwitches(const char* commandLine, int* quiet, int* removeOnly);

// Reads the uninstall data behind the own program image into the tables. No data slot offset,
// no own path or an own file that cannot be opened: false without a message. Data that cannot be
// read: text 7 or 8 with the own path, in a message box; false.
bool LoadUninstallData();
// Frees everything LoadUninstallData read.
void FreeUninstallData();

// Reallocates; when that fails, compacts the heap and tries once more. Null when both fail
// (the block is then unchanged).
void* ReallocRetry(void* block, size_t size);

// Text `index` of list `list` (only list 0 exists), or "" when there is no such text.
const char* GetUninstallText(int list, int index);
// Copies text `index` into the 1024-byte buffer; when it contains "%s", the first "%s" becomes
// the argument and "%%" a single '%'. The text is never used as a format string. Cut to fit.
void FormatUninstallText(char* buffer, int index, const char* argument);
// A message box owned by the owner window, captioned with text 0; the button pressed.
int ShowUninstallMessage(const char* text, UINT type);

// The owner window of every dialog and message box: registered and created, never shown.
bool RegisterOwnerClass();
bool CreateOwnerWindow();
// Destroys the owner window and dispatches messages until the quit message it posts.
void DestroyOwnerWindow();
LRESULT CALLBACK OwnerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
