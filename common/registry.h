// The registry of Setup and Uninstal.
#pragma once

#include <windows.h>
#include <stdint.h>

// The predefined key of a root stored as a u32 key value (0x80000000 to 0x80000003): the value
// is sign-extended so that it is a valid HKEY on 64-bit Windows too.
inline HKEY RootKeyFromValue(uint32_t value)
{
    return (HKEY)(LONG_PTR)(LONG)value;
}
// The root of a RegistryRoots index: 0 HKEY_CLASSES_ROOT, 1 HKEY_CURRENT_USER,
// 2 HKEY_LOCAL_MACHINE, 3 HKEY_USERS, 4 HKEY_LOCAL_MACHINE (whose fallback is HKEY_CURRENT_USER,
// which the caller tries itself); any other index HKEY_CURRENT_USER.
HKEY RootKeyFromIndex(uint32_t index);
const uint32_t kRootIndexMachineThenUser = 4;

// Reads the default value of root\key (at most 260 bytes, terminated) into value: 0, or the
// platform's error code (value is then empty).
LONG ReadRegDefaultValue(HKEY root, const char* key, char* value);
// Reads the named string value of root\key into value of size bytes (terminated): 0, or the
// platform's error code (value is then left as it was).
LONG ReadRegString(HKEY root, const char* key, const char* name, char* value, DWORD size);
// Deletes root\key with every subkey. An empty or missing key path gives ERROR_BADKEY and
// deletes nothing; a subkey that cannot be deleted ends the deletion with its error.
LONG DeleteRegKeyTree(HKEY root, const char* key);
