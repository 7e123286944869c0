// The installation engine's file loop: one entry per InstallNextFile call.
#include "install.h"

#include <windows.h>
#include <string.h>

#include "alloc.h"
#include "data_area.h"
#include "delta.h"
#include "file_io.h"
#include "fonts.h"
#include "install_steps.h"
#include "messages.h"
#include "package_records.h"
#include "paths.h"
#include "plugin.h"
#include "pump.h"
#include "seams.h"
#include "state.h"
#include "target.h"
#include "target_rules.h"
#include "unpack.h"

namespace {

// Text group and index of the Installing page's text that, when not empty, asks for the current
// file to be shown.
const uint32_t kInstallingTexts = 5;
const uint32_t kCurrentFileText = 2;

const char* InstallingText(uint32_t index)
{
    return GetVersionText(g_setup.currentRecord, g_setup.currentRecordLength, kInstallingTexts,
                          index);
}

bool IsCancelled()
{
    return g_setup.pageResult == kPageCancel || g_setup.abortPending;
}

bool CanOpenTarget()
{
    HANDLE h = OpenFileHandle(g_setup.targetPath, kOpenRead);
    CloseFileHandle(h);
    return h != INVALID_HANDLE_VALUE;
}

// An uninstaller already completed by an earlier installation ends with the final end record.
bool IsCompleteUninstaller(const char* path)
{
    HANDLE h = OpenFileHandle(path, kOpenRead);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    uint8_t tail[kRecordHeaderSize];
    uint32_t size = GetFileSizeKeepPosition(h);
    bool complete = false;
    if (size >= kRecordHeaderSize && size != 0xFFFFFFFF) {
        SeekFileFromStart(h, int32_t(size - kRecordHeaderSize));
        if (ReadFileBytes(h, tail, kRecordHeaderSize) == kFileOk) {
            PackageRecordHeader header = DecodeRecordHeader(tail);
            complete = header.id == kRecordEnd && (header.flags & kRecordFlagFinalUninstall);
        }
    }
    CloseFileHandle(h);
    return complete;
}

// Unpacks packed bytes of the source into the open temporary file; the size and checksum of
// what was written go to count and checksum. false with the error state set (nothing set for a
// cancel).
bool UnpackEntryData(HANDLE temp, PackageSource source, uint32_t packed, uint32_t limit,
                     uint32_t* checksum, uint32_t* count)
{
    *checksum = 0;
    *count = 0;
    // No data at all: an empty file (a packed length of 0 would mean the rest of the source).
    if (packed == 0 && source.dataArea)
        return true;
    int r = UnpackToFileWithin(temp, source, packed, limit, checksum, count);
    if (IsCancelled())
        return false;
    if (r != kUnpackOk) {
        g_setup.context.errorState = UnpackErrorToState(r, g_setup.packagePath, g_setup.tempPath);
        return false;
    }
    return true;
}

// Size and checksum of what was written against the entry. A mismatch may be accepted on the
// user's word for data from the package, never for a downloaded part.
bool CheckWritten(const uint8_t* entry, uint32_t checksum, uint32_t count)
{
    if (count == LoadU32(entry + kEntryFileSize) && checksum == LoadU32(entry + kEntryChecksum))
        return true;
    if (LoadU32(entry + kEntryFlags) & kEntryWebPart) {
        SetError(kStateChecksum, g_setup.targetPath);
        return false;
    }
    return ConfirmDataError();
}

// Positions the data area at an entry's data; false with the error state set.
bool SeekEntryData(const uint8_t* entry)
{
    int r = SeekPackageData(LoadU32(entry + kEntryDataOffset));
    if (r != kSeekOk)
        g_setup.context.errorState = kStateCancelled;
    return g_setup.context.errorState == kStateNone;
}

// The base of a delta patch into the open temporary file (closed on return).
bool WriteDeltaBase(const uint8_t* entry, HANDLE& temp, uint32_t progressEnd)
{
    const uint8_t* base = FindDeltaBase(entry);
    if (!base || base == entry) {
        CloseAndInvalidate(temp);
        SetError(kStateInvalidData, nullptr);
        return false;
    }
    uint32_t baseFlags = LoadU32(base + kEntryFlags);
    if (baseFlags & kEntryFromSourceFolder) {
        // A base beside the installer is found by the patch entry's own name.
        CloseAndInvalidate(temp);
        return CopyExternalFile(g_setup.tempPath, g_setup.packagePath,
                                GetFileEntryString(entry, kEntryRelativePath));
    }
    HANDLE part = INVALID_HANDLE_VALUE;
    PackageSource source = DataAreaSource();
    if (baseFlags & kEntryWebPart) {
        part = OpenExternalPart(base, g_setup.progressPercent,
                                (g_setup.progressPercent + progressEnd) / 2);
        if (part == INVALID_HANDLE_VALUE) {
            CloseAndInvalidate(temp);
            return false;
        }
        source = FileSource(part);
    } else if (!SeekEntryData(base)) {
        CloseAndInvalidate(temp);
        return false;
    }
    uint32_t checksum, count;
    bool ok = UnpackEntryData(temp, source, LoadU32(base + kEntryPackedLength),
                              LoadU32(base + kEntryFileSize), &checksum, &count);
    CloseAndInvalidate(part);
    CloseAndInvalidate(temp);
    ok = ok && CheckWritten(base, checksum, count);
    if (!ok && (baseFlags & kEntryWebPart))
        DiscardExternalPart(base);
    return ok;
}

// Writes the entry's file into the temporary path from its source. false with the error state
// set, or on a cancel.
bool WriteEntryFile(const uint8_t* entry, uint16_t kind, uint32_t basePercent,
                    uint32_t entryPercent)
{
    uint32_t flags = LoadU32(entry + kEntryFlags);
    const char* relative = GetFileEntryString(entry, kEntryRelativePath);
    if (flags & kEntryFromSourceFolder)
        return CopyExternalFile(g_setup.tempPath, g_setup.packagePath, relative);

    HANDLE part = INVALID_HANDLE_VALUE;
    PackageSource source = DataAreaSource();
    if (flags & kEntryWebPart) {
        part = OpenExternalPart(entry, basePercent, (basePercent + entryPercent) / 2);
        if (part == INVALID_HANDLE_VALUE)
            return false;
        source = FileSource(part);
    }
    HANDLE temp = CreateFileHandle(g_setup.tempPath);
    if (temp == INVALID_HANDLE_VALUE) {
        CloseAndInvalidate(part);
        SetError(kStateCannotCreate, g_setup.tempPath);
        return false;
    }
    bool ok;
    uint32_t checksum = 0, count = 0;
    if (kind & kEntryKindDelta) {
        ok = WriteDeltaBase(entry, temp, entryPercent) &&
             ApplyDeltaPatch(entry, g_setup.tempPath, g_setup.progressPercent, entryPercent,
                             source);
    } else if (kind & kEntryKindUninstaller) {
        // The uninstaller program, then the entry's data behind it (not checked: its size is
        // that of the data alone). An entry without data of its own adds nothing.
        ok = true;
        const RecordBlock& image = g_setup.uninstallerImage;
        if (image.data && image.length) {
            int w = WriteFileBytes(temp, image.data, image.length);
            if (w != kFileOk) {
                SetError(w == kFileDiskFull ? int(kStateDiskFull) : int(kStateCannotWrite), g_setup.tempPath);
                ok = false;
            }
        }
        uint32_t packed = LoadU32(entry + kEntryPackedLength);
        if (ok && packed != 0) {
            ok = (part != INVALID_HANDLE_VALUE || SeekEntryData(entry)) &&
                 UnpackEntryData(temp, source, packed, 0xFFFFFFFF, &checksum, &count);
        }
    } else {
        ok = (part != INVALID_HANDLE_VALUE || SeekEntryData(entry)) &&
             UnpackEntryData(temp, source, LoadU32(entry + kEntryPackedLength),
                             LoadU32(entry + kEntryFileSize), &checksum, &count);
        if (ok)
            ApplyEntryTimes(entry, temp);
        CloseAndInvalidate(temp);
        ok = ok && CheckWritten(entry, checksum, count);
    }
    CloseAndInvalidate(temp);
    CloseAndInvalidate(part);
    // A part that failed is fetched afresh the next time.
    if (!ok && (flags & kEntryWebPart))
        DiscardExternalPart(entry);
    return ok;
}

// Puts the written file in place (step by the entry's folder type and use); false with the
// error state set.
bool PlaceEntryFile(uint32_t index, const uint8_t* entry, bool inUse)
{
    uint32_t flags = LoadU32(entry + kEntryFlags);
    uint32_t type = LoadU32(entry + kEntryFolderType);
    if (type == kFolderShared || (flags & kEntryRegister)) {
        // Kept back until the end, after the libraries it needs are installed.
        char* copy = nullptr;
        if (!g_setup.keptBack || !AllocRetry(strlen(g_setup.tempPath) + 1, &copy)) {
            SetError(kStateNoMemory, nullptr);
            return false;
        }
        strcpy(copy, g_setup.tempPath);
        g_setup.keptBack[index] = copy;
        SetEntryStatus(entry, kStatusKeptBack);
        return true;
    }
    if (inUse) {
        if (MoveFileOnReboot(g_setup.targetPath, g_setup.tempPath)) {
            SetEntryStatus(entry, kStatusAtRestart);
            g_setup.context.rebootNeeded = 1;
        } else {
            SetEntryStatus(entry, kStatusAccessDenied);
        }
    } else {
        ReplaceTargetFile(MutableEntry(entry), g_setup.tempPath);
    }
    uint16_t status = GetEntryStatus(entry);
    if (status == kStatusAccessDenied) {
        SetError(kStateAccessDenied, g_setup.targetPath);
        return false;
    }
    if (LoadU32(entry + kEntrySecondFlags) & kEntryReadOnly)
        SetReadOnly(status == kStatusAtRestart ? g_setup.tempPath : g_setup.targetPath, true);
    return true;
}

// One queued web part of the download pass: 1 one part fetched, 0 failed; -1 when the queue has
// ended and the files follow in this call.
int FetchNextDownload()
{
    const uint8_t* entry = g_setup.downloadQueue[g_setup.queueRead];
    if (entry) {
        g_setup.queueRead++;
        if (*InstallingText(kCurrentFileText))
            ShowCurrentFileName(GetFileEntryString(entry, kEntryRelativePath));
        uint32_t total = g_setup.queuedLength ? g_setup.queuedLength : 1;
        uint32_t packed = LoadU32(entry + kEntryPackedLength);
        uint32_t from = uint32_t(uint64_t(g_setup.fetchedLength) * 100 / total);
        uint32_t to = uint32_t((uint64_t(g_setup.fetchedLength) + packed) * 100 / total);
        g_setup.fetchedLength += packed;
        HANDLE part = OpenExternalPart(entry, from, to);
        if (part == INVALID_HANDLE_VALUE)
            return 0;
        CloseFileHandle(part);
        return 1;
    }
    g_setup.context.errorState = kStateNone;
    g_setup.downloadPass = 0;
    ShowInstallingTexts(InstallingText(1), InstallingText(3));
    if (g_setup.installCount == 0)
        return 0;
    SetProgressPercent(0);
    g_setup.progressPercent = 0;
    return -1;
}

void ShowProgress(uint32_t percent)
{
    g_setup.progressPercent = percent;
    SetProgressPercent(percent);
}

} // namespace

