// What source_writer.exe writes into the source that it rewrites, derived again by the tests to
// say whether an entry holds one moment of that source. Version k of the source of a seed is
// text lines as a log has them: each names the seed, the version and its line, followed by
// hexadecimal digits from a generator of the seed and the version, so that two versions differ
// from their first line on and a version packs about as a log does.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <vector>

// The versions that a rewritten source goes through in turn: rewrite r writes version
// r % kSourceVersions, and the file holds version 0 before the first.
const uint32_t kSourceVersions = 3;

// Version k of the source of the seed, cut to size bytes.
inline std::vector<uint8_t> SourceVersion(uint32_t seed, uint32_t version, size_t size)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(size + 128);
    // xorshift32, whose state must never be 0.
    uint32_t x = seed ^ ((version + 1) * 0x9E3779B9u);
    if (x == 0)
        x = 1;
    for (uint32_t line = 0; bytes.size() < size; line++) {
        char text[128];
        int n = snprintf(text, sizeof text, "%08X version %u line %07u:", seed, version, line);
        // Three words of the generator, hexadecimal: about half of each line does not repeat.
        for (int w = 0; w < 3; w++) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            n += snprintf(text + n, sizeof text - n, " %08X", x);
        }
        n += snprintf(text + n, sizeof text - n, "\r\n");
        bytes.insert(bytes.end(), text, text + n);
    }
    bytes.resize(size);
    return bytes;
}
