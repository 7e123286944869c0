// Small steps shared by the files of the installation engine.
#pragma once

#include <windows.h>
#include <stdint.h>

// Entries live in the version's FileEntryList block, which the package reader allocated and
// keeps until exit; the engine keeps each entry's EntryStatus in its kind field.
inline uint8_t* MutableEntry(const uint8_t* entry)
{
    return const_cast<uint8_t*>(entry);
}
uint16_t GetEntryStatus(const uint8_t* entry);
void SetEntryStatus(const uint8_t* entry, uint16_t status);

// Sets the error state and its argument (null: empty); returns the state.
int SetError(int state, const char* argument);

// Applies the entry's three file times (creation, last access, last write) to the open file
// when the entry carries them.
void ApplyEntryTimes(const uint8_t* entry, HANDLE file);

// The temporary name of the target path (g_setup.targetPath) into g_setup.tempPath: its
// extension replaced by ".$$A", the last letter increased while the name is taken. false (the
// name empty) when every name up to ".$$Z" is taken or the name does not fit.
bool MakeTemporaryPath();

// Deletes the uninstaller that waits under its temporary name (g_setup.uninstallerTemp), if any,
// and forgets it.
void DiscardUninstallerTemp();

// Sets or clears the read-only attribute of an existing file.
void SetReadOnly(const char* path, bool readOnly);

// The after-actions of an entry that was put in place (status 23, 25, 500 or 501): shared
// count, font, registration. false when a registration failed.
bool RunAfterActions(const uint8_t* entry);

// The entry that a delta patch starts from (its base version and entry), or null when the
// package has no such entry.
const uint8_t* FindDeltaBase(const uint8_t* entry);

// Whether the target exists with the entry's size and RotateAddChecksum (read while others may
// hold it open for writing).
bool TargetHasEntryData(const uint8_t* entry);
