/*
 * Scrambles and unscrambles the bodies of three record types in place, and reads entries from an
 * unscrambled body. BeginEntryList takes the 16-bit count and sets the cursor; a Next routine is
 * then called until it gives false, which happens both when the count is used up and after a
 * malformed entry. Strings are pointers into the body, so an entry is usable only while the body
 * stays allocated and unscrambled.
 */
#include "entry_lists.h"

#include "package_format.h"

namespace {

// The sum wraps at 8 bits. Without i >> 8 the key would repeat every 256 bytes: seed 0x5B gives
// 0x7A at i = 1 and 0x5C, not 0x5B, at i = 256.
uint8_t KeyAt(uint8_t seed, uint32_t i)
{
    return static_cast<uint8_t>(seed + 0x1F * i + (i >> 8));
}

// Reads a NUL-terminated string at the cursor; null when its NUL is not inside the body.
const char* TakeString(EntryListCursor& c)
{
    for (uint32_t p = c.position; p < c.length; ++p) {
        if (c.body[p] == 0) {
            const char* s = reinterpret_cast<const char*>(c.body + c.position);
            c.position = p + 1;
            return s;
        }
    }
    return nullptr;
}

bool Has(const EntryListCursor& c, uint32_t n)
{
    // The first test keeps the unsigned subtraction from wrapping; subtracting instead of adding n
    // to the position keeps a huge n read from the body from overflowing.
    return c.position <= c.length && c.length - c.position >= n;
}

// Claims the next entry; false once the count is used up.
bool TakeEntry(EntryListCursor& c)
{
    if (c.remaining == 0)
        return false;
    c.remaining--;
    return true;
}

// After a malformed entry nothing behind it can be found.
bool Stop(EntryListCursor& c)
{
    c.remaining = 0;
    return false;
}

} // namespace

uint8_t EntryListSeed(uint16_t recordId)
{
    switch (recordId) {
    case kRecordIniEntryList: return 0x5B;
    case kRecordRegistryEntryList: return 0xA6;
    case kRecordTextFileEditList: return 0x3D;
    default: return 0;
    }
}

void ScrambleEntryList(uint16_t recordId, uint8_t* body, uint32_t length)
{
    uint8_t seed = EntryListSeed(recordId);
    if (!seed)
        return;
    for (uint32_t i = 0; i < length; ++i) {
        uint8_t b = body[i] ^ KeyAt(seed, i);
        // XOR first, then rotate left by 3; unscrambling undoes the two in reverse order. With
        // seed 0x5B, 0x02 at index 0 becomes 0x59, then 0xCA.
        body[i] = static_cast<uint8_t>((b << 3) | (b >> 5));
    }
}

void UnscrambleEntryList(uint16_t recordId, uint8_t* body, uint32_t length)
{
    uint8_t seed = EntryListSeed(recordId);
    if (!seed)
        return;
    for (uint32_t i = 0; i < length; ++i) {
        uint8_t b = static_cast<uint8_t>((body[i] >> 3) | (body[i] << 5));
        body[i] = b ^ KeyAt(seed, i);
    }
}

bool BeginEntryList(const uint8_t* body, uint32_t length, EntryListCursor* cursor)
{
    cursor->body = body;
    cursor->length = body ? length : 0;
    cursor->position = 2;
    cursor->remaining = 0;
    if (!body || length < 2)
        return false;
    cursor->remaining = LoadU16(body);
    return true;
}

bool NextIniEntry(EntryListCursor& c, IniEntry* e)
{
    if (!TakeEntry(c))
        return false;
    if (!Has(c, 1))
        return Stop(c);
    e->flags = c.body[c.position++];
    e->file = TakeString(c);
    e->section = e->file ? TakeString(c) : nullptr;
    e->key = e->section ? TakeString(c) : nullptr;
    e->value = e->key ? TakeString(c) : nullptr;
    return e->value ? true : Stop(c);
}

bool NextRegistryEntry(EntryListCursor& c, RegistryEntry* e)
{
    if (!TakeEntry(c))
        return false;
    if (!Has(c, 5))
        return Stop(c);
    e->root = LoadU32(c.body + c.position);
    e->flags = c.body[c.position + 4];
    c.position += 5;
    e->key = TakeString(c);
    e->name = e->key ? TakeString(c) : nullptr;
    e->data = e->name ? TakeString(c) : nullptr;
    return e->data ? true : Stop(c);
}

bool NextTextFileEdit(EntryListCursor& c, TextFileEdit* e)
{
    if (!TakeEntry(c))
        return false;
    // Fixed part of 13 bytes: two 32-bit numbers, four bytes that are passed over, and the flags
    // at offset 12.
    if (!Has(c, 13))
        return Stop(c);
    e->position = LoadU32(c.body + c.position);
    e->searchLength = LoadU32(c.body + c.position + 4);
    e->flags = c.body[c.position + 12];
    c.position += 13;
    e->file = TakeString(c);
    e->text = e->file ? TakeString(c) : nullptr;
    if (!e->text || !Has(c, e->searchLength))
        return Stop(c);
    // The search bytes are counted, not terminated, so they may contain zeros.
    e->search = c.body + c.position;
    c.position += e->searchLength;
    return true;
}

bool EntryListFillsBody(uint16_t recordId, uint8_t* body, uint32_t length)
{
    if (!EntryListSeed(recordId))
        return false;
    UnscrambleEntryList(recordId, body, length);
    EntryListCursor c;
    bool ok = BeginEntryList(body, length, &c);
    // Saved now, because the Next routines count c.remaining down.
    uint32_t stated = c.remaining, read = 0;
    if (recordId == kRecordIniEntryList) {
        IniEntry e;
        while (NextIniEntry(c, &e))
            ++read;
    } else if (recordId == kRecordRegistryEntryList) {
        RegistryEntry e;
        while (NextRegistryEntry(c, &e))
            ++read;
    } else {
        TextFileEdit e;
        while (NextTextFileEdit(c, &e))
            ++read;
    }
    // A malformed entry leaves read below stated; surplus bytes behind the last entry leave the
    // position short of length.
    ok = ok && read == stated && c.position == length;
    ScrambleEntryList(recordId, body, length);
    return ok;
}
