// The pieces the benchmarks share: a reproducible corpus of text-like, executable-like and
// incompressible bytes, a clock, and the plain zlib-9 and bzip2-9 passes they are compared with.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

// Starts the pseudo-random sequence of the corpus over (each benchmark has its own seed).
void SeedCorpus(uint32_t seed);
// The next number of the sequence.
uint32_t NextRandom();

// Words, numbers, commas and CR LF line ends.
void MakeText(std::vector<uint8_t>& out, size_t size);
// Code-like bytes: frequent opcodes, call/jump offsets, immediates, zero padding, string and
// pointer tables.
void MakeExecutable(std::vector<uint8_t>& out, size_t size);
// Incompressible bytes.
void MakeRandom(std::vector<uint8_t>& out, size_t size);

// Seconds from the performance counter.
double Now();

// A plain pass: the library over the file in 8192-byte chunks, 32,768-byte output blocks
// written to outPath. Returns the compressed length.
uint64_t PlainZlib(const char* path, const char* outPath);
uint64_t PlainBzip2(const char* path, const char* outPath);
