// Test-side writer of delta-patch commands: builds command and literal streams from a list of
// operations, choosing the shortest offset form for each copy, so that tests can describe a
// patch by what it does.
#pragma once

#include <stdint.h>

#include <vector>

// Appends the encoded offset (relative to the base position).
void EncodeDeltaOffset(std::vector<uint8_t>& out, int64_t offset);
// Forces the four-byte escape form for any 32-bit offset.
void EncodeDeltaOffsetEscaped(std::vector<uint8_t>& out, int32_t offset);

struct DeltaWriter {
    std::vector<uint8_t> commands;
    std::vector<uint8_t> literals;
    int64_t basePosition = 0;

    // A literal run of 1 to 32 bytes (longer runs are split).
    void Literal(const std::vector<uint8_t>& bytes);
    // A copy of length bytes (2 to 65664; longer copies are split) from absolute base position.
    void Copy(int64_t from, uint32_t length);
    // Literal run of 1 to 3 bytes fused with a copy of 2 to 33 bytes (command 0xA0 to 0xFF).
    void LiteralThenCopy(const std::vector<uint8_t>& bytes, int64_t from, uint32_t length);
};
