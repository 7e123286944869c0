// Stand-ins for the steps that seams.h lists, until their own parts exist.
#include "seams.h"

#include "data_area.h"
#include "install.h"
#include "plugin.h"
#include "state.h"

void SetProgressPercent(uint32_t)
{
}

void ShowCurrentFileName(const char*)
{
}

void ShowInstallingTexts(const char*, const char*)
{
}

int PrepareInstallFolder()
{
    return 0;
}

HANDLE OpenExternalPart(const uint8_t*, uint32_t, uint32_t)
{
    // Without downloads a web part cannot be had.
    g_setup.context.errorState = kStateCannotOpen;
    g_setup.errorArgument[0] = 0;
    return INVALID_HANDLE_VALUE;
}

void CloseInternet()
{
}

bool RegisterInstalledFile(const uint8_t*)
{
    return true;
}

bool CallDllRegisterServer(int)
{
    return true;
}

intptr_t CallPluginHook(int, void*, intptr_t defaultResult)
{
    return defaultResult;
}
