/*
 * Converts record headers between their stored bytes and a struct, walks a record stream in
 * memory, runs a checksum and searches a buffer for the marker. NextRecord decodes a header, lets
 * ClassifyRecord choose the step and keeps its place in the caller's cursor alone, so repeated
 * calls with one cursor go through the stream. Bodies are handed out as pointers into the caller's
 * data, still packed if their flag says so.
 */
#include "package_format.h"

PackageRecordHeader DecodeRecordHeader(const void* bytes)
{
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    PackageRecordHeader h;
    h.id = LoadU16(b);
    h.flags = LoadU16(b + 2);
    h.size = LoadU32(b + 4);
    return h;
}

void EncodeRecordHeader(const PackageRecordHeader& header, void* bytes)
{
    uint8_t* b = static_cast<uint8_t*>(bytes);
    StoreU16(b, header.id);
    StoreU16(b + 2, header.flags);
    StoreU32(b + 4, header.size);
}

RecordStep ClassifyRecord(const PackageRecordHeader& header)
{
    // Tested before the size, because an end record of size 0 would otherwise be skipped and the
    // walk would run on behind it.
    if (header.id == kRecordEnd)
        return kRecordStepEnd;
    if (header.size == 0)
        return kRecordStepSkip;
    return kRecordStepBody;
}

RecordWalk NextRecord(RecordCursor& cursor, PackageRecordHeader* header, const uint8_t** body)
{
    for (;;) {
        // A stream that stops without an end record ends here as short. Testing the position first
        // keeps the subtraction from wrapping.
        if (cursor.position > cursor.length || cursor.length - cursor.position < kRecordHeaderSize)
            return kWalkShort;
        PackageRecordHeader h = DecodeRecordHeader(cursor.data + cursor.position);
        uint32_t after = cursor.position + kRecordHeaderSize;
        if (header)
            *header = h;
        switch (ClassifyRecord(h)) {
        case kRecordStepEnd:
            cursor.position = after;
            if (body)
                *body = cursor.data + after;
            return kWalkEnd;
        case kRecordStepSkip:
            cursor.position = after;
            continue;
        case kRecordStepBody:
            // The size is compared with the room left, since after + h.size could wrap. On failure
            // the cursor stays at this header, though *header is already filled.
            if (h.size > cursor.length - after)
                return kWalkShort;
            if (body)
                *body = cursor.data + after;
            cursor.position = after + h.size;
            return kWalkRecord;
        }
    }
}

uint32_t RotateAddChecksum(uint32_t checksum, const void* data, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // Data may be fed in pieces if the result is passed on. From 0x80000000, a byte 5 gives 1 + 5
    // = 6.
    for (size_t i = 0; i < length; ++i)
        checksum = ((checksum << 1) | (checksum >> 31)) + p[i];
    return checksum;
}

const uint8_t* FindPackageMarker(const void* buffer, uint32_t length, uint32_t tag)
{
    if (length < kPackageMarkerSize)
        return nullptr;
    const uint8_t* b = static_cast<const uint8_t*>(buffer);
    for (uint32_t p = 0; p <= length - kPackageMarkerSize; ++p) {
        if (LoadU16(b + p) == kPackageMarkerWord && LoadU32(b + p + 2) == tag)
            return b + p;
    }
    return nullptr;
}
