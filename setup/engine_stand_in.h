// Stand-in for the installation engine's state until its own files are merged (then this file and
// engine_stand_in.cpp go away): the fields that start-up and the finishing step read.
#pragma once

#include <stdint.h>

#include "state.h"

struct InstallState {
    char uninstallerPath[kPathSize];
    char uninstallerFolder[kPathSize];
    int installing;
    const uint8_t* screenSaver;
};
extern InstallState g_install;
