// Paths compared by what they name. One file or folder has many paths: a drive letter mapped to
// a folder (subst, a mapped network drive, a link in Wine's dosdevices), a share's UNC path, an
// 8.3 name, another letter case. The file system tells such names apart from other files by the
// volume serial number and the file index of what they open. The model, the engine and the user
// interface all use these tests, so that no two of them disagree about which file is which.
#pragma once
#include "classlib.h"

// A file or folder named by a path, compared with other paths by what the file system says each
// one names: the volume serial number and the file index, and where the serial number names no
// volume, the path that the system resolves the name to. No time takes part: two folders can
// share one, and one folder's times change with every file that it gains. Both sides are read at
// the moment of each comparison: a path can come to name another file (the output written anew).
class CPlace
{
public:
    // The path made full against the current folder, and the long and 8.3 forms of its last
    // name when the path can be opened.
    explicit CPlace(const char* pszPath);

    // The text of PlaceIdentity for this path.
    CString IdentityText() const;

    // Whether the path names this file or folder. When either cannot be opened, both are taken
    // as a name in a folder: the names are compared as text (letter case ignored) and the
    // folders as places; a root that cannot be opened is compared as text. An empty path names
    // nothing.
    BOOL IsSame(const char* pszPath) const;

    // IsSame for a path whose last name is this one's (long or 8.3, letter case ignored); FALSE
    // at once for any other name. Reading what a path names can take milliseconds (Wine asks
    // its mount manager for every file's volume), too long for every file of a large build: a
    // link that gives the file another name is not looked for.
    BOOL IsSameFile(const char* pszPath) const;

    // Whether the path is this folder or lies in it at any depth: the path or one of the folders
    // above it is this folder. When this folder cannot be opened, the long full paths are
    // compared as text.
    BOOL Contains(const char* pszPath) const;

private:
    struct Identity
    {
        DWORD serial;
        DWORD indexHigh, indexLow;
        CString finalPath;  // read only for serial number 0
    };
    static BOOL ReadIdentity(const char* pszPath, Identity& id);
    static BOOL SameIdentity(const Identity& a, const Identity& b);

    CString m_strPath;
    CString m_strLongName, m_strShortName;  // of the last name; as given when it cannot be opened
};

// Whether the two paths name one file or folder (CPlace::IsSame).
BOOL IsSamePlace(const char* pszA, const char* pszB);

// A text that names what the path opens, the same for every name of it: the volume serial number
// and file index and, where the serial number names no volume, the path that the system resolves
// it to (CPlace::IsSame's test). For a path that cannot be opened, its long full path, upper case.
// Two names give one text when IsSamePlace holds for them, while both stay as they are.
CString PlaceIdentity(const char* pszPath);

// Told after the identity of a path (a full path) is read, with what was read: a test gives two
// folders one serial number and index there, as two volumes of one serial number (a disk cloned
// and attached twice) give them. None in the builder.
typedef void (*PlaceIdentityHook)(const char* path, DWORD& serial, DWORD& indexHigh, DWORD& indexLow);
void SetPlaceIdentityHook(PlaceIdentityHook hook);

// Whether the path is the folder or lies in it (CPlace::Contains).
BOOL IsInFolder(const char* pszPath, const char* pszFolder);

// The full path with long names; without long names where the system cannot give them (a
// missing file), and the path as it is when it cannot be made full.
CString LongFullPath(const char* pszPath);
