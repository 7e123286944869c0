// The sink through which a build reports to its caller: one line per step or file, and the
// result of the current line.
#pragma once
#include <windows.h>
#include <stdint.h>

class CBuildLog
{
public:
    // Appends a line; the new line becomes the current line.
    virtual void AddLine(const char* pszText) = 0;
    // Gives the current line its result: a string-table id for the status (the build passes
    // IDS_BUILD_ADD), the source bytes and the bytes they occupy in the package.
    virtual void SetResult(UINT nStatusId, uint32_t nSize, uint32_t nPackedSize) = 0;
    // Appends a line that the author must hear of even when nobody watches the log (a warning,
    // a file the build could not remove): an unattended build says it on the standard error too.
    virtual void AddNotice(const char* pszText) { AddLine(pszText); }
    // Appends a line that says what the build settled of a build that did not end (a file
    // deleted, put back or put in place): an unattended build says it on the standard output too.
    virtual void AddSettled(const char* pszText) { AddLine(pszText); }

protected:
    ~CBuildLog() {}
};

// Appends the string-table text id with the paths put in for its "%s" as a line, or as a notice;
// nothing without a log.
void AddLogLine(CBuildLog* log, UINT id, const char* path);
void AddLogSettled(CBuildLog* log, UINT id, const char* path);
void AddLogNotice(CBuildLog* log, UINT id, const char* first, const char* second = "");
