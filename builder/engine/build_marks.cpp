// The running builds' marks and the placing locks, in the namespace that every session shares.
#include "build_marks.h"
#include "build_log.h"
#include "custom_exception.h"
#include "engine_strings.h"
#include "placeid.h"

#include <sddl.h>
#include <stdint.h>

namespace {

// The namespace that every session shares. A process that may not make objects there (none
// that Windows knows today: mutexes need no privilege) falls back to its session's own.
const char kGlobal[] = "Global\\";

CString RunningMarkName(const CString& recordName)
{
    return "Vantorel Parcelon build " + recordName;
}

// Every account may wait on a lock and release it; only its maker (and the system) may change
// it. A lock that another account made must be usable by this one, or their builds into one
// folder would place at once.
const char kLockAccess[] = "D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100001;;;WD)";

HANDLE CreateLockMutex(const CString& name)
{
    PSECURITY_DESCRIPTOR descriptor = NULL;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, NULL, FALSE};
    if (ConvertStringSecurityDescriptorToSecurityDescriptorA(kLockAccess, SDDL_REVISION_1, &descriptor, NULL))
        attributes.lpSecurityDescriptor = descriptor;
    HANDLE mutex = CreateMutexA(&attributes, FALSE, kGlobal + name);
    // Made by an account that gave others no access (a builder of an earlier form): opened for
    // what a lock needs, where that is granted.
    if (!mutex && GetLastError() == ERROR_ACCESS_DENIED)
        mutex = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, kGlobal + name);
    // No lock of this session's own in its place: builds of other sessions would not wait on it.
    DWORD error = GetLastError();
    if (descriptor)
        LocalFree(descriptor);
    SetLastError(error);
    return mutex;
}

thread_local PlacingWaitPump t_pump = nullptr;
thread_local void* t_pumpUser = nullptr;

}  // namespace

HANDLE CreateRunningMark(const CString& recordName)
{
    HANDLE mark = CreateMutexA(NULL, FALSE, kGlobal + RunningMarkName(recordName));
    return mark ? mark : CreateMutexA(NULL, FALSE, RunningMarkName(recordName));
}

BOOL IsBuildRunning(const CString& recordName)
{
    for (const CString& name : {kGlobal + RunningMarkName(recordName), RunningMarkName(recordName)}) {
        HANDLE mark = OpenMutexA(SYNCHRONIZE, FALSE, name);
        if (mark) {
            CloseHandle(mark);
            return TRUE;
        }
        // There, but another account's: it runs all the same.
        if (GetLastError() == ERROR_ACCESS_DENIED)
            return TRUE;
    }
    return FALSE;
}

CString CPlacingLock::NameOf(const CString& folder)
{
    // FNV-1a of what the folder is: its path may be too long for a name (which cannot hold a
    // backslash either), and two spellings of it must give one name.
    CString identity = PlaceIdentity(folder);
    uint64_t hash = 14695981039346656037ull;
    for (int i = 0; i < identity.GetLength(); i++) {
        hash ^= (uint8_t)identity[i];
        hash *= 1099511628211ull;
    }
    CString name;
    name.Format("Vantorel Parcelon placing %016llX", (unsigned long long)hash);
    return name;
}

void SetPlacingWaitPump(PlacingWaitPump pump, void* user)
{
    t_pump = pump;
    t_pumpUser = user;
}

CPlacingLock::CPlacingLock(const CString& folder, CBuildLog* log) : m_mutex(CreateLockMutex(NameOf(folder)))
{
    if (!m_mutex)
        ThrowBuildError(IDS_BUILD_PLACING_LOCK_FAILED, (LPCSTR)folder, (unsigned long)GetLastError());
    try {
        Wait(folder, log);
    } catch (...) {
        CloseHandle(m_mutex);
        throw;
    }
}

void CPlacingLock::Wait(const CString& folder, CBuildLog* log)
{
    // Short slices, so that the window answers its Cancel at once; the line only once the wait is
    // long enough to wonder at, so that a build that waits a moment says nothing.
    const DWORD kSliceMs = 100, kSayAfterMs = 3000;
    DWORD began = GetTickCount();
    BOOL said = FALSE;
    for (;;) {
        // An abandoned lock (its holder was killed) is this build's all the same.
        DWORD result = WaitForSingleObject(m_mutex, kSliceMs);
        if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED)
            return;
        if (result != WAIT_TIMEOUT)
            ThrowBuildError(IDS_BUILD_PLACING_LOCK_FAILED, (LPCSTR)folder, (unsigned long)GetLastError());
        if (!said && GetTickCount() - began >= kSayAfterMs) {
            AddLogLine(log, IDS_BUILD_PLACING_WAITS, folder);
            said = TRUE;
        }
        if (t_pump)
            t_pump(t_pumpUser);
    }
}

CPlacingLock::~CPlacingLock()
{
    ReleaseMutex(m_mutex);
    CloseHandle(m_mutex);
}
