/*
 * Holds the files of a source folder with their install options and finds them by path without
 * regard to letter case. The index maps upper-cased paths to raw pointers to the items in the
 * array, so it is valid only while those items stay in place. Assignment, RemoveAll and loading
 * therefore drop it before they touch the items, and assignment and loading build it again
 * afterwards. Find works with or without it.
 */
#include "fileitem.h"

IMPLEMENT_DYNCREATE(CFileItem, CObject)

CFileItem::CFileItem()
    : m_dwFlags(FIO_ALWAYS), m_nReserved(0), m_nDestination(FDEST_INSTALLDIR), m_nIconIndex(0)
{
}

CFileItem::CFileItem(const CString& strPath) : CFileItem()
{
    m_strPath = strPath;
    // Four characters cover the dot and three letters: "lib\FOO.DLL" gives ".DLL", which matches.
    CString ext = strPath.Right(4);
    if (ext.CompareNoCase(".dll") == 0 || ext.CompareNoCase(".ocx") == 0)
        m_dwFlags |= FIO_SHAREDCOUNT;
}

// CObject cannot be copied, so the base is default-constructed and the assignment copies the
// fields.
CFileItem::CFileItem(const CFileItem& src) : CObject()
{
    m_dwFlags = FIO_ALWAYS;
    m_nReserved = m_nDestination = m_nIconIndex = 0;
    *this = src;
}

CFileItem& CFileItem::operator=(const CFileItem& src)
{
    if (&src == this)
        return *this;
    // A new field has to be added to this list, or copies of an item lose it.
    m_strPath = src.m_strPath;
    m_dwFlags = src.m_dwFlags;
    m_nReserved = src.m_nReserved;
    m_nDestination = src.m_nDestination;
    m_strCustomDest = src.m_strCustomDest;
    m_strMenuFolder = src.m_strMenuFolder;
    m_strMenuName = src.m_strMenuName;
    m_strMenuArgs = src.m_strMenuArgs;
    m_nIconIndex = src.m_nIconIndex;
    m_strIconFile = src.m_strIconFile;
    m_strDesktopName = src.m_strDesktopName;
    m_strDesktopArgs = src.m_strDesktopArgs;
    m_strDesktopIcon = src.m_strDesktopIcon;
    m_strRunArgs = src.m_strRunArgs;
    return *this;
}

void CFileItem::SetFlags(DWORD dwSet, DWORD dwClear)
{
    // Clearing comes before setting, so a bit in both arguments ends up set. To change the when
    // field from 1 to 2, its mask must be passed in dwClear; otherwise 1 | 2 would give 3, another
    // valid value.
    m_dwFlags = dwSet | (m_dwFlags & ~dwClear);
}

void CFileItem::SetDestination(int nCode, const char* pszPath)
{
    m_nDestination = nCode;
    // Leaving out the path drops an earlier custom folder, which would otherwise still show as "p"
    // in the options text.
    m_strCustomDest = pszPath ? pszPath : "";
}

CString CFileItem::GetCustomDestination() const
{
    return m_strCustomDest;
}

