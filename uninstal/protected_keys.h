// Registry keys that the uninstaller never deletes.
#pragma once

#include <stdint.h>

// True when deleting the key (with all its subkeys) under the root (a predefined key value as
// the RegistryList stores it) would take away a root or one of the system's own keys: a root
// itself; a key directly under HKEY_LOCAL_MACHINE or HKEY_USERS (the hives); in a machine or user
// hive the keys "Software\Microsoft\Windows\CurrentVersion" with its "Uninstall", "Run",
// "RunOnce" (and a few more of the system's own lists),
// "Software\Microsoft\Windows NT\CurrentVersion", "Software\Classes", "Software\Policies",
// the control sets of "System" with their "Control" and "Services", the same below
// "Software\Wow6432Node", and every key above one of them; in the classes (HKEY_CLASSES_ROOT, "Software\Classes") the root and the system's
// shared class keys ("CLSID", "Interface", "TypeLib", "AppID", ...). Empty components (doubled,
// leading or trailing backslashes) are ignored and letter case does not count. An author's own
// key, even one directly under "Software", is not protected. Other roots give false: they name
// no key that the uninstaller can open.
bool IsProtectedRegistryKey(uint32_t root, const char* path);
