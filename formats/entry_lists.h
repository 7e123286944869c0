// The three system entry lists that a version may carry: IniEntryList (record 0x1440),
// RegistryEntryList (0x1441) and TextFileEditList (0x1442). The installation program applies them
// after the files are in place; the builder of this system does not write them (the tests' package
// writer does). Pure byte-level code: no platform calls.
//
// Stored form. Each body is scrambled byte by byte: byte i is stored as
//     rotate_left_3(plain[i] XOR key(i)),   key(i) = seed + 0x1F * i + (i >> 8)   (mod 256)
// where seed is the list's own constant (EntryListSeed). Unscrambled, a body is a u16 entry count
// followed by the entries, back to back; strings are NUL-terminated:
//
//   IniEntryList entry:      u8 flags, file name, section, key, value text
//   RegistryEntryList entry: u32 root index, u8 flags, key path, value name, data text
//   TextFileEditList entry:  u32 position (0xFFFFFFFF: behind the search text),
//                            u32 search-text length, u32 reserved, u8 flags,
//                            file name, text to write, the search text (that many bytes, no NUL)
//
// File names are an installed file's relative name or a path with path macros; value, data and
// text to write may hold path macros.
#pragma once

#include <stdint.h>

// IniEntry flags.
const uint8_t kIniOnlyWhenMissing = 0x1;
// RegistryEntry flags.
const uint8_t kRegistryOnlyWhenMissing = 0x1;
const uint8_t kRegistryNumber = 0x2;   // REG_DWORD from the decimal text; otherwise REG_SZ
const uint8_t kRegistryDelete = 0x4;   // delete the value (or, without a value name, the key)
// TextFileEdit flags.
const uint8_t kTextAppend = 0x8;        // at the end; the file is created when missing
const uint8_t kTextEndLastLine = 0x10;  // with append: end an unfinished last line first
const uint32_t kTextBehindSearch = 0xFFFFFFFF;

// The scrambling constant of a list's record id (0 for any other id, which is stored plainly).
uint8_t EntryListSeed(uint16_t recordId);
// In place, for the record id's seed; Unscramble undoes Scramble.
void ScrambleEntryList(uint16_t recordId, uint8_t* body, uint32_t length);
void UnscrambleEntryList(uint16_t recordId, uint8_t* body, uint32_t length);

// Walks an unscrambled body. Every Next... call reads one entry; false when the count is used up
// or the entry does not lie wholly inside the body (its strings' NULs included), which ends the
// list. Strings point into the body.
struct EntryListCursor {
    const uint8_t* body;
    uint32_t length;
    uint32_t position;
    uint32_t remaining;   // entries still to read
};
// The cursor at the first entry; false (count 0) when the body cannot hold its count.
bool BeginEntryList(const uint8_t* body, uint32_t length, EntryListCursor* cursor);

// Whether a stored (scrambled) list of the record id holds exactly its stated number of entries,
// the last one ending at the body's end: a list that a damaged length or count has shifted is
// refused as a whole instead of being applied up to the damage. The body is unscrambled for the
// check and left as it was.
bool EntryListFillsBody(uint16_t recordId, uint8_t* body, uint32_t length);

struct IniEntry {
    uint8_t flags;
    const char* file;
    const char* section;
    const char* key;
    const char* value;
};
bool NextIniEntry(EntryListCursor& cursor, IniEntry* entry);

struct RegistryEntry {
    uint32_t root;   // RegistryRoots index
    uint8_t flags;
    const char* key;
    const char* name;   // "" = the key's default value (for a deletion: the whole key)
    const char* data;
};
bool NextRegistryEntry(EntryListCursor& cursor, RegistryEntry* entry);

struct TextFileEdit {
    uint32_t position;       // kTextBehindSearch: right behind the first search-text match
    uint32_t searchLength;
    uint8_t flags;
    const char* file;
    const char* text;
    const uint8_t* search;   // searchLength bytes
};
bool NextTextFileEdit(EntryListCursor& cursor, TextFileEdit* entry);

