#include "data_area.h"

#include <string.h>

#include "file_io.h"
#include "messages.h"
#include "package_format.h"
#include "package_records.h"
#include "paths.h"
#include "pump.h"
#include "state.h"

namespace {

// Window messages are processed again after this many bytes (the decoders read 8192 at most).
const int32_t kPumpInterval = 4096;

void CountForPump(uint32_t count)
{
    g_setup.pumpBudget -= (int32_t)count;
    if (g_setup.pumpBudget <= 0) {
        g_setup.pumpBudget = kPumpInterval;
        PumpMessages();
    }
}

// Opens the volume file at the volume path: the handle behind its u32 piece length, or invalid.
HANDLE TryOpenVolume()
{
    // A file search first, so that a disk that was changed is seen.
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(g_setup.volumePath, &found);
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
    HANDLE h = OpenFileHandle(g_setup.volumePath, kOpenRead);
    if (h == INVALID_HANDLE_VALUE)
        return h;
    uint8_t length[4];
    if (ReadFileBytes(h, length, 4) != kFileOk) {
        CloseFileHandle(h);   // too short to be a volume: as if it were missing
        return INVALID_HANDLE_VALUE;
    }
    g_setup.pieceLength = LoadU32(length);
    g_setup.bytesRemaining = g_setup.pieceLength;
    return h;
}

// The disk prompt of a temporary copy: true to look again, false when the user gave up.
bool AskForDisk()
{
    int answer = ShowInstallerMessage(kMessageInsertDisk, "Please insert disk number %d.",
                                      nullptr, (int)g_setup.volumeNumber + 1,
                                      MB_OKCANCEL | MB_ICONINFORMATION);
    if (answer == IDOK)
        return true;
    const char* question = GetInstallerMessage(
        kMessageCancelQuestion,
        "You are currently in the process of installing components.\nIf you exit now, these "
        "components will not be installed correctly.\n\nAre you sure you want to cancel?");
    if (question[0] && ShowInstallerMessage(kMessageCancelQuestion, question, nullptr, 0,
                                            MB_YESNO | MB_ICONQUESTION) == IDNO)
        return true;
    return false;
}

} // namespace

int OpenDataArea()
{
    CloseDataArea();
    g_setup.volumeNumber = 0;
    lstrcpynA(g_setup.volumePath, g_setup.packagePath, kPathSize);
    g_setup.dataHandle = OpenFileHandle(g_setup.volumePath, kOpenRead);
    if (g_setup.dataHandle == INVALID_HANDLE_VALUE) {
        lstrcpynA(g_setup.errorArgument, g_setup.volumePath, kPathSize);
        return kStateCannotOpen;
    }
    uint8_t length[4];
    SeekFileFromStart(g_setup.dataHandle, (int32_t)g_setup.dataStart);
    if (ReadFileBytes(g_setup.dataHandle, length, 4) != kFileOk) {
        CloseDataArea();
        lstrcpynA(g_setup.errorArgument, g_setup.volumePath, kPathSize);
        return kStateCannotOpen;
    }
    g_setup.pieceLength = LoadU32(length);
    g_setup.bytesRemaining = g_setup.pieceLength;
    g_setup.earlierTotal = 0;
    return kStateNone;
}

void CloseDataArea()
{
    CloseAndInvalidate(g_setup.dataHandle);
}

HANDLE OpenNextVolume()
{
    CloseDataArea();
    g_setup.volumeNumber++;
    g_setup.earlierTotal += g_setup.pieceLength;
    // The piece counts as empty until a volume yields its length.
    g_setup.pieceLength = 0;
    g_setup.bytesRemaining = 0;
    char extension[16];
    FormatVolumeExtension(extension, g_setup.volumeNumber);
    // A package path too long to take the volume's extension names no volume.
    if (!ReplaceExtension(g_setup.volumePath, extension))
        return INVALID_HANDLE_VALUE;
    for (;;) {
        HANDLE h = TryOpenVolume();
        if (h != INVALID_HANDLE_VALUE) {
            g_setup.dataHandle = h;
            return h;
        }
        if (!g_setup.tempCopy)
            return INVALID_HANDLE_VALUE;
        if (!AskForDisk()) {
            g_setup.pageResult = kPageCancel;
            g_setup.context.errorState = kStateCancelled;
            g_setup.aborted = 1;
            g_setup.abortPending = 1;
            return INVALID_HANDLE_VALUE;
        }
    }
}

