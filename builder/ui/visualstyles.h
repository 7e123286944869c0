// The process-wide binding to the visual-styles library ("uxtheme.dll"): made during static
// initialisation, before the application starts, and released at static destruction. Entries
// stay NULL when the library or a function is missing; drawing code then draws without styles.
#pragma once
#include <windows.h>

struct VisualStyles
{
    HMODULE hLibrary;
    FARPROC pfnDrawThemeBackground;
    FARPROC pfnDrawThemeParentBackground;
    FARPROC pfnOpenThemeData;
    FARPROC pfnCloseThemeData;
    FARPROC pfnSetWindowTheme;
};
extern VisualStyles g_visualStyleEntries;

void LoadVisualStyles();
void FreeVisualStyles();

// Binds at construction, releases at destruction (one static object of the program).
struct CVisualStylesBinding
{
    CVisualStylesBinding() { LoadVisualStyles(); }
    ~CVisualStylesBinding() { FreeVisualStyles(); }
};
