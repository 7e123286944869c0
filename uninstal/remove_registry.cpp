// Removal of the registry keys and values.
#include "remove_registry.h"

#include <windows.h>
#include <string.h>

#include "progress.h"
#include "protected_keys.h"
#include "registry.h"
#include "state.h"

namespace {

// Only the predefined roots are used as keys: any other stored number could name a handle that
// the process holds for something else.
bool IsPredefinedRoot(uint32_t root)
{
    return root >= kRegistryRootClasses && root <= kRegistryRootUsers;
}

void DeleteValue(HKEY root, const char* path, const RegistryTarget& target)
{
    char key[kPathSize];
    if (target.keyLength >= kPathSize)
        return;
    memcpy(key, path, target.keyLength);
    key[target.keyLength] = 0;
    HKEY opened;
    if (RegOpenKeyExA(root, key, 0, KEY_SET_VALUE, &opened) != ERROR_SUCCESS)
        return;
    RegDeleteValueA(opened, target.valueName);
    RegCloseKey(opened);
}

}  // namespace

RegistryTarget ParseRegistryPath(const char* path)
{
    RegistryTarget target = {false, static_cast<uint32_t>(strlen(path)), 0};
    const char* last = strrchr(path, '\\');
    if (last && last > path && last[-1] == '\\') {
        target.isValue = true;
        target.keyLength = static_cast<uint32_t>(last - 1 - path);
        target.valueName = last + 1;
    }
    return target;
}

void RemoveRegistryKeys()
{
    const UninstallTables& t = g_state.data;
    uint32_t base = t.fileCount + t.shortcutCount;
    for (uint32_t i = 0; i < t.registryCount; ++i) {
        const UninstallRegistryItem& entry = *t.registry[i];
        if (!entry.path[0])
            continue;
        RegistryTarget target = ParseRegistryPath(entry.path);
        bool known = IsPredefinedRoot(entry.root);
        HKEY root = RootKeyFromValue(entry.root);
        if (target.isValue) {
            if (known)
                DeleteValue(root, entry.path, target);
            continue;
        }
        // A root or one of the system's own keys is never deleted with its subkeys, whatever
        // the entry says.
        if (known && !IsProtectedRegistryKey(entry.root, entry.path)) {
            if (g_state.isNT)
                DeleteRegKeyTree(root, entry.path);
            else
                RegDeleteKeyA(root, entry.path);
        }
        SetStepProgress(base, i);
    }
}
