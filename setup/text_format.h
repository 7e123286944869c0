// Text shaping for the wizard's messages and progress display: an argument put into an author's
// message in place of "%s" (never used as a format string), and a path shortened with "...".
#pragma once

#include <stdint.h>

// Copies text into destination (capacity bytes, always terminated when capacity > 0), with the
// first "%s" replaced by argument as plain text; any other '%' stays as written. The result is
// cut at the capacity.
void SubstituteArgument(char* destination, uint32_t capacity, const char* text,
                        const char* argument);

// Shortens path in place to at most n characters by replacing middle folders with "...".
// A path not longer than n stays. Otherwise the kept head is the text up to the first
// backslash, extended folder by folder (each at least 4 characters before the last backslash)
// while head + "..." + the text from the last backslash stays within n. When even the shortest
// form (or a path without two backslashes far enough apart) is longer than n, the result is
// "..." followed by the path's last n - 3 characters.
void CompactPathWithEllipsis(char* path, uint32_t n);
