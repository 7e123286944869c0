// The plug-in library that a package may carry (PluginImage): written to a temporary file, loaded,
// and called at nine points through exports by ordinal. Each hook receives the address of the
// PluginContext block (state.h) and one pointer-sized argument and returns a u32; the calling
// convention is WINAPI. Argument blocks hold pointer-sized fields: u32 on the 32-bit build,
// exactly as the plug-in interface describes them, and 64-bit on the 64-bit build.
#pragma once

#include <windows.h>
#include <stdint.h>

// Hook ordinals.
enum PluginHook {
    kHookLoad = 1,            // argument: 0; after loading
    kHookUnload = 2,          // argument: 0; before unloading at exit
    kHookBeginInstall = 3,    // argument: 0; 0 stops the installation (default 1)
    kHookAbort = 4,           // argument: the error state at the end, -1 after an abort
    kHookTargetPath = 5,      // argument: TargetPathArgs; non-zero: the plug-in wrote the target
    kHookIniWrite = 6,        // argument: IniWriteArgs; the value may be changed in place
    kHookRegistryWrite = 7,   // argument: RegistryWriteArgs; type and size are read back
    kHookTextEdit = 8,        // argument: TextEditArgs; the length is read back (0: no write)
    kHookInstallFolder = 9,   // argument: 0; non-zero: an error state
};

typedef uint32_t(WINAPI* PluginHookProc)(void* context, uintptr_t argument);

// Argument block of hook 5.
struct TargetPathArgs {
    char* buffer;          // the target buffer
    uintptr_t size;        // its size (260)
    const char* name;      // the entry's relative name
};

// Argument block of hook 6.
struct IniWriteArgs {
    const char* file;
    const char* section;
    const char* key;
    char* value;           // may be changed in place (not made longer)
};

// Argument block of hook 7.
struct RegistryWriteArgs {
    HKEY root;
    const char* key;
    const char* name;
    uintptr_t type;        // 1 string (REG_SZ), 4 number (REG_DWORD)
    void* data;
    uintptr_t size;        // string length without its NUL, or 4
};

// Argument block of hook 8.
struct TextEditArgs {
    const char* file;
    uintptr_t position;
    const char* text;
    uintptr_t length;      // 0 after the hook: nothing is written
};

#ifndef _WIN64
static_assert(sizeof(TargetPathArgs) == 12 && sizeof(IniWriteArgs) == 16 &&
                  sizeof(RegistryWriteArgs) == 24 && sizeof(TextEditArgs) == 16,
              "hook argument blocks of the 32-bit plug-in interface");
#endif

// Calls hook ordinal of the plug-in with argument; defaultResult when there is no plug-in or it
// has no such hook.
intptr_t CallPluginHook(int ordinal, void* argument, intptr_t defaultResult);
