/*
 * Looks up wizard texts in the current record, giving "" while there is none.
 */
#include "texts.h"

#include "package_records.h"
#include "state.h"

const char* GetText(uint32_t group, uint32_t index)
{
    if (!g_setup.currentRecord)
        return "";
    return GetVersionText(g_setup.currentRecord, g_setup.currentRecordLength, group, index);
}
