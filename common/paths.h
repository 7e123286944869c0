// Paths and folders of Setup and Uninstal. Paths are ANSI strings in 260-byte buffers unless a
// routine says otherwise.
#pragma once

#include <windows.h>

// Appends a backslash to a non-empty path that does not end with one.
void AddBackslash(char* path);
// Removes a trailing backslash from a path longer than 3 characters (C:\ keeps its backslash).
void RemoveBackslash(char* path);
// When the last dot of the path lies in its last component, everything from that dot is
// replaced by extension (given with its dot); otherwise extension is appended. The path is a
// buffer of MAX_PATH bytes: a result that would not fit leaves it unchanged and gives false.
bool ReplaceExtension(char* path, const char* extension);
// Creates every missing folder of the path up to and including its last backslash (a file name
// behind it is ignored). kFolderOk when every level exists in the end, kFolderFailed when one
// could not be made (deeper levels are still tried), kFolderNoMemory without working memory.
// The process's current folder is left at the last level reached.
int CreateFolderPath(const char* path);
// The shell's special folder of a CSIDL into path (260 bytes); false when the shell does not
// know the folder or has no path for it (path is then empty).
bool GetSpecialFolderPath(char* path, int csidl);
// Rewrites path (a MAX_PATH buffer) as the file system reads it: a full path with "." and ".."
// components resolved, doubled and forward separators made single backslashes, trailing dots
// and blanks of names dropped (a trailing backslash stays). false, with path unchanged, when the
// full path cannot be had or does not fit.
bool MakeFullPath(char* path);
// Whether path names one place whatever the current folder is: a drive with its root ("C:\",
// either separator) or a network share ("\\server", either separator).
bool IsFullPath(const char* path);
// The position of the last backslash of path, or null.
char* FindLastBackslash(char* path);
const char* FindLastBackslash(const char* path);
// The part behind the last backslash (the whole path without one).
const char* FileNamePart(const char* path);
