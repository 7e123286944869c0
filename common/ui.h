// Visual styles, common controls and the user-interface objects that live until exit.
#pragma once

#include <windows.h>

// The visual-styles library ("uxtheme.dll", from the system folder) and its
// SetThemeAppProperties; both null when the library is absent.
typedef void(WINAPI* SetThemeAppPropertiesProc)(DWORD flags);
extern HMODULE g_themeLibrary;
extern SetThemeAppPropertiesProc g_setThemeAppProperties;
// The wizard's font object, when the wizard created one; FreeUiResources deletes it.
extern HFONT g_wizardFont;

// Loads the visual-styles library and looks up SetThemeAppProperties; either may be absent.
void LoadThemeLibrary();
// LoadThemeLibrary, then the common controls' initialisation.
void InitControls();
// Visual styles for window frames only, not for the client area (when the library offers it).
void DisableClientThemes();
// Deletes the wizard's font object and unloads the visual-styles library.
void FreeUiResources();
