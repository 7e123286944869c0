// Removal of the recorded registry keys and values.
#pragma once

#include <stdint.h>

// How a registry entry's path is to be read: a path whose last backslash is doubled (and not
// its first character) names a value, the key before the doubled backslash and the value name
// behind it; any other path names a key to delete with all its subkeys.
struct RegistryTarget {
    bool isValue;
    uint32_t keyLength;   // characters of the key path
    const char* valueName;
};
RegistryTarget ParseRegistryPath(const char* path);

// Deletes every entry's key with its subkeys, or its value. Entries whose root is not one of the
// four predefined keys change nothing, nor do key entries that name a protected key
// (IsProtectedRegistryKey). Moves the progress after each key entry.
void RemoveRegistryKeys();
