// Stand-in for the installation engine until its own files are merged: installs nothing.
#include "engine_stand_in.h"

#include <windows.h>

#include "finish.h"
#include "install.h"
#include "target.h"

InstallState g_install;

void InstallSilently()
{
    g_install.installing = 1;
    FinishInstall();
}

void CommitDelayedFiles() {}

void DeleteDelayedFiles() {}

bool MoveFileOnReboot(const char* target, const char* source)
{
    return MoveFileExA(source, target, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}
