// The builder's command line: a project file to open (surrounding double quotes removed) and
// switches recognised by their first letter: "/B" builds the project and exits, "/O" takes the
// next parameter as the output file of that build (made full against the current folder as it
// is read), "/Z" turns off the source-folder checks and
// rescans of this run, "/R" is accepted and does nothing; other switches are ignored.
#pragma once
#include "app.h"

class CQuvCommandLineInfo : public CCommandLineInfo
{
public:
    // The class library's own parameter handling is never called: the shell command stays New.
    void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) override;

    BOOL m_bBuild = FALSE;
    BOOL m_bNoRescan = FALSE;
    BOOL m_bOutputNext = FALSE;
    CString m_strProject;
    CString m_strOutput;
};