// Columns: 1 Start-menu shortcut "i"; 2 desktop shortcut "s"; 3 view "v" or run "r";
// 4 destination letter ("p" for a custom destination); 5 shared count "u" (not in the
// installation folder); 6 "x" no uninstall, "N" no install, "d" folder only (one to three
// letters); 7 "v" screen saver, "o" registered; 8 "h" skip if newer, else "s" skip if exists.
// Each column shows "." when it has nothing.
CString CFileItem::GetOptionsText() const
{
    // Indexed by the FDEST_ code: 0 gives ".", 1 "w" and 10 "d". The size includes the closing
    // zero, hence the - 1 in the range test; code 11 gives "?".
    static const char kDestLetters[] = ".wsfckatomd";
    CString s;
    s += m_strMenuName.IsEmpty() ? '.' : 'i';
    s += m_strDesktopName.IsEmpty() ? '.' : 's';
    if (m_dwFlags & FIO_WHENMASK)
        s += (m_dwFlags & FIO_VIEW) ? 'v' : 'r';
    else
        s += '.';
    if (!m_strCustomDest.IsEmpty())
        s += 'p';
    else if (m_nDestination >= 0 && m_nDestination < (int)sizeof kDestLetters - 1)
        s += kDestLetters[m_nDestination];
    else
        s += '?';
    // A ".dll" gets the flag from the constructor but shows "." here as long as it goes to the
    // installation folder.
    s += (m_dwFlags & FIO_SHAREDCOUNT) && m_nDestination != FDEST_INSTALLDIR ? 'u' : '.';
    // This column can take several letters, for example "xd", so the ones after it have no fixed
    // position in the string.
    if (m_dwFlags & (FIO_NOUNINSTALL | FIO_NOINSTALL | FIO_FOLDERONLY)) {
        if (m_dwFlags & FIO_NOUNINSTALL)
            s += 'x';
        if (m_dwFlags & FIO_NOINSTALL)
            s += 'N';
        if (m_dwFlags & FIO_FOLDERONLY)
            s += 'd';
    } else {
        s += '.';
    }
    if (m_dwFlags & (FIO_SCREENSAVER | FIO_REGISTER)) {
        if (m_dwFlags & FIO_SCREENSAVER)
            s += 'v';
        if (m_dwFlags & FIO_REGISTER)
            s += 'o';
    } else {
        s += '.';
    }
    s += (m_dwFlags & FIO_SKIPIFNEWER) ? 'h' : (m_dwFlags & FIO_SKIPIFEXISTS) ? 's' : '.';
    return s;
}

// ---------------------------------------------------------------------------------------------

CFileItemArray::CFileItemArray() {}

CFileItemArray::CFileItemArray(const CFileItemArray& src) : CRecordArray<CFileItem>()
{
    *this = src;
}

CFileItemArray& CFileItemArray::operator=(const CFileItemArray& src)
{
    if (&src == this)
        return *this;
    // The index goes first, because CopyFrom replaces the items it points to.
    FreeIndex();
    CopyFrom(src);
    BuildIndex();
    return *this;
}

INT_PTR CFileItemArray::BuildIndex()
{
    FreeIndex();
    m_pIndex.reset(new CMapStringToPtr);
    for (INT_PTR i = 0; i < GetSize(); i++) {
        CString key = GetAt(i)->m_strPath;
        key.MakeUpper();
        void* p = nullptr;
        if (!m_pIndex->Lookup(key, p)) // the first of equal paths, as the search in order finds
            m_pIndex->SetAt(key, GetAt(i));
    }
    return GetSize();
}

void CFileItemArray::FreeIndex()
{
    m_pIndex.reset();
}

// An index is trusted as it stands: an item added after BuildIndex is not found until the index is
// rebuilt or dropped.
CFileItem* CFileItemArray::Find(const char* pszPath) const
{
    if (m_pIndex) {
        CString key(pszPath);
        key.MakeUpper();
        void* p = nullptr;
        return m_pIndex->Lookup(key, p) ? static_cast<CFileItem*>(p) : nullptr;
    }
    for (INT_PTR i = 0; i < GetSize(); i++)
        if (GetAt(i)->m_strPath.CompareNoCase(pszPath) == 0)
            return GetAt(i);
    return nullptr;
}

void CFileItemArray::RemoveAll()
{
    FreeIndex();
    CRecordArray<CFileItem>::RemoveAll();
}

void CFileItemArray::Serialize(CArchive& ar)
{
    // Dropped before the items are replaced. If loading throws, there is no index and Find
    // searches the list in order.
    if (ar.IsLoading())
        FreeIndex();
    CRecordArray<CFileItem>::Serialize(ar);
    if (ar.IsLoading())
        BuildIndex();
}

void CopyFolderLists(CRecordArray<CFileItemArray>& dst, const CRecordArray<CFileItemArray>& src)
{
    dst.CopyFrom(src);
}
