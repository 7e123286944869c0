// The file option sheet below the Files page's list: five tabs that edit the install options of
// every selected file at once, written into the files straight away (there is no OK button).
#pragma once
#include "propsheet.h"
#include "controls.h"

class CQuvSheet;
class CFilesPage;
class CData;
class CFileItem;

// Commands of the ">" macro menus and the path macro each appends.
#define ID_MACRO_WINDOWS 5000
#define ID_MACRO_SYSTEM 5001
#define ID_MACRO_PROGRAMFILES 5002
#define ID_MACRO_INSTALLDIR 5003
#define ID_MACRO_SOURCEDIR 5004
#define ID_MACRO_STARTMENU 5009
#define ID_MACRO_STARTUP 5010
#define ID_MACRO_COMMONFILES 5014
#define ID_MACRO_MYDOCUMENTS 5015
#define ID_MACRO_APPDATA 5016
#define ID_MACRO_TEMPDIR 5017
#define ID_MACRO_LOCALAPPDATA 5018
#define ID_MACRO_ALLUSERSAPPDATA 5019
#define ID_MACRO_USERDIR 5020
#define ID_MACRO_ALLUSERSDIR 5021
#define ID_MACRO_QUICKLAUNCH 5022
// The macro text of a macro command, or NULL for other ids.
const char* MacroText(UINT nId);
// The macro of a command of the folder macro lists (the Windows page and the installation
// folder: 5000-5003 and 5014-5021), or NULL for any other command.
const char* FolderMacroText(UINT nId);
// Positions of the pop-ups in the context-menu resource.
enum { CONTEXT_MENU_FILES = 0, CONTEXT_MENU_KEYS, CONTEXT_MENU_OUTPUT, CONTEXT_MENU_TEXTS };
enum { MACRO_MENU_1 = 7, MACRO_MENU_2, MACRO_MENU_3, MACRO_MENU_4, MACRO_MENU_5 };
// Loads the context menus into menu and returns its pop-up nPos, or NULL.
CMenu* LoadContextPopup(CMenu& menu, int nPos);
// Shows a pop-up at the cursor (right-button tracking); its commands go to pTarget.
void TrackPopupAtCursor(CMenu* pPopup, CWnd* pTarget);
// Shows pop-up nPos of the context menus at the cursor; its commands go to pTarget.
void TrackContextPopup(int nPos, CWnd* pTarget);

class COptPage;

class COptSheet : public CPropertySheet
{
    DECLARE_DYNAMIC(COptSheet)
public:
    explicit COptSheet(CWnd* pParentWnd);
    ~COptSheet() override;

    // Stores the owner and creates the five pages in tab order.
    void AddPages(CQuvSheet* pOwner);
    CQuvSheet* GetOwner() const { return m_pOwner; }
    CFilesPage* GetFilesPage() const;

    // The selection operations of the Files page.
    void SetFileFlags(DWORD dwSet, DWORD dwClear);
    void GetFileFlags(DWORD& dwValues, DWORD& dwMask);
    BOOL GetDestination(int& nCode, CString& path);
    void SetDestination(int nCode, const char* pszPath);

    // The active page reloads itself from the selection.
    void RefreshActivePage();

    BOOL OnInitDialog() override;
    BOOL OnHelpInfo(HELPINFO* pHelpInfo);

    int m_bCreated;

protected:
    CQuvSheet* m_pOwner;
    CWnd* m_pParent;
    COptPage* m_pPages[5];
    DECLARE_MESSAGE_MAP()
};

class COptPage : public CPropertyPage
{
    DECLARE_DYNAMIC(COptPage)
public:
    COptPage() : m_pSheet(NULL), m_pOwner(NULL) {}
    COptPage(COptSheet* pSheet, UINT nIDTemplate);

    virtual void UpdateFromSelection() {}
    // The page's dialog resource id (help contexts are built from it).
    virtual UINT GetDialogId() { return m_nIDTemplate; }

