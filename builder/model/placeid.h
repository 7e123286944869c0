// Paths compared by what they name. One file or folder has many paths: a drive letter mapped to
// a folder (subst, a mapped network drive, a link in Wine's dosdevices), a share's UNC path, an
// 8.3 name, another letter case. The file system tells such names apart from other files by the
// volume serial number and the file index of what they open. The model, the engine and the user
// interface all use these tests, so that no two of them disagree about which file is which.
#pragma once
#include "classlib.h"

// A file or folder as the file system knows it, read once from one of its paths.
class CPlace
{
public:
    // Reads what the path names (made full against the current folder); a path that cannot be
    // opened (a file not written yet, a folder that is missing) is kept as its text.
    explicit CPlace(const char* pszPath);

    // The full path as given; empty for an empty path.
    const CString& GetPath() const { return m_strPath; }
    // Whether the file system told what the path names.
    BOOL IsKnown() const { return m_bKnown; }

    // Whether the path names this file or folder. When either cannot be opened, both are taken
    // as a name in a folder: the names are compared as text (letter case ignored) and the
    // folders as places; a root that cannot be opened is compared as text. An empty path names
    // nothing.
    BOOL IsSame(const char* pszPath) const;

    // Whether the path is this folder or lies in it at any depth: the path or one of the folders
    // above it is this folder. When this folder cannot be opened, the long full paths are
    // compared as text.
    BOOL Contains(const char* pszPath) const;

private:
    struct Identity
    {
        DWORD serial;
        DWORD indexHigh, indexLow;
        FILETIME created;
    };
    static BOOL ReadIdentity(const char* pszPath, Identity& id);
    static BOOL SameIdentity(const Identity& a, const Identity& b);

    CString m_strPath;
    BOOL m_bKnown;
    Identity m_id;
};

// Whether the two paths name one file or folder (CPlace::IsSame).
BOOL IsSamePlace(const char* pszA, const char* pszB);

// Whether the path is the folder or lies in it (CPlace::Contains).
BOOL IsInFolder(const char* pszPath, const char* pszFolder);

// The full path with long names; without long names where the system cannot give them (a
// missing file), and the path as it is when it cannot be made full.
CString LongFullPath(const char* pszPath);

// The folder that holds the path's last name, with its final backslash; empty for a root
// ("C:\", "\\server\share\") and for a path without a folder.
CString ParentFolderOf(const char* pszPath);
