// Registration of installed components: registry scripts (imported with the system's registry
// editor), type libraries (through the system's automation library) and libraries that register
// themselves through their own entry point. A component replaced at the next restart is
// registered then, through a RunOnce command.
#pragma once

#include <stdint.h>

// Registers the entry's installed file by its EntryStatus (23 or 25 placed, 500 placed at the
// restart, 501 unchanged when "/F" asks to register again); the target path is
// g_setup.targetPath. false only when a registration for the restart could not be stored: a
// component whose entry point answers with a failure or raises, a script that the registry
// editor refuses (or that is no registry script), a type library that neither the automation
// library nor "regtlib" registers, all count as registered.
bool RegisterInstalledFile(const uint8_t* entry);

// Registers (1) or unregisters (0) the library at the target path through its own entry point,
// with the system's error boxes switched off. The entry point runs on a thread of its own, so
// that an exception it raises ends that thread only. true when it ran and answered success.
bool CallDllRegisterServer(int registerIt);
