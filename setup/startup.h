// The preparation and the release of one run of the installation program: single-instance test,
// the system's kind, controls and rich-edit library, the background window class, and what the
// end of the run frees, restarts and returns.
#pragma once

#include <windows.h>
#include <stdint.h>

// Prepares the run: package path = the own file name, path checksum, single-instance test
// (another copy of this very file runs: it is brought to the front and 0 is returned), selected
// version -1, the system's OsMask and flags, OLE, controls and the rich-edit library. 1 otherwise.
int InitInstaller(HINSTANCE instance);

// Registers the background window class "RovelClass"; non-zero on success.
ATOM RegisterBackgroundClass();

// Unloads the plug-in and frees every package record.
void ReleasePackage();
// Deletes the download folder, unloads the rich-edit library, frees the user-interface objects
// and uninitialises OLE.
void FreeInstaller();

// The reboot-needed values.
const uint32_t kRebootNone = 0;
const uint32_t kRebootNeeded = 1;
const uint32_t kRebootNow = 16;   // the user chose to restart

// The exit code of a run: -2 whenever a restart is needed (or was chosen), else -1 when a step
// failed, else the error state.
int GetExitCode(int failed, uint32_t errorState, uint32_t rebootNeeded);

// Restarting Windows at the end of the run. The handler is replaceable so that tests can record
// a request instead of ending the session; the default one enables the shutdown privilege on NT
// (no restart when the process token cannot be opened) and asks for a reboot.
typedef void (*RestartHandler)(int nt);
extern RestartHandler g_restartHandler;
void RestartWindows(int nt);
