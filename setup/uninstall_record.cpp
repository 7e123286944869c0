/*
 * Prepares and edits the data left for the uninstaller, working only on buffers passed in by the
 * caller. File entries are first filtered and given list flags, and their target paths are split
 * into folder and name. Separate helpers build the registry key for a product title, switch the
 * root of matching entries inside an existing record stream, and take the program path out of an
 * uninstall command. Lengths are compared before text is copied or matched, because the small text
 * helpers below rely on that.
 */
#include "uninstall_record.h"

#include "install.h"
#include "package_format.h"
#include "package_records.h"
#include "uninstall_data.h"

namespace {

// Folds A to Z only; accented letters must match byte for byte.
char LowerCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

uint32_t Length(const char* text)
{
    uint32_t n = 0;
    while (text[n])
        ++n;
    return n;
}

// Does not look for a terminator, so callers first make sure that both texts hold length
// characters.
bool SameText(const char* a, const char* b, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i) {
        if (LowerCase(a[i]) != LowerCase(b[i]))
            return false;
    }
    return true;
}

// Copies length bytes and a NUL; false when that does not fit.
bool CopyPart(char* dest, uint32_t capacity, const char* source, uint32_t length)
{
    if (length >= capacity)
        return false;
    for (uint32_t i = 0; i < length; ++i)
        dest[i] = source[i];
    dest[length] = 0;
    return true;
}

int32_t LastBackslash(const char* text, uint32_t length)
{
    for (uint32_t i = length; i > 0; --i) {
        if (text[i - 1] == '\\')
            return static_cast<int32_t>(i - 1);
    }
    return -1;
}

}  // namespace

bool GetFileListFlags(uint32_t status, uint32_t flags, uint32_t flags2, uint32_t folderType,
                      uint8_t* listFlags)
{
    *listFlags = 0;
    // Tested before the status, so a folder entry is listed whatever its status is, even when it
    // is excluded from recording.
    if (flags & kEntryFolderOnly)
        return true;
    if (status != kStatusReplaced && status != kStatusInstalledNew &&
        status != kStatusAtRestart && status != kStatusUnchanged)
        return false;
    if (flags & kEntryNotRecorded)
        return false;
    uint8_t result = 0;
    // Folder type 0 is the install folder; files there never get the shared-count flag.
    if ((flags & kEntrySharedCount) && folderType != 0)
        result |= kFileListSharedCount;
    if (flags & kEntryCheckInUse)
        result |= kFileListCheckInUse;
    if (folderType == 3)  // the Fonts folder
        result |= kFileListFont;
    // Registry scripts and type libraries carry the register flag too, but are not marked for
    // unregistering.
    if ((flags & kEntryRegister) && !(flags2 & (kEntryRegistryScript | kEntryTypeLibrary)))
        result |= kFileListUnregister;
    *listFlags = result;
    return true;
}

bool SplitUninstallPath(const char* target, const char* uninstallerFolder, char* folder,
                        uint32_t folderCapacity, char* name, uint32_t nameCapacity)
{
    folder[0] = 0;
    name[0] = 0;
    uint32_t targetLength = Length(target);
    uint32_t baseLength = Length(uninstallerFolder);
    int32_t last = LastBackslash(target, targetLength);
    // Without any backslash last is -1, so the name starts at 0 and takes the whole target, and
    // the folder stays empty.
    uint32_t nameStart = static_cast<uint32_t>(last + 1);
    bool ok;
    if (baseLength > 0 && targetLength >= baseLength &&
        SameText(target, uninstallerFolder, baseLength)) {
        // Relative to the uninstaller's folder: "." or ".\sub\path".
        if (nameStart <= baseLength) {
            ok = CopyPart(folder, folderCapacity, ".", 1);
        } else {
            const char* sub = target + baseLength;
            // Leaves out the backslash before the name: with base "C:\App\" (7) and target
            // "C:\App\bin\x.exe", nameStart is 11, so 3 characters, "bin", follow ".\".
            uint32_t subLength = nameStart - 1 - baseLength;
            ok = subLength + 2 < folderCapacity && CopyPart(folder, folderCapacity, ".\\", 2) &&
                 CopyPart(folder + 2, folderCapacity - 2, sub, subLength);
        }
    } else {
        ok = CopyPart(folder, folderCapacity, target, last < 0 ? 0 : static_cast<uint32_t>(last));
    }
    ok = ok && CopyPart(name, nameCapacity, target + nameStart, targetLength - nameStart);
    // The folder may already be filled when the name turns out too long, so both are emptied
    // together.
    if (!ok) {
        folder[0] = 0;
        name[0] = 0;
    }
    return ok;
}

