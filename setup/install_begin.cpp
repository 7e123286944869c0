// Starting an installation: the required file, the folder, free space and files in use, the
// download queue, and opening the data area.
#include "install.h"

#include <windows.h>
#include <string.h>

#include "alloc.h"
#include "data_area.h"
#include "file_io.h"
#include "install_steps.h"
#include "macros.h"
#include "package_records.h"
#include "paths.h"
#include "plugin.h"
#include "seams.h"
#include "state.h"
#include "target.h"
#include "target_rules.h"
#include "unpack.h"

namespace {

// Bits that ScanEntries strips from an entry whose system bits do not match the running one. The
// rest of the flags stay, so the entry can still be recognised in later passes.
const uint32_t kOsDependentFlags = kEntryCheckInUse | kEntryScreenSaver | kEntryRegister | 0xFF000000;

// One shared bit is enough. An entry with no system bit set matches no system at all.
bool MatchesOs(uint32_t flags)
{
    return (flags & g_setup.osMask & kEntryOsMask) != 0;
}

bool IsInstalledEntry(uint32_t flags)
{
    return !(flags & (kEntryNotInstalled | kEntryFolderOnly));
}

// Works on the shared g_setup.targetPath, so ResolveTargetPath must have run for the same entry
// first. A folder of that name counts as existing too.
bool TargetExists()
{
    return GetFileAttributesA(g_setup.targetPath) != INVALID_FILE_ATTRIBUTES;
}

// Size of the existing target, 0 when it cannot be read.
uint64_t TargetSize()
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(g_setup.targetPath, GetFileExInfoStandard, &data))
        return 0;
    // Both halves are needed: the low half alone wraps for a target of 4 GB or more.
    return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Every entry of the current version, in list order.
template <typename F> void ForEachEntry(F f)
{
    // The callbacks may rewrite an entry's flags in place. They also share g_setup.targetPath,
    // which holds only the entry resolved last.
    const uint8_t* entry = g_setup.firstEntry;
    for (uint32_t i = 0; i < g_setup.entryCount && entry; ++i) {
        f(i, entry);
        entry = NextFileEntry(entry);
    }
}

// The download scan: entries for other systems lose their system-dependent flags; version
// checks turn entries into install-if-missing ones; web parts are queued.
void ScanEntries()
{
    // Each entry can queue itself and its delta base, and the list ends with a null: 10 entries
    // give 22 places. QueueDownload computes the same bound, so the two must change together.
    uint32_t room = 2 * g_setup.entryCount + 2;
    FreeBlock(&g_setup.downloadQueue);
    g_setup.queueRead = g_setup.queueWrite = 0;
    g_setup.queuedLength = g_setup.fetchedLength = 0;
    g_setup.downloadPass = 0;
    // A failed allocation does not end the scan, because the flag changes below are still wanted.
    // QueueDownload ignores its calls while there is no queue.
    bool queue = AllocRetry(room * sizeof(const uint8_t*), &g_setup.downloadQueue);
    ForEachEntry([](uint32_t, const uint8_t* entry) {
        uint32_t flags = LoadU32(entry + kEntryFlags);
        if (!IsInstalledEntry(flags) || (LoadU16(entry + kEntryKind) & kEntryKindUninstaller))
            return;
        if (!MatchesOs(flags)) {
            // The change is made in the loaded record itself, so it outlasts this scan.
            StoreU32(MutableEntry(entry) + kEntryFlags, flags & ~kOsDependentFlags);
            return;
        }
        bool inUse = ResolveTargetPath(entry);
        if (!g_setup.targetPath[0])
            return;
        if ((flags & kEntryOnlyIfMissing) && TargetExists())
            return;
        // A target in use that already holds this entry's data needs no download.
        if (inUse && TargetHasEntryData(entry))
            return;
        // When the version check refuses the new file, the entry is kept from replacing the
        // existing target. The else below then also spares its download, and a repeated scan
        // leaves at the only-if-missing test.
        if ((flags & kEntryVersionBlockFlags) && TargetExists() && !CheckFileVersion(entry)) {
            StoreU32(MutableEntry(entry) + kEntryFlags, flags | kEntryOnlyIfMissing);
        } else if (flags & kEntryWebPart) {
            g_setup.downloadPass = 1;
            QueueDownload(MutableEntry(entry));
            // A delta cannot be applied without its base, so a base that is itself a web part is
            // fetched too. Several deltas may share one base; QueueDownload drops the repeats.
            const uint8_t* base = (LoadU16(entry + kEntryKind) & kEntryKindDelta)
                                      ? FindDeltaBase(entry) : nullptr;
            if (base && (LoadU32(base + kEntryFlags) & kEntryWebPart))
                QueueDownload(MutableEntry(base));
        }
    });
    if (g_setup.downloadPass) {
        if (!queue) {
            g_setup.downloadPass = 0;
        } else {
            g_setup.downloadQueue[g_setup.queueWrite] = nullptr;
            g_setup.queueRead = 0;
            g_setup.fetchedLength = 0;
        }
    }
}

} // namespace

