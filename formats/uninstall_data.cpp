// The reader of the uninstall data.
#include "uninstall_data.h"

#include <string.h>

namespace {

// Reads fields from a body; any read past its end clears ok and yields zeros.
struct BodyReader {
    const uint8_t* data;
    uint32_t length;
    uint32_t position;
    bool ok;

    uint32_t Left() const { return length - position; }
    bool Take(uint32_t n)
    {
        if (!ok || n > Left()) {
            ok = false;
            return false;
        }
        position += n;
        return true;
    }
    uint8_t Byte()
    {
        uint32_t at = position;
        return Take(1) ? data[at] : 0;
    }
    uint16_t U16()
    {
        uint32_t at = position;
        return Take(2) ? LoadU16(data + at) : 0;
    }
    uint32_t U32()
    {
        uint32_t at = position;
        return Take(4) ? LoadU32(data + at) : 0;
    }
    // A u16 length and its bytes; the length must stay below limit. The writers store text
    // without NULs: a NUL inside would cut the string short where it is used, so that a damaged
    // byte that keeps every length right would still name another key, file or shortcut (the
    // registry key "...\Uninstall\Hello Sample" turned into "...\Uninstall\Hello").
    const uint8_t* Counted(uint32_t limit, uint16_t* n)
    {
        *n = U16();
        uint32_t at = position;
        if (ok && *n >= limit)
            ok = false;
        if (!Take(*n))
            return 0;
        if (memchr(data + at, 0, *n)) {
            ok = false;
            return 0;
        }
        return data + at;
    }
};

void Release(const UninstallAllocator* memory, void* block)
{
    if (block)
        memory->release(block);
}

char* CopyString(char* to, const uint8_t* from, uint16_t n)
{
    if (n)
        memcpy(to, from, n);
    to[n] = 0;
    return to + n + 1;
}

// Grows a table of pointers by count more slots; false when memory runs out.
bool GrowTable(void*** table, uint32_t used, uint32_t count, const UninstallAllocator* memory)
{
    if (count == 0)
        return true;
    size_t size = (static_cast<size_t>(used) + count) * sizeof(void*);
    void* grown = *table ? memory->reallocate(*table, size) : memory->allocate(size);
    if (!grown)
        return false;
    *table = static_cast<void**>(grown);
    return true;
}

// Skips one stored list of texts (u16 count, then the counted texts) and returns its count;
// the reader's ok flag tells whether it lay inside the body.
uint32_t SkipTexts(BodyReader& r)
{
    uint16_t count = r.U16();
    for (uint32_t i = 0; i < count && r.ok; ++i) {
        uint16_t n;
        r.Counted(0x10000, &n);
    }
    return count;
}

int ReadTextList(UninstallTables* tables, const UninstallAllocator* memory, const uint8_t* body,
                 uint32_t size)
{
    // The body holds the list count and at least one list; only the first list is used, but
    // every list must lie inside the body and the last one must end exactly at its end.
    BodyReader r = {body, size, 0, true};
    uint16_t lists = r.U16();
    uint32_t first = r.position;
    uint32_t count = SkipTexts(r);
    for (uint32_t l = 1; l < lists && r.ok; ++l)
        SkipTexts(r);
    if (!r.ok || r.Left() != 0)
        return kUninstallLoadBadData;
    if (lists == 0 || count == 0) {
        // No list: the earlier one, if any, is replaced by none.
        Release(memory, tables->texts);
        tables->texts = 0;
        tables->textCount = 0;
        return kUninstallLoadOk;
    }
    r.position = first + 2;
    size_t bytes = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t n;
        r.Counted(0x10000, &n);
        bytes += static_cast<size_t>(n) + 1;
    }
    size_t tableSize = (static_cast<size_t>(count) + 1) * sizeof(char*);
    char** texts = static_cast<char**>(memory->allocate(tableSize + bytes));
    if (!texts)
        return kUninstallLoadNoMemory;
    char* to = reinterpret_cast<char*>(texts) + tableSize;
    r.position = first + 2;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t n;
        const uint8_t* from = r.Counted(0x10000, &n);
        texts[i] = to;
        to = CopyString(to, from, n);
    }
    texts[count] = 0;
    Release(memory, tables->texts);
    tables->texts = texts;
    tables->textCount = count;
    return kUninstallLoadOk;
}

// ---- The places that file and shortcut entries name ----
// The uninstaller deletes what these strings name. A damaged byte that leaves every length right
// must not turn the product's own place into another one: "." into "," would be a folder relative
// to whatever folder is current, ".\..\.." a folder above the product's, "C:x" a folder of
// drive C's current folder. So a folder is the install folder ("." or ".\" and a sub-path) or
// an absolute path, and no component of either may be empty or the current or a parent folder;
// a name is one plain component. Both separators count, as the file system takes either.

