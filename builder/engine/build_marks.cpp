// The running builds' marks and the placing locks, in the namespace that every session shares.
#include "build_marks.h"
#include "build_log.h"
#include "custom_exception.h"
#include "engine_strings.h"
#include "placeid.h"

#include <sddl.h>
#include <stdint.h>

#include <map>
#include <string>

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

// The locks that this thread holds, by NameOf their folder, each with how many times it was
// taken: a build that settles again as it places takes its folder's lock once more, which it holds
// already (a lock file opened twice without sharing would wait for itself).
struct HeldLock
{
    int count;
    HANDLE file;
    HANDLE mutex;
};
thread_local std::map<std::string, HeldLock>* t_held = nullptr;

thread_local PlacingWaitPump t_pump = nullptr;
thread_local void* t_pumpUser = nullptr;

}  // namespace

CRunningMark::CRunningMark(const CString& recordName)
{
    // Open to the user's own account, whatever rights the build runs with (an elevated build's
    // mark is one that the user's other builds can see): an object under the name that the user
    // may not open is another account's, never a build of the user's.
    CString access = "D:(A;;GA;;;SY)";
    HANDLE token = NULL;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        BYTE buffer[256];
        DWORD length = 0;
        char* sid = NULL;
        if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length) &&
            ConvertSidToStringSidA(((TOKEN_USER*)buffer)->User.Sid, &sid)) {
            access += CString("(A;;GA;;;") + sid + ")";
            LocalFree(sid);
        }
        CloseHandle(token);
    }
    PSECURITY_DESCRIPTOR descriptor = NULL;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, NULL, FALSE};
    if (ConvertStringSecurityDescriptorToSecurityDescriptorA(access, SDDL_REVISION_1, &descriptor, NULL))
        attributes.lpSecurityDescriptor = descriptor;
    m_mutex = CreateMutexA(&attributes, FALSE, kGlobal + RunningMarkName(recordName));
    if (!m_mutex)
        m_mutex = CreateMutexA(&attributes, FALSE, RunningMarkName(recordName));
    if (descriptor)
        LocalFree(descriptor);
}

CRunningMark::~CRunningMark()
{
    if (m_mutex)
        CloseHandle(m_mutex);
}