int SeekPackageData(uint32_t offset)
{
    // An offset in an earlier volume, or no piece open yet: start from the program file (only a
    // package made by hand asks to go back; the builder shares data only within one version).
    if (offset < g_setup.earlierTotal ||
        (g_setup.dataHandle == INVALID_HANDLE_VALUE && g_setup.volumeNumber == 0)) {
        int state = OpenDataArea();
        if (state != kStateNone) {
            g_setup.context.errorState = (uint32_t)state;
            return kSeekOk;
        }
    }
    while ((uint64_t)offset >= (uint64_t)g_setup.earlierTotal + g_setup.pieceLength) {
        // A volume that is missing leaves the reader where it is, so the next call does not skip
        // ahead to a later volume.
        if (g_setup.dataHandle == INVALID_HANDLE_VALUE && g_setup.volumeNumber > 0 &&
            g_setup.pieceLength == 0) {
            g_setup.context.errorState = kStateCorrupt;
            lstrcpynA(g_setup.errorArgument, g_setup.volumePath, kPathSize);
            return kSeekOk;
        }
        g_setup.bytesRemaining = 0;
        if (OpenNextVolume() == INVALID_HANDLE_VALUE) {
            if (g_setup.abortPending)
                return kSeekCancelled;
            g_setup.context.errorState = kStateCorrupt;
            lstrcpynA(g_setup.errorArgument, g_setup.volumePath, kPathSize);
            return kSeekOk;
        }
    }
    uint32_t local = offset - g_setup.earlierTotal;
    uint32_t head = g_setup.volumeNumber == 0 ? g_setup.dataStart : 0;
    uint32_t old = GetFilePosition(g_setup.dataHandle);
    uint32_t now = SeekFileFromStart(g_setup.dataHandle, (int32_t)(head + local + 4));
    g_setup.bytesRemaining = g_setup.bytesRemaining + old - now;
    return kSeekOk;
}

int ReadPackageData(PackageSource source, void* buffer, uint32_t count)
{
    if (!source.dataArea) {
        int r = ReadFileBytes(source.file, buffer, count) == kFileOk ? kReadOk : kReadFailed;
        CountForPump(count);
        return g_setup.pageResult == kPageCancel ? kReadFailed : r;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t total = count;
    while (count > 0) {
        if (g_setup.dataHandle == INVALID_HANDLE_VALUE)
            return kReadFailed;
        if (g_setup.bytesRemaining >= count) {
            if (ReadFileBytes(g_setup.dataHandle, out, count) != kFileOk)
                return kReadFailed;
            g_setup.bytesRemaining -= count;
            break;
        }
        uint32_t n = g_setup.bytesRemaining;
        if (n && ReadFileBytes(g_setup.dataHandle, out, n) != kFileOk)
            return kReadFailed;
        out += n;
        count -= n;
        g_setup.bytesRemaining = 0;
        if (OpenNextVolume() == INVALID_HANDLE_VALUE)
            return kReadFailed;
    }
    CountForPump(total);
    // A Cancel confirmed while the messages were handled stops the file being unpacked; the
    // engine sees the page result and discards it.
    return g_setup.pageResult == kPageCancel ? kReadFailed : kReadOk;
}

int UnpackErrorToState(int unpackResult, const char* name, const char* secondName)
{
    int state;
    const char* argument = name;
    switch (unpackResult) {
    case kUnpackNoMemory:
        state = kStateNoMemory;
        break;
    case kUnpackReadError:
        state = kStateCorrupt;
        // The read stopped at a volume file that could not be opened: that file is what the
        // user has to look for, not the program.
        if (g_setup.volumeNumber > 0 && g_setup.dataHandle == INVALID_HANDLE_VALUE)
            argument = g_setup.volumePath;
        break;
    case kUnpackWriteError:
        state = kStateCannotWrite;
        argument = secondName;
        break;
    default:
        state = kStateInvalidData;
        break;
    }
    lstrcpynA(g_setup.errorArgument, argument ? argument : "", kPathSize);
    return state;
}