void QueueDownload(uint8_t* entry)
{
    if (!g_setup.downloadQueue)
        return;
    uint32_t room = 2 * g_setup.entryCount + 2;
    // A repeated entry would be fetched twice and would also inflate queuedLength, the sum of the
    // packed lengths.
    for (uint32_t i = 0; i < g_setup.queueWrite; ++i) {
        if (g_setup.downloadQueue[i] == entry)
            return;
    }
    // One place stays free for the null that ends the queue.
    if (g_setup.queueWrite + 1 >= room)
        return;
    g_setup.downloadQueue[g_setup.queueWrite++] = entry;
    g_setup.queuedLength += LoadU32(entry + kEntryPackedLength);
}

bool CheckRequiredFile()
{
    if (g_setup.requiredFileChecked)
        return true;
    const char* name = g_setup.settings.data
                           ? RecordStringField(g_setup.settings.data, g_setup.settings.length,
                                               kSettingsRequiredFile)
                           : nullptr;
    if (!name || !*name)
        return true;
    char path[kPathSize];
    ExpandMacros(path, name, kPathSize);
    WIN32_FIND_DATAA found;
    // A search rather than an attribute query, because the name may contain wildcards. The first
    // match settles it, and a matching folder counts as well.
    HANDLE h = FindFirstFileA(path, &found);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FindClose(h);
    return true;
}

int32_t GetFreeDiskSpaceKb(const char* folder, uint32_t* clusterKb)
{
    if (clusterKb)
        *clusterKb = 1;
    if (!folder || !*folder)
        return kFreeSpaceUnknown;
    char path[kPathSize];
    lstrcpynA(path, folder, kPathSize);
    // Setting bit 0x20 folds upper case to lower, so 'C' (0x43) is tested as 'c' (0x63).
    bool drive = ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':';
    // Cut to the root, "C:\Games\New" to "C:\", because the install folder may not exist yet and a
    // query on a missing folder fails.
    if (drive && path[2] == '\\')
        path[3] = 0;
    int32_t result = kFreeSpaceUnknown;
    typedef BOOL(WINAPI * FreeSpaceEx)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
    // Looked up at run time so that the program still loads on a system whose KERNEL32 lacks this
    // function; the older query below then supplies the result.
    FreeSpaceEx freeSpaceEx = reinterpret_cast<FreeSpaceEx>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("KERNEL32.DLL"),
                                               "GetDiskFreeSpaceExA")));
    if (freeSpaceEx) {
        // GetDiskFreeSpaceEx requires a network path to end in a backslash.
        if (path[0] == '\\' && path[1] == '\\')
            AddBackslash(path);
        else
            RemoveBackslash(path);
        ULARGE_INTEGER available, total, free;
        if (freeSpaceEx(path, &available, &total, &free))
            result = FreeBytesToKb(available.QuadPart);
        // The first query gives no cluster size, so a caller that wants one goes on to the older
        // call even when the free space is known.
        if (!clusterKb && result != kFreeSpaceUnknown)
            return result;
    }
    char root[4] = {path[0], ':', '\\', 0};
    DWORD sectors, bytes, freeClusters, clusters;
    if (!GetDiskFreeSpaceA(drive ? root : path, &sectors, &bytes, &freeClusters, &clusters))
        return result;
    uint32_t clusterBytes = sectors * bytes;
    // Multiplied in 64 bits: 2,000,000 free clusters of 4096 bytes are 8,192,000,000 bytes, more
    // than 32 bits hold.
    if (result == kFreeSpaceUnknown)
        result = FreeBytesToKb(uint64_t(clusterBytes) * freeClusters);
    // Rounded up so that a cluster below 1 KB never becomes 0: 512 bytes give 1, 4096 give 4.
    if (clusterKb)
        *clusterKb = (clusterBytes + 1023) / 1024;
    return result;
}

FreeSpaceQuery g_freeSpaceQuery = GetFreeDiskSpaceKb;

