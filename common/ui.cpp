/*
 * Keeps the theme library, one function looked up in it and the wizard's font in globals until
 * FreeUiResources releases them. Released handles are set to null, so a second call does nothing.
 */
#include "ui.h"

#include <commctrl.h>

#include "system_library.h"

HMODULE g_themeLibrary;
SetThemeAppPropertiesProc g_setThemeAppProperties;
HFONT g_wizardFont;

void LoadThemeLibrary()
{
    g_themeLibrary = LoadSystemLibrary("uxtheme.dll");
    g_setThemeAppProperties =
        g_themeLibrary ? (SetThemeAppPropertiesProc)(void*)GetProcAddress(g_themeLibrary,
                                                                          "SetThemeAppProperties")
                       : nullptr;
}

void InitControls()
{
    LoadThemeLibrary();
    InitCommonControls();
}

void DisableClientThemes()
{
    // 1: STAP_ALLOW_NONCLIENT only.
    if (g_setThemeAppProperties)
        g_setThemeAppProperties(1);
}

void FreeUiResources()
{
    if (g_wizardFont) {
        DeleteObject(g_wizardFont);
        g_wizardFont = nullptr;
    }
    if (g_themeLibrary) {
        FreeLibrary(g_themeLibrary);
        g_themeLibrary = nullptr;
        // This pointer leads into the unloaded library; null makes DisableClientThemes skip the
        // call.
        g_setThemeAppProperties = nullptr;
    }
}