bool IsRecordedStatus(uint16_t status)
{
    return status == kStatusReplaced || status == kStatusInstalledNew ||
           status == kStatusAtRestart || status == kStatusUnchanged;
}

bool IsInstallCancelled()
{
    return g_setup.pageResult == kPageCancel && g_setup.context.errorState == kStateNone;
}

int InstallNextFile()
{
    if (IsInstallCancelled())
        return 0;
    if (g_setup.downloadPass) {
        int r = FetchNextDownload();
        if (r >= 0)
            return r;
    }
    g_setup.tempPath[0] = 0;
    uint32_t count = g_setup.installCount;
    uint32_t basePercent = count ? uint32_t((g_setup.installIndex + 1) * 100 / count) : 100;

    // The next entry that has a target.
    const uint8_t* entry;
    uint16_t kind;
    bool inUse;
    for (;;) {
        if (uint32_t(g_setup.installIndex + 1) >= count)
            return 0;
        entry = g_setup.installIndex < 0 ? g_setup.firstEntry : NextFileEntry(g_setup.installEntry);
        g_setup.installEntry = entry;
        g_setup.installIndex++;
        kind = LoadU16(entry + kEntryKind);
        SetEntryStatus(entry, kStatusNotProcessed);
        inUse = ResolveTargetPath(entry);
        if (!g_setup.targetPath[0]) {
            // A refused name stops the installation where the entry would write something.
            uint32_t flags = LoadU32(entry + kEntryFlags);
            bool writes = !(flags & kEntryNotInstalled) && (flags & g_setup.osMask & kEntryOsMask);
            if (!g_setup.targetRefusal || !writes)
                continue;
            SetError(g_setup.targetRefusal, GetFileEntryString(entry, kEntryRelativePath));
            return 0;
        }
        if (kind & kEntryKindUninstaller) {
            g_setup.uninstallerEntry = entry;
            lstrcpynA(g_setup.uninstallerPath, g_setup.targetPath, kPathSize);
            lstrcpynA(g_setup.uninstallerFolder, g_setup.targetPath, kPathSize);
            char* slash = FindLastBackslash(g_setup.uninstallerFolder);
            if (slash)
                slash[1] = 0;
            if (g_setup.currentRecord &&
                (LoadU16(g_setup.currentRecord + kVersionFlags) & kVersionAddToExisting)) {
                // FinishInstall appends to a complete uninstaller; without one no uninstall data
                // and no Uninstall key are written.
                if (IsCompleteUninstaller(g_setup.targetPath))
                    continue;
                g_setup.uninstallerPath[0] = 0;
            }
        }
        break;
    }

    uint32_t index = uint32_t(g_setup.installIndex);
    uint32_t entryPercent = (index * 100 + 100) / count;
    uint32_t flags = LoadU32(entry + kEntryFlags);
    if ((flags & kEntryNotInstalled) || !(flags & g_setup.osMask & kEntryOsMask)) {
        ShowProgress(entryPercent);
        return 1;
    }
    if (flags & kEntryFolderOnly) {
        CreateFolderPath(g_setup.targetPath);
        ShowProgress(entryPercent);
        return 1;
    }
    // The user's folder where the file goes: the file cannot be created there.
    if (IsFolderAtTarget()) {
        SetError(kStateCannotCreate, g_setup.targetPath);
        return 0;
    }

    int result = 0;
    bool unchanged = ((flags & kEntryOnlyIfMissing) && CanOpenTarget()) ||
                     (inUse && TargetHasEntryData(entry));
    if (unchanged) {
        SetEntryStatus(entry, kStatusUnchanged);
    } else {
        if (*InstallingText(kCurrentFileText))
            ShowCurrentFileName(g_setup.targetPath);
        CreateFolderPath(g_setup.targetPath);
        if (!MakeTemporaryPath()) {
            SetError(kStateCannotCreate, g_setup.targetPath);
            return 0;
        }
        bool written = WriteEntryFile(entry, kind, basePercent, entryPercent);
        if (g_setup.abortPending) {
            AbortInstall();
            written = false;
        }
        if (written && LoadU32(entry + kEntryFolderType) == kFolderFonts &&
            GetFileAttributesA(g_setup.targetPath) != INVALID_FILE_ATTRIBUTES) {
            RemoveFont(g_setup.targetPath);
            inUse = IsFileInUse(g_setup.targetPath);
        }
        // The uninstaller that gets the lists of what is installed waits under its temporary
        // name: until this installation has succeeded, the uninstaller of an earlier one keeps
        // its place and goes on removing that product (FinishInstall puts the new one there).
        if (written && (kind & kEntryKindUninstaller) && g_setup.uninstallerPath[0]) {
            lstrcpynA(g_setup.uninstallerTemp, g_setup.tempPath, kPathSize);
            g_setup.tempPath[0] = 0;
        } else if (!written || !PlaceEntryFile(index, entry, inUse)) {
            DeleteFileA(g_setup.tempPath);
            g_setup.tempPath[0] = 0;
            return 0;
        }
    }

    if (g_setup.context.errorState == kStateNone) {
        g_setup.tempPath[0] = 0;
        if (kind & kEntryKindUninstaller)
            SetEntryStatus(entry, kStatusNotProcessed);
        if (!RunAfterActions(entry)) {
            SetError(kStateAccessDenied, g_setup.targetPath);
            return 0;
        }
        if (flags & kEntryScreenSaver)
            g_setup.screenSaverEntry = entry;
        if (flags & kEntryNoCancelQuestion)
            g_setup.cancelPassthrough = 1;
        ShowProgress(entryPercent);
        result = 1;
    }
    if (!result && g_setup.tempPath[0]) {
        DeleteFileA(g_setup.tempPath);
        g_setup.tempPath[0] = 0;
    }
    return result;
}

