/*
 * Wraps the system's file dialogs around one OPENFILENAMEA structure. The constructor fills the
 * structure with pointers into the object's own buffers, DoModal shows the dialog, and the getters
 * cut the path, name or extension out of the file buffer afterwards. The caller may adjust m_ofn
 * between construction and DoModal.
 */
#include "filedialog.h"
#include <string.h>

CFileDialog::CFileDialog(BOOL bOpenFileDialog, const char* pszDefExt, const char* pszFileName, DWORD dwFlags,
                         const char* pszFilter, HWND hParent)
    : m_bOpenFileDialog(bOpenFileDialog), m_strDefExt(pszDefExt)
{
    memset(&m_ofn, 0, sizeof m_ofn);
    m_szFileName[0] = '\0';
    m_szFileTitle[0] = '\0';
    if (pszFileName)
        lstrcpynA(m_szFileName, pszFileName, sizeof m_szFileName);
    if (pszFilter)
    {
        // "a|b||" becomes "a\0b\0\0".
        m_strFilter = pszFilter;
        for (char& c : m_strFilter)
            if (c == '|')
                c = '\0';
        // One more NUL, so that a filter without its closing bars still ends in two.
        m_strFilter.push_back('\0');
    }
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.hwndOwner = hParent;
    m_ofn.hInstance = GetModuleHandleA(nullptr);
    // Points into m_strFilter, which must stay unchanged from here on.
    m_ofn.lpstrFilter = m_strFilter.empty() ? nullptr : m_strFilter.c_str();
    m_ofn.nFilterIndex = 1;
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof m_szFileName;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
    m_ofn.lpstrDefExt = pszDefExt ? (const char*)m_strDefExt : nullptr;
    m_ofn.Flags = dwFlags | OFN_EXPLORER;
}

INT_PTR CFileDialog::DoModal()
{
    if (!m_ofn.hwndOwner)
        m_ofn.hwndOwner = GetActiveWindow();
    BOOL ok = m_bOpenFileDialog ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
    // A dialog that failed to open also yields IDCANCEL.
    return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const
{
    return m_ofn.lpstrFile ? CString(m_ofn.lpstrFile) : CString();
}

CString CFileDialog::GetFileName() const
{
    CString path = GetPathName();
    int cut = -1;
    for (int i = 0; i < path.GetLength(); ++i)
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':')
            cut = i;
    return path.Mid(cut + 1);
}

CString CFileDialog::GetFileExt() const
{
    // Starting from the name keeps dots in folders out: "C:\a.b\readme" has no extension.
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}
