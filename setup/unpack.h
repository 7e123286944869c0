// Decoders of packed streams (method byte + zlib or bzip2 stream) and the file checksum.
// Every routine returns an UnpackResult (formats/package_format.h): 0 success, 1 data or library
// error, 2 out of memory, 3 read error on the source, 4 write error on the destination.
// Packed bytes are pulled through ReadPackageData (data_area.h) from a PackageSource: the data
// area across its volumes, or a plain file. A failed read is always UnpackResult 3.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "data_area.h"
#include "package_format.h"

// Set when a library itself fails: group | (library code & 0xFF).
// Groups: 0x1000/0x1100 zlib initialisation/decoding to a file, 0x2000/0x2100 bzip2 to a file,
// 0x3000/0x3100 zlib to memory, 0x4000/0x4100 bzip2 to memory. The zlib decoders reset it to 0
// when they succeed.
extern uint32_t g_lastLibraryError;

const uint32_t kLibraryErrorZlibFile = 0x1000;
const uint32_t kLibraryErrorBzip2File = 0x2000;
const uint32_t kLibraryErrorZlibMemory = 0x3000;
const uint32_t kLibraryErrorBzip2Memory = 0x4000;
const uint32_t kLibraryErrorDecoding = 0x0100;

// Unpacks one packed stream of packedLength bytes (method byte included) from source into the
// file dest. checksum and count (either may be null) are set to 0 first and then receive the
// RotateAddChecksum and the number of the bytes written. A packed length of 0 means the rest of
// the source file. A failed read of the method byte returns the reader's result (1); a failed
// read inside the stream gives 3.
int UnpackToFile(HANDLE dest, PackageSource source, uint32_t packedLength, uint32_t* checksum,
                 uint32_t* count);
// The same for a stream that may write at most limit bytes (a file entry's size): a stream that
// would write more is damaged; it stops before the block that passes the limit, with
// kUnpackDataError, so that it never fills the disk.
int UnpackToFileWithin(HANDLE dest, PackageSource source, uint32_t packedLength, uint32_t limit,
                       uint32_t* checksum, uint32_t* count);
// Back ends: decode length stream bytes (after the method byte), writing 32,768-byte blocks;
// the checksum continues from the value *checksum holds, the count grows by each block.
int InflateToFile(HANDLE dest, PackageSource source, uint32_t length, uint32_t* checksum,
                  uint32_t* count);
int Bunzip2ToFile(HANDLE dest, PackageSource source, uint32_t length, uint32_t* checksum,
                  uint32_t* count);

// Unpacks one packed stream straight into dest, which holds capacity bytes (a record's unpacked
// length). The stream must produce exactly capacity bytes: more or fewer is a data error.
int UnpackToMemory(void* dest, PackageSource source, uint32_t capacity, uint32_t packedLength);
int InflateToMemory(void* dest, PackageSource source, uint32_t capacity, uint32_t length);
int Bunzip2ToMemory(void* dest, PackageSource source, uint32_t capacity, uint32_t length);

// RotateAddChecksum of as many bytes as the file is long, read from the current position in
// blocks of at most 16,384 bytes; 0 when the buffer cannot be allocated.
void ComputeFileChecksum(HANDLE file, uint32_t* checksum);
