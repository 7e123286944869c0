/*
 * Loads the theme library at run time and looks its functions up by name, so the program also
 * starts on a system without them.
 */
#include "visualstyles.h"

VisualStyles g_visualStyleEntries = {};

void LoadVisualStyles()
{
    // Clearing first leaves NULL in the entries if the library cannot be loaded.
    g_visualStyleEntries = VisualStyles{};
    HMODULE h = LoadLibraryA("uxtheme.dll");
    if (!h)
        return;
    g_visualStyleEntries.hLibrary = h;
    g_visualStyleEntries.pfnDrawThemeBackground = GetProcAddress(h, "DrawThemeBackground");
    g_visualStyleEntries.pfnDrawThemeParentBackground = GetProcAddress(h, "DrawThemeParentBackground");
    g_visualStyleEntries.pfnOpenThemeData = GetProcAddress(h, "OpenThemeData");
    g_visualStyleEntries.pfnCloseThemeData = GetProcAddress(h, "CloseThemeData");
    g_visualStyleEntries.pfnSetWindowTheme = GetProcAddress(h, "SetWindowTheme");
}

void FreeVisualStyles()
{
    if (g_visualStyleEntries.hLibrary)
        FreeLibrary(g_visualStyleEntries.hLibrary);
    g_visualStyleEntries.hLibrary = NULL;
}
