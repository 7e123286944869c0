// Rules of target paths and temporary names that need no file system: which entry names may be
// placed below a folder, how the next temporary name is formed, and the free-space comparison.
#pragma once

#include <stdint.h>

// A name from a package that is appended to a target folder (a relative name with sub-folders,
// or a file name) stays inside that folder: it is not empty, does not start with a backslash or
// slash, holds no colon (no drive, no stream) and no component made of dots and blanks only
// with two dots or more ("..", "...", ".. "). Both separators count, as the file system accepts
// either.
bool IsSafeEntryName(const char* name);

// The next temporary name after path: its last character, a capital letter, is increased by one.
// false when it is already 'Z' (or not a capital letter): the search has run out, and no
// character that could change the path's meaning is ever produced.
bool NextTemporaryName(char* path);

// Free space as the free-space routine reports it: kilobytes, or one of these codes.
const int32_t kFreeSpaceUnknown = -1;
const int32_t kFreeSpaceTooLarge = -2;  // more kilobytes than an i32 holds (2 TB and more)
// Kilobytes of a byte count as an i32; kFreeSpaceTooLarge when they do not fit.
int32_t FreeBytesToKb(uint64_t bytes);
// Whether neededKb do not fit into freeKb; an unknown or too large free space is always enough.
bool IsSpaceShort(uint64_t neededKb, int32_t freeKb);
// size rounded up to a whole number of clusters (a cluster size of 0 counts as 1 byte).
uint64_t RoundToClusters(uint64_t size, uint32_t clusterBytes);
