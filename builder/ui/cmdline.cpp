#include "cmdline.h"

#include <ctype.h>

void CQuvCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL)
{
    if (bFlag) {
        // Only the first letter counts: "/Build" is "/B", "/Zap" is "/Z".
        char c = (char)toupper((unsigned char)pszParam[0]);
        if (c == 'B')
            m_bBuild = TRUE;
        else if (c == 'O')
            m_bOutputNext = TRUE;
        else if (c == 'Z')
            m_bNoRescan = TRUE;
        // "R" is accepted and has no effect; anything else is ignored.
        return;
    }
    CString text = pszParam;
    text.TrimLeft();
    text.TrimRight();
    if (!text.IsEmpty() && text[0] == '"' && text[text.GetLength() - 1] == '"')
        text = text.GetLength() >= 2 ? text.Mid(1, text.GetLength() - 2) : CString();
    if (m_bOutputNext) {
        // Relative to the folder the program was started in: made full now, before the project
        // is opened (its scan makes the source folder the current one).
        char full[MAX_PATH] = "";
        DWORD n = text.IsEmpty() ? 0 : GetFullPathNameA(text, sizeof full, full, NULL);
        m_strOutput = n && n < sizeof full ? CString(full) : text;
        m_bOutputNext = FALSE;
    } else {
        m_strProject = text;
    }
}
