// The package container shared by the builder, the installation program and the uninstaller:
// the marker in front of a record stream, the record header, the end record, the record ids,
// the rules for walking a stream, the file checksum and the packed-stream method values.
// Pure byte-level code: no platform calls, no class library, no exceptions.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The package marker is a u16 followed by a u32 (little-endian). The two halves are kept and
// compared separately so that no program holds the six marker bytes in a row.
const uint16_t kPackageMarkerWord = 0x7777;
const uint32_t kPackageMarkerTag = 0x48295467;
const uint32_t kPackageMarkerSize = 6;

// Setup finds its package only when the marker begins inside this range of file offsets.
const uint32_t kPackageMarkerFirstOffset = 1020;
const uint32_t kPackageMarkerLastOffset = 199994;

// Record ids.
enum PackageRecordId : uint16_t {
    kRecordSetupSettings = 0x1435,
    kRecordWizardBitmaps = 0x1436,
    kRecordBackgroundBitmap = 0x1437,
    kRecordBackgroundTitle = 0x1438,
    kRecordPluginImage = 0x1439,
    kRecordFileEntryList = 0x143A,
    kRecordPreviewSelector = 0x143B,
    kRecordBackgroundTitleStyle = 0x143D,
    kRecordVersionRecord = 0x143E,
    kRecordUninstallerImage = 0x143F,
    kRecordIniEntryList = 0x1440,
    kRecordRegistryEntryList = 0x1441,
    kRecordTextFileEditList = 0x1442,
    kRecordBackgroundSizes = 0x1444,
    kRecordVersionUninstallData = 0x1445,
    kRecordPluginData = 0x1446,
    kRecordEnd = 0x7F7F,
    // Uninstall data.
    kRecordTextList = 0x1234,
    kRecordFileList = 0x1235,
    kRecordShortcutList = 0x1236,
    kRecordRegistryList = 0x1237,
    kRecordExtensionList = 0x1239,
    kRecordUninstallSettings = 0x123A,
};

// Record header flags.
const uint16_t kRecordFlagPacked = 0x0001;        // body = u32 unpacked length + packed stream
const uint16_t kRecordFlagFinalUninstall = 0x0002; // only on the final end record of installed uninstall data

// The 8-byte header in front of every record (u16 id, u16 flags, u32 body size).
struct PackageRecordHeader {
    uint16_t id;
    uint16_t flags;
    uint32_t size;
};
const uint32_t kRecordHeaderSize = 8;

// The end record of a package is followed by a u32: the data-area bytes in the same file.
const uint32_t kEndRecordTrailerSize = 4;

// A packed body starts with the u32 unpacked length.
const uint32_t kPackedBodyLengthSize = 4;

// The largest record body, unpacked, that a package may hold (256 MB). The builder refuses to
// write a larger one, and the readers refuse a stated length above it before they allocate
// anything, so a damaged length field cannot make them commit gigabytes. The largest records of
// a real project stay far below: a version's file-entry list takes some 100 to 3,000 bytes per
// file (entries cannot exceed 64 KB), and the wizard bitmaps of all pages together are a few
// megabytes; the 32-bit installation program holds every record in memory at once besides.
const uint32_t kMaxRecordBodySize = 0x10000000;

// Method byte in front of every packed stream.
enum PackedMethod : uint8_t {
    kPackedZlib = 1,   // RFC 1950 zlib stream
    kPackedBzip2 = 2,  // bzip2 stream
};

// Result of every packer and unpacker.
enum UnpackResult {
    kUnpackOk = 0,
    kUnpackDataError = 1,   // data or library error, unknown method, stream ends early, output too long
    kUnpackNoMemory = 2,
    kUnpackReadError = 3,
    kUnpackWriteError = 4,
};

// Little-endian field access without alignment requirements.
inline uint16_t LoadU16(const void* p)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline uint32_t LoadU32(const void* p)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}
inline void StoreU16(void* p, uint16_t v)
{
    uint8_t* b = static_cast<uint8_t*>(p);
    b[0] = static_cast<uint8_t>(v);
    b[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreU32(void* p, uint32_t v)
{
    uint8_t* b = static_cast<uint8_t*>(p);
    b[0] = static_cast<uint8_t>(v);
    b[1] = static_cast<uint8_t>(v >> 8);
    b[2] = static_cast<uint8_t>(v >> 16);
    b[3] = static_cast<uint8_t>(v >> 24);
}

// Header bytes <-> header.
PackageRecordHeader DecodeRecordHeader(const void* bytes);
void EncodeRecordHeader(const PackageRecordHeader& header, void* bytes);

// What a reader does with a record whose header it has just read.
enum RecordStep {
    kRecordStepSkip,  // size 0 (and not an end record): go on with the next header
    kRecordStepEnd,   // an end record: the stream ends here, whatever its size
    kRecordStepBody,  // a record with a body: dispatch on its id (unwanted ids are skipped too)
};
RecordStep ClassifyRecord(const PackageRecordHeader& header);

// Position of the next header: the position right after this header + its body size.
inline uint64_t NextRecordPosition(uint64_t afterHeader, const PackageRecordHeader& header)
{
    return afterHeader + header.size;
}

// Walks a record stream held in memory. Start with position 0 (the first header).
struct RecordCursor {
    const uint8_t* data;
    uint32_t length;
    uint32_t position;
};
enum RecordWalk {
    kWalkRecord,     // header and body are valid; the cursor stands at the next header
    kWalkEnd,        // the end record; the cursor stands right after its header
    kWalkShort,      // the header or the body runs past the end of the data (read error)
};
// Returns the next record with a body, skipping records of size 0.
RecordWalk NextRecord(RecordCursor& cursor, PackageRecordHeader* header, const uint8_t** body);

// Checksum of file data: start with 0 (or a previous value); for every byte rotate the value
// left by one bit, then add the byte.
uint32_t RotateAddChecksum(uint32_t checksum, const void* data, size_t length);

// The first position p in [0, length - 6] holding the u16 marker word followed by the u32 tag,
// or null (also when length < 6).
const uint8_t* FindPackageMarker(const void* buffer, uint32_t length, uint32_t tag);
inline uint8_t* FindPackageMarker(void* buffer, uint32_t length, uint32_t tag)
{
    return const_cast<uint8_t*>(FindPackageMarker(static_cast<const void*>(buffer), length, tag));
}
