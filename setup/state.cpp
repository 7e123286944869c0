#include "state.h"

InstallerState setup;
WizardState wizard;
