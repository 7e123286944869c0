#include "unpack.h"

#include <stdlib.h>
#include <string.h>

#include <bzlib.h>
#include <zlib.h>

#include "file_io.h"
#include "data_area.h"
#include "state.h"

uint32_t g_lastLibraryError;

namespace {

const uint32_t kInputChunk = 8192;
const uint32_t kOutputBlock = 32768;
const uint32_t kChecksumBlock = 16384;
// The stream interface version handed to the zlib initialisation.
const char kZlibInterfaceVersion[] = "1.1.3";

// Where a decoder puts its output: a file (through a 32,768-byte buffer) or a memory block.
struct Output {
    HANDLE file;         // file mode
    uint8_t* buffer;     // file mode: the output buffer; memory mode: the destination block
    uint32_t capacity;   // bytes available at buffer
    uint32_t* checksum;  // file mode, may be null
    uint32_t* count;     // file mode, may be null
    bool memory;
    uint32_t group;      // library error group
    uint32_t limit;      // file mode: bytes the stream may write at most
    uint32_t written;    // file mode: bytes written so far
};

// Writes a finished file-mode block; 0 or kUnpackWriteError.
int FlushBlock(Output& out, uint32_t length)
{
    if (length == 0)
        return kUnpackOk;
    // A stream longer than its file is damaged: it stops before the block that passes the limit.
    if (length > out.limit - out.written)
        return kUnpackDataError;
    out.written += length;
    if (WriteFileBytes(out.file, out.buffer, length) != 0)
        return kUnpackWriteError;
    if (out.checksum)
        *out.checksum = RotateAddChecksum(*out.checksum, out.buffer, length);
    if (out.count)
        *out.count += length;
    return kUnpackOk;
}

// Reads the next input chunk when the library has consumed the previous one.
int FeedInput(PackageSource source, uint8_t* input, uint32_t& remaining, uint32_t& availIn,
              uint8_t*& nextIn)
{
    if (availIn != 0 || remaining == 0)
        return kUnpackOk;
    uint32_t n = remaining < kInputChunk ? remaining : kInputChunk;
    if (ReadPackageData(source, input, n) != 0)
        return kUnpackReadError;
    remaining -= n;
    availIn = n;
    nextIn = input;
    return kUnpackOk;
}

// A memory destination of 0 bytes may be given as null; the libraries want a valid pointer.
uint8_t g_emptyOutput[1];

bool PrepareOutput(Output& out)
{
    if (out.memory) {
        if (!out.buffer)
            out.buffer = g_emptyOutput;
        return true;
    }
    out.buffer = static_cast<uint8_t*>(malloc(kOutputBlock));
    out.capacity = kOutputBlock;
    return out.buffer != nullptr;
}

void ReleaseOutput(Output& out)
{
    if (!out.memory)
        free(out.buffer);
}

int Inflate(Output& out, PackageSource source, uint32_t length)
{
    uint8_t* input = static_cast<uint8_t*>(malloc(kInputChunk));
    if (!input || !PrepareOutput(out)) {
        free(input);
        return kUnpackNoMemory;
    }

    z_stream s;
    memset(&s, 0, sizeof s);
    int result;
    int r = inflateInit_(&s, kZlibInterfaceVersion, sizeof s);
    if (r != Z_OK) {
        g_lastLibraryError = out.group | (r & 0xFF);
        result = r == Z_MEM_ERROR ? kUnpackNoMemory : kUnpackDataError;
    } else {
        uint32_t remaining = length;
        uint8_t* nextIn = nullptr;
        uint32_t availIn = 0;
        s.next_out = out.buffer;
        s.avail_out = out.capacity;
        for (;;) {
            result = FeedInput(source, input, remaining, availIn, nextIn);
            if (result != kUnpackOk)
                break;
            s.next_in = nextIn;
            s.avail_in = availIn;
            // With the input exhausted, the finish call decides whether the stream is complete.
            int flush = availIn == 0 ? Z_FINISH : Z_NO_FLUSH;
            uInt outBefore = s.avail_out, inBefore = s.avail_in;
            r = inflate(&s, flush);
            nextIn = s.next_in;
            availIn = s.avail_in;
            bool progress = s.avail_out != outBefore || s.avail_in != inBefore;
            if (!out.memory && (s.avail_out == 0 || r == Z_STREAM_END)) {
                result = FlushBlock(out, out.capacity - s.avail_out);
                if (result != kUnpackOk)
                    break;
                s.next_out = out.buffer;
                s.avail_out = out.capacity;
            }
            if (r == Z_STREAM_END) {
                // A stream that stops short of the stated length leaves the block's tail unwritten.
                if (out.memory && s.total_out != out.capacity)
                    result = kUnpackDataError;
                else
                    g_lastLibraryError = 0;
                break;
            }
            if (r == Z_OK || (r == Z_BUF_ERROR && progress))
                continue;
            // No progress possible: the input ended early or the output space ran out; or a
            // data or memory error.
            g_lastLibraryError = out.group | kLibraryErrorDecoding | (r & 0xFF);
            result = r == Z_MEM_ERROR ? kUnpackNoMemory : kUnpackDataError;
            break;
        }
        inflateEnd(&s);
    }
    ReleaseOutput(out);
    free(input);
    return result;
}

int Bunzip2(Output& out, PackageSource source, uint32_t length)
{
    uint8_t* input = static_cast<uint8_t*>(malloc(kInputChunk));
    if (!input || !PrepareOutput(out)) {
        free(input);
        return kUnpackNoMemory;
    }

    bz_stream s;
    memset(&s, 0, sizeof s);
    int result;
    int r = BZ2_bzDecompressInit(&s, 0, 0);
    if (r != BZ_OK) {
        g_lastLibraryError = out.group | (r & 0xFF);
        result = r == BZ_MEM_ERROR ? kUnpackNoMemory : kUnpackDataError;
    } else {
        uint32_t remaining = length;
        uint8_t* nextIn = nullptr;
        uint32_t availIn = 0;
        s.next_out = reinterpret_cast<char*>(out.buffer);
        s.avail_out = out.capacity;
        for (;;) {
            result = FeedInput(source, input, remaining, availIn, nextIn);
            if (result != kUnpackOk)
                break;
            s.next_in = reinterpret_cast<char*>(nextIn);
            s.avail_in = availIn;
            unsigned int outBefore = s.avail_out, inBefore = s.avail_in;
            r = BZ2_bzDecompress(&s);
            nextIn = reinterpret_cast<uint8_t*>(s.next_in);
            availIn = s.avail_in;
            bool progress = s.avail_out != outBefore || s.avail_in != inBefore;
            if (!out.memory && (s.avail_out == 0 || r == BZ_STREAM_END)) {
                result = FlushBlock(out, out.capacity - s.avail_out);
                if (result != kUnpackOk)
                    break;
                s.next_out = reinterpret_cast<char*>(out.buffer);
                s.avail_out = out.capacity;
            }
            if (r == BZ_STREAM_END) {
                if (out.memory && (s.total_out_hi32 != 0 || s.total_out_lo32 != out.capacity))
                    result = kUnpackDataError;
                break;
            }
            if (r != BZ_OK) {
                g_lastLibraryError = out.group | kLibraryErrorDecoding | (r & 0xFF);
                result = r == BZ_MEM_ERROR ? kUnpackNoMemory : kUnpackDataError;
                break;
            }
            // The library waits for input that cannot come (the stream was cut short), or has
            // no room left in the destination block.
            if (!progress && (availIn != 0 || remaining == 0)) {
                result = kUnpackDataError;
                break;
            }
        }
        BZ2_bzDecompressEnd(&s);
    }
    ReleaseOutput(out);
    free(input);
    return result;
}

Output FileOutput(HANDLE dest, uint32_t* checksum, uint32_t* count, uint32_t group,
                  uint32_t limit = 0xFFFFFFFF)
{
    Output out = {dest, nullptr, 0, checksum, count, false, group, limit, 0};
    return out;
}

Output MemoryOutput(void* dest, uint32_t capacity, uint32_t group)
{
    Output out = {INVALID_HANDLE_VALUE, static_cast<uint8_t*>(dest), capacity, nullptr, nullptr,
                  true, group, capacity, 0};
    return out;
}

// Reads the method byte and works out the stream length that follows it; a packed length of 0
// stands for the rest of the source (of a file, or of the data area's current piece). A failed
// read is a read error, never a data error.
int ReadMethod(PackageSource source, uint32_t packedLength, uint8_t* method, uint32_t* remaining)
{
    if (ReadPackageData(source, method, 1) != kReadOk)
        return kUnpackReadError;
    if (packedLength != 0) {
        *remaining = packedLength - 1;
    } else if (source.dataArea) {
        *remaining = g_setup.bytesRemaining;
    } else {
        uint32_t size = GetFileSizeKeepPosition(source.file);
        uint32_t position = GetFilePosition(source.file);
        *remaining = size > position ? size - position : 0;
    }
    return kUnpackOk;
}

} // namespace

