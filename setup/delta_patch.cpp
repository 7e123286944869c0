// Applying a delta patch: the streams from the package, the base and the rebuilt file on disk.
#include "delta.h"

#include <windows.h>
#include <string.h>

#include "alloc.h"
#include "file_io.h"
#include "install.h"
#include "install_steps.h"
#include "package_records.h"
#include "paths.h"
#include "seams.h"
#include "state.h"
#include "target_rules.h"
#include "unpack.h"

namespace {

const uint8_t kStreamPacked = 0x1;
const uint8_t kStreamLongLength = 0x2;
const uint8_t kStreamLongPacked = 0x4;

// Reads a u16 or u32 length.
bool ReadLength(PackageSource source, bool wide, uint32_t* value)
{
    uint8_t bytes[4];
    // On a short read value stays untouched, so the caller's length keeps the 0 it started with.
    if (ReadPackageData(source, bytes, wide ? 4 : 2) != kReadOk)
        return false;
    *value = wide ? LoadU32(bytes) : LoadU16(bytes);
    return true;
}

// Travels as the context pointer of the DeltaIo callbacks, which cast it back. It holds the
// handles but does not close them; ApplyDeltaPatch does that on every path.
struct PatchFiles {
    HANDLE base;
    HANDLE output;
    uint32_t entrySize;
    uint32_t progressStart, progressEnd, lastProgress;
};

bool ReadBase(void* context, uint64_t position, uint8_t* buffer, uint32_t length)
{
    PatchFiles* f = static_cast<PatchFiles*>(context);
    LONG high = LONG(position >> 32);
    // 0xFFFFFFFF is also a legitimate low half of a position, for example when seeking to
    // 4294967295, so the return value alone proves nothing and GetLastError has to confirm the
    // failure.
    if (SetFilePointer(f->base, LONG(position), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        GetLastError() != NO_ERROR)
        return false;
    return ReadFileBytes(f->base, buffer, length) == kFileOk;
}

int WriteOutput(void* context, const uint8_t* block, uint32_t length)
{
    return WriteFileBytes(static_cast<PatchFiles*>(context)->output, block, length);
}

void ShowPatchProgress(void* context, uint32_t written)
{
    PatchFiles* f = static_cast<PatchFiles*>(context);
    // Equal bounds mean that the caller wants the bar left alone.
    if (f->progressStart == f->progressEnd)
        return;
    uint64_t span = f->progressEnd - f->progressStart;
    // Both sizes are counted in started units of 10000 bytes, which also keeps the divisor at 1 or
    // more for an empty entry. With an entry of 1000000 bytes, 500000 written and bounds 20 to 70,
    // this gives 20 + 51 * 50 / 101 = 45. The product is formed in 64 bits before the division.
    uint32_t p = f->progressStart + uint32_t((uint64_t(written) + 10000) / 10000 * span /
                                             ((uint64_t(f->entrySize) + 10000) / 10000));
    if (p != f->lastProgress) {
        f->lastProgress = p;
        SetProgressPercent(p);
    }
}

// The error state of a failed run.
int RunErrorToState(DeltaResult r, const char* outputName)
{
    // Trouble with the base is reported against the installed target, not the temporary copy that
    // was actually read. Malformed commands, literal overruns and output beyond the limit fall to
    // the default and carry no file name.
    switch (r) {
    case kDeltaNoLiterals:
    case kDeltaWriteFailed:
        return SetError(kStateCannotWrite, outputName);
    case kDeltaWriteFull:
        return SetError(kStateDiskFull, outputName);
    case kDeltaBaseRange:
    case kDeltaBaseRead:
        return SetError(kStateCorrupt, g_setup.targetPath);
    default:
        return SetError(kStateInvalidData, nullptr);
    }
}

} // namespace

// On success the caller owns the body and releases it with FreeBlock. The source is left just
// behind the stream's header and body, which is what lets two calls in a row read commands and
// then literals.
int ReadDeltaStream(PackageSource source, uint8_t** body, uint32_t* length)
{
    *body = nullptr;
    *length = 0;
    uint8_t flags;
    uint32_t size = 0, packed = 0;
    if (ReadPackageData(source, &flags, 1) != kReadOk ||
        !ReadLength(source, flags & kStreamLongLength, &size))
        return SetError(kStateCorrupt, g_setup.packagePath);
    // An empty stream ends here even when it is flagged as packed: no packed length is read for
    // it.
    if (size == 0)
        return kStateNone;
    if ((flags & kStreamPacked) && !ReadLength(source, flags & kStreamLongPacked, &packed))
        return SetError(kStateCorrupt, g_setup.packagePath);
    // A packed body of length 0 would stand for the rest of the source.
    if ((flags & kStreamPacked) && packed == 0)
        return SetError(kStateInvalidData, nullptr);
    uint8_t* block = nullptr;
    if (!AllocRetry(size, &block))
        return SetError(kStateNoMemory, nullptr);
    int state = kStateNone;
    if (flags & kStreamPacked) {
        // Cancel is tested before the unpack result, so whatever an interrupted unpack returned is
        // not recorded as an error.
        int r = UnpackToMemory(block, source, size, packed);
        if (g_setup.pageResult == kPageCancel || g_setup.abortPending)
            state = kStateCancelled;
        else if (r != kUnpackOk)
            state = g_setup.context.errorState = UnpackErrorToState(r, g_setup.packagePath, nullptr);
    } else if (ReadPackageData(source, block, size) != kReadOk) {
        state = SetError(kStateCorrupt, g_setup.packagePath);
    }
    if (state != kStateNone) {
        FreeBlock(&block);
        return state;
    }
    *body = block;
    *length = size;
    return kStateNone;
}

bool ApplyDeltaPatch(const uint8_t* entry, const char* tempPath, uint32_t progressStart,
                     uint32_t progressEnd, PackageSource source)
{
    // Only the data area is positioned by the entry's offset; another source is read from where it
    // stands.
    if (source.dataArea) {
        int r = SeekPackageData(LoadU32(entry + kEntryDataOffset));
        // An error state that is already set stops the patch even when the seek itself succeeded.
        if (r != kSeekOk || g_setup.context.errorState != kStateNone) {
            if (r != kSeekOk)
                g_setup.context.errorState = r;
            return false;
        }
    }
    // lastProgress starts at progressStart, so the first callback touches the bar only once the
    // value has moved. The invalid output handle doubles as the sign that no file name could be
    // found.
    PatchFiles files = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, LoadU32(entry + kEntryFileSize),
                        progressStart, progressEnd, progressStart};
    files.base = OpenFileHandle(tempPath, kOpenRead);
    if (files.base == INVALID_HANDLE_VALUE) {
        SetError(kStateCannotOpen, tempPath);
        return false;
    }
    // The rebuilt file's name: ".$AA", ".$AB", ... beside the base.
    char output[kPathSize];
    lstrcpynA(output, tempPath, kPathSize);
    bool named = ReplaceExtension(output, ".$AA");
    if (named) {
        // A name is free when its attributes cannot be read. When the names run out, named turns
        // false, no file is created and the error below names tempPath instead.
        while (named && GetFileAttributesA(output) != INVALID_FILE_ATTRIBUTES)
            named = NextTemporaryName(output);
    }
    if (named)
        files.output = CreateFileHandle(output);
    if (files.output == INVALID_HANDLE_VALUE) {
        CloseFileHandle(files.base);
        SetError(kStateCannotCreate, named ? output : tempPath);
        return false;
    }

