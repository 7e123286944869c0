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

class CBuildLog;

// Called about ten times a second while a build of the calling thread waits for a placing lock
// (user: what was set with it): the builder's message pump, whose Cancel ends the wait by raising
// the user exception. None outside a build; NULL sets none.
typedef void (*PlacingWaitPump)(void* user);
void SetPlacingWaitPump(PlacingWaitPump pump, void* user);

// While it lives, no other build of this computer into the folder (by any name of the folder)
// places its files or settles what killed builds left there.
class CPlacingLock
{
public:
    // Takes the folder's lock, waiting for the build that holds it; after a few seconds of waiting
    // says so in the log (none: silent). A lock that cannot be made or waited for (an object of
    // another kind under its name) raises the build error that says so, and the pump's Cancel the
    // user exception: either way nothing is held and nothing in the folder was touched.
    explicit CPlacingLock(const CString& folder, CBuildLog* log = nullptr);
    ~CPlacingLock();
    CPlacingLock(const CPlacingLock&) = delete;
    CPlacingLock& operator=(const CPlacingLock&) = delete;

    // The name of the folder's lock, the same for every name of the folder.
    static CString NameOf(const CString& folder);

private:
    // Waits until the lock is this build's, as the constructor says.
    void Wait(const CString& folder, CBuildLog* log);

    HANDLE m_mutex;
};
