// Delta patches: a file rebuilt from an installed base file and a patch made of two streams, a
// command stream and a literal stream.
//
// Command byte C (little-endian u16 where one follows):
//   0x00         copy 129 + u16 bytes (129 to 65664) from the base; an offset follows
//   0x01 - 0x7F  copy C + 1 bytes (2 to 128) from the base; an offset follows
//   0x80 - 0x9F  literal run of (C & 0x1F) + 1 bytes (1 to 32) from the literal stream
//   0xA0 - 0xFF  literal run of (C >> 5) & 3 bytes (1 to 3), then a copy of (C & 0x1F) + 2 bytes
//                (2 to 33); an offset follows
// Offset, signed and relative to the base position, by its first byte O:
//   0x80 - 0xBF  one byte: O & 0x3F as a 6-bit signed number (-32 to 31)
//   0x00 - 0x7F  two bytes O, B: 15-bit signed ((O & 0x7F) << 8 | B), moved away from zero by 32
//   0xC0 - 0xFF  three bytes O, B1, B2: 22-bit signed, moved away from zero by 16416; the value
//                0x100000 is an escape: four more bytes (most significant first) give the offset
// A copy reads its bytes at base position + offset; afterwards the base position is that place
// plus the copy's length.
#pragma once

#include <stdint.h>

#include "data_area.h"

// Longest single copy (command 0x00 with u16 65535).
const uint32_t kDeltaLongestCopy = 129 + 65535;
// The rebuilt file is written in blocks of this size.
const uint32_t kDeltaOutputBlock = 32768;

// One offset at p with avail bytes readable: the value and the bytes it takes; false when the
// offset runs past avail.
bool DecodeDeltaOffset(const uint8_t* p, uint32_t avail, int64_t* value, uint32_t* used);

// One decoded command.
struct DeltaCommand {
    uint32_t literalLength;  // literal bytes, taken first
    uint32_t copyLength;     // bytes copied from the base afterwards (0: none)
    int64_t offset;          // copy offset, relative to the base position
    uint32_t size;           // command bytes taken, offset included
};
// Decodes the command at p (avail bytes left in the command stream); false when the command or
// its offset runs past the stream.
bool DecodeDeltaCommand(const uint8_t* p, uint32_t avail, DeltaCommand* command);

// How a patch run ended.
enum DeltaResult {
    kDeltaOk = 0,
    kDeltaBadCommand,     // a command or its offset runs past the command stream
    kDeltaNoLiterals,     // a literal run but the patch has no literal stream
    kDeltaLiteralOverrun, // a literal run past the end of the literal stream
    kDeltaBaseRange,      // a copy outside the base file
    kDeltaBaseRead,       // the base could not be read
    kDeltaTooLong,        // the output would grow beyond the size the entry announces
    kDeltaWriteFull,      // the output's disk is full
    kDeltaWriteFailed,    // any other write failure
};

// Where a patch run reads its base and puts its output.
struct DeltaIo {
    void* context;
    uint64_t baseLength;
    // Reads length bytes of the base at position (inside the base); true on success.
    bool (*readBase)(void* context, uint64_t position, uint8_t* buffer, uint32_t length);
    // Writes a finished block: 0, 2 (failure) or 3 (disk full), as WriteFileBytes.
    int (*write)(void* context, const uint8_t* block, uint32_t length);
    // Called after each command with the bytes written so far; may be null.
    void (*progress)(void* context, uint32_t written);
};

// The patch's streams; literals is null when the patch has no literal stream.
struct DeltaStreams {
    const uint8_t* commands;
    uint32_t commandLength;
    const uint8_t* literals;
    uint32_t literalLength;
};

// Runs every command: output goes through io.write in blocks of kDeltaOutputBlock; the output
// may not exceed limit bytes. outBlock holds kDeltaOutputBlock bytes, copyBuffer
// kDeltaLongestCopy bytes. checksum and count receive the RotateAddChecksum and number of the
// bytes written (also after a failure: of what was written until then).
DeltaResult RunDeltaCommands(const DeltaStreams& streams, const DeltaIo& io, uint64_t limit,
                             uint8_t* outBlock, uint8_t* copyBuffer, uint32_t* checksum,
                             uint32_t* count);

// ---- Applying a patch to files -----------------------------------------------------------------

// Reads one patch stream from source: a flags byte (bit 0 packed, bit 1 u32 length, bit 2 u32
// packed length; u16 otherwise), the length, the packed length when packed, then the body (raw,
// or a packed stream that unpacks to the length). A length of 0 gives no body (null). 0, or an
// error state with its argument set (12 memory, 18 read error, 31 damaged); a cancelled unpack
// gives kStateCancelled without argument.
int ReadDeltaStream(PackageSource source, uint8_t** body, uint32_t* length);

// Rebuilds the entry's file from the base in tempPath and the patch data read from source (from
// the data area it first seeks to the entry's offset): written under tempPath with the extension
// ".$AA" (last letter increased while taken), checked against the entry's size and checksum
// (ConfirmDataError decides on a mismatch), then renamed to tempPath in place of the base.
// Progress moves between progressStart and progressEnd. false with the error state set; the
// output file is then deleted (the base stays for the caller).
bool ApplyDeltaPatch(const uint8_t* entry, const char* tempPath, uint32_t progressStart,
                     uint32_t progressEnd, PackageSource source);
