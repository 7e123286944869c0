/*
 * Rebuilds data from a base and a stream of commands, each of which adds literal bytes, copies a
 * range of the base, or does both in that order. RunDeltaCommands decodes one command at a time,
 * checks it completely and passes its bytes to an output block that is checksummed and written
 * whenever it is full. Copy offsets are relative to the end of the previous copy, so commands can
 * only be run in sequence from the start.
 */
#include "delta.h"

#include <string.h>

#include "package_format.h"

// The first byte selects the form: 0x80 to 0xBF is one byte, below 0x80 two bytes, from 0xC0 three
// or seven. False means that the input ends too early; value and used are then left untouched.
bool DecodeDeltaOffset(const uint8_t* p, uint32_t avail, int64_t* value, uint32_t* used)
{
    if (avail < 1)
        return false;
    uint8_t o = p[0];
    if (o >= 0x80 && o < 0xC0) {
        // Six bits with sign: 0x85 gives 5, and 0xBF gives 63 - 64 = -1.
        int32_t v = o & 0x3F;
        if (v & 0x20)
            v -= 0x40;
        *value = v;
        *used = 1;
        return true;
    }
    if (o < 0x80) {
        if (avail < 2)
            return false;
        // Fifteen bits with sign, moved outwards by 32: the bytes 01 00 give 256 + 32 = 288, and
        // 7F FF give -1 - 32 = -33.
        int32_t v = ((o & 0x7F) << 8) | p[1];
        if (v & 0x4000)
            v -= 0x8000;
        // The one-byte form covers -32 to 31, so the two-byte form starts beyond it.
        *value = v >= 0 ? v + 32 : v - 32;
        *used = 2;
        return true;
    }
    if (avail < 3)
        return false;
    int32_t v = ((o & 0x3F) << 16) | (p[1] << 8) | p[2];
    // The bytes D0 00 00 are reserved as the escape, so the offset they would otherwise mean,
    // 1064992, has to be written in the long form.
    if (v == 0x100000) {
        // Escape: a full 32-bit offset, most significant byte first.
        if (avail < 7)
            return false;
        uint32_t u = (uint32_t(p[3]) << 24) | (uint32_t(p[4]) << 16) | (uint32_t(p[5]) << 8) | p[6];
        *value = int32_t(u);
        *used = 7;
        return true;
    }
    if (v & 0x200000)
        v -= 0x400000;
    // Beyond the two-byte range (-16416 to 16415).
    *value = v >= 0 ? v + 16416 : v - 16416;
    *used = 3;
    return true;
}

bool DecodeDeltaCommand(const uint8_t* p, uint32_t avail, DeltaCommand* command)
{
    if (avail < 1)
        return false;
    uint8_t c = p[0];
    uint32_t used = 1;
    command->literalLength = 0;
    command->copyLength = 0;
    command->offset = 0;
    // 0x80 to 0x9F: 1 to 32 literals and no copy, hence no offset bytes after it.
    if (c >= 0x80 && c < 0xA0) {
        command->literalLength = (c & 0x1F) + 1;
        command->size = used;
        return true;
    }
    if (c == 0) {
        if (avail < 3)
            return false;
        // The long copy continues where the one-byte lengths end at 128. Its maximum is 129 +
        // 65535 = 65664 bytes.
        command->copyLength = 129 + LoadU16(p + 1);
        used = 3;
    } else if (c < 0x80) {
        command->copyLength = c + 1u;
    } else {
        // 0xA0 to 0xFF: 1 to 3 literals and a copy of 2 to 33 bytes. 0xC5, for example, means 2
        // literals and 7 copied bytes.
        command->literalLength = (c >> 5) & 3;
        command->copyLength = (c & 0x1F) + 2u;
    }
    uint32_t offsetBytes;
    if (!DecodeDeltaOffset(p + used, avail - used, &command->offset, &offsetBytes))
        return false;
    command->size = used + offsetBytes;
    return true;
}