    BOOL OnSetActive() override;
    BOOL OnHelpInfo(HELPINFO* pHelpInfo);

protected:
    // The current version, or NULL (then every handler does nothing).
    CData* GetData() const;
    CFilesPage* GetFilesPage() const;
    // The one selected file, or NULL unless exactly one row is selected; ref receives its place.
    CFileItem* GetSingleItem(int* pFolder = NULL, int* pFile = NULL) const;
    // The row of the file shows its options again; the document is marked modified.
    void ItemChanged(int nFolder, int nFile);
    // A single-file edit of a text field: stored, shown and marked only when it differs.
    void EditSingleText(CString CFileItem::*pField, int nCtrlId);
    // Shows a text in a control, disabled and empty when bEnable is FALSE.
    void ShowField(int nId, const char* pszText, BOOL bEnable);
    void AppendToField(int nId, const char* pszText);

    COptSheet* m_pSheet;
    CQuvSheet* m_pOwner;
    DECLARE_MESSAGE_MAP()
};

// Start menu: the shortcut's folder (every selected file), name, arguments and icon.
class CFileOptIcon : public COptPage
{
    DECLARE_DYNCREATE(CFileOptIcon)
public:
    CFileOptIcon(COptSheet* pSheet = NULL);
    void UpdateFromSelection() override;
    void OnFolderChanged();
    void OnNameChanged();
    void OnArgsChanged();
    void OnIconIndexChanged();
    void OnIconFileChanged();
    void OnFolderMacros();
    void OnMacro(UINT nId);
    void OnBrowseIcon();
    int m_bFilling;

protected:
    DECLARE_MESSAGE_MAP()
};

// Asks for an icon file inside a source folder of the version and puts its relative path into
// the page's control nCtrlId (empty, with a message, for a file outside them).
void BrowseIconFile(CWnd* pPage, CData* pData, int nCtrlId);

// Shortcut: the desktop shortcut of one file.
class CFileOptShortCut : public COptPage
{
    DECLARE_DYNCREATE(CFileOptShortCut)
public:
    CFileOptShortCut(COptSheet* pSheet = NULL);
    void UpdateFromSelection() override;
    void OnNameChanged();
    void OnArgsChanged();
    void OnIconChanged();
    void OnBrowseIcon();
    int m_bFilling;

protected:
    DECLARE_MESSAGE_MAP()
};

// View / Run: when the file is viewed or run at the end of the installation.
class CFileOptEndPage : public COptPage
{
    DECLARE_DYNCREATE(CFileOptEndPage)
public:
    CFileOptEndPage(COptSheet* pSheet = NULL);
    BOOL OnInitDialog() override;
    void UpdateFromSelection() override;
    void OnViewChanged();
    void OnRunChanged();
    void OnWaitClicked();
    void OnAfterRebootClicked();
    void OnArgsChanged();
    void OnArgsMacros();
    void OnMacro(UINT nId);

protected:
    void OnMomentChanged(BOOL bView);
    DECLARE_MESSAGE_MAP()
};

// Windows: the destination folder, screen saver, registration and the shared-DLL count.
class CFileOptAdv : public COptPage
{
    DECLARE_DYNCREATE(CFileOptAdv)
public:
    CFileOptAdv(COptSheet* pSheet = NULL);
    BOOL OnInitDialog() override;
    void UpdateFromSelection() override;
    void OnDestinationChanged();
    void OnPathChanged();
    void OnScreenSaverClicked();
    void OnRegisterClicked();
    void OnSharedCountClicked();
    void OnPathMacros();
    void OnMacro(UINT nId);
    int m_bFilling;
    int m_nComboIndex[11];

protected:
    void SetBitFromBox(int nId, DWORD dwBit);
    DECLARE_MESSAGE_MAP()
};

// Misc: not installed, not uninstalled, folder only, and when not to install.
class CFileOptMisc : public COptPage
{
    DECLARE_DYNCREATE(CFileOptMisc)
public:
    CFileOptMisc(COptSheet* pSheet = NULL);
    void UpdateFromSelection() override;
    void OnBoxClicked(UINT nId);

protected:
    DECLARE_MESSAGE_MAP()
};
