// The builder's packed-stream encoders and decoders. A packed stream is one method byte
// (kPackedZlib or kPackedBzip2) followed by the complete compressed stream.
//
// Every routine returns an UnpackResult (package_format.h): 0 success, 1 data or library error,
// 2 out of memory, 3 read error on the source, 4 write error on the destination. A file
// exception raised while reading gives 3, while writing 4; any other exception gives 1. No
// exception leaves these routines.
#pragma once

#include <stdint.h>

#include "classlib.h"
#include "package_format.h"

// Called after each input chunk of at least one byte: progress = previous value + chunk length
// / divisor, starting from the progress start given by the caller.
typedef void (*PackProgressProc)(uint32_t progress, void* user);

// Byte count meaning "the source's whole length".
const uint32_t kWholeSource = 0xFFFFFFFF;

// Compresses the next count bytes of source (zlib level 9) into dest, or only counts the
// compressed bytes when dest is null. *packed receives the compressed length. A count of 0
// returns 0 at once (and leaves *packed untouched). progress may be null.
int DeflateStream(CFile* dest, CFile* source, uint32_t count, uint32_t* packed,
                  PackProgressProc progress, void* user, uint32_t progressStart, uint32_t divisor);
// The same with bzip2 (block size 9, verbosity 0, default work factor).
int Bzip2Stream(CFile* dest, CFile* source, uint32_t count, uint32_t* packed,
                PackProgressProc progress, void* user, uint32_t progressStart, uint32_t divisor);

// The same over a block in memory, without progress; length 0 returns 0, *packed untouched.
int DeflateBlock(CFile* dest, const void* data, uint32_t length, uint32_t* packed);
int Bzip2Block(CFile* dest, const void* data, uint32_t length, uint32_t* packed);

// A digest of a run of bytes, by which two reads of a source are known to have given the same
// bytes: 128 bits over 8-byte words, whatever pieces the bytes come in. Not a defence against
// a made collision, which only the author of both files could make.
class ReadDigest
{
public:
    void Add(const uint8_t* data, size_t count);
    // The digest of the bytes added so far (their count included); Add may go on after it.
    void Value(uint64_t out[2]) const;
    bool operator==(const ReadDigest& other) const;
    bool operator!=(const ReadDigest& other) const { return !(*this == other); }

private:
    uint64_t m_a = 0x243F6A8885A308D3ull, m_b = 0x13198A2E03707344ull;
    uint64_t m_count = 0;
    uint8_t m_pending[8] = {};
};

// What one read of a source gave: its bytes' count, RotateAddChecksum and digest.
struct SourceRead
{
    uint32_t count = 0;
    uint32_t checksum = 0;
    ReadDigest digest;
    void Add(const uint8_t* data, UINT n);
};

// What PackStream's reads of a source found. A source that another program changes while it is
// packed can give each read other bytes, or fewer than asked: the stream written is then not to
// be kept (steady false). When steady, every read gave the same size bytes, and read holds them.
struct SourceReads
{
    bool steady = true;
    SourceRead read;
};

// Writes one packed stream of the next size bytes of source to dest: the smaller of the zlib
// and the bzip2 stream (bzip2 when they are equal), or the zlib stream when zlibOnly is set.
// Progress climbs from 0 to about size: through the zlib trial, the bzip2 trial and the output
// of the chosen stream, a third each; with zlibOnly once from 0 to size. Each trial reads the
// source again. When reads is given it receives what the reads gave (the checksum of the bytes
// packed among it), and reads that disagree or end early return 0 with reads->steady false;
// without it they return 3, a read error.
int PackStream(CFile* dest, CFile* source, uint32_t size, PackProgressProc progress, void* user,
               bool zlibOnly, SourceReads* reads = nullptr);

// Told before each read of a source by PackStream after its first (the source at its start
// again) with the count of reads done, and once after its last read with the count of all. None
// but in tests, which change the source there as another program might.
typedef void (*SourceReadObserver)(unsigned readsDone, bool last);
void SetSourceReadObserver(SourceReadObserver observer);
// The same choice for a block in memory, without progress.
int PackBlock(CFile* dest, const void* data, uint32_t length);

// The trial output that PackStream and PackBlock keep in memory before they move it to a
// temporary file; 0 (the default) follows the free memory. Returns the previous setting. For
// tests.
size_t SetTrialMemoryLimit(size_t bytes);

// Reads a method byte from source and decodes the stream that follows it into dest (or only
// counts the bytes when dest is null); length includes the method byte, 0 means the
// rest of the source after the method byte. *unpacked receives the decoded length.
int UnpackStream(CFile* dest, CFile* source, uint32_t length, uint32_t* unpacked);
// Decode length stream bytes, writing 32,768-byte blocks; *unpacked grows by each block.
int InflateStream(CFile* dest, CFile* source, uint32_t length, uint32_t* unpacked);
int Bunzip2Stream(CFile* dest, CFile* source, uint32_t length, uint32_t* unpacked);
