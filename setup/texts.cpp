#include "texts.h"

#include "package_records.h"
#include "state.h"

const char* GetText(uint32_t group, uint32_t index)
{
    if (!setup.version)
        return "";
    return GetVersionText(setup.version, setup.versionLength, group, index);
}
