// Steps of an installation that other parts of the installation program carry out: the wizard's
// progress display and folder check, finishing; registration and downloads (their own headers,
// included here for the engine). Each is declared here
// until its own part exists; seams.cpp then loses its stand-in, which does nothing beyond what the
// engine needs to run without the wizard.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "download.h"
#include "finish.h"
#include "register.h"

// Progress display of the Installing page (percent 0 to 100) and the file being installed.
void SetProgressPercent(uint32_t percent);
void ShowCurrentFileName(const char* path);
// When the download pass ends: the Installing page's subtitle (control 1047 of the top row) and
// its first text (control 1001) as marked-up texts.
void ShowInstallingTexts(const char* subtitle, const char* first);
// The Directory page's check of the installation folder: 0, -1 (the user declined to create it)
// or a message number.
int PrepareInstallFolder();
