// Steps of an installation that other parts of the installation program carry out: the wizard's
// progress display and folder check, finishing, registration, downloads. Each is declared here
// until its own part exists; seams.cpp then loses its stand-in, which does nothing beyond what the
// engine needs to run without the wizard.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "finish.h"

// Progress display of the Installing page (percent 0 to 100) and the file being installed.
void SetProgressPercent(uint32_t percent);
void ShowCurrentFileName(const char* path);
// When the download pass ends: the Installing page's subtitle (control 1047 of the top row) and
// its first text (control 1001) as marked-up texts.
void ShowInstallingTexts(const char* subtitle, const char* first);
// The Directory page's check of the installation folder: 0, -1 (the user declined to create it)
// or a message number.
int PrepareInstallFolder();
// Fetches a web part and opens it: the open file, or INVALID_HANDLE_VALUE with the error state
// set.
HANDLE OpenExternalPart(const uint8_t* entry, uint32_t progressStart, uint32_t progressEnd);
// Closes the internet session of the downloads.
void CloseInternet();
// Registers the entry's installed file (by its status); false when a registration to be done at
// the restart cannot be stored.
bool RegisterInstalledFile(const uint8_t* entry);
// Registers (1) or unregisters (0) the component at the target path through its own entry point.
bool CallDllRegisterServer(int registerIt);