uint32_t CheckSpaceAndFilesInUse()
{
    uint32_t clusterKb = 1;
    int32_t freeKb = g_freeSpaceQuery(g_setup.installFolder, &clusterKb);
    uint32_t cluster = clusterKb * 1024;
    g_setup.writeProtectedTargets = 0;
    bool fullSizes = g_setup.currentRecord &&
                     (LoadU16(g_setup.currentRecord + kVersionFlags) & kVersionFullSizeCheck);
    uint64_t total = 0, largest = 0;
    uint32_t bits = 0;
    ForEachEntry([&](uint32_t, const uint8_t* entry) {
        uint32_t flags = LoadU32(entry + kEntryFlags);
        if (!IsInstalledEntry(flags) || !MatchesOs(flags))
            return;
        uint64_t d = RoundToClusters(LoadU32(entry + kEntryFileSize), cluster);
        if (d > largest)
            largest = d;
        uint32_t type = LoadU32(entry + kEntryFolderType);
        // With full sizes wanted, the existing target is not looked at and its size not deducted.
        // Fonts and entries with the in-use check still go on, since their targets must be
        // examined.
        if (fullSizes && type != kFolderFonts && !(flags & kEntryCheckInUse)) {
            total += d;
            return;
        }
        bool inUse = ResolveTargetPath(entry);
        DWORD attributes = g_setup.targetPath[0] ? GetFileAttributesA(g_setup.targetPath)
                                                 : INVALID_FILE_ATTRIBUTES;
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            total += d;
        } else {
            uint64_t existing = RoundToClusters(TargetSize(), cluster);
            // Only growth counts: 12288 bytes over an existing 8192 add 4096. A smaller
            // replacement adds nothing and is not credited against other files.
            if (existing < d)
                total += d - existing;
            if (type == kFolderFonts)
                StoreU32(MutableEntry(entry) + kEntryFlags, flags | kEntryNotRecorded);
            else if (attributes & FILE_ATTRIBUTE_READONLY)
                g_setup.writeProtectedTargets = 1;
        }
        // Once one file in use is found, the others are not probed, which keeps the first path in
        // the error argument.
        if ((flags & kEntryCheckInUse) && !(bits & kCheckTargetInUse) && g_setup.targetPath[0] &&
            (inUse || IsFileInUse(g_setup.targetPath))) {
            bits |= kCheckTargetInUse;
            lstrcpynA(g_setup.errorArgument, g_setup.targetPath, kPathSize);
        }
    });
    // Unknown free space does not block the installation. The too-large value is negative as well
    // but passes this test, so IsSpaceShort has to deal with it.
    if (freeKb != kFreeSpaceUnknown) {
        // The largest file counts twice: its temporary copy stands beside the old file a while.
        uint64_t neededKb = (RoundToClusters(largest, cluster) + total) / 1024;
        if (IsSpaceShort(neededKb, freeKb))
            bits |= kCheckNoSpace;
    }
    return bits;
}

int BeginInstall()
{
    // Files kept back by an earlier attempt (of this or another version) go first.
    DeleteDelayedFiles();
    // Must follow DeleteDelayedFiles, which needs the names in this array and the earlier
    // attempt's installCount, overwritten just below.
    FreeBlock(&g_setup.keptBack);
    g_setup.installEntry = nullptr;
    g_setup.installIndex = -1;
    g_setup.installCount = g_setup.entryCount;
    g_setup.context.errorState = kStateNone;
    g_setup.volumeNumber = 0;
    g_setup.abortPending = 0;
    g_setup.uninstallerPath[0] = g_setup.uninstallerFolder[0] = 0;
    g_setup.uninstallerEntry = nullptr;
    DiscardUninstallerTemp();
    // Zeroed because a null slot means that the entry has no kept-back file. With no entries the
    // array stays null, which the commit and delete routines accept.
    if (g_setup.installCount &&
        !CallocRetry(g_setup.installCount * sizeof(char*), &g_setup.keptBack)) {
        SetError(kStateNoMemory, nullptr);
        return 0;
    }

    if (!CheckRequiredFile()) {
        SetError(kStateRequiredFile, nullptr);
        return 0;
    }
    g_setup.requiredFileChecked = 1;

    // Set only after both checks pass, so a start that failed here checks again, while one that
    // failed later does not repeat them.
    if (!g_setup.folderSpaceChecked) {
        int state = PrepareInstallFolder();
        if (state != 0) {
            g_setup.context.errorState = state;
            return 0;
        }
        uint32_t bits = CheckSpaceAndFilesInUse();
        if (bits & kCheckNoSpace) {
            SetError(kStateNoSpace, nullptr);
            return 0;
        }
        if (bits & kCheckTargetInUse) {
            // Set directly, since CheckSpaceAndFilesInUse has already put the file's path in the
            // error argument. Lack of space is reported first when both bits are set.
            g_setup.context.errorState = kStateTargetInUse;
            return 0;
        }
        g_setup.folderSpaceChecked = 1;
    }

    if (g_setup.settings.data && g_setup.settings.length >= 4 &&
        (LoadU32(g_setup.settings.data + kSettingsFlags) & kSetupUninstallOthers))
        UninstallOtherVersions();

    // Comes after the removal of other versions, because its decisions depend on which targets
    // exist at this moment.
    ScanEntries();

    intptr_t ready = CallPluginHook(kHookBeginInstall, nullptr, 1);
    if (ready == 0)
        return 0;

    // Opened last, so that none of the refusals above leaves an open data area behind.
    int state = OpenDataArea();
    if (state != kStateNone) {
        g_setup.context.errorState = state;
        return 0;
    }
    // The hook's own non-zero answer becomes the installing flag and the result, so callers should
    // test for non-zero, not for 1.
    g_setup.installing = int(ready);
    return g_setup.installing;
}
