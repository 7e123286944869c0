// Stand-in for the wizard until its own files arrive. A package that is not installed silently
// ends with error state 15 ("The Install wizard did not complete the installation
// successfully."); the background window answers the single-instance question and ends the final
// message loop when it is destroyed, as the real one does.
#include "wizard_seam.h"

#include "state.h"

namespace {
const UINT kChecksumQuery = 0x8001;
const uint32_t kStateWizardMissing = 15;
}  // namespace

LRESULT CALLBACK BackgroundWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kChecksumQuery:
        if (wParam == 1 && lParam == 2)
            return static_cast<LRESULT>(g_setup.pathChecksum);
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool CreateMainWindow()
{
    return true;
}

uint16_t RunWizard()
{
    g_setup.context.errorState = kStateWizardMissing;
    g_setup.aborted = 1;
    return 0;
}

int AskRestart(HWND)
{
    return 0;
}

int GoToPageType(int32_t)
{
    return 255;
}
