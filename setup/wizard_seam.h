// The wizard as start-up calls it: the background window (the main window), the wizard run and
// the restart question. The wizard's own files replace wizard_seam.cpp, which keeps only what a
// run without the wizard needs.
#pragma once

#include <windows.h>
#include <stdint.h>

// Creates the background window (class "RovelClass") and the wizard dialog; false when either
// cannot be created.
bool CreateMainWindow();
LRESULT CALLBACK BackgroundWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Runs the whole wizard; the error state and the aborted flag tell how it ended.
uint16_t RunWizard();
// The restart question, owned by owner (may be null); 1 when the user chose to restart.
int AskRestart(HWND owner);
// Ends the running page with Next so that the wizard goes on at the page of this type; 0 when the
// page sequence holds it, 255 when not.
int GoToPageType(int32_t type);
