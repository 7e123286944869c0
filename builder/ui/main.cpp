// The builder's entry point and its one application object.
#include "quvapp.h"
#include "visualstyles.h"

static CVisualStylesBinding g_visualStyles;
CQuvApp theApp;

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
}