bool IsSeparator(uint8_t c)
{
    return c == '\\' || c == '/';
}

// A component that names a child of its folder: not empty, no colon (no drive, no stream), and
// not made of dots and blanks only (".", "..", "..." and ". " all name the folder itself or one
// above it, since the file system drops trailing dots and blanks from names).
bool IsPlainComponent(const uint8_t* begin, const uint8_t* end)
{
    bool other = false;
    for (const uint8_t* p = begin; p != end; ++p) {
        if (*p == ':' || IsSeparator(*p))
            return false;
        if (*p != '.' && *p != ' ')
            other = true;
    }
    return other;
}

// Components separated by single separators, at least `least` of them, each plain.
bool ArePlainComponents(const uint8_t* text, const uint8_t* end, uint32_t least)
{
    uint32_t count = 0;
    const uint8_t* begin = text;
    for (const uint8_t* p = text;; ++p) {
        if (p == end || IsSeparator(*p)) {
            if (!IsPlainComponent(begin, p))
                return false;
            ++count;
            if (p == end)
                return count >= least;
            begin = p + 1;
        }
    }
}

bool IsDriveLetter(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// "X:" alone (a drive's root; the name follows behind a backslash), "X:\" and components, or
// "\\server\share" and components.
bool IsAbsoluteFolder(const uint8_t* text, uint32_t n)
{
    const uint8_t* end = text + n;
    if (n >= 2 && IsDriveLetter(text[0]) && text[1] == ':')
        return n == 2 || (IsSeparator(text[2]) && ArePlainComponents(text + 3, end, 1));
    return n > 2 && IsSeparator(text[0]) && IsSeparator(text[1]) &&
           ArePlainComponents(text + 2, end, 2);
}

bool IsInstallFolderPath(const uint8_t* text, uint32_t n)
{
    if (n == 1 && text[0] == '.')
        return true;
    return n > 2 && text[0] == '.' && text[1] == '\\' && ArePlainComponents(text + 2, text + n, 1);
}

// The entries of the three lists: their fixed fields and strings in stored order.
enum ListKind { kFiles, kShortcuts, kRegistry };

struct ListEntry {
    uint32_t number;           // flags, levels or root
    const uint8_t* text[3];
    uint16_t textLength[3];
};

uint32_t ListTextCount(ListKind kind)
{
    return kind == kShortcuts ? 3 : kind == kFiles ? 2 : 1;
}

// Smallest stored size of one entry, to check counts before anything is allocated.
uint32_t ListEntryMinimum(ListKind kind)
{
    return kind == kFiles ? 2 + 2 + 1 : kind == kShortcuts ? 1 + 3 * 2 : 4 + 2;
}

bool ReadListEntry(BodyReader& r, ListKind kind, ListEntry* e)
{
    if (kind == kShortcuts)
        e->number = r.Byte();
    else if (kind == kRegistry)
        e->number = r.U32();
    for (uint32_t t = 0; t < ListTextCount(kind); ++t)
        e->text[t] = r.Counted(kUninstallMaxString, &e->textLength[t]);
    if (kind == kFiles)
        e->number = r.Byte();
    if (r.ok && kind == kFiles)
        r.ok = IsUninstallFilePath(e->text[0], e->textLength[0], e->text[1], e->textLength[1]);
    if (r.ok && kind == kShortcuts)
        r.ok = IsUninstallShortcutPath(e->text[0], e->textLength[0], e->text[1],
                                       e->textLength[1], e->text[2], e->textLength[2]);
    return r.ok;
}

void* MakeListItem(ListKind kind, const ListEntry& e, const UninstallAllocator* memory)
{
    size_t head = kind == kFiles ? sizeof(UninstallFileItem)
                  : kind == kShortcuts ? sizeof(UninstallShortcutItem)
                                       : sizeof(UninstallRegistryItem);
    size_t size = head;
    for (uint32_t t = 0; t < ListTextCount(kind); ++t)
        size += static_cast<size_t>(e.textLength[t]) + 1;
    uint8_t* block = static_cast<uint8_t*>(memory->allocate(size));
    if (!block)
        return 0;
    char* to = reinterpret_cast<char*>(block + head);
    const char* s[3] = {0, 0, 0};
    for (uint32_t t = 0; t < ListTextCount(kind); ++t) {
        s[t] = to;
        to = CopyString(to, e.text[t], e.textLength[t]);
    }
    if (kind == kFiles) {
        UninstallFileItem* item = reinterpret_cast<UninstallFileItem*>(block);
        item->folder = s[0];
        item->name = s[1];
        item->flags = static_cast<uint8_t>(e.number);
    } else if (kind == kShortcuts) {
        UninstallShortcutItem* item = reinterpret_cast<UninstallShortcutItem*>(block);
        item->levels = e.number;
        item->folder = s[0];
        item->secondFolder = s[1];
        item->name = s[2];
    } else {
        UninstallRegistryItem* item = reinterpret_cast<UninstallRegistryItem*>(block);
        item->root = e.number;
        item->path = s[0];
    }
    return block;
}

// Whether a list's entries lie inside its body and fill it exactly; their count.
bool ListFillsBody(ListKind kind, const uint8_t* body, uint32_t size, uint32_t* count)
{
    BodyReader r = {body, size, 0, true};
    *count = r.U32();
    if (!r.ok || *count > r.Left() / ListEntryMinimum(kind))
        return false;
    ListEntry e;
    for (uint32_t i = 0; i < *count; ++i) {
        if (!ReadListEntry(r, kind, &e))
            return false;
    }
    // The entries fill the record exactly. A damaged string length that still leaves every
    // entry inside the body would otherwise shift the fields behind it: a registry path cut
    // short names a key above the one the installation listed, which the removal would delete
    // with all its subkeys.
    return r.Left() == 0;
}

int ReadList(UninstallTables* tables, const UninstallAllocator* memory, ListKind kind,
             const uint8_t* body, uint32_t size)
{
    uint32_t count;
    if (!ListFillsBody(kind, body, size, &count))
        return kUninstallLoadBadData;
    if (count == 0)
        return kUninstallLoadOk;
    void*** table;
    uint32_t* used;
    if (kind == kFiles) {
        table = reinterpret_cast<void***>(&tables->files);
        used = &tables->fileCount;
    } else if (kind == kShortcuts) {
        table = reinterpret_cast<void***>(&tables->shortcuts);
        used = &tables->shortcutCount;
    } else {
        table = reinterpret_cast<void***>(&tables->registry);
        used = &tables->registryCount;
    }
    if (*used > 0xFFFFFFFFu - count)
        return kUninstallLoadBadData;
    if (!GrowTable(table, *used, count, memory))
        return kUninstallLoadNoMemory;
    BodyReader r = {body, size, 4, true};
    ListEntry e;
    for (uint32_t i = 0; i < count; ++i) {
        ReadListEntry(r, kind, &e);
        void* item = MakeListItem(kind, e, memory);
        if (!item) {
            for (uint32_t j = 0; j < i; ++j)
                Release(memory, (*table)[*used + j]);
            return kUninstallLoadNoMemory;
        }
        (*table)[*used + i] = item;
    }
    *used += count;
    return kUninstallLoadOk;
}

int ReadExtensionList(UninstallTables* tables, const UninstallAllocator* memory,
                      const uint8_t* body, uint32_t size)
{
    // The list runs up to and including its empty item, which must lie inside the body.
    uint32_t at = 0;
    for (;;) {
        if (at >= size)
            return kUninstallLoadBadData;
        if (body[at] == 0)
            break;
        while (at < size && body[at] != 0)
            ++at;
        if (at >= size)
            return kUninstallLoadBadData;
        ++at;
    }
    uint32_t listLength = at + 1;
    // The empty item ends the record: anything behind it is not part of the list.
    if (listLength != size)
        return kUninstallLoadBadData;
    // A second list overwrites the first one's final empty item.
    uint32_t keep = tables->extensions ? tables->extensionLength - 1 : 0;
    size_t total = static_cast<size_t>(keep) + listLength;
    uint8_t* joined = static_cast<uint8_t*>(
        tables->extensions ? memory->reallocate(tables->extensions, total) : memory->allocate(total));
    if (!joined)
        return kUninstallLoadNoMemory;
    memcpy(joined + keep, body, listLength);
    tables->extensions = joined;
    tables->extensionLength = static_cast<uint32_t>(total);
    return kUninstallLoadOk;
}

bool SettingsOffsetValid(const uint8_t* body, uint32_t size, uint32_t offset)
{
    if (offset == 0)
        return true;
    if (offset < kUninstallSettingsHeadSize || offset >= size)
        return false;
    return memchr(body + offset, 0, size - offset) != 0;
}

bool SettingsValid(const uint8_t* body, uint32_t size)
{
    return size >= kUninstallSettingsHeadSize &&
           SettingsOffsetValid(body, size, LoadU32(body + kUninstallSettingsRunBefore)) &&
           SettingsOffsetValid(body, size, LoadU32(body + kUninstallSettingsOpenAfter));
}

int ReadSettings(UninstallTables* tables, const UninstallAllocator* memory, const uint8_t* body,
                 uint32_t size)
{
    if (!SettingsValid(body, size))
        return kUninstallLoadBadData;
    uint8_t* copy = static_cast<uint8_t*>(memory->allocate(size));
    if (!copy)
        return kUninstallLoadNoMemory;
    memcpy(copy, body, size);
    Release(memory, tables->settings);
    tables->settings = copy;
    tables->settingsLength = size;
    return kUninstallLoadOk;
}

}  // namespace

