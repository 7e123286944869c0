// Paths compared by the file or folder they open: volume serial number and file index.
#include "placeid.h"

#include <vector>

namespace {

CString FullPath(const char* pszPath)
{
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(pszPath, sizeof full, full, NULL);
    return n && n < sizeof full ? CString(full) : CString(pszPath);
}

// The length of the path's root: 3 for "C:\", up to the share's backslash for
// "\\server\share\"; 0 for a path without one.
int RootLength(const CString& path)
{
    if (path.GetLength() >= 3 && path[1] == ':' && path[2] == '\\')
        return 3;
    if (path.Left(2) == "\\\\") {
        int server = path.Find('\\', 2);
        int share = server < 0 ? -1 : path.Find('\\', server + 1);
        return share < 0 ? path.GetLength() : share + 1;
    }
    return 0;
}

// The path without one final backslash, unless that belongs to its root.
CString WithoutFinalBackslash(const CString& path)
{
    int n = path.GetLength();
    if (n > RootLength(path) && path[n - 1] == '\\')
        return path.Left(n - 1);
    return path;
}

CString WithFinalBackslash(const CString& path)
{
    int n = path.GetLength();
    return n && path[n - 1] != '\\' ? path + "\\" : path;
}

// The last name of the path (a folder's, with or without its final backslash).
CString LastNameOf(const CString& path)
{
    CString trimmed = WithoutFinalBackslash(path);
    return trimmed.Mid(trimmed.ReverseFind('\\') + 1);
}

// The folder that holds the path's last name, with its final backslash; empty for a root
// ("C:\", "\\server\share\") and for a path without a folder.
CString ParentFolderOf(const char* pszPath)
{
    CString path = WithoutFinalBackslash(pszPath);
    int root = RootLength(path);
    if (path.GetLength() <= root)
        return CString();
    int slash = path.ReverseFind('\\');
    if (slash < 0)
        return CString();
    return path.Left(slash + 1 > root ? slash + 1 : root);
}

// No "insert a disk" box while a path on a removable drive without a disk is looked at: such a
// path is one that cannot be opened.
class CQuietErrors
{
public:
    CQuietErrors() : m_old(SetErrorMode(SEM_FAILCRITICALERRORS)) {}
    ~CQuietErrors() { SetErrorMode(m_old); }

private:
    UINT m_old;
};

PlaceIdentityHook s_identityHook = nullptr;

}  // namespace

void SetPlaceIdentityHook(PlaceIdentityHook hook)
{
    s_identityHook = hook;
}

CString LongFullPath(const char* pszPath)
{
    CString full = FullPath(pszPath);
    char longPath[MAX_PATH];
    DWORD n = GetLongPathNameA(full, longPath, sizeof longPath);
    if (n && n < sizeof longPath)
        return longPath;
    // A missing file or folder has no long name of its own; the folders above it may.
    CString parent = ParentFolderOf(full);
    if (parent.IsEmpty() || parent.GetLength() >= full.GetLength())
        return full;
    CString rest = full.Mid(parent.GetLength());
    return WithFinalBackslash(LongFullPath(parent)) + rest;
}

CPlace::CPlace(const char* pszPath)
{
    if (!pszPath || !pszPath[0])
        return;
    m_strPath = FullPath(pszPath);
    m_strLongName = m_strShortName = LastNameOf(m_strPath);
    char name[MAX_PATH];
    DWORD n = GetLongPathNameA(m_strPath, name, sizeof name);
    if (n && n < sizeof name)
        m_strLongName = LastNameOf(name);
    n = GetShortPathNameA(m_strPath, name, sizeof name);
    if (n && n < sizeof name)
        m_strShortName = LastNameOf(name);
}