bool MakeTemporaryPath()
{
    char* temp = g_setup.tempPath;
    lstrcpynA(temp, g_setup.targetPath, kPathSize);
    // The temporary name must fit a path buffer itself (it is longer than the target only where
    // the target's extension is shorter); NextTemporaryName keeps its length.
    if (!ReplaceExtension(temp, ".$$A")) {
        temp[0] = 0;
        return false;
    }
    for (;;) {
        HANDLE h = OpenFileHandle(temp, kOpenRead);
        if (h == INVALID_HANDLE_VALUE && GetFileAttributesA(temp) == INVALID_FILE_ATTRIBUTES)
            return true;
        CloseFileHandle(h);
        if (!NextTemporaryName(temp)) {
            temp[0] = 0;
            return false;
        }
    }
}

void DiscardUninstallerTemp()
{
    if (g_setup.uninstallerTemp[0])
        DeleteFileA(g_setup.uninstallerTemp);
    g_setup.uninstallerTemp[0] = 0;
}

bool RunAfterActions(const uint8_t* entry)
{
    uint32_t flags = LoadU32(entry + kEntryFlags);
    uint32_t type = LoadU32(entry + kEntryFolderType);
    uint16_t status = GetEntryStatus(entry);
    bool placed = status == kStatusReplaced || status == kStatusInstalledNew;
    if ((flags & kEntrySharedCount) && type != kFolderInstall &&
        (placed || status == kStatusAtRestart || status == kStatusUnchanged))
        IncrementSharedDllCount();
    if (type == kFolderFonts && placed)
        InstallFont(g_setup.targetPath);
    if ((flags & kEntryRegister) &&
        (placed || status == kStatusAtRestart ||
         (status == kStatusUnchanged && g_setup.registerUnchanged)))
        return RegisterInstalledFile(entry);
    return true;
}

