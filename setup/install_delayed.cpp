// Files kept back until the end of an installation (System-folder files and components to
// register): put in place once every other file is installed, or discarded.
#include "install.h"

#include <windows.h>

#include "alloc.h"
#include "file_io.h"
#include "install_steps.h"
#include "package_records.h"
#include "pump.h"
#include "seams.h"
#include "state.h"
#include "target.h"

namespace {

// Puts one kept-back file in place; true when it was placed or scheduled for the restart (its
// file must then stay).
bool CommitOne(const uint8_t* entry, const char* name)
{
    ResolveTargetPath(entry);
    if (!g_setup.targetPath[0])
        return false;
    bool exists = GetFileAttributesA(g_setup.targetPath) != INVALID_FILE_ATTRIBUTES;
    if (exists && IsFileInUse(g_setup.targetPath)) {
        if (!MoveFileOnReboot(g_setup.targetPath, name)) {
            SetEntryStatus(entry, kStatusAccessDenied);
            SetError(kStateAccessDenied, g_setup.targetPath);
            return false;
        }
        SetEntryStatus(entry, kStatusAtRestart);
        g_setup.context.rebootNeeded = 1;
    } else {
        uint32_t flags = LoadU32(entry + kEntryFlags);
        bool ownEntryPoint = (flags & kEntryRegister) &&
                             !(LoadU32(entry + kEntrySecondFlags) &
                               (kEntryRegistryScript | kEntryTypeLibrary));
        if (ownEntryPoint && exists)
            CallDllRegisterServer(0);
        ReplaceTargetFile(MutableEntry(entry), name);
        if (GetEntryStatus(entry) == kStatusAccessDenied) {
            SetError(kStateAccessDenied, g_setup.targetPath);
            if (ownEntryPoint && exists)
                CallDllRegisterServer(1);
            return false;
        }
    }
    uint16_t status = GetEntryStatus(entry);
    if (LoadU32(entry + kEntrySecondFlags) & kEntryReadOnly)
        SetReadOnly(status == kStatusAtRestart ? name : g_setup.targetPath, true);
    if (!RunAfterActions(entry))
        SetError(kStateAccessDenied, g_setup.targetPath);
    return true;
}

} // namespace

void CommitDelayedFiles()
{
    if (!g_setup.keptBack)
        return;
    const uint8_t* entry = g_setup.firstEntry;
    for (uint32_t i = 0; i < g_setup.installCount && entry; ++i, entry = NextFileEntry(entry)) {
        char* name = g_setup.keptBack[i];
        if (!name)
            continue;
        bool placed = g_setup.context.errorState == kStateNone && !IsInstallCancelled() &&
                      CommitOne(entry, name);
        if (!placed)
            DeleteFileA(name);
        FreeBlock(&g_setup.keptBack[i]);
        // Between two files the wizard's messages are handled, as between the files of the main
        // loop: a Cancel pressed while this one registered acts now, and the rest is discarded.
        if (placed)
            PumpMessages();
    }
}

void DeleteDelayedFiles()
{
    if (!g_setup.keptBack)
        return;
    for (uint32_t i = 0; i < g_setup.installCount; ++i) {
        if (g_setup.keptBack[i]) {
            DeleteFileA(g_setup.keptBack[i]);
            FreeBlock(&g_setup.keptBack[i]);
        }
    }
}