// The path that the system gives an open file or folder (GetFinalPathNameByHandle, which
// Windows before Vista lacks), or empty.
CString FinalPathOf(HANDLE h)
{
    typedef DWORD(WINAPI * FinalPathFunction)(HANDLE, LPSTR, DWORD, DWORD);
    static FinalPathFunction finalPath = (FinalPathFunction)(void (*)())GetProcAddress(
        GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA");
    if (!finalPath)
        return CString();
    std::vector<char> buffer(MAX_PATH + 8);
    // The answer that does not fit gives the length it needs, its terminating zero counted.
    for (int tries = 0; tries < 2; tries++) {
        DWORD n = finalPath(h, buffer.data(), (DWORD)buffer.size(), 0 /* normalised DOS name */);
        if (n == 0)
            return CString();
        if (n < buffer.size())
            return CString(buffer.data());
        buffer.resize((size_t)n + 1);
    }
    return CString();
}

BOOL CPlace::ReadIdentity(const char* pszPath, Identity& id)
{
    CQuietErrors quiet;
    // No access beyond the attributes, every kind of sharing: a file that a program holds open
    // (the output being written) still answers. Backup semantics open folders too.
    HANDLE h = CreateFileA(pszPath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    BY_HANDLE_FILE_INFORMATION info;
    BOOL ok = GetFileInformationByHandle(h, &info);
    // A file system that gives no index (index 0) cannot tell files apart by it.
    if (ok && (info.nFileIndexHigh != 0 || info.nFileIndexLow != 0)) {
        id.serial = info.dwVolumeSerialNumber;
        id.indexHigh = info.nFileIndexHigh;
        id.indexLow = info.nFileIndexLow;
        id.finalPath.Empty();
        if (s_identityHook)
            s_identityHook(pszPath, id.serial, id.indexHigh, id.indexLow);
        if (id.serial == 0)
            id.finalPath = FinalPathOf(h);
    } else {
        ok = FALSE;
    }
    CloseHandle(h);
    return ok;
}

BOOL CPlace::SameIdentity(const Identity& a, const Identity& b)
{
    if (a.serial != b.serial || a.indexHigh != b.indexHigh || a.indexLow != b.indexLow)
        return FALSE;
    // Serial number 0 names no volume: Wine gives it to every folder that it places on no drive
    // (and to drives that are bare links), with the Unix inode as the index, so that two file
    // systems can give one pair (their roots do). The path that the system resolves each to
    // then tells them apart: every name of one folder (a drive mapped to it, its 8.3 name)
    // resolves to one path. Hard links on such a volume count as two files.
    return a.serial != 0 || a.finalPath.CompareNoCase(b.finalPath) == 0;
}

BOOL CPlace::IsSame(const char* pszPath) const
{
    if (m_strPath.IsEmpty() || !pszPath || !pszPath[0])
        return FALSE;
    CString other = FullPath(pszPath);
    Identity mine, its;
    if (ReadIdentity(m_strPath, mine) && ReadIdentity(other, its))
        return SameIdentity(mine, its);
    CString parent = ParentFolderOf(m_strPath), otherParent = ParentFolderOf(other);
    if (parent.IsEmpty() || otherParent.IsEmpty())
        return LongFullPath(m_strPath).CompareNoCase(LongFullPath(other)) == 0;
    return LastNameOf(m_strPath).CompareNoCase(LastNameOf(other)) == 0 && CPlace(parent).IsSame(otherParent);
}

BOOL CPlace::IsSameFile(const char* pszPath) const
{
    if (m_strPath.IsEmpty() || !pszPath || !pszPath[0])
        return FALSE;
    CString name = LastNameOf(pszPath);
    if (name.CompareNoCase(m_strLongName) != 0 && name.CompareNoCase(m_strShortName) != 0)
        return FALSE;
    return IsSame(pszPath);
}

BOOL CPlace::Contains(const char* pszPath) const
{
    if (m_strPath.IsEmpty() || !pszPath || !pszPath[0])
        return FALSE;
    CString full = FullPath(pszPath);
    Identity folder;
    if (ReadIdentity(m_strPath, folder)) {
        for (CString path = full; !path.IsEmpty(); path = ParentFolderOf(path)) {
            Identity id;
            if (ReadIdentity(path, id) && SameIdentity(id, folder))
                return TRUE;
        }
    }
    // Paths that cannot be opened are compared as text.
    CString outer = WithFinalBackslash(LongFullPath(m_strPath));
    CString inner = WithFinalBackslash(LongFullPath(full));
    return inner.GetLength() >= outer.GetLength() && inner.Left(outer.GetLength()).CompareNoCase(outer) == 0;
}

CString CPlace::IdentityText() const
{
    Identity id;
    if (m_strPath.IsEmpty())
        return CString();
    CString text;
    if (ReadIdentity(m_strPath, id)) {
        text.Format("%08lX:%08lX%08lX", (unsigned long)id.serial, (unsigned long)id.indexHigh,
                    (unsigned long)id.indexLow);
        if (id.serial == 0)
            text += ":" + id.finalPath;
    } else {
        text = LongFullPath(m_strPath);
    }
    text.MakeUpper();
    return text;
}

CString PlaceIdentity(const char* pszPath)
{
    return CPlace(pszPath).IdentityText();
}

BOOL IsSamePlace(const char* pszA, const char* pszB)
{
    return CPlace(pszA).IsSame(pszB);
}

BOOL IsInFolder(const char* pszPath, const char* pszFolder)
{
    return CPlace(pszFolder).Contains(pszPath);
}
