// The registry keys that are never deleted. A damaged length in the uninstall data, or a
// careless entry in a project's remove list, must not let the uninstaller delete the list of
// installed programs, the system's start-up lists or a whole hive with all its subkeys.
#include "protected_keys.h"

#include <string.h>

#include "uninstall_data.h"

namespace {

// Keys of a machine or user hive that are never deleted; every key above one of them is
// protected too, since deleting it would delete them. "#" stands for a control set:
// "CurrentControlSet" or "ControlSet" followed by digits.
const char* const kHiveKeys[] = {
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
    "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
    "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx",
    "Software\\Microsoft\\Windows\\CurrentVersion\\RunServices",
    "Software\\Microsoft\\Windows\\CurrentVersion\\RunServicesOnce",
    "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths",
    "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Policies",
    "Software\\Microsoft\\Windows NT\\CurrentVersion",
    "Software\\Classes",
    "Software\\Policies",
    "System\\#\\Control",
    "System\\#\\Services",
    // The top keys of a user's hive.
    "Control Panel",
    "Environment",
};

// Keys directly in the classes that every program shares.
const char* const kClassKeys[] = {
    "CLSID", "Interface", "TypeLib", "AppID", "*", "AllFilesystemObjects", "Directory",
    "Folder", "Drive", "exefile", ".exe", "lnkfile", ".lnk",
};

// Deeper than every protected key: HKEY_USERS, a user, "Software\Wow6432Node" and a key of 5
// components.
const uint32_t kMaxParts = 10;

struct Part {
    const char* text;
    uint32_t length;
};

struct KeyPath {
    Part parts[kMaxParts];
    uint32_t count;   // may exceed kMaxParts; only the first kMaxParts are kept
};

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool SameText(const char* a, uint32_t length, const char* b, uint32_t bLength)
{
    if (length != bLength)
        return false;
    for (uint32_t i = 0; i < length; ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

bool IsText(const Part& part, const char* text)
{
    return SameText(part.text, part.length, text, (uint32_t)strlen(text));
}

bool IsControlSet(const Part& part)
{
    if (IsText(part, "CurrentControlSet"))
        return true;
    const uint32_t prefix = sizeof "ControlSet" - 1;
    if (part.length <= prefix || !SameText(part.text, prefix, "ControlSet", prefix))
        return false;
    for (uint32_t i = prefix; i < part.length; ++i)
        if (part.text[i] < '0' || part.text[i] > '9')
            return false;
    return true;
}

KeyPath SplitKeyPath(const char* path)
{
    KeyPath key = {};
    const char* p = path;
    while (*p) {
        while (*p == '\\')
            ++p;
        const char* start = p;
        while (*p && *p != '\\')
            ++p;
        if (p == start)
            continue;
        if (key.count < kMaxParts) {
            key.parts[key.count].text = start;
            key.parts[key.count].length = (uint32_t)(p - start);
        }
        ++key.count;
    }
    return key;
}

// The key path from part first on, as a path of its own.
KeyPath Below(const KeyPath& key, uint32_t first)
{
    KeyPath rest = {};
    rest.count = key.count - first;
    for (uint32_t i = first; i < kMaxParts; ++i)
        rest.parts[i - first] = key.parts[i];
    return rest;
}

// The key is the table's key or one above it.
bool IsAtOrAbove(const KeyPath& key, const char* protectedKey)
{
    const char* p = protectedKey;
    for (uint32_t i = 0; i < key.count; ++i) {
        if (!*p || i >= kMaxParts)
            return false;   // deeper than the protected key
        const char* end = strchr(p, '\\');
        uint32_t length = end ? (uint32_t)(end - p) : (uint32_t)strlen(p);
        bool same = (length == 1 && *p == '#') ? IsControlSet(key.parts[i])
                                               : SameText(key.parts[i].text, key.parts[i].length,
                                                          p, length);
        if (!same)
            return false;
        p = end ? end + 1 : p + length;
    }
    return true;
}

bool IsProtectedClassKey(const KeyPath& key)
{
    if (key.count == 0)
        return true;
    if (IsText(key.parts[0], "Wow6432Node"))
        return IsProtectedClassKey(Below(key, 1));
    if (key.count > 1)
        return false;
    for (const char* name : kClassKeys)
        if (IsText(key.parts[0], name))
            return true;
    return false;
}

bool IsProtectedHiveKey(const KeyPath& key)
{
    if (key.count == 0)
        return true;
    if (IsText(key.parts[0], "Software") && key.count >= 2) {
        if (IsText(key.parts[1], "Wow6432Node")) {
            // The 32-bit view of the software keys, under which they repeat.
            KeyPath view = Below(key, 2);
            view.count += 1;
            for (uint32_t i = kMaxParts - 1; i > 0; --i)
                view.parts[i] = view.parts[i - 1];
            view.parts[0] = key.parts[0];
            return IsProtectedHiveKey(view);
        }
        if (IsText(key.parts[1], "Classes"))
            return IsProtectedClassKey(Below(key, 2));
    }
    for (const char* protectedKey : kHiveKeys)
        if (IsAtOrAbove(key, protectedKey))
            return true;
    return false;
}

}  // namespace

bool IsProtectedRegistryKey(uint32_t root, const char* path)
{
    KeyPath key = SplitKeyPath(path ? path : "");
    switch (root) {
    case kRegistryRootClasses:
        return IsProtectedClassKey(key);
    case kRegistryRootCurrentUser:
        return IsProtectedHiveKey(key);
    case kRegistryRootLocalMachine:
        // Its keys are the machine's hives.
        return key.count <= 1 || IsProtectedHiveKey(key);
    case kRegistryRootUsers: {
        // Its keys are the users' hives; "<user>_Classes" holds a user's classes.
        if (key.count <= 1)
            return true;
        const Part& user = key.parts[0];
        const uint32_t suffix = sizeof "_Classes" - 1;
        bool classes = user.length > suffix &&
                       SameText(user.text + user.length - suffix, suffix, "_Classes", suffix);
        KeyPath rest = Below(key, 1);
        return classes ? IsProtectedClassKey(rest) : IsProtectedHiveKey(rest);
    }
    default:
        return false;
    }
}