int AddUninstallRecord(UninstallTables* tables, const UninstallAllocator* memory,
                       const PackageRecordHeader& header, const uint8_t* body)
{
    bool wanted = header.id == kRecordTextList || header.id == kRecordFileList ||
                  header.id == kRecordShortcutList || header.id == kRecordRegistryList ||
                  header.id == kRecordExtensionList || header.id == kRecordUninstallSettings;
    if (!wanted || header.size == 0)
        return kUninstallLoadOk;
    // The writers never pack these bodies.
    if (header.flags & kRecordFlagPacked)
        return kUninstallLoadBadData;
    switch (header.id) {
    case kRecordTextList:
        return ReadTextList(tables, memory, body, header.size);
    case kRecordFileList:
        return ReadList(tables, memory, kFiles, body, header.size);
    case kRecordShortcutList:
        return ReadList(tables, memory, kShortcuts, body, header.size);
    case kRecordRegistryList:
        return ReadList(tables, memory, kRegistry, body, header.size);
    case kRecordExtensionList:
        return ReadExtensionList(tables, memory, body, header.size);
    default:
        return ReadSettings(tables, memory, body, header.size);
    }
}

int LoadUninstallStream(UninstallTables* tables, const UninstallAllocator* memory,
                        const uint8_t* data, uint32_t length)
{
    RecordCursor cursor = {data, length, 0};
    for (;;) {
        PackageRecordHeader header;
        const uint8_t* body;
        switch (NextRecord(cursor, &header, &body)) {
        case kWalkEnd:
            return kUninstallLoadOk;
        case kWalkShort:
            return kUninstallLoadBadData;
        case kWalkRecord:
            break;
        }
        int result = AddUninstallRecord(tables, memory, header, body);
        if (result != kUninstallLoadOk)
            return result;
    }
}

