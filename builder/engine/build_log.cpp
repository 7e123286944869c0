// Lines of the build log made from the string table.
#include "build_log.h"
#include "classlib.h"

// The string id with path in place of its %s.
static CString FormatPathLine(UINT id, const char* path)
{
    CString format, line;
    format.LoadString(id);
    line.Format(format, path);
    return line;
}

void AddLogLine(CBuildLog* log, UINT id, const char* path)
{
    if (log)
        log->AddLine(FormatPathLine(id, path));
}

void AddLogSettled(CBuildLog* log, UINT id, const char* path)
{
    if (log)
        log->AddSettled(FormatPathLine(id, path));
}

void AddLogNotice(CBuildLog* log, UINT id, const char* first, const char* second)
{
    if (!log)
        return;
    CString format, line;
    format.LoadString(id);
    line.Format(format, first, second);
    log->AddNotice(line);
}
