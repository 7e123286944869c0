// Stand-ins for the steps that seams.h lists, until their own parts exist.
#include "seams.h"

#include "data_area.h"
#include "install.h"
#include "plugin.h"
#include "state.h"

void ShowInstallingTexts(const char*, const char*)
{
}

int PrepareInstallFolder()
{
    return 0;
}
