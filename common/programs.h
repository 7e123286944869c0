// Starting programs and opening documents from Setup and Uninstal.
#pragma once

#include <windows.h>

// Opens a document: first through the shell's "open" verb; when that fails, with the "open"
// command that HKEY_CLASSES_ROOT gives the extension's file type (extension with its dot). The
// command is cut at its "%1" (with the quotes around it) and the path is appended in double
// quotes. Above 32: success (the shell's or the program start's result); a registry error code
// when the file type or its command cannot be read; ERROR_BUFFER_OVERFLOW when the command would
// not fit its buffer (nothing is started then); otherwise the failed start's result.
INT_PTR OpenDocument(const char* path, const char* extension);

// Starts path (in double quotes) with the arguments (none when null or empty), with the program's
// own folder as the current folder for the start; the caller's current folder is restored.
// *process receives the process handle (the caller closes it). false when the command does not
// fit 520 bytes or the process cannot be created.
bool StartProgram(const char* path, const char* arguments, HANDLE* process);

// True while the process has not ended. An exit code that happens to equal STILL_ACTIVE (259)
// is an ended process all the same: the handle's signalled state decides.
bool IsProcessRunning(HANDLE process);

// StartProgram; false when that fails. With wait, returns once the process has ended (waiting as
// WaitPeekingMessages does), and gives its exit code through exitCode when that is not null.
// true.
bool RunProgram(const char* path, const char* arguments, bool wait, DWORD* exitCode = nullptr);

// Waits until the object is signalled (a process or a thread ends), peeking at the thread's
// message queue in each round without removing anything: no window procedure of this thread runs
// meanwhile (so no Cancel can act while an installation step waits, and windows are not
// repainted), except for messages that another thread sends, which are answered.
void WaitPeekingMessages(HANDLE object);
