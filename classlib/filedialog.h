// The system's open-file and save-file dialogs.
#pragma once
#include <windows.h>
#include <commdlg.h>
#include "cstring.h"

class CFileDialog
{
public:
    // pszFilter: pairs of "description|pattern|" ended by an extra '|' ("a|*.a|b|*.b||").
    // pszFileName: the initial file name (may hold a path). The initial folder, when wanted,
    // goes into m_ofn.lpstrInitialDir before DoModal. hParent NULL: the active window.
    CFileDialog(BOOL bOpenFileDialog, const char* pszDefExt = NULL, const char* pszFileName = NULL,
                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* pszFilter = NULL,
                HWND hParent = NULL);
    virtual ~CFileDialog() {}

    // IDOK or IDCANCEL.
    virtual INT_PTR DoModal();

    CString GetPathName() const; // the full path chosen
    CString GetFileName() const; // its last component
    CString GetFileExt() const;  // its extension without the dot, or empty

    OPENFILENAMEA m_ofn;

private:
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;
    BOOL m_bOpenFileDialog;
    CString m_strDefExt;
    std::string m_strFilter; // with NUL separators
    char m_szFileName[MAX_PATH];
    char m_szFileTitle[MAX_PATH];
};
