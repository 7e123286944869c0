/*
 * Maps a root index to a predefined key, reads string values and deletes whole key trees. Both
 * readers open the key just for the call and terminate the data themselves, since the registry can
 * hold a string without its NUL.
 */
#include "registry.h"

#include <string.h>

HKEY RootKeyFromIndex(uint32_t index)
{
    static const HKEY kRoots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE,
                                  HKEY_USERS, HKEY_LOCAL_MACHINE};
    return index < 5 ? kRoots[index] : HKEY_CURRENT_USER;
}

LONG ReadRegDefaultValue(HKEY root, const char* key, char* value)
{
    value[0] = 0;
    HKEY h;
    LONG r = RegOpenKeyExA(root, key, 0, KEY_QUERY_VALUE, &h);
    if (r != ERROR_SUCCESS)
        return r;
    DWORD size = MAX_PATH;
    r = RegQueryValueExA(h, nullptr, nullptr, nullptr, (BYTE*)value, &size);
    RegCloseKey(h);
    if (r != ERROR_SUCCESS) {
        value[0] = 0;
        return r;
    }
    // A value that fills all 260 bytes gives up its last byte to the NUL; a shorter one keeps
    // every byte.
    value[size < MAX_PATH ? size : MAX_PATH - 1] = 0;
    return ERROR_SUCCESS;
}

LONG ReadRegString(HKEY root, const char* key, const char* name, char* value, DWORD size)
{
    HKEY h;
    LONG r = RegOpenKeyExA(root, key, 0, KEY_QUERY_VALUE, &h);
    if (r != ERROR_SUCCESS)
        return r;
    char buffer[MAX_PATH + 1];
    DWORD n = MAX_PATH, type = 0;
    r = RegQueryValueExA(h, name, nullptr, &type, (BYTE*)buffer, &n);
    RegCloseKey(h);
    if (r != ERROR_SUCCESS)
        return r;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return ERROR_INVALID_DATA;
    buffer[n < MAX_PATH ? n : MAX_PATH] = 0;
    lstrcpynA(value, buffer, (int)size);
    return ERROR_SUCCESS;
}

LONG DeleteRegKeyTree(HKEY root, const char* key)
{
    // An empty path would open the root itself, and the loop below would then delete the root's
    // subkeys.
    if (!key || !key[0])
        return ERROR_BADKEY;
    HKEY h;
    LONG r = RegOpenKeyExA(root, key, 0, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | DELETE, &h);
    if (r != ERROR_SUCCESS)
        return r;
    char name[1024];
    for (;;) {
        DWORD size = sizeof name;
        // Index 0 each time, because deleting a subkey moves the next one up. The subkeys must go
        // first: RegDeleteKeyA refuses a key that still has some.
        r = RegEnumKeyExA(h, 0, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        if (r == ERROR_SUCCESS)
            r = DeleteRegKeyTree(h, name);
        // A subkey that stays (no right to delete it) would be enumerated at index 0 forever.
        if (r != ERROR_SUCCESS) {
            RegCloseKey(h);
            return r;
        }
    }
    RegCloseKey(h);
    return RegDeleteKeyA(root, key);
}
