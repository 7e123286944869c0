// The pieces the benchmarks share: a reproducible corpus of text-like, executable-like and
// incompressible bytes, a clock, and the plain zlib-9 and bzip2-9 passes they are compared with.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

class CFile;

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
// appended to out (one output file for all the passes of a run, as a build has one data area:
// making a file per pass would add the cost of creating it). Returns the compressed length.
uint64_t PlainZlib(const char* path, CFile& out);
uint64_t PlainBzip2(const char* path, CFile& out);
