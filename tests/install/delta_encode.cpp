/*
 * Turns copies and literal runs into a stream of command bytes, with the literal bytes kept in a
 * second stream. Each copy stores its source as a distance from basePosition, the base offset
 * where the previous copy ended, so operations must be issued in output order. Literals leave
 * basePosition alone. A copy that carries on where the last one ended has distance 0, which takes
 * one byte.
 */
#include "delta_encode.h"

void EncodeDeltaOffset(std::vector<uint8_t>& out, int64_t v)
{
    if (v >= -32 && v <= 31) {
        out.push_back(uint8_t(0x80 | (v & 0x3F)));
    } else if (v >= -16416 && v <= 16415) {
        // Values the one-byte form already covers are skipped, so 32 is stored as 0 and -33 as
        // 0x7FFF. The 15-bit mask keeps the top bit clear, which tells this form from the others.
        int32_t f = int32_t(v >= 0 ? v - 32 : v + 32) & 0x7FFF;
        out.push_back(uint8_t(f >> 8));
        out.push_back(uint8_t(f));
    } else {
        int64_t f = v >= 0 ? v - 16416 : v + 16416;
        // 0x100000 fits in 22 bits but would come out as 0xD0 0x00 0x00, the prefix of the escape
        // form, so it has to be escaped too.
        if (f == 0x100000 || f < -0x200000 || f > 0x1FFFFF) {
            EncodeDeltaOffsetEscaped(out, int32_t(v));
            return;
        }
        uint32_t u = uint32_t(f) & 0x3FFFFF;
        out.push_back(uint8_t(0xC0 | (u >> 16)));
        out.push_back(uint8_t(u >> 8));
        out.push_back(uint8_t(u));
    }
}

void EncodeDeltaOffsetEscaped(std::vector<uint8_t>& out, int32_t v)
{
    out.push_back(0xC0 | 0x10);
    out.push_back(0);
    out.push_back(0);
    uint32_t u = uint32_t(v);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(u >> shift));
}

void DeltaWriter::Literal(const std::vector<uint8_t>& bytes)
{
    for (size_t i = 0; i < bytes.size(); i += 32) {
        size_t n = bytes.size() - i < 32 ? bytes.size() - i : 32;
        commands.push_back(uint8_t(0x80 | (n - 1)));
        literals.insert(literals.end(), bytes.begin() + i, bytes.begin() + i + n);
    }
}

void DeltaWriter::Copy(int64_t from, uint32_t length)
{
    while (length != 0) {
        uint32_t n = length > 65664 ? 65664 : length;
        // A length of 65665 is split into 65662 and 3, because a length of 1 would give command
        // byte 0, which announces the long form.
        if (length - n == 1)
            n -= 2; // never leave a copy of 1 byte
        if (n <= 128) {
            commands.push_back(uint8_t(n - 1));
        } else {
            commands.push_back(0);
            // The length is stored less 129, low byte first, so 65664 becomes 0xFFFF.
            commands.push_back(uint8_t(n - 129));
            commands.push_back(uint8_t((n - 129) >> 8));
        }
        EncodeDeltaOffset(commands, from - basePosition);
        basePosition = from + n;
        from += n;
        length -= n;
    }
}

void DeltaWriter::LiteralThenCopy(const std::vector<uint8_t>& bytes, int64_t from, uint32_t length)
{
    commands.push_back(uint8_t((bytes.size() << 5) | 0x80 | (length - 2)));
    literals.insert(literals.end(), bytes.begin(), bytes.end());
    EncodeDeltaOffset(commands, from - basePosition);
    basePosition = from + length;
}
