// The Files page's small dialogs: the report of added and removed files, the prompt for a source
// folder that is missing, and the shell's folder picker.
#pragma once
#include "dialog.h"
#include "classlib.h"

#define IDD_FILES_CHANGED 437
#define IDD_DIR_NOT_FOUND 432
#define IDC_ADDED_FILES 1037
#define IDC_REMOVED_FILES 1036
#define IDC_MISSING_FOLDER 1018
#define IDC_MISSING_BROWSE 1019

class CFilesChangedDlg : public CDialog
{
public:
    CFilesChangedDlg(const CStringArray& added, const CStringArray& removed, CWnd* pParent);
    BOOL OnInitDialog() override;

    CStringArray m_added;
    CStringArray m_removed;

protected:
    DECLARE_MESSAGE_MAP()
};

class CDirNotFoundDlg : public CDialog
{
public:
    CDirNotFoundDlg(const char* pszFolder, CWnd* pParent);
    BOOL OnInitDialog() override;
    // Takes the text as the folder (with a trailing backslash) and enables OK only while it exists.
    void CheckFolder(const CString& text);
    void OnFolderChanged();
    void OnBrowse();

    CString m_strFolder;
    int m_nOkState; // -1 until the first check, then whether OK is enabled

protected:
    DECLARE_MESSAGE_MAP()
};

class CFolderPicker
{
public:
    // Takes at most 260 characters of the initial folder, without trailing backslashes.
    CFolderPicker(const char* pszInitial, CWnd* pOwner);
    virtual ~CFolderPicker();
    // 1 when a folder was chosen (then in m_szPath), 2 otherwise. NULL title: the default one.
    virtual int DoModal(const char* pszTitle);

    char m_szPath[261];
    CWnd* m_pOwner;

private:
    HRESULT m_hrCom;
};

// The answers of the document's open step (missing folder, changed files) given by these dialogs.
void InstallFilesDialogs();
