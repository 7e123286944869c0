// The files of a source folder with their install options.
#pragma once
#include <memory>
#include "classlib.h"
#include "recordarray.h"

// Option flags of a file item.
#define FIO_SKIPIFNEWER      0x2        // not installed when a higher version is installed
#define FIO_SKIPIFEXISTS     0x40       // not installed when a file of that name is installed
#define FIO_NOUNINSTALL      0x80       // not removed by the uninstaller
#define FIO_NOINSTALL        0x100      // not installed
#define FIO_FOLDERONLY       0x200      // not installed; only its folder is created
#define FIO_SHAREDCOUNT      0x400      // increments the shared-DLL usage count
#define FIO_SCREENSAVER      0x800      // installed as the current screen saver
#define FIO_REGISTER         0x1000     // registered
#define FIO_ALWAYS           0xFE000    // always set
#define FIO_WEBPART          0x200000   // data is a web part; cleared on loading
#define FIO_MENUALLUSERS     0x400000   // Start-menu shortcut for all users; cleared on loading
#define FIO_DESKTOPALLUSERS  0x800000   // desktop shortcut for all users; cleared on loading
#define FIO_WHENMASK         0x7000000  // when to view or run the file (FIO_WHEN_ values)
#define FIO_WHENSHIFT        24
#define FIO_VIEW             0x8000000  // view (open) instead of running
#define FIO_WAIT             0x10000000 // wait for the end before continuing
#define FIO_WAITEXTRA        0x20000000 // used with FIO_WAIT; cleared on loading
#define FIO_AFTERREBOOT      0x80000000 // view or run only after a reboot, if there is one

// Values of the FIO_WHENMASK field.
enum
{
    FIO_WHEN_NEVER = 0,
    FIO_WHEN_BEFOREEND = 1,
    FIO_WHEN_ONEND = 2,
    FIO_WHEN_ONEXIT = 3,
    FIO_WHEN_ENDBUTTON = 4 // the End page's View button or Launch check box
};

// Destination codes of a file item.
enum
{
    FDEST_INSTALLDIR = 0,     // the installation folder, with the relative path
    FDEST_WINDOWS = 1,
    FDEST_SYSTEM = 2,
    FDEST_FONTS = 3,
    FDEST_INSTALLDIRFLAT = 4, // the installation folder, file name only (not offered)
    FDEST_DESKTOP = 5,
    FDEST_COMMONDESKTOP = 6,  // not offered; loading turns it into FDEST_DESKTOP
    FDEST_TEMP = 7,           // not offered
    FDEST_OTHER = 8,          // the custom destination
    FDEST_MYDOCUMENTS = 9,
    FDEST_APPDATA = 10
};

class CFileItem : public CObject
{
    DECLARE_DYNCREATE(CFileItem)
public:
    CFileItem();
    // With the path set; ".dll" and ".ocx" files (any case) get FIO_SHAREDCOUNT.
    explicit CFileItem(const CString& strPath);
    // Copies every field but the scratch string.
    CFileItem(const CFileItem& src);
    CFileItem& operator=(const CFileItem& src);

    // flags = set | (flags & ~clear)
    void SetFlags(DWORD dwSet, DWORD dwClear);
    // Stores the code and the path (empty when none is given).
    void SetDestination(int nCode, const char* pszPath = NULL);
    CString GetCustomDestination() const;
    // The eight-column options text of the Files page (see the .cpp).
    CString GetOptionsText() const;
    // The file record of the project file (projectfile.cpp).
    void Serialize(CArchive& ar) override;

    CString m_strScratch;     // not stored, not copied
    CString m_strPath;        // relative to the source folder; the key (letter case ignored)
    DWORD m_dwFlags;          // FIO_ bits
    int m_nReserved;          // stored and copied; goes into the package entry's second flags
    int m_nDestination;       // FDEST_ code
    CString m_strCustomDest;  // target folder for FDEST_OTHER; may hold path macros
    CString m_strMenuFolder;  // Start-menu folder of the shortcut
    CString m_strMenuName;    // Start-menu shortcut name; empty = none
    CString m_strMenuArgs;
    int m_nIconIndex;
    CString m_strIconFile;
    CString m_strDesktopName; // desktop shortcut name; empty = none
    CString m_strDesktopArgs;
    CString m_strDesktopIcon;
    CString m_strRunArgs;     // arguments when the file is run or viewed
};

// The file list of one source folder, with an index from upper-cased path to item. The index
// is built on demand and after every copy and every load; drop it (FreeIndex) before the items
// are changed.
class CFileItemArray : public CRecordArray<CFileItem>
{
public:
    CFileItemArray();
    CFileItemArray(const CFileItemArray& src);
    CFileItemArray& operator=(const CFileItemArray& src);

    // Drops the index and builds a new one; returns the number of items.
    INT_PTR BuildIndex();
    void FreeIndex();
    BOOL HasIndex() const { return m_pIndex != nullptr; }
    // The item with this path (letter case ignored), or NULL: through the index when there is
    // one, else the first match in order.
    CFileItem* Find(const char* pszPath) const;
    // Adds an item for every file under pszFolder (ending with a backslash) that the list does not
    // hold yet, its path relative to pszRoot; descends into sub-folders when bSubFolders is set.
    // The Escape key (see scan.h) empties the list and raises the user exception.
    void ScanFolder(const char* pszRoot, const char* pszFolder, BOOL bSubFolders);

    void RemoveAll();
    // The array's stored form; loading rebuilds the index.
    void Serialize(CArchive& ar) override;

private:
    std::unique_ptr<CMapStringToPtr> m_pIndex;
};

// Empties dst, then appends a copy of every list of src (each copy builds its index).
void CopyFolderLists(CRecordArray<CFileItemArray>& dst, const CRecordArray<CFileItemArray>& src);
