#include "pump.h"

#include <windows.h>

#include "state.h"

void PumpMessages(bool wait)
{
    MSG msg;
    while (wait || PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (GetMessageA(&msg, nullptr, 0, 0) <= 0) {
            // Cancel; an installation that it stops counts as cancelled, so that nothing is run
            // at exit as after a completed one.
            g_setup.pageResult = kPageCancel;
            if (g_setup.installing)
                g_setup.aborted = 1;
            wait = false;
            continue;
        }
        HWND targets[] = {g_setup.context.wizardDialog, g_wizard.pageBody, g_wizard.buttonBar,
                          g_wizard.topPane, g_wizard.leftPane};
        bool taken = false;
        for (HWND target : targets)
            if (target && IsDialogMessageA(target, &msg)) {
                taken = true;
                break;
            }
        if (!taken) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (g_setup.pageResult != kPageNone)
            wait = false;
    }
}