bool IsUninstallFilePath(const uint8_t* folder, uint32_t folderLength, const uint8_t* name,
                         uint32_t nameLength)
{
    return (IsInstallFolderPath(folder, folderLength) || IsAbsoluteFolder(folder, folderLength)) &&
           (nameLength == 0 || IsPlainComponent(name, name + nameLength));
}

bool IsUninstallShortcutPath(const uint8_t* folder, uint32_t folderLength, const uint8_t* second,
                             uint32_t secondLength, const uint8_t* name, uint32_t nameLength)
{
    return (folderLength == 0 || IsAbsoluteFolder(folder, folderLength)) &&
           (secondLength == 0 || IsAbsoluteFolder(second, secondLength)) &&
           (nameLength == 0 || IsPlainComponent(name, name + nameLength));
}

bool IsVersionUninstallData(const uint8_t* data, uint32_t length)
{
    RecordCursor cursor = {data, length, 0};
    bool settings = false;
    while (cursor.position < length) {
        PackageRecordHeader header;
        const uint8_t* body;
        if (NextRecord(cursor, &header, &body) != kWalkRecord ||
            (header.flags & kRecordFlagPacked))
            return false;
        uint32_t count;
        if (header.id == kRecordUninstallSettings) {
            if (!SettingsValid(body, header.size))
                return false;
            settings = true;
        } else if (header.id != kRecordRegistryList ||
                   !ListFillsBody(kRegistry, body, header.size, &count)) {
            return false;
        }
    }
    return settings;
}

void FreeUninstallTables(UninstallTables* tables, const UninstallAllocator* memory)
{
    for (uint32_t i = 0; i < tables->fileCount; ++i)
        Release(memory, tables->files[i]);
    for (uint32_t i = 0; i < tables->shortcutCount; ++i)
        Release(memory, tables->shortcuts[i]);
    for (uint32_t i = 0; i < tables->registryCount; ++i)
        Release(memory, tables->registry[i]);
    Release(memory, tables->files);
    Release(memory, tables->shortcuts);
    Release(memory, tables->registry);
    Release(memory, tables->texts);
    Release(memory, tables->extensions);
    Release(memory, tables->settings);
    memset(tables, 0, sizeof(*tables));
}

const char* GetUninstallTableText(const UninstallTables* tables, uint32_t index)
{
    if (!tables->texts || index >= tables->textCount)
        return "";
    return tables->texts[index];
}

uint32_t GetUninstallSettingsFlags(const UninstallTables* tables)
{
    return tables->settings ? LoadU32(tables->settings + kUninstallSettingsFlags) : 0;
}

const char* GetUninstallSettingsString(const UninstallTables* tables, uint32_t field)
{
    if (!tables->settings || (field != kUninstallSettingsRunBefore &&
                              field != kUninstallSettingsOpenAfter))
        return 0;
    uint32_t offset = LoadU32(tables->settings + field);
    return offset ? reinterpret_cast<const char*>(tables->settings + offset) : 0;
}
