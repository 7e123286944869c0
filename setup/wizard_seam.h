// The wizard as start-up calls it: the background window (the main window), the wizard run and
// the restart question.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "background.h"
#include "wizard.h"

// The restart question, owned by owner (may be null); 1 when the user chose to restart.
int AskRestart(HWND owner);
