// Path macros: folder names written between two "#" ("#Windows#", "#InstallDir#", ...) in the
// package's texts, replaced at installation time. Tokens are compared without regard to case;
// an unknown token expands to nothing; a "#" without a second one stays as it stands.
#pragma once

#include <stdint.h>

// The size of the expansion's work buffer; callers that ask for the length first pass it.
const uint32_t kMacroWorkSize = 65500;

// buffer holds one token with both "#" (and room for kMacroValueSize bytes); it is replaced by
// the token's value. When the value cannot be had and there is no fallback, the buffer keeps the
// token.
void GetMacroValue(char* buffer);
const uint32_t kMacroValueSize = 1024;

// Expands source into destination (size bytes, at most size - 1 characters and a NUL; with no
// destination only the length is worked out). Returns the expanded length.
uint32_t ExpandMacros(char* destination, const char* source, uint32_t size);

// The target of the current version's entry whose relative name is name (letter case ignored),
// else name with its macros expanded, into destination (kPathSize bytes).
void ResolveEntryPath(char* destination, const char* name);
