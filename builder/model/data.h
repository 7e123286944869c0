// One version of the product: its source folders and files, texts, uninstaller settings and
// installation folder.
#pragma once
#include "classlib.h"
#include "fileitem.h"
#include "recordarray.h"
#include "smallrecords.h"

// Page flags of a version: bit n (n = 0..9) hides wizard page type n.
#define PAGEFLAG_TITLEINCAPTION 0x20000000 // the page title is shown in the wizard's caption

// Version flags.
#define VF_MINCHECKING   0x1   // "Minimum checking"
#define VF_CHANGEFOLDER  0x2   // the end user may change the installation folder
#define VF_WRITEREG      0x4   // write the chosen folder to the folder record's registry value
#define VF_WRITEINI      0x8   // write the chosen folder to the folder record's INI entry
#define VF_ADDTOEXISTING 0x10  // add the uninstall information to an existing uninstaller only
#define VF_CONTROLPANEL  0x20  // entry in the list of installed programs
#define VF_RESERVED      0x100 // cleared on loading
#define VF_DEFAULT       0x22

// Uninstaller settings: wait until the program run before removal has ended.
#define UNINST_WAITRUN 0x1

// Number of text groups of a version (wizard pages, messages, buttons, uninstaller).
#define TEXT_GROUP_COUNT 10

typedef CRecordArray<CStringArray> CTextGroups;
typedef CRecordArray<CFileItemArray> CFolderLists;

class CData : public CObject
{
    DECLARE_DYNCREATE(CData)
public:
    // A new version: one empty source folder with one empty file list, the default texts,
    // the installation folder "#Program Files#\" followed by the title.
    CData();
    // Copies every field, the ones that are not stored included.
    CData(const CData& src);
    CData& operator=(const CData& src);

    // A copy of source folder n; empty when the version has no folder n.
    CString GetSourceFolder(int n) const;
    // Fills the texts and usage texts with the defaults (string table, then the language file
    // Default.txt of the template folder).
    void LoadDefaultTexts();
    // Asks for a file name and writes the texts as a language text file; errors are reported.
    void ExportTexts();
    // Asks for a language text file and reads it (ReadTextsFile); 1 when a file was read, 0
    // when the user cancelled.
    BOOL ImportTexts();
    // Lays the texts of a language text file over the version's texts.
    void ReadTextsFile(const char* pszPath);
    // The version record of the project file (projectfile.cpp).
    void Serialize(CArchive& ar) override;
    // The first item with this path, trying the file lists in the order of the source folders;
    // nFolder receives the list's index (0 when no list holds the path).
    CFileItem* FindFile(const char* pszPath, int& nFolder) const;
    // Makes the folders the version's source folders and its file lists fresh scans of them,
    // keeping the settings of the files that lists (one per folder) already knew. The names of
    // files that appeared and disappeared are appended to pAdded and pRemoved when given. A
    // folder whose scan is cancelled or fails keeps its list from lists. Nothing changes while
    // rescans are off (SetNoRescan, scan.h).
    void RescanSourceDirectories(const CStringArray& folders, CFolderLists& lists,
                                 CStringArray* pAdded, CStringArray* pRemoved);

    CString m_strName;               // "Default"
    CString m_strReservedA;          // emptied on loading
    DWORD m_dwReservedA;
    int m_bIncludeSubFolders;        // 1
    CStringArray m_sourceFolders;    // absolute, each ending with a backslash; empty = not chosen
    CFolderLists m_fileLists;        // list n holds the files found under source folder n
    CStringArray m_reservedList;     // emptied on loading
    DWORD m_dwReservedB;
    CString m_strTitle;              // "MyProduct"; replaces #title and #Title
    DWORD m_dwPageFlags;             // bit n hides page type n; PAGEFLAG_TITLEINCAPTION
    CTextGroups m_texts;             // one string array per group, TEXT_GROUP_COUNT groups
    CTextGroups m_usageTexts;        // descriptions of the texts; not stored
    DWORD m_dwUninstallSettings;     // UNINST_ bits
    CString m_strUninstallerName;    // "Uninstal.exe"; empty = no uninstaller
    CString m_strUninstallerFolder;  // Start-menu folder of the uninstaller's shortcut
    CString m_strUninstallerShortcut;
    CString m_strReservedB;          // emptied on loading
    CString m_strRunBeforeRemoval;   // emptied on loading
    CString m_strOpenAfterRemoval;   // emptied on loading
    CStringArray m_removeKeys;       // "HKEY_...\key\path" to remove on uninstall
    CString m_strInstallFolder;      // default target folder; may hold path macros
    DWORD m_dwFlags;                 // VF_ bits
    int m_nFolderRoot;               // 0-4, root-key list of the Options page
    CString m_strFolderKey;          // registry key that holds or receives the folder
    CString m_strFolderValue;
    CString m_strFolderIniFile;      // INI file that holds or receives the folder
    CString m_strFolderIniSection;
    CString m_strFolderIniEntry;
    CIniInfoArray m_legacyIni;       // read from old files, then emptied
    CRegInfoArray m_legacyReg;
    CFileInfoArray m_legacyFiles;
    // Not stored.
    int m_bBuildWhenShown;           // the Files page starts a build once it is shown
    CString m_strWizMainProgram;     // choices of the new-project wizard, consumed once
    CString m_strWizShortcutName;
    CString m_strWizIconFile;
    int m_bWizDesktopShortcut;       // 0
    int m_bWizUninstallerShortcut;   // 1
    CString m_strWizFileToView;
    CString m_strWizFileToRun;
};

typedef CRecordArray<CData> CDataList;
