// Until the programs, the plug-in, the downloads and the system entries are built, each of their
// calls does nothing: no program runs, no plug-in is loaded (every hook gives its default), no
// download folder exists, and no entry of the version's entry lists is written.
#include "integration.h"

uint32_t RunPrograms(uint32_t, int, int)
{
    return 0;
}

bool HasAfterRebootPrograms()
{
    return false;
}

void LoadPlugin() {}

void UnloadPlugin() {}

void DeleteDownloadFolder() {}

void ApplyIniEntries() {}

void ApplyRegistryEntries() {}

void ApplyTextFileEdits() {}
