// Keeping the user interface alive during long steps: the window procedures of the wizard and
// the background window (Cancel among them) run between the steps.
#pragma once

// Processes every pending window message once, dialog keys of the wizard dialog included; a
// quit request is posted again for the caller's loop.
void PumpMessages();
