/*
 * Reads and updates fields of a file entry in place and performs small operations on disk files.
 * FindDeltaBase goes through another version's entry list to reach the entry a patch starts from,
 * while TargetHasEntryData compares the file at g_setup.targetPath with what an entry states, so
 * that path must be set first. The status and the error state outlive each call, in the entry and
 * in g_setup.
 */
#include "install_steps.h"

#include <string.h>

#include "package_records.h"
#include "state.h"
#include "unpack.h"

uint16_t GetEntryStatus(const uint8_t* entry)
{
    return LoadU16(entry + kEntryKind);
}

void SetEntryStatus(const uint8_t* entry, uint16_t status)
{
    StoreU16(MutableEntry(entry) + kEntryKind, status);
}

int SetError(int state, const char* argument)
{
    g_setup.context.errorState = state;
    lstrcpynA(g_setup.errorArgument, argument ? argument : "", kPathSize);
    return state;
}

void ApplyEntryTimes(const uint8_t* entry, HANDLE file)
{
    uint32_t flags = LoadU32(entry + kEntryFlags);
    if (!(flags & kEntryHasTimes))
        return;
    // The times directly follow the fixed part, or the version block when one of its flags is set.
    const uint8_t* times = entry + kFileEntryFixedSize +
                           ((flags & kEntryVersionBlockFlags) ? kFileVersionBlockSize : 0);
    FILETIME t[3];
    memcpy(t, times, sizeof t);
    SetFileTime(file, &t[0], &t[1], &t[2]);
}

void SetReadOnly(const char* path, bool readOnly)
{
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    DWORD wanted = readOnly ? attributes | FILE_ATTRIBUTE_READONLY
                            : attributes & ~FILE_ATTRIBUTE_READONLY;
    if (wanted != attributes)
        SetFileAttributesA(path, wanted);
}

const uint8_t* FindDeltaBase(const uint8_t* entry)
{
    uint32_t v = LoadU16(entry + kEntryBaseVersion), e = LoadU32(entry + kEntryBaseEntry);
    // Checked against the array size as well as the versions read, since v indexes
    // g_setup.versions.
    if (v >= kMaxVersions || v >= g_setup.context.versionCount)
        return nullptr;
    const RecordBlock& list = g_setup.versions[v].fileList;
    uint32_t count = 0;
    const uint8_t* base = nullptr;
    if (!list.data || !CheckFileEntryList(list.data, list.length, &count, &base) || e >= count)
        return nullptr;
    // e < count was checked above, so the walk stays inside the list; e = 2 takes two steps.
    while (e--)
        base = NextFileEntry(base);
    return base;
}

bool TargetHasEntryData(const uint8_t* entry)
{
    HANDLE h = CreateFileA(g_setup.targetPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    uint32_t checksum = 0;
    bool same = GetFileSize(h, nullptr) == LoadU32(entry + kEntryFileSize);
    // The contents are read only when the sizes agree.
    if (same) {
        ComputeFileChecksum(h, &checksum);
        same = checksum == LoadU32(entry + kEntryChecksum);
    }
    CloseHandle(h);
    return same;
}
