// Paths stored relative to the file being written or read.
#pragma once
#include "classlib.h"

// Stores or loads a path string. Let F be the folder (up to and including the last backslash)
// of the file the archive is attached to. Storing: a value that begins with F (letter case
// ignored) is stored as ".\" followed by the rest. Loading: a stored string that begins with
// ".\" becomes F followed by the rest. Without F, or for an empty value, the string is unchanged.
void SerializeRelativePath(CArchive& ar, CString& strPath);

// The folder part of a path, up to and including its last backslash; empty without one.
CString GetFolderOfPath(const char* pszPath);
// The part of a path behind its last backslash (a file's name); the whole path without one.
CString GetFileNameOfPath(const char* pszPath);