bool MakeUninstallKeyPath(const char* title, char* key, uint32_t capacity)
{
    uint32_t prefixLength = sizeof kUninstallKeyPrefix - 1;
    uint32_t titleLength = Length(title);
    // Once these limits hold, neither copy below can fail, which is why their results are not
    // looked at. On failure key is left untouched.
    if (titleLength == 0 || prefixLength + titleLength >= capacity ||
        prefixLength + titleLength >= kUninstallMaxString)
        return false;
    CopyPart(key, capacity, kUninstallKeyPrefix, prefixLength);
    CopyPart(key + prefixLength, capacity - prefixLength, title, titleLength);
    return true;
}

uint32_t ChangeRegistryListRoot(uint8_t* data, uint32_t length, const char* keyPath,
                                uint32_t fromRoot, uint32_t toRoot)
{
    uint32_t keyLength = Length(keyPath);
    uint32_t changed = 0;
    uint32_t position = 0;
    // position never passes length, because each size is checked before it is added; the unsigned
    // subtraction therefore cannot wrap.
    while (length - position >= kRecordHeaderSize) {
        PackageRecordHeader header = DecodeRecordHeader(data + position);
        position += kRecordHeaderSize;
        if (header.size > length - position)
            break;
        uint8_t* body = data + position;
        position += header.size;
        // position already stands behind this record, so continue goes on with the next one. A
        // packed body cannot be read as entries, and one under 4 bytes has no room for the count.
        if (header.id != kRecordRegistryList || (header.flags & kRecordFlagPacked) ||
            header.size < 4)
            continue;
        uint32_t count = LoadU32(body);
        uint32_t at = 4;
        for (uint32_t i = 0; i < count; ++i) {
            // An entry is a 4-byte root, a 2-byte path length and the path without terminator; a
            // 10-character path thus takes 16 bytes. A truncated entry ends this record only.
            if (header.size - at < 6)
                break;
            uint32_t root = LoadU32(body + at);
            uint32_t pathLength = LoadU16(body + at + 4);
            if (header.size - at - 6 < pathLength)
                break;
            const char* path = reinterpret_cast<const char*>(body + at + 6);
            // The lengths must agree first, so a longer key that merely begins with keyPath is not
            // changed.
            if (root == fromRoot && pathLength == keyLength && SameText(path, keyPath, keyLength)) {
                // The root has a fixed width, so it is overwritten in place and no length or
                // offset shifts.
                StoreU32(body + at, toRoot);
                ++changed;
            }
            at += 6 + pathLength;
        }
    }
    return changed;
}

bool ParseUninstallString(const char* command, const char* folder, char* path, uint32_t size)
{
    path[0] = 0;
    const char* start = command;
    uint32_t length = Length(command);
    if (length >= 2 && command[0] == '"' && command[length - 1] == '"') {
        ++start;
        length -= 2;
    }
    uint32_t folderLength = Length(folder);
    if (folderLength > 0 && folder[folderLength - 1] == '\\')
        --folderLength;
    if (folderLength == 0 || length <= folderLength + 1 || start[folderLength] != '\\' ||
        !SameText(start, folder, folderLength))
        return false;
    // Refuses two adjacent dots anywhere, so a name such as "a..b.exe" is turned down as well.
    for (uint32_t i = 0; i + 1 < length; ++i) {
        if (start[i] == '.' && start[i + 1] == '.')
            return false;
    }
    for (uint32_t i = 0; i < length; ++i) {
        if (start[i] == '"')
            return false;
    }
    return CopyPart(path, size, start, length);
}
