// Source folder scanning: the file lists of a version kept in step with the disk.
#include "scan.h"
#include <set>
#include <string>
#include "data.h"
#include "fileitem.h"
#include "placeid.h"
#include "wizardres.h"

const char* const SCAN_STATUS_TEXT = "Press ESC to cancel :";

namespace {

BOOL IsEscapeDown()
{
    return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0;
}

ScanStatusProc g_pfnStatus = NULL;
ScanCancelProc g_pfnCancel = IsEscapeDown;
ScanLeaveOutProc g_pfnLeaveOut = NULL;
BOOL g_bNoRescan = FALSE;
// The edited project file: its full long path, and the name behind its last backslash.
CString g_strProjectFile;
CString g_strProjectName;

// Whether the file found in the folder (which ends with a backslash) is the edited project file:
// the name (long or 8.3) is the project file's, and the file system says the two paths open one
// file. The source folder may be stored under another name than the one the project was opened
// by (a mapped drive, an 8.3 name): the path text alone would miss it.
BOOL IsEditedProjectFile(const CString& folder, const WIN32_FIND_DATAA& found)
{
    if (g_strProjectName.IsEmpty())
        return FALSE;
    const char* name = found.cFileName;
    if (g_strProjectName.CompareNoCase(name) != 0) {
        if (!found.cAlternateFileName[0] || g_strProjectName.CompareNoCase(found.cAlternateFileName) != 0)
            return FALSE;
    }
    return IsSamePlace(folder + name, g_strProjectFile);
}

// The status text from the string table and a blank, built once for the life of the program.
CString LoadStatusPrefix()
{
    CString text;
    if (!text.LoadString(IDS_SCAN_STATUS))
        text = SCAN_STATUS_TEXT;
    return text + " ";
}

const CString& StatusPrefix()
{
    static const CString prefix = LoadStatusPrefix();
    return prefix;
}

// Closes a folder enumeration however the scan of the folder ends.
class CFindHandle
{
public:
    explicit CFindHandle(HANDLE h) : m_h(h) {}
    ~CFindHandle()
    {
        if (m_h != INVALID_HANDLE_VALUE)
            FindClose(m_h);
    }
    HANDLE Get() const { return m_h; }

private:
    HANDLE m_h;
};

// Names gathered once each, letter case ignored (the first spelling is kept). A rescan may
// report tens of thousands of names, so the test for a name already gathered is a lookup.
class CNameList
{
public:
    explicit CNameList(CStringArray* pNames) : m_pNames(pNames)
    {
        if (m_pNames)
            for (INT_PTR i = 0; i < m_pNames->GetSize(); i++)
                m_keys.insert(KeyOf(m_pNames->GetAt(i)));
    }
    void Add(const CString& name)
    {
        if (m_pNames && m_keys.insert(KeyOf(name)).second)
            m_pNames->Add(name);
    }

private:
    static std::string KeyOf(CString name)
    {
        name.MakeUpper();
        return (const char*)name;
    }
    CStringArray* m_pNames;
    std::set<std::string> m_keys;
};

}  // namespace

ScanStatusProc SetScanStatusProc(ScanStatusProc pfn)
{
    ScanStatusProc previous = g_pfnStatus;
    g_pfnStatus = pfn;
    return previous;
}

ScanCancelProc SetScanCancelProc(ScanCancelProc pfn)
{
    ScanCancelProc previous = g_pfnCancel == IsEscapeDown ? NULL : g_pfnCancel;
    g_pfnCancel = pfn ? pfn : IsEscapeDown;
    return previous;
}

ScanLeaveOutProc SetScanLeaveOutProc(ScanLeaveOutProc pfn)
{
    ScanLeaveOutProc previous = g_pfnLeaveOut;
    g_pfnLeaveOut = pfn;
    return previous;
}

void SetNoRescan(BOOL bNoRescan)
{
    g_bNoRescan = bNoRescan;
}

BOOL IsNoRescan()
{
    return g_bNoRescan;
}

