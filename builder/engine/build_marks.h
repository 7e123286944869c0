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

#include <string>

// The mark of a running build, by its record's name: the build runs while the object lives (or
// until its process ends). None where it cannot be made.
class CRunningMark
{
public:
    explicit CRunningMark(const CString& recordName);
    ~CRunningMark();
    CRunningMark(const CRunningMark&) = delete;
    CRunningMark& operator=(const CRunningMark&) = delete;

private:
    HANDLE m_mutex;  // NULL without a mark
};

// Whether the build of the record still runs: its mark is there, in this session or another, as
// the user's builds make it (open to the user's account, however elevated). An object under the
// name that the user may not open is another account's, and no build of the user's.
BOOL IsBuildRunning(const CString& recordName);

class CBuildLog;

// Called about ten times a second while a build of the calling thread waits for a placing lock
// (user: what was set with it): the builder's message pump, whose Cancel ends the wait by raising
// the user exception. None outside a build; NULL sets none.
typedef void (*PlacingWaitPump)(void* user);
void SetPlacingWaitPump(PlacingWaitPump pump, void* user);

// While it lives, no other build into the folder (by any name of the folder, of any account or
// computer that writes it) places its files or settles what killed builds left there.
//
// The lock is a file in the folder (kPlacingLockName), held open without sharing and deleted when
// it is closed, also when its build's process is killed. Only an account that may write the
// folder can make it, so no other can hold the user's builds back; and since the file system
// orders the opens, builds of two computers into one shared folder place one after the other as
// well. Where the lock file's path would be longer than a path can be (an output of a name of a
// few characters at the edge of the path's length), the lock is a mutex named by what the folder
// is, in the namespace that every session shares, as builds of this computer know it.
class CPlacingLock
{
public:
    // Takes the folder's lock, waiting for the build that holds it; after a few seconds of waiting
    // says so in the log (none: silent). A lock that cannot be had (the folder cannot be written,
    // something else under the lock file's name) raises the build error that says so, and the
    // pump's Cancel the user exception: either way nothing is held and nothing in the folder was
    // touched. A thread that holds the folder's lock already (or the lock file that the folder
    // holds now, the folder made again since) takes it again at once; the lock is let go when the
    // first of its takers ends.
    explicit CPlacingLock(const CString& folder, CBuildLog* log = nullptr);
    ~CPlacingLock();
    CPlacingLock(const CPlacingLock&) = delete;
    CPlacingLock& operator=(const CPlacingLock&) = delete;

    // The name of the folder's lock mutex, the same for every name of the folder.
    static CString NameOf(const CString& folder);
    // The path of the folder's lock file.
    static CString FileOf(const CString& folder);

private:
    // One try at the lock (the mutex's waits up to waitMs): TRUE when it is this build's (or the
    // folder is gone, with nothing to guard), FALSE when another build holds it. Raises the build
    // error when it cannot be had.
    BOOL TryFile(const CString& folder, const CString& path, DWORD& deniedSince);
    BOOL TryMutex(const CString& folder, DWORD waitMs);
    // Waits for the lock and takes it, as the constructor says, when this thread holds it not yet.
    void Take(const CString& folder, CBuildLog* log);

    HANDLE m_file;
    HANDLE m_mutex;
    std::string m_key; // NameOf the folder
};

// The lock file's name: not of a build's temporary form (IsStageFileName), never packed, never
// listed by a scan, never taken for a file that a build left.
extern const char kPlacingLockName[];
// Whether the last name of the path is the lock file's.
BOOL IsPlacingLockFile(const char* path);
