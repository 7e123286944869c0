// The marks by which the builds of a computer know of each other, in every session of it: the
// mark that a running build holds, and the lock under which a build places its files in an
// output's folder.
//
// Both are mutexes named in the namespace that every session shares ("Global\"): the records of a
// user's builds lie under the user's registry key, which each of the user's sessions (a second
// remote session, a scheduled task on a build server) reads, so a build in one session must see
// that a build of another still runs, and must not place into a folder while another places there.
// The lock is named by what the folder is, not by how its path is spelt (another drive letter
// mapped to it, a share's path, an 8.3 name), and any account may wait on it: builds of two
// accounts into one folder place one after the other.
#pragma once
#include <windows.h>
#include "classlib.h"

// The mark of a running build, by its record's name; NULL when it cannot be made. The build runs
// until the handle is closed (or its process ends).
HANDLE CreateRunningMark(const CString& recordName);

// Whether the build of the record still runs: its mark is there, in this session or another,
// whether or not this process may open it.
BOOL IsBuildRunning(const CString& recordName);

// While it lives, no other build of this computer into the folder (by any name of the folder)
// places its files or settles what killed builds left there.
class CPlacingLock
{
public:
    explicit CPlacingLock(const CString& folder);
    ~CPlacingLock();
    CPlacingLock(const CPlacingLock&) = delete;
    CPlacingLock& operator=(const CPlacingLock&) = delete;

    // The name of the folder's lock, the same for every name of the folder.
    static CString NameOf(const CString& folder);

private:
    HANDLE m_mutex;
};
