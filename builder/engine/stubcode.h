// Stored form of the installer stubs that the builder carries as RCDATA resources 500 and 501:
// a u32 head, then the bytes of a PackedStream combined with a rolling XOR key. The tool that
// stores the stubs at build time and CBuilder::WriteStub both use these two routines, so the
// constant and the key schedule exist in one place only.
#pragma once
#include <stddef.h>
#include <stdint.h>

// Resource ids of the two stub variants and of the plain uninstaller program.
enum { STUB_LARGE_ID = 500, STUB_SMALL_ID = 501, UNINSTALLER_RESOURCE_ID = 503 };

// Turns packed bytes into their stored form in place. The head seeds the key.
void ScrambleStubBytes(uint32_t head, unsigned char* data, size_t length);

// Turns stored bytes back into the packed bytes in place (the inverse of ScrambleStubBytes).
void RestoreStubBytes(uint32_t head, unsigned char* data, size_t length);

// The head that the tool stores in front of a packed stub of the given bytes.
uint32_t MakeStubHead(const unsigned char* packed, size_t length);
