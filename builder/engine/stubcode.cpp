// Rolling XOR of the stored installer stubs.
#include "stubcode.h"

namespace {

const unsigned char STUB_KEY_CONSTANT = 0x5B;

inline unsigned char RotateLeft(unsigned char v)
{
    return (unsigned char)((v << 1) | (v >> 7));
}

// The next key comes from the stored (scrambled) byte just processed and the previous key rotated
// left by one bit, so both directions compute the same sequence of keys.
inline unsigned char NextKey(unsigned char key, unsigned char stored)
{
    return (unsigned char)((RotateLeft(key) + stored) ^ STUB_KEY_CONSTANT);
}

}  // namespace

void ScrambleStubBytes(uint32_t head, unsigned char* data, size_t length)
{
    unsigned char key = (unsigned char)((head & 0xFF) ^ STUB_KEY_CONSTANT);
    for (size_t i = 0; i < length; i++) {
        unsigned char stored = (unsigned char)(data[i] ^ key);
        data[i] = stored;
        key = NextKey(key, stored);
    }
}

void RestoreStubBytes(uint32_t head, unsigned char* data, size_t length)
{
    unsigned char key = (unsigned char)((head & 0xFF) ^ STUB_KEY_CONSTANT);
    for (size_t i = 0; i < length; i++) {
        unsigned char stored = data[i];
        data[i] = (unsigned char)(stored ^ key);
        key = NextKey(key, stored);
    }
}

uint32_t MakeStubHead(const unsigned char* packed, size_t length)
{
    // Any value will do; one derived from the content keeps the build reproducible.
    uint32_t head = 0x6D2B79F5u ^ (uint32_t)length;
    for (size_t i = 0; i < length; i++)
        head = ((head << 1) | (head >> 31)) + packed[i];
    return head;
}
