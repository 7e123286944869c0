// The message pump of the wizard's page loops, also used by long steps (the data-area reader,
// the engine) to keep the windows alive and Cancel reachable between their steps.
#pragma once

// Dispatches messages to the wizard's windows: every message is offered as a dialog message to
// the wizard dialog, the page body, the button bar, the top row and the left column, in that
// order, else translated and dispatched. With wait, blocks until the page result is set; always
// returns as soon as no message is pending once the page result is set or waiting was not asked.
// The quit message counts as Cancel (page result 2), during an installation as a confirmed one.
void PumpMessages(bool wait = false);