bool CopyExternalFile(const char* tempPath, const char* packagePath, const char* relativeName)
{
    char source[kPathSize];
    lstrcpynA(source, packagePath, kPathSize);
    char* slash = FindLastBackslash(source);
    size_t folder = slash ? size_t(slash - source + 1) : 0;
    bool fits = relativeName && IsSafeEntryName(relativeName) &&
                folder + strlen(relativeName) < kPathSize;
    if (fits) {
        strcpy(source + folder, relativeName);
        fits = CopyFileA(source, tempPath, FALSE) != 0;
    } else {
        SetLastError(ERROR_FILE_NOT_FOUND);
    }
    if (!fits) {
        g_setup.context.lastSystemError = GetLastError();
        SetError(kStateSystemError, relativeName);
        return false;
    }
    SetReadOnly(tempPath, false);
    return true;
}

bool ConfirmDataError()
{
    if (g_setup.continueAfterErrors)
        return true;
    if (ShowInstallerMessage(32, "", g_setup.targetPath, 0, MB_YESNO | MB_ICONQUESTION) == IDYES)
        return true;
    SetError(kStateChecksum, g_setup.targetPath);
    return false;
}

void AbortInstall()
{
    CloseDataArea();
    g_setup.abortPending = 0;
    if (g_setup.installing)
        CallPluginHook(kHookAbort, reinterpret_cast<void*>(intptr_t(-1)), 0);
    CloseInternet();
    DeleteDelayedFiles();
    // The uninstaller that this installation wrote never gets the lists of what was installed
    // and never took an earlier uninstaller's place: it goes, and the earlier one stays.
    DiscardUninstallerTemp();
    g_setup.installing = 0;
}

void InstallSilently()
{
    if (!BeginInstall())
        return;
    while (InstallNextFile())
        PumpMessages();
    FinishInstall();
}
