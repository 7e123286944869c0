// Stand-in for the restart question until the wizard's pages arrive: no restart is chosen.
#include "wizard_seam.h"

int AskRestart(HWND)
{
    return 0;
}