void SetEditedProjectFile(const char* pszPath)
{
    if (!pszPath || !pszPath[0]) {
        g_strProjectFile.Empty();
        g_strProjectName.Empty();
        return;
    }
    g_strProjectFile = LongFullPath(pszPath);
    g_strProjectName = g_strProjectFile.Mid(g_strProjectFile.ReverseFind('\\') + 1);
}

const char* GetEditedProjectFile()
{
    return g_strProjectFile;
}

void CFileItemArray::ScanFolder(const char* pszRoot, const char* pszFolder, BOOL bSubFolders)
{
    // The index serves as the duplicate test: it holds the list's items and every item added.
    if (!m_pIndex)
        BuildIndex();
    int rootLength = lstrlenA(pszRoot);
    CString folder(pszFolder);
    WIN32_FIND_DATAA found;
    CFindHandle find(FindFirstFileA(folder + "*.*", &found));
    if (find.Get() == INVALID_HANDLE_VALUE)
        return;
    do {
        if (lstrcmpA(found.cFileName, ".") == 0 || lstrcmpA(found.cFileName, "..") == 0)
            continue;
        CString path = folder + found.cFileName;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (bSubFolders)
                ScanFolder(pszRoot, path + "\\", bSubFolders);
            continue;
        }
        if (IsEditedProjectFile(folder, found) || (g_pfnLeaveOut && g_pfnLeaveOut(path)))
            continue;
        CString relative = path.Mid(rootLength);
        CString key = relative;
        key.MakeUpper();
        void* existing = NULL;
        if (!m_pIndex->Lookup(key, existing)) {
            CFileItem* item = new CFileItem(relative);
            Add(item);
            m_pIndex->SetAt(key, item);
        }
        if (g_pfnCancel()) {
            RemoveAll();
            AfxThrowUserException();
        }
        if (g_pfnStatus)
            g_pfnStatus(StatusPrefix() + relative);
    } while (FindNextFileA(find.Get(), &found));
}

CFileItem* CData::FindFile(const char* pszPath, int& nFolder) const
{
    for (INT_PTR n = 0; n < m_fileLists.GetSize(); n++) {
        if (CFileItem* item = m_fileLists[n]->Find(pszPath)) {
            nFolder = (int)n;
            return item;
        }
    }
    nFolder = 0;
    return NULL;
}

void CData::RescanSourceDirectories(const CStringArray& folders, CFolderLists& lists,
                                    CStringArray* pAdded, CStringArray* pRemoved)
{
    if (g_bNoRescan)
        return;
    CWaitCursor wait;
    // The caller may pass this version's own folders and lists: both are read until the end.
    CStringArray newFolders;
    CopyStringArray(newFolders, folders);
    CFolderLists result;
    CNameList added(pAdded), removed(pRemoved);
    for (INT_PTR n = 0; n < newFolders.GetSize(); n++) {
        CFileItemArray* known = n < lists.GetSize() ? lists[n] : NULL;
        if (known && !known->HasIndex())
            known->BuildIndex();
        CFileItemArray* fresh = result.AddNew();
        const CString& folder = newFolders[n];
        if (!folder.IsEmpty()) {
            BOOL complete = TRUE;
            try {
                fresh->ScanFolder(folder, folder, m_bIncludeSubFolders);
            } catch (CException* e) {
                e->Delete();
                complete = FALSE;
            }
            // Only a scan that completes replaces what the folder held: after a cancel or a
            // failure the folder keeps its previous files and their settings.
            if (!complete) {
                if (known)
                    *fresh = *known;
                else
                    fresh->RemoveAll();
                continue;
            }
        }
        fresh->BuildIndex();
        for (INT_PTR i = 0; i < fresh->GetSize(); i++) {
            CFileItem* item = fresh->GetAt(i);
            if (CFileItem* old = known ? known->Find(item->m_strPath) : NULL)
                *item = *old;
            else
                added.Add(item->m_strPath);
        }
        if (known) {
            for (INT_PTR i = 0; i < known->GetSize(); i++)
                if (!fresh->Find(known->GetAt(i)->m_strPath))
                    removed.Add(known->GetAt(i)->m_strPath);
        }
    }
    CopyStringArray(m_sourceFolders, newFolders);
    CopyFolderLists(m_fileLists, result);
}
