/*
 * Creates a version with its defaults and copies one version into another. The default constructor
 * sets the plain values first, then loads names and texts from the string table. Both ways of
 * copying run through the assignment operator, which names each field by hand, so a field added to
 * the class must be added there too or copies lose it.
 */
#include "data.h"

#include "wizardres.h"

// Creation at run time goes through the default constructor, so such an object starts with all the
// defaults.
IMPLEMENT_DYNCREATE(CData, CObject)

CData::CData()
    : m_dwReservedA(0), m_bIncludeSubFolders(1), m_dwReservedB(0), m_dwPageFlags(0),
      m_dwUninstallSettings(0), m_dwFlags(VF_DEFAULT), m_nFolderRoot(0), m_bBuildWhenShown(0),
      m_bWizDesktopShortcut(0), m_bWizUninstallerShortcut(1)
{
    m_strName.LoadString(IDS_DEFAULT);
    // Folder and file list are added as a pair, because list n belongs to source folder n.
    m_sourceFolders.Add(CString());
    m_fileLists.AddNew();
    m_strTitle.LoadString(IDS_MYPRODUCT);
    LoadDefaultTexts();
    m_strUninstallerName.LoadString(IDS_UNINSTAL_EXE);
    // Needs the title loaded above: "MyProduct" gives "#Program Files#\MyProduct".
    m_strInstallFolder = "#Program Files#\\" + m_strTitle;
}

// The members are default-constructed first and the plain numbers stay unset until the assignment
// fills them.
CData::CData(const CData& src) : CObject()
{
    *this = src;
}

CData& CData::operator=(const CData& src)
{
    // Assigning a version to itself returns before any array is copied onto itself.
    if (&src == this)
        return *this;
    m_strName = src.m_strName;
    m_strReservedA = src.m_strReservedA;
    m_dwReservedA = src.m_dwReservedA;
    m_bIncludeSubFolders = src.m_bIncludeSubFolders;
    CopyStringArray(m_sourceFolders, src.m_sourceFolders);
    CopyFolderLists(m_fileLists, src.m_fileLists);
    CopyStringArray(m_reservedList, src.m_reservedList);
    m_dwReservedB = src.m_dwReservedB;
    m_strTitle = src.m_strTitle;
    m_dwPageFlags = src.m_dwPageFlags;
    m_texts = src.m_texts;
    m_usageTexts = src.m_usageTexts;
    m_dwUninstallSettings = src.m_dwUninstallSettings;
    m_strUninstallerName = src.m_strUninstallerName;
    m_strUninstallerFolder = src.m_strUninstallerFolder;
    m_strUninstallerShortcut = src.m_strUninstallerShortcut;
    m_strReservedB = src.m_strReservedB;
    m_strRunBeforeRemoval = src.m_strRunBeforeRemoval;
    m_strOpenAfterRemoval = src.m_strOpenAfterRemoval;
    CopyStringArray(m_removeKeys, src.m_removeKeys);
    m_strInstallFolder = src.m_strInstallFolder;
    m_dwFlags = src.m_dwFlags;
    m_nFolderRoot = src.m_nFolderRoot;
    m_strFolderKey = src.m_strFolderKey;
    m_strFolderValue = src.m_strFolderValue;
    m_strFolderIniFile = src.m_strFolderIniFile;
    m_strFolderIniSection = src.m_strFolderIniSection;
    m_strFolderIniEntry = src.m_strFolderIniEntry;
    m_legacyIni = src.m_legacyIni;
    m_legacyReg = src.m_legacyReg;
    m_legacyFiles = src.m_legacyFiles;
    m_bBuildWhenShown = src.m_bBuildWhenShown;
    m_strWizMainProgram = src.m_strWizMainProgram;
    m_strWizShortcutName = src.m_strWizShortcutName;
    m_strWizIconFile = src.m_strWizIconFile;
    m_bWizDesktopShortcut = src.m_bWizDesktopShortcut;
    m_bWizUninstallerShortcut = src.m_bWizUninstallerShortcut;
    m_strWizFileToView = src.m_strWizFileToView;
    m_strWizFileToRun = src.m_strWizFileToRun;
    return *this;
}

CString CData::GetSourceFolder(int n) const
{
    return m_sourceFolders.GetAt(n);
}
