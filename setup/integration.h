// The services of the installation program that reach outside the package: the programs the
// author listed for fixed moments, the plug-in library, downloads of web parts and the version's
// INI, registry and text-file entries. Start-up, the engine and the finishing step call them here.
#pragma once

#include <stdint.h>

// ProgramMoment: when a file entry's program runs (bits 24-26 of its flags).
enum ProgramMoment : uint32_t {
    kMomentAfterFiles = 1,   // after the files are installed, before the End page
    kMomentEndPage = 2,      // when the End page is shown
    kMomentExit = 3,         // when Setup ends
    kMomentOnRequest = 4,    // View button (open) or the Launch box (run), at the end
};
// Kind filter of RunPrograms.
enum ProgramKindFilter {
    kProgramsBoth = 0,
    kProgramsRunOnly = 1,
    kProgramsOpenOnly = 2,
};

// Runs or opens the current version's entries of a moment (normalRun 1; 0 in the run after a
// restart); the number of entries taken.
uint32_t RunPrograms(uint32_t moment, int kindFilter, int normalRun);
// True when an entry of moment 1 or 2 is marked to run after the restart, or an entry has a
// moment of 3 or more.
bool HasAfterRebootPrograms();

// Writes the package's plug-in library to a temporary file, loads it and calls its load hook.
void LoadPlugin();
// Calls the plug-in's unload hook, frees the library and deletes its temporary file.
void UnloadPlugin();
// Deletes the folder of downloaded web parts, when one was made.
void DeleteDownloadFolder();

// Writes the current version's INI entries, registry entries and text-file edits.
void ApplyIniEntries();
void ApplyRegistryEntries();
void ApplyTextFileEdits();
