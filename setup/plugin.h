// The plug-in library's hooks as the installation engine calls them. Loading the library and
// calling its exports come with the plug-in support; until then CallPluginHook answers with the
// default result, as it does for a package without a plug-in.
#pragma once

#include <stdint.h>

// Hook ordinals.
enum PluginHook {
    kHookBeginInstall = 3,    // argument: none; 0 stops the installation
    kHookAbort = 4,           // argument: -1
    kHookTargetPath = 5,      // argument: TargetPathArgs; non-zero: the plug-in wrote the target
    kHookInstallFolder = 9,   // argument: the folder; non-zero: a message number
};

// Argument block of hook 5 (pointer-sized fields; u32 on the 32-bit build).
struct TargetPathArgs {
    char* buffer;          // the target buffer
    uintptr_t size;        // its size (260)
    const char* name;      // the entry's relative name
};

// Calls hook ordinal of the plug-in with argument; defaultResult when there is no plug-in or it
// has no such hook.
intptr_t CallPluginHook(int ordinal, void* argument, intptr_t defaultResult);
