/*
 * Maps files to row keys and back, orders relative paths, and reads or changes the flags and
 * destinations of a set of selected files. Selections are folder and file index pairs resolved
 * through GetFileItem, and pairs out of range are skipped. Keys and pairs are positions, so adding
 * or removing files makes those held for later files point elsewhere.
 */
#include "fileselection.h"
#include "fileitem.h"

// The key counts the files of all earlier folders. With folders of 3 and 5 files, file 2 of folder
// 1 gets 3 + 2 = 5. nFile is not checked: file 4 of folder 0 would give 4, which reads back as
// file 1 of folder 1.
DWORD_PTR FileRowKey(const CFolderLists& lists, int nFolder, int nFile)
{
    DWORD_PTR key = 0;
    for (int i = 0; i < nFolder && i < lists.GetSize(); i++)
        key += (DWORD_PTR)lists[i]->GetSize();
    return key + (DWORD_PTR)nFile;
}

// Subtracts folder sizes until the key falls inside one: with sizes 3 and 5, key 5 becomes 2 in
// folder 1. Empty folders are passed over, and a key beyond the last file returns FALSE with ref
// untouched.
BOOL FileFromRowKey(const CFolderLists& lists, DWORD_PTR key, FileRef& ref)
{
    for (int i = 0; i < lists.GetSize(); i++) {
        DWORD_PTR n = (DWORD_PTR)lists[i]->GetSize();
        if (key < n) {
            ref.nFolder = i;
            ref.nFile = (int)key;
            return TRUE;
        }
        key -= n;
    }
    return FALSE;
}

CFileItem* GetFileItem(const CFolderLists& lists, const FileRef& ref)
{
    if (ref.nFolder < 0 || ref.nFolder >= lists.GetSize())
        return NULL;
    CFileItemArray* pList = lists[ref.nFolder];
    if (ref.nFile < 0 || ref.nFile >= pList->GetSize())
        return NULL;
    return pList->GetAt(ref.nFile);
}

// Paths without a folder come first, then the folder decides before the file name: "bin\z.exe"
// precedes "doc\a.txt".
int CompareRelativePaths(const char* pszA, const char* pszB)
{
    const char* pSlashA = strrchr(pszA, '\\');
    const char* pSlashB = strrchr(pszB, '\\');
    if (!pSlashA && !pSlashB)
        return CompareStringA(LOCALE_USER_DEFAULT, 0, pszA, -1, pszB, -1) - CSTR_EQUAL;
    if (!pSlashA)
        return -1;
    if (!pSlashB)
        return 1;
    CString folderA(pszA, (int)(pSlashA - pszA) + 1), folderB(pszB, (int)(pSlashB - pszB) + 1);
    int n = folderA.CompareNoCase(folderB);
    if (n)
        return n;
    return CString(pSlashA + 1).CompareNoCase(pSlashB + 1);
}

// A bit stays in dwValues only if all files found have it: 0x6 and 0x3 give 0x2. dwMask does not
// mark mixed bits; it loses only FIO_SHAREDCOUNT, as soon as one file goes to FDEST_INSTALLDIR.
// Both are 0 when no file is found.
void GetCommonFlags(const CFolderLists& lists, const std::vector<FileRef>& sel, DWORD& dwValues, DWORD& dwMask)
{
    dwValues = 0;
    dwMask = 0;
    BOOL bFirst = TRUE;
    for (const FileRef& ref : sel) {
        const CFileItem* pItem = GetFileItem(lists, ref);
        if (!pItem)
            continue;
        if (bFirst) {
            dwValues = pItem->m_dwFlags;
            dwMask = 0xFFFFFFFF;
            bFirst = FALSE;
        } else {
            dwValues &= pItem->m_dwFlags;
        }
        if (pItem->m_nDestination == FDEST_INSTALLDIR)
            dwMask &= ~(DWORD)FIO_SHAREDCOUNT;
    }
}

void ApplyFlags(CFolderLists& lists, const std::vector<FileRef>& sel, DWORD dwSet, DWORD dwClear)
{
    for (const FileRef& ref : sel)
        if (CFileItem* pItem = GetFileItem(lists, ref))
            pItem->SetFlags(dwSet, dwClear);
}