namespace {

// The output side of a run: one block filled and written as it fills up.
struct DeltaOutput {
    const DeltaIo* io;
    uint8_t* block;
    uint32_t fill;
    uint32_t checksum;
    uint32_t count;
};

DeltaResult FlushDeltaOutput(DeltaOutput& out)
{
    if (out.fill == 0)
        return kDeltaOk;
    // Checksum and count are updated before the write, so they include a block whose write then
    // fails.
    out.checksum = RotateAddChecksum(out.checksum, out.block, out.fill);
    out.count += out.fill;
    int r = out.io->write(out.io->context, out.block, out.fill);
    out.fill = 0;
    if (r == 3)
        return kDeltaWriteFull;
    return r == 0 ? kDeltaOk : kDeltaWriteFailed;
}

// A full block is flushed at once, so there is always room on entry. A length of 0 never touches
// bytes.
DeltaResult AppendDeltaOutput(DeltaOutput& out, const uint8_t* bytes, uint32_t length)
{
    while (length != 0) {
        uint32_t room = kDeltaOutputBlock - out.fill;
        uint32_t n = length < room ? length : room;
        memcpy(out.block + out.fill, bytes, n);
        out.fill += n;
        bytes += n;
        length -= n;
        if (out.fill == kDeltaOutputBlock) {
            DeltaResult r = FlushDeltaOutput(out);
            if (r != kDeltaOk)
                return r;
        }
    }
    return kDeltaOk;
}

} // namespace

// outBlock must hold kDeltaOutputBlock bytes, and copyBuffer the longest copy, 65664 bytes.
DeltaResult RunDeltaCommands(const DeltaStreams& streams, const DeltaIo& io, uint64_t limit,
                             uint8_t* outBlock, uint8_t* copyBuffer, uint32_t* checksum,
                             uint32_t* count)
{
    DeltaOutput out = {&io, outBlock, 0, 0, 0};
    uint64_t produced = 0;
    int64_t basePosition = 0;
    uint32_t command = 0, literal = 0;
    DeltaResult result = kDeltaOk;
    while (command < streams.commandLength) {
        // The whole command is checked against both streams and the base before a byte of it
        // reaches the output.
        DeltaCommand c;
        if (!DecodeDeltaCommand(streams.commands + command, streams.commandLength - command, &c)) {
            result = kDeltaBadCommand;
            break;
        }
        if (c.literalLength != 0 && !streams.literals) {
            result = kDeltaNoLiterals;
            break;
        }
        // literal never exceeds literalLength, so the subtraction cannot wrap.
        if (c.literalLength > streams.literalLength - literal) {
            result = kDeltaLiteralOverrun;
            break;
        }
        // After a copy of base bytes 0 to 99, an offset of -20 starts the next copy at 80, and an
        // offset of 0 continues at 100.
        int64_t from = basePosition + c.offset;
        if (c.copyLength != 0 &&
            (from < 0 || uint64_t(from) + c.copyLength > io.baseLength)) {
            result = kDeltaBaseRange;
            break;
        }
        if (produced + c.literalLength + c.copyLength > limit) {
            result = kDeltaTooLong;
            break;
        }
        command += c.size;
        result = AppendDeltaOutput(out, streams.literals + literal, c.literalLength);
        if (result != kDeltaOk)
            break;
        literal += c.literalLength;
        if (c.copyLength != 0) {
            if (!io.readBase(io.context, uint64_t(from), copyBuffer, c.copyLength)) {
                result = kDeltaBaseRead;
                break;
            }
            result = AppendDeltaOutput(out, copyBuffer, c.copyLength);
            if (result != kDeltaOk)
                break;
            // Only a copy moves the base position; literals leave it alone.
            basePosition = from + c.copyLength;
        }
        produced += c.literalLength + c.copyLength;
        // Reports the bytes already flushed, which can lag behind produced by a partly filled
        // block.
        if (io.progress)
            io.progress(io.context, out.count);
    }
    // After an error the partly filled block is dropped, so checksum and count cover just the
    // blocks that were handed to write.
    if (result == kDeltaOk)
        result = FlushDeltaOutput(out);
    *checksum = out.checksum;
    *count = out.count;
    return result;
}
