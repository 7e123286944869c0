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

// Writes one packed stream of the next size bytes of source to dest: the smaller of the zlib
// and the bzip2 stream (bzip2 when they are equal), or the zlib stream when zlibOnly is set.
// Progress climbs from 0 to about size: through the zlib trial, the bzip2 trial and the output
// of the chosen stream, a third each; with zlibOnly once from 0 to size. When checksum is given
// it receives the RotateAddChecksum of the bytes read from the source (one pass of them), so
// that the caller need not read the source again for it.
int PackStream(CFile* dest, CFile* source, uint32_t size, PackProgressProc progress, void* user,
               bool zlibOnly, uint32_t* checksum = nullptr);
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