// Returns FALSE only when no file was found. Differing destinations give -1, and path may then
// still hold the first file's text, so nCode has to be looked at first.
BOOL GetCommonDestination(const CFolderLists& lists, const std::vector<FileRef>& sel, int& nCode, CString& path)
{
    nCode = -1;
    path.Empty();
    BOOL bFirst = TRUE;
    for (const FileRef& ref : sel) {
        const CFileItem* pItem = GetFileItem(lists, ref);
        if (!pItem)
            continue;
        if (bFirst) {
            nCode = pItem->m_nDestination;
            path = pItem->GetCustomDestination();
            bFirst = FALSE;
            continue;
        }
        if (pItem->m_nDestination != nCode) {
            nCode = -1;
            break;
        }
        // Differing custom folders keep the common code FDEST_OTHER but empty the path.
        if (nCode == FDEST_OTHER && pItem->GetCustomDestination() != path)
            path.Empty();
    }
    return !bFirst;
}

void SetFileMoment(CFolderLists& lists, const FileRef& ref, int nMoment, BOOL bView, std::vector<FileRef>* pChanged)
{
    CFileItem* pItem = GetFileItem(lists, ref);
    if (!pItem)
        return;
    // At most one file with FIO_VIEW and one without it may hold this moment, so earlier holders
    // of the same kind lose it. The file itself is visited too: if it already held the moment, it
    // is listed in pChanged and set again below.
    if (nMoment == FIO_WHEN_ENDBUTTON) {
        for (int i = 0; i < lists.GetSize(); i++)
            for (int j = 0; j < lists[i]->GetSize(); j++) {
                CFileItem* pOther = lists[i]->GetAt(j);
                BOOL bOtherView = (pOther->m_dwFlags & FIO_VIEW) != 0;
                if (FileMoment(pOther->m_dwFlags) == FIO_WHEN_ENDBUTTON && bOtherView == (bView != 0)) {
                    pOther->m_dwFlags &= ~(DWORD)(FIO_WHEN_ENDBUTTON << FIO_WHENSHIFT);
                    if (pChanged)
                        pChanged->push_back(FileRef{i, j});
                }
            }
    }
    // The old moment has to be cleared first, or its bits would mix with the new ones: 1 and 2
    // would read as 3.
    DWORD flags = pItem->m_dwFlags & ~(DWORD)(FIO_WHENMASK | FIO_VIEW);
    flags |= ((DWORD)nMoment << FIO_WHENSHIFT) & FIO_WHENMASK;
    if (bView)
        flags |= FIO_VIEW;
    pItem->m_dwFlags = flags;
}

// Expects a single bit; a combination falls to the default and gives 0. The groups are
// symmetrical, so a new member belongs in each case of its group.
DWORD ExclusiveFlagsOf(DWORD dwBit)
{
    switch (dwBit) {
    case FIO_NOINSTALL: return FIO_NOUNINSTALL | FIO_FOLDERONLY;
    case FIO_NOUNINSTALL: return FIO_NOINSTALL | FIO_FOLDERONLY;
    case FIO_FOLDERONLY: return FIO_NOINSTALL | FIO_NOUNINSTALL;
    case FIO_SKIPIFEXISTS: return FIO_SKIPIFNEWER;
    case FIO_SKIPIFNEWER: return FIO_SKIPIFEXISTS;
    default: return 0;
    }
}

CString WithBackslash(const char* pszFolder)
{
    CString s = pszFolder ? pszFolder : "";
    if (!s.IsEmpty() && s[s.GetLength() - 1] != '\\')
        s += '\\';
    return s;
}

BOOL RelativeToSourceFolders(const CStringArray& folders, const char* pszChosen, CString& relative)
{
    CString chosen = pszChosen;
    for (int i = 0; i < folders.GetSize(); i++) {
        // The added backslash keeps "C:\src" from matching "C:\src2\a.txt", while
        // "c:\SRC\bin\a.exe" yields "bin\a.exe". The first matching folder in array order wins,
        // which matters when source folders are nested.
        CString folder = WithBackslash(folders[i]);
        if (folder.IsEmpty() || folder.GetLength() > chosen.GetLength())
            continue;
        if (chosen.Left(folder.GetLength()).CompareNoCase(folder) == 0) {
            relative = chosen.Mid(folder.GetLength());
            return TRUE;
        }
    }
    return FALSE;
}