int InflateToFile(HANDLE dest, PackageSource source, uint32_t length, uint32_t* checksum,
                  uint32_t* count)
{
    Output out = FileOutput(dest, checksum, count, kLibraryErrorZlibFile);
    return Inflate(out, source, length);
}

int Bunzip2ToFile(HANDLE dest, PackageSource source, uint32_t length, uint32_t* checksum,
                  uint32_t* count)
{
    Output out = FileOutput(dest, checksum, count, kLibraryErrorBzip2File);
    return Bunzip2(out, source, length);
}

int InflateToMemory(void* dest, PackageSource source, uint32_t capacity, uint32_t length)
{
    Output out = MemoryOutput(dest, capacity, kLibraryErrorZlibMemory);
    return Inflate(out, source, length);
}

int Bunzip2ToMemory(void* dest, PackageSource source, uint32_t capacity, uint32_t length)
{
    Output out = MemoryOutput(dest, capacity, kLibraryErrorBzip2Memory);
    return Bunzip2(out, source, length);
}

int UnpackToFile(HANDLE dest, PackageSource source, uint32_t packedLength, uint32_t* checksum,
                 uint32_t* count)
{
    return UnpackToFileWithin(dest, source, packedLength, 0xFFFFFFFF, checksum, count);
}

int UnpackToFileWithin(HANDLE dest, PackageSource source, uint32_t packedLength, uint32_t limit,
                       uint32_t* checksum, uint32_t* count)
{
    if (checksum)
        *checksum = 0;
    if (count)
        *count = 0;
    uint8_t method;
    uint32_t remaining;
    int r = ReadMethod(source, packedLength, &method, &remaining);
    if (r != 0)
        return r;
    if (remaining == 0)
        return kUnpackOk;
    Output out;
    switch (method) {
    case kPackedZlib:
        out = FileOutput(dest, checksum, count, kLibraryErrorZlibFile, limit);
        return Inflate(out, source, remaining);
    case kPackedBzip2:
        out = FileOutput(dest, checksum, count, kLibraryErrorBzip2File, limit);
        return Bunzip2(out, source, remaining);
    default:
        return kUnpackDataError;
    }
}

int UnpackToMemory(void* dest, PackageSource source, uint32_t capacity, uint32_t packedLength)
{
    uint8_t method;
    uint32_t remaining;
    int r = ReadMethod(source, packedLength, &method, &remaining);
    if (r != 0)
        return r;
    // An empty stream fills only an empty block.
    if (remaining == 0)
        return capacity == 0 ? kUnpackOk : kUnpackDataError;
    switch (method) {
    case kPackedZlib:
        return InflateToMemory(dest, source, capacity, remaining);
    case kPackedBzip2:
        return Bunzip2ToMemory(dest, source, capacity, remaining);
    default:
        return kUnpackDataError;
    }
}

void ComputeFileChecksum(HANDLE file, uint32_t* checksum)
{
    *checksum = 0;
    uint8_t* buffer = static_cast<uint8_t*>(malloc(kChecksumBlock));
    if (!buffer)
        return;
    uint32_t left = GetFileSizeKeepPosition(file);
    while (left != 0) {
        uint32_t n = left < kChecksumBlock ? left : kChecksumBlock;
        if (ReadFileBytes(file, buffer, n) != 0)
            break;
        *checksum = RotateAddChecksum(*checksum, buffer, n);
        left -= n;
    }
    free(buffer);
}
