// The Options tab: the installation folder of the current version and where the installation
// program finds and records it (a registry value, an INI entry).
#pragma once
#include "sheet.h"
#include "optionspage_ids.h"

// The INI file name as stored: ".ini" is appended to a name that is not empty and has no dot.
CString IniFileWithExtension(const CString& strTyped);
// Fills a combo box with the five registry roots (the list index is the stored root).
void FillRootKeyList(CWnd* pCombo);

class CInstDirPage : public CBasePage
{
public:
    explicit CInstDirPage(CQuvSheet* pSheet);

    void UpdateFromData() override;
    UINT GetDialogId() override { return IDD_INSTDIR; }
    BOOL OnInitPage() override;
    CAnchorItem* GetAnchorTable() override;

    void OnReadOnly();
    void OnMinChecking();
    void OnUpdateKey();
    void OnUpdateEntry();
    void OnRootChanged();
    void OnChangeFolder();
    void OnChangeKey();
    void OnChangeValue();
    void OnChangeIniFile();
    void OnChangeIniSection();
    void OnChangeIniEntry();
    void OnMacroMenu();
    void OnInsertMacro(UINT nId);
    void OnPreview();

    enum { IDD_INSTDIR = 458 };
    int m_nMacroTarget; // the edit box that a chosen macro is appended to

protected:
    // Sets or clears version flags from a check box.
    void SetFlagFromBox(int nBox, DWORD dwFlag);
    // Copies an edit box's text into a field when it differs exactly.
    void StoreExact(int nEdit, CString& field);
    DECLARE_MESSAGE_MAP()
};

// The INI entry of the installation folder, asked for on its own.
class CIniFileDlg : public CDialog
{
public:
    CIniFileDlg(const char* pszFile, const char* pszSection, const char* pszEntry, CWnd* pParent);
    BOOL OnInitDialog() override;
    void OnKillFocusField();

    enum { IDD = 422 };
    CString m_strFile;
    CString m_strSection;
    CString m_strEntry;

protected:
    DECLARE_MESSAGE_MAP()
};

// The registry value of the installation folder, asked for on its own.
class CRegKeyDlg : public CDialog
{
public:
    CRegKeyDlg(int nRoot, const char* pszKey, const char* pszSubkey, CWnd* pParent);
    BOOL OnInitDialog() override;
    void OnKillFocusField();
    void OnRootChanged();

    enum { IDD = 415 };
    int m_nRoot;
    CString m_strKey;
    CString m_strSubkey;

protected:
    DECLARE_MESSAGE_MAP()
};