BOOL IsBuildRunning(const CString& recordName)
{
    for (const CString& name : {kGlobal + RunningMarkName(recordName), RunningMarkName(recordName)}) {
        HANDLE mark = OpenMutexA(SYNCHRONIZE, FALSE, name);
        if (mark) {
            CloseHandle(mark);
            return TRUE;
        }
        // A mark that the user may not open (or an object of another kind) is no build of the
        // user's: another account's object under the name keeps no record unsettled.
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

const char kPlacingLockName[] = "~bvlock";

BOOL IsPlacingLockFile(const char* path)
{
    const char* slash = strrchr(path, '\\');
    return lstrcmpiA(slash ? slash + 1 : path, kPlacingLockName) == 0;
}

CString CPlacingLock::FileOf(const CString& folder)
{
    CString path = folder;
    if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\')
        path += '\\';
    return path + kPlacingLockName;
}

namespace {

// The lock of this thread whose file is the one at path: a folder deleted and made again under
// its name since that lock was taken has another identity, while its lock file, which this
// thread opened after the folder was made again, is this thread's all the same (a wait for it
// would never end). The end of the map when there is none.
std::map<std::string, HeldLock>::iterator HeldFileOf(const CString& path)
{
    auto none = t_held->end();
    if (t_held->empty() || path.GetLength() >= MAX_PATH)
        return none;
    // Attributes only: a file opened without sharing can be looked at so.
    HANDLE file = CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return none;
    BY_HANDLE_FILE_INFORMATION there = {}, held = {};
    BOOL known = GetFileInformationByHandle(file, &there);
    CloseHandle(file);
    if (!known)
        return none;
    for (auto it = t_held->begin(); it != none; ++it)
        if (it->second.file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(it->second.file, &held) &&
            held.dwVolumeSerialNumber == there.dwVolumeSerialNumber && held.nFileIndexHigh == there.nFileIndexHigh &&
            held.nFileIndexLow == there.nFileIndexLow)
            return it;
    return none;
}

}  // namespace

CPlacingLock::CPlacingLock(const CString& folder, CBuildLog* log)
    : m_file(INVALID_HANDLE_VALUE), m_mutex(NULL), m_key((LPCSTR)NameOf(folder))
{
    if (!t_held)
        t_held = new std::map<std::string, HeldLock>;
    auto held = t_held->find(m_key);
    if (held == t_held->end())
        held = HeldFileOf(FileOf(folder));
    if (held != t_held->end()) {
        m_key = held->first;
        held->second.count++;
        return;
    }
    Take(folder, log);
    (*t_held)[m_key] = HeldLock{1, m_file, m_mutex};
}

void CPlacingLock::Take(const CString& folder, CBuildLog* log)
{
    // Short slices, so that the window answers its Cancel at once; the line only once the wait is
    // long enough to wonder at, so that a build that waits a moment says nothing.
    const DWORD kSliceMs = 100, kSayAfterMs = 3000;
    CString path = FileOf(folder);
    BOOL byFile = path.GetLength() < MAX_PATH;
    DWORD began = GetTickCount(), deniedSince = 0;
    BOOL said = FALSE;
    try {
        for (;;) {
            if (byFile ? TryFile(folder, path, deniedSince) : TryMutex(folder, kSliceMs))
                return;
            if (!said && GetTickCount() - began >= kSayAfterMs) {
                AddLogLine(log, IDS_BUILD_PLACING_WAITS, folder);
                said = TRUE;
            }
            if (t_pump)
                t_pump(t_pumpUser);
            if (byFile)
                Sleep(kSliceMs);
        }
    } catch (...) {
        if (m_mutex)
            CloseHandle(m_mutex);
        m_mutex = NULL;
        throw;
    }
}

BOOL CPlacingLock::TryFile(const CString& folder, const CString& path, DWORD& deniedSince)
{
    // A lock file that its build's end left behind (a computer that went down with it) is opened
    // as it is, and deleted with this build's.
    m_file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE | DELETE, 0, NULL, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, NULL);
    if (m_file != INVALID_HANDLE_VALUE)
        return TRUE;
    DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION)
        return FALSE;
    // A folder that is gone has nothing to guard: the steps that follow find it gone and say so.
    if (error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND)
        return TRUE;
    // The lock file of a build that has just let go is denied until it is gone: a moment.
    const DWORD kDeletingMs = 2000;
    if (error == ERROR_ACCESS_DENIED) {
        DWORD now = GetTickCount();
        if (!deniedSince)
            deniedSince = now ? now : 1;
        if (now - deniedSince < kDeletingMs)
            return FALSE;
    }
    ThrowBuildError(IDS_BUILD_PLACING_LOCK_FAILED, (LPCSTR)folder, (unsigned long)error);
}

BOOL CPlacingLock::TryMutex(const CString& folder, DWORD waitMs)
{
    if (!m_mutex) {
        m_mutex = CreateLockMutex(NameOf(folder));
        if (!m_mutex)
            ThrowBuildError(IDS_BUILD_PLACING_LOCK_FAILED, (LPCSTR)folder, (unsigned long)GetLastError());
    }
    // An abandoned lock (its holder was killed) is this build's all the same.
    DWORD result = WaitForSingleObject(m_mutex, waitMs);
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED)
        return TRUE;
    if (result != WAIT_TIMEOUT)
        ThrowBuildError(IDS_BUILD_PLACING_LOCK_FAILED, (LPCSTR)folder, (unsigned long)GetLastError());
    return FALSE;
}

CPlacingLock::~CPlacingLock()
{
    auto held = t_held->find(m_key);
    if (--held->second.count > 0)
        return;
    if (held->second.file != INVALID_HANDLE_VALUE)
        CloseHandle(held->second.file);
    if (held->second.mutex) {
        ReleaseMutex(held->second.mutex);
        CloseHandle(held->second.mutex);
    }
    t_held->erase(held);
}
