// The plug-in library of the plug-in tests. Its PluginData block holds lines "name=value":
// "log=<path>" (every hook appends a line there), "veto=1" (hook 3 refuses the installation),
// "target=<path>" (hook 5 places the entry "plugin_target.txt" there), "folder=<n>" (hook 9's
// answer). Hook 6 changes the value of the key "PluginChanged" to "changed"; hook 7 stores the
// value "PluginNumber" as the number 77 and cuts "PluginCut" to two characters; hook 8 cancels a
// text that starts with "VETO".
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "plugin.h"
#include "state.h"

namespace {

// The value of a "name=" line of the PluginData block, or "".
std::size_t Setting(const PluginContext* c, const char* name, char* out, std::size_t size)
{
    // Emptied first, so that callers get a valid string on every path out; size must be at least
    // 1.
    out[0] = 0;
    if (!c->pluginData)
        return 0;
    const char* p = reinterpret_cast<const char*>(c->pluginData);
    const char* end = p + c->pluginDataLength;
    std::size_t n = strlen(name);
    while (p < end) {
        // The block is bounded by its length and need not end in a null, hence memchr. A last line
        // without a newline runs to end.
        const char* eol = static_cast<const char*>(memchr(p, '\n', end - p));
        if (!eol)
            eol = end;
        // The length test comes first so that p[n] lies inside the line, and the '=' keeps "log"
        // from matching "logs=". For "veto=1" the line has 6 characters and n is 4, so len is 1.
        // The first matching line wins.
        if (std::size_t(eol - p) > n && strncmp(p, name, n) == 0 && p[n] == '=') {
            std::size_t len = eol - p - n - 1;
            if (len >= size)
                len = size - 1;
            memcpy(out, p + n + 1, len);
            out[len] = 0;
            return len;
        }
        p = eol + 1;
    }
    return 0;
}

void Log(const PluginContext* c, const char* line)
{
    char path[MAX_PATH];
    if (!Setting(c, "log", path, sizeof path))
        return;
    // Opened and closed for each line, so that what earlier hooks logged is already in the file if
    // the process ends abruptly.
    FILE* f = fopen(path, "a");
    if (f) {
        fprintf(f, "%s\n", line);
        fclose(f);
    }
}

} // namespace

extern "C" {

__declspec(dllexport) uint32_t WINAPI HookLoad(PluginContext* c, uintptr_t argument)
{
    char line[600];
    snprintf(line, sizeof line, "1 %llu versions=%u data=%u package=%s",
             (unsigned long long)argument, c->versionCount, c->pluginDataLength, c->packagePath);
    Log(c, line);
    return 0;
}

__declspec(dllexport) uint32_t WINAPI HookUnload(PluginContext* c, uintptr_t argument)
{
    char line[64];
    snprintf(line, sizeof line, "2 %llu", (unsigned long long)argument);
    Log(c, line);
    return 0;
}

__declspec(dllexport) uint32_t WINAPI HookBeforeInstall(PluginContext* c, uintptr_t argument)
{
    char line[600], veto[8];
    snprintf(line, sizeof line, "3 %llu version=%d folder=%s", (unsigned long long)argument,
             c->selectedVersion, c->installFolder);
    Log(c, line);
    // Zero refuses the installation and 1 lets it go on, so a block without a veto line allows it.
    return Setting(c, "veto", veto, sizeof veto) && veto[0] == '1' ? 0 : 1;
}

__declspec(dllexport) uint32_t WINAPI HookInstallEnd(PluginContext* c, uintptr_t argument)
{
    char line[64];
    // Goes through intptr_t to keep the sign: a 32-bit -1 is logged as -1, not 4294967295.
    snprintf(line, sizeof line, "4 %lld error=%u", (long long)(intptr_t)argument, c->errorState);
    Log(c, line);
    return 0;
}

__declspec(dllexport) uint32_t WINAPI HookTargetPath(PluginContext* c, uintptr_t argument)
{
    TargetPathArgs* a = reinterpret_cast<TargetPathArgs*>(argument);
    char line[600], target[MAX_PATH];
    snprintf(line, sizeof line, "5 size=%llu name=%s", (unsigned long long)a->size, a->name);
    Log(c, line);
    // The strict comparison leaves room for the null: with a size of 10, a path of 9 characters
    // fits, while one of 10 falls through to 0 and leaves the buffer untouched.
    if (strcmp(a->name, "plugin_target.txt") == 0 && Setting(c, "target", target, sizeof target) &&
        strlen(target) < a->size) {
        strcpy(a->buffer, target);
        return 1;
    }
    return 0;
}

__declspec(dllexport) uint32_t WINAPI HookIniWrite(PluginContext* c, uintptr_t argument)
{
    IniWriteArgs* a = reinterpret_cast<IniWriteArgs*>(argument);
    char line[1200];
    snprintf(line, sizeof line, "6 %s|%s|%s|%s", a->file, a->section, a->key, a->value);
    Log(c, line);
    // Overwritten in place: "changed" has 7 characters, so an old value at least that long proves
    // there is room, and a shorter one stays as it is. The log line above holds the old value.
    if (strcmp(a->key, "PluginChanged") == 0 && strlen(a->value) >= 7)
        strcpy(a->value, "changed");
    return 0;
}

__declspec(dllexport) uint32_t WINAPI HookRegistryWrite(PluginContext* c, uintptr_t argument)
{
    RegistryWriteArgs* a = reinterpret_cast<RegistryWriteArgs*>(argument);
    char line[1200];
    // The data is printed for REG_SZ alone, since other types need not be null-terminated text.
    snprintf(line, sizeof line, "7 %llx|%s|%s|%llu|%llu|%s", (unsigned long long)(uintptr_t)a->root,
             a->key, a->name, (unsigned long long)a->type, (unsigned long long)a->size,
             a->type == REG_SZ ? static_cast<const char*>(a->data) : "");
    Log(c, line);
    if (strcmp(a->name, "PluginNumber") == 0) {
        a->type = REG_DWORD;
        a->size = 4;
        // Four bytes are written whatever the size was before, so the caller's buffer must hold at
        // least that many.
        uint32_t value = 77;
        memcpy(a->data, &value, 4);
    } else if (strcmp(a->name, "PluginCut") == 0) {
        // Just the size shrinks and the bytes stay, so "abcd" is handed back as "ab" with no null
        // counted.
        a->size = 2;
    }
    return 0;
}

__declspec(dllexport) uint32_t WINAPI HookTextEdit(PluginContext* c, uintptr_t argument)
{
    TextEditArgs* a = reinterpret_cast<TextEditArgs*>(argument);
    char line[1200];
    snprintf(line, sizeof line, "8 %s|%llu|%s|%llu", a->file, (unsigned long long)a->position,
             a->text, (unsigned long long)a->length);
    Log(c, line);
    if (strncmp(a->text, "VETO", 4) == 0)
        a->length = 0;
    return 0;
}

__declspec(dllexport) uint32_t WINAPI HookFolderCheck(PluginContext* c, uintptr_t argument)
{
    char line[64], folder[16];
    snprintf(line, sizeof line, "9 %llu", (unsigned long long)argument);
    Log(c, line);
    // A missing line and a value that atoi finds no number in both answer 0.
    return Setting(c, "folder", folder, sizeof folder) ? uint32_t(atoi(folder)) : 0;
}

}  // extern "C"
