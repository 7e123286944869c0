// Reproducible bytes that do not compress to nothing, for the installation tests.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

inline std::vector<uint8_t> Bytes(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        v[i] = uint8_t(seed >> 16);
    }
    return v;
}