    uint8_t *block = nullptr, *copy = nullptr, *commands = nullptr, *literals = nullptr;
    uint32_t commandLength = 0, literalLength = 0, checksum = 0, count = 0;
    bool ok = false;
    if (!AllocRetry(kDeltaOutputBlock, &block)) {
        // The order is fixed by the patch layout: commands come first, literals second. If the
        // first read fails the second is skipped, and ok stays false with the state that
        // ReadDeltaStream left.
        SetError(kStateNoMemory, nullptr);
    } else if (ReadDeltaStream(source, &commands, &commandLength) == kStateNone &&
               ReadDeltaStream(source, &literals, &literalLength) == kStateNone) {
        if (!AllocRetry(kDeltaLongestCopy, &copy)) {
            SetError(kStateNoMemory, nullptr);
        } else {
            LARGE_INTEGER baseSize;
            baseSize.QuadPart = 0;
            DWORD high = 0;
            baseSize.LowPart = GetFileSize(files.base, &high);
            baseSize.HighPart = LONG(high);
            DeltaIo io = {&files, uint64_t(baseSize.QuadPart), ReadBase, WriteOutput,
                          ShowPatchProgress};
            DeltaStreams streams = {commands, commandLength, literals, literalLength};
            // The entry's size is the output limit, so a patch that would produce more ends with
            // kDeltaTooLong instead of filling the disk.
            DeltaResult r = RunDeltaCommands(streams, io, files.entrySize, block, copy, &checksum,
                                             &count);
            if (r == kDeltaOk)
                ok = true;
            else
                RunErrorToState(r, output);
        }
    }
    FreeBlock(&copy);
    FreeBlock(&literals);
    FreeBlock(&commands);
    FreeBlock(&block);
    CloseFileHandle(files.base);
    // Done after the last write and before the handle closes, because a later write would change
    // the modification time again.
    if (ok)
        ApplyEntryTimes(entry, files.output);
    CloseFileHandle(files.output);

    // A rebuilt file that is too short gets past the limit, so count is compared as well as the
    // checksum. ConfirmDataError is asked only when one of them differs.
    if (ok && !(count == files.entrySize && checksum == LoadU32(entry + kEntryChecksum)) &&
        !ConfirmDataError())
        ok = false;
    if (ok) {
        // The rebuilt file takes the base's name; a failed rename keeps the base and fails.
        ok = DeleteFileA(tempPath) && MoveFileA(output, tempPath);
        if (!ok)
            SetError(kStateCannotWrite, tempPath);
    }
    // Reached with the output handle already closed, since an open handle could block the
    // deletion.
    if (!ok)
        DeleteFileA(output);
    return ok;
}
