// INI entries, registry entries and text-file edits of the selected version.
#include "system_entries.h"

#include <stdlib.h>
#include <string.h>

#include "alloc.h"
#include "entry_lists.h"
#include "file_io.h"
#include "integration.h"
#include "macros.h"
#include "package_format.h"
#include "plugin.h"
#include "registry.h"
#include "state.h"

namespace {

const uint32_t kSearchWindow = 32768;
// Enough for a presence test: a longer value is cut short but still gives a non-zero length.
const uint32_t kIniPresenceSize = 20;

// The version's list, unscrambled for the time of the callback and scrambled again after it, so
// that a second application reads it the same way.
template <typename F> void WithEntryList(RecordBlock VersionSlot::*slot, uint16_t id, F apply)
{
    int version = g_setup.context.selectedVersion;
    if (version < 0 || version >= int(kMaxVersions))
        return;
    RecordBlock& list = g_setup.versions[version].*slot;
    if (!list.data || list.length == 0)
        return;
    UnscrambleEntryList(id, list.data, list.length);
    EntryListCursor cursor;
    if (BeginEntryList(list.data, list.length, &cursor))
        apply(cursor);
    // Also reached when BeginEntryList refuses the list, so that the two in-place steps stay
    // paired.
    ScrambleEntryList(id, list.data, list.length);
}

// The text with its macros expanded, in a block the caller frees; at least minimum bytes.
char* ExpandToBlock(const char* text, uint32_t minimum)
{
    // The first call has no destination and yields the length; the second fills the block. With
    // minimum 4, "ab" needs 3 bytes and gets 4, while ten characters get 11.
    uint32_t length = ExpandMacros(nullptr, text, kMacroWorkSize);
    uint32_t size = length + 1 > minimum ? length + 1 : minimum;
    char* block = nullptr;
    if (!CallocRetry(size, &block))
        return nullptr;
    ExpandMacros(block, text, length + 1);
    return block;
}

// Whether the registry value exists with content: a number other than 0, or a string whose first
// character is not NUL (however long it is).
bool RegistryValuePresent(HKEY root, const char* keyPath, const char* name, bool number)
{
    HKEY key;
    if (RegOpenKeyExA(root, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    uint8_t data[4] = {};
    // One byte is enough for a string: an empty one fits as its NUL and counts as absent, while a
    // longer one gives ERROR_MORE_DATA, which counts as present.
    DWORD size = number ? 4 : 1;
    LONG r = RegQueryValueExA(key, name, nullptr, nullptr, data, &size);
    RegCloseKey(key);
    if (r == ERROR_MORE_DATA)
        return true;
    if (r != ERROR_SUCCESS)
        return false;
    return number ? LoadU32(data) != 0 : size > 0 && data[0] != 0;
}

void DeleteRegistryEntry(HKEY root, const RegistryEntry& e)
{
    if (!e.name[0]) {
        // The key with every subkey, on every system.
        DeleteRegKeyTree(root, e.key);
        return;
    }
    HKEY key;
    if (RegOpenKeyExA(root, e.key, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, e.name);
        RegCloseKey(key);
    }
}

// One block carries the data from macro expansion through the plug-in hook to the registry. After
// the hook, type and size are taken from args, but the root, key, name and data pointer are still
// the local ones. A plug-in can therefore change the bytes in place, while replacing a pointer has
// no effect on the write.
void WriteRegistryEntry(uint32_t rootIndex, HKEY root, const RegistryEntry& e)
{
    bool number = (e.flags & kRegistryNumber) != 0;
    if ((e.flags & kRegistryOnlyWhenMissing) && RegistryValuePresent(root, e.key, e.name, number))
        return;
    char* text = ExpandToBlock(e.data, 4);
    if (!text)
        return;
    // The bytes known to lie in the block, at least the 4 that ExpandToBlock was asked for. Sizes
    // coming back from the hook are held to this limit.
    uint32_t capacity = uint32_t(strlen(text)) + 1;
    if (capacity < 4)
        capacity = 4;
    RegistryWriteArgs args = {root, e.key, e.name, REG_SZ, text, strlen(text)};
    if (number) {
        // Decimal only: "0x10" reads as 0.
        StoreU32(text, uint32_t(atol(text)));
        args.type = REG_DWORD;
        args.size = 4;
    }
    CallPluginHook(kHookRegistryWrite, &args, 0);
    DWORD type = DWORD(args.type);
    uint32_t size = uint32_t(args.size);
    if (type == REG_SZ) {
        // With its NUL, also when the plug-in made the string shorter.
        if (size >= capacity)
            size = capacity - 1;
        text[size++] = 0;
    }
    else if (size > capacity)
        size = capacity;
    HKEY key;
    LONG r = RegCreateKeyA(root, e.key, &key);
    // Just this root index falls back to the current user when the key cannot be created under the
    // first root; with other roots the entry is dropped.
    if (r != ERROR_SUCCESS && rootIndex == kRootIndexMachineThenUser)
        r = RegCreateKeyA(HKEY_CURRENT_USER, e.key, &key);
    if (r == ERROR_SUCCESS) {
        RegSetValueExA(key, e.name, 0, type, reinterpret_cast<const BYTE*>(text), size);
        RegCloseKey(key);
    }
    FreeBlock(&text);
}

// Where an edit writes in the open file; false to skip the entry.
bool FindEditPosition(HANDLE file, const TextFileEdit& e, uint32_t* position)
{
    if (e.flags & kTextAppend) {
        uint32_t size = GetFileSizeKeepPosition(file);
        *position = size;
        // With 10 bytes ending in "x", a line break is written at 10 and the position becomes 12.
        // CR LF and LF CR both count as an ended line, a lone LF does not, and a failed read is
        // treated as not ended. Files under 2 bytes get no line break.
        if ((e.flags & kTextEndLastLine) && size >= 2) {
            uint8_t last[2];
            SeekFileFromStart(file, int32_t(size - 2));
            bool ended = ReadFileBytes(file, last, 2) == kFileOk &&
                         ((last[0] == '\r' && last[1] == '\n') ||
                          (last[0] == '\n' && last[1] == '\r'));
            if (!ended) {
                SeekFileFromStart(file, int32_t(size));
                if (WriteFileBytes(file, "\r\n", 2) != kFileOk)
                    return false;
                *position = size + 2;
            }
        }
        return true;
    }
    if (e.position != kTextBehindSearch) {
        *position = e.position;
        return true;
    }
    // Without a search text there is no place to find, so the entry is skipped.
    if (e.searchLength == 0)
        return false;
    int64_t found = FindBehindText(file, e.search, e.searchLength);
    if (found < 0)
        return false;
    *position = uint32_t(found);
    return true;
}

void ApplyTextFileEdit(const TextFileEdit& e)
{
    char path[kPathSize];
    ResolveEntryPath(path, e.file);
    char* text = ExpandToBlock(e.text, 1);
    if (!text)
        return;
    HANDLE file = INVALID_HANDLE_VALUE;
    // An edit whose expanded text is empty never opens the file, so it does not create one either.
    // A missing file is created for an append; the other edits need it to exist.
    if (text[0]) {
        file = OpenFileHandle(path, kOpenReadWrite);
        if (file == INVALID_HANDLE_VALUE && (e.flags & kTextAppend))
            file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    uint32_t position;
    // The position is set only when FindEditPosition returns true, so it must not be read outside
    // this block.
    if (file != INVALID_HANDLE_VALUE && FindEditPosition(file, e, &position)) {
        uint32_t length = uint32_t(strlen(text));
        TextEditArgs args = {path, position, text, length};
        CallPluginHook(kHookTextEdit, &args, 0);
        uintptr_t wanted = args.length;
        // The plug-in can shorten the text, or drop it with length 0, but not lengthen it beyond
        // the expanded block. The bytes overwrite what stands at the position; nothing behind it
        // is moved.
        if (wanted > length)
            wanted = length;
        if (wanted && SeekFileFromStart(file, int32_t(position)) == position)
            WriteFileBytes(file, text, uint32_t(wanted));
    }
    CloseFileHandle(file);
    FreeBlock(&text);
}

} // namespace

// Returns the file offset right behind the first match, or -1 for an empty search text, no memory,
// a failed seek or read, or no match. The file position is left wherever the search ended.
int64_t FindBehindText(HANDLE file, const uint8_t* search, uint32_t n)
{
    // Windows overlap by n - 1 bytes, so that a match across a window's end is found in the next.
    uint32_t window = n > kSearchWindow / 2 ? 2 * n : kSearchWindow;
    uint8_t* buffer = nullptr;
    if (n == 0 || !AllocRetry(window, &buffer))
        return -1;
    int64_t result = -1;
    uint32_t start = 0;
    for (;;) {
        if (SeekFileFromStart(file, int32_t(start)) != start)
            break;
        DWORD got = 0;
        if (!ReadFile(file, buffer, window, &got, nullptr) || got < n)
            break;
        for (uint32_t i = 0; i + n <= got; ++i) {
            if (buffer[i] == search[0] && memcmp(buffer + i, search, n) == 0) {
                result = int64_t(start) + i + n;
                break;
            }
        }
        // A window that was not filled means the end of the file was reached.
        if (result >= 0 || got < window)
            break;
        // With n = 5 the second window starts at 32764. A match at 32766 runs over the first
        // window's end, is found at index 2 of the second, and gives 32764 + 2 + 5 = 32771.
        start += window - (n - 1);
    }
    FreeBlock(&buffer);
    return result;
}

void ApplyIniEntries()
{
    WithEntryList(&VersionSlot::iniEntries, kRecordIniEntryList, [](EntryListCursor& cursor) {
        IniEntry e;
        while (NextIniEntry(cursor, &e)) {
            char path[kPathSize];
            ResolveEntryPath(path, e.file);
            if (e.flags & kIniOnlyWhenMissing) {
                char present[kIniPresenceSize];
                // The result is the number of characters copied, so a key with an empty value
                // counts as missing and is written.
                if (GetPrivateProfileStringA(e.section, e.key, "", present, sizeof present, path))
                    continue;
            }
            char* value = ExpandToBlock(e.value, 1);
            if (!value)
                continue;
            IniWriteArgs args = {path, e.section, e.key, value};
            CallPluginHook(kHookIniWrite, &args, 0);
            WritePrivateProfileStringA(e.section, e.key, value, path);
            // With all three names null, the call flushes the system's cached copy of the INI file
            // to disk.
            WritePrivateProfileStringA(nullptr, nullptr, nullptr, path);
            FreeBlock(&value);
        }
    });
}

void ApplyRegistryEntries()
{
    WithEntryList(&VersionSlot::registryEntries, kRecordRegistryEntryList,
                  [](EntryListCursor& cursor) {
        RegistryEntry e;
        while (NextRegistryEntry(cursor, &e)) {
            HKEY root = RootKeyFromIndex(e.root);
            // Entries take effect in list order, so a deletion followed by a write to the same key
            // leaves the new value. The root index is passed along because the fallback to the
            // current user depends on it.
            if (e.flags & kRegistryDelete)
                DeleteRegistryEntry(root, e);
            else
                WriteRegistryEntry(e.root, root, e);
        }
    });
}

void ApplyTextFileEdits()
{
    WithEntryList(&VersionSlot::textFileEdits, kRecordTextFileEditList,
                  [](EntryListCursor& cursor) {
        TextFileEdit e;
        // Each edit opens and closes its file, so a later edit of the same file measures positions
        // and searches in what the earlier ones left.
        while (NextTextFileEdit(cursor, &e))
            ApplyTextFileEdit(e);
    });
}
