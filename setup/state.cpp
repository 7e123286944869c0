/*
 * Holds the shared state blocks; InitSetupState must clear g_setup before storing its non-zero
 * defaults, and leaves g_wizard alone.
 */
#include "state.h"

#include <string.h>

SetupState g_setup;

void InitSetupState()
{
    memset(&g_setup, 0, sizeof g_setup);
    g_setup.context.selectedVersion = -1;
    g_setup.context.installFolder = g_setup.installFolder;
    g_setup.context.errorArgument = g_setup.errorArgument;
    g_setup.context.packagePath = g_setup.packagePath;
    g_setup.dataHandle = INVALID_HANDLE_VALUE;
    g_setup.launch = 1;
}

WizardState g_wizard;
