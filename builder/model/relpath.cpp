/*
 * Stores paths beneath the archive file's folder relative to it and rebuilds them from its folder
 * at loading.
 */
#include "relpath.h"

CString GetFolderOfPath(const char* pszPath)
{
    CString s(pszPath);
    int slash = s.ReverseFind('\\');
    return slash < 0 ? CString() : s.Left(slash + 1);
}

CString GetFileNameOfPath(const char* pszPath)
{
    CString s(pszPath);
    // Without a backslash ReverseFind gives -1, so Mid(0) returns everything.
    return s.Mid(s.ReverseFind('\\') + 1);
}

void SerializeRelativePath(CArchive& ar, CString& strPath)
{
    CFile* pFile = ar.GetFile();
    CString folder = pFile ? GetFolderOfPath(pFile->GetFilePath()) : CString();
    if (ar.IsStoring()) {
        if (!folder.IsEmpty() && !strPath.IsEmpty() && strPath.GetLength() >= folder.GetLength()
            && strPath.Left(folder.GetLength()).CompareNoCase(folder) == 0)
            ar << (".\\" + strPath.Mid(folder.GetLength()));
        else
            ar << strPath;
    } else {
        CString stored;
        ar >> stored;
        if (!folder.IsEmpty() && !stored.IsEmpty() && stored.Left(2) == ".\\")
            strPath = folder + stored.Mid(2);
        else
            strPath = stored;
    }
}
