/*
 * Edits where a version is installed and which registry value and INI entry go with that folder,
 * on one tab and in two small dialogs. On the tab, UpdateFromData copies the current version into
 * the controls, and the change handlers write each control back and mark the document modified.
 * Filling an edit box runs those same handlers, so they compare the text with the stored field
 * first; otherwise merely showing a version would count as an edit. The dialogs work on member
 * copies instead and leave the document alone, so their caller has to store the result.
 */
#include "optionspage.h"
#include "builder.h"
#include "controls.h"
#include "data.h"
#include "dataarray.h"
#include "optsheet.h"
#include "quvapp.h"

CString IniFileWithExtension(const CString& strTyped)
{
    CString strFile = strTyped;
    // "setup" becomes "setup.ini", while "setup.txt" and an empty name stay as they are. Empty
    // must stay empty, or a cleared box would store a bare ".ini".
    if (!strFile.IsEmpty() && strFile.Find('.') < 0)
        strFile += ".ini";
    return strFile;
}

void FillRootKeyList(CWnd* pCombo)
{
    static const char* const roots[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                        "HKEY_USERS", "HKEY_LOCAL_MACHINE or CURRENT_USER"};
    if (!pCombo)
        return;
    // Emptied first so that a second fill does not double the list. The combo box must not sort:
    // the position is what gets stored, so HKEY_LOCAL_MACHINE has to remain at index 2, and a new
    // root belongs at the end.
    pCombo->SendMessage(CB_RESETCONTENT, 0, 0);
    for (const char* pszRoot : roots)
        pCombo->SendMessage(CB_ADDSTRING, 0, (LPARAM)pszRoot);
}

BEGIN_MESSAGE_MAP(CInstDirPage, CBasePage)
    ON_BN_CLICKED(IDC_INSTDIR_READONLY, OnReadOnly)
    ON_BN_CLICKED(IDC_INSTDIR_MINCHECK, OnMinChecking)
    ON_BN_CLICKED(IDC_INSTDIR_UPDATEKEY, OnUpdateKey)
    ON_BN_CLICKED(IDC_INSTDIR_UPDATEINI, OnUpdateEntry)
    ON_CBN_SELCHANGE(IDC_INSTDIR_ROOT, OnRootChanged)
    ON_EN_CHANGE(IDC_INSTDIR_FOLDER, OnChangeFolder)
    ON_EN_CHANGE(IDC_INSTDIR_KEY, OnChangeKey)
    ON_EN_CHANGE(IDC_INSTDIR_VALUE, OnChangeValue)
    ON_EN_CHANGE(IDC_INSTDIR_INIFILE, OnChangeIniFile)
    ON_EN_CHANGE(IDC_INSTDIR_INISECTION, OnChangeIniSection)
    ON_EN_CHANGE(IDC_INSTDIR_INIENTRY, OnChangeIniEntry)
    ON_BN_CLICKED(IDC_INSTDIR_MACRO, OnMacroMenu)
    ON_COMMAND_RANGE(ID_MACRO_WINDOWS, ID_MACRO_QUICKLAUNCH, OnInsertMacro)
    ON_BN_CLICKED(IDC_INSTDIR_PREVIEW, OnPreview)
END_MESSAGE_MAP()

CInstDirPage::CInstDirPage(CQuvSheet* pSheet) : CBasePage(pSheet, IDD_INSTDIR), m_nMacroTarget(IDC_INSTDIR_FOLDER)
{
}

BOOL CInstDirPage::OnInitPage()
{
    // The list has to be filled before UpdateFromData, which selects the stored root by index; in
    // an empty list that selection fails.
    FillRootKeyList(GetDlgItem(IDC_INSTDIR_ROOT));
    UpdateFromData();
    return TRUE;
}

CAnchorItem* CInstDirPage::GetAnchorTable()
{
    // The page keeps its controls in place when resized.
    static CAnchorItem table[] = {{0, 0, {0, 0, 0, 0}}};
    // Static because the caller receives a pointer that must outlive this call.
    return table;
}

void CInstDirPage::UpdateFromData()
{
    // Does nothing while the page has no window. OnInitPage calls it again once the controls
    // exist.
    CData* pData = m_pQuvSheet ? m_pQuvSheet->GetCurrentData() : NULL;
    if (!pData || !m_hWnd)
        return;
    // Copies first: filling a box runs its change handler, which reads the version again.
    CString strFolder = pData->m_strInstallFolder, strKey = pData->m_strFolderKey,
            strValue = pData->m_strFolderValue, strFile = pData->m_strFolderIniFile,
            strSection = pData->m_strFolderIniSection, strEntry = pData->m_strFolderIniEntry;
    DWORD dwFlags = pData->m_dwFlags;
    SetDlgItemText(IDC_INSTDIR_FOLDER, strFolder);
    // Shown inverted: a version without VF_CHANGEFOLDER gets a checked box. CheckDlgButton and
    // CB_SETCURSEL send no notification, so in this method only the edit boxes run their handlers.
    CheckDlgButton(IDC_INSTDIR_READONLY, (dwFlags & VF_CHANGEFOLDER) ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(IDC_INSTDIR_MINCHECK, (dwFlags & VF_MINCHECKING) ? BST_CHECKED : BST_UNCHECKED);
    ::SendDlgItemMessageA(m_hWnd, IDC_INSTDIR_ROOT, CB_SETCURSEL, pData->m_nFolderRoot, 0);
    SetDlgItemText(IDC_INSTDIR_KEY, strKey);
    SetDlgItemText(IDC_INSTDIR_VALUE, strValue);
    CheckDlgButton(IDC_INSTDIR_UPDATEKEY, (dwFlags & VF_WRITEREG) ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_INSTDIR_INIFILE, strFile);
    SetDlgItemText(IDC_INSTDIR_INISECTION, strSection);
    SetDlgItemText(IDC_INSTDIR_INIENTRY, strEntry);
    CheckDlgButton(IDC_INSTDIR_UPDATEINI, (dwFlags & VF_WRITEINI) ? BST_CHECKED : BST_UNCHECKED);
}

void CInstDirPage::SetFlagFromBox(int nBox, DWORD dwFlag)
{
    CData* pData = m_pQuvSheet->GetCurrentData();
    if (!pData)
        return;
    // Reads the box as it stands after the click and does not toggle it, so the box must be an
    // automatic check box. The other bits in m_dwFlags are kept.
    if (IsDlgButtonChecked(nBox) == BST_CHECKED)
        pData->m_dwFlags |= dwFlag;
    else
        pData->m_dwFlags &= ~dwFlag;
    SetDocModified();
}

void CInstDirPage::OnReadOnly()
{
    // Does not go through SetFlagFromBox, which would store the opposite bit.
    CData* pData = m_pQuvSheet->GetCurrentData();
    if (!pData)
        return;
    // "Read-only" is the inverse of the end user's right to change the folder.
    if (IsDlgButtonChecked(IDC_INSTDIR_READONLY) == BST_CHECKED)
        pData->m_dwFlags &= ~VF_CHANGEFOLDER;
    else
        pData->m_dwFlags |= VF_CHANGEFOLDER;
    SetDocModified();
}

void CInstDirPage::OnMinChecking()
{
    SetFlagFromBox(IDC_INSTDIR_MINCHECK, VF_MINCHECKING);
}

void CInstDirPage::OnUpdateKey()
{
    SetFlagFromBox(IDC_INSTDIR_UPDATEKEY, VF_WRITEREG);
}

void CInstDirPage::OnUpdateEntry()
{
    SetFlagFromBox(IDC_INSTDIR_UPDATEINI, VF_WRITEINI);
}

void CInstDirPage::OnRootChanged()
{
    CData* pData = m_pQuvSheet->GetCurrentData();
    if (!pData)
        return;
    int nSel = (int)::SendDlgItemMessageA(m_hWnd, IDC_INSTDIR_ROOT, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 when nothing is selected; the stored root is then kept.
    if (nSel < 0)
        return;
    pData->m_nFolderRoot = nSel;
    SetDocModified();
}

void CInstDirPage::StoreExact(int nEdit, CString& field)
{
    CString strText = GetDlgItemText(nEdit);
    // The text is equal when UpdateFromData has just filled the box, and returning here keeps the
    // document unmodified. The field is a reference into the current version, so the assignment
    // below changes the project at once.
    if (strText == field)
        return;
    field = strText;
    SetDocModified();
}

void CInstDirPage::OnChangeFolder()
{
    // Compared exactly, so that an edit of the letter case alone is kept too.
    if (CData* pData = m_pQuvSheet->GetCurrentData())
        StoreExact(IDC_INSTDIR_FOLDER, pData->m_strInstallFolder);
}

void CInstDirPage::OnChangeKey()
{
    if (CData* pData = m_pQuvSheet->GetCurrentData())
        StoreExact(IDC_INSTDIR_KEY, pData->m_strFolderKey);
}

void CInstDirPage::OnChangeValue()
{
    if (CData* pData = m_pQuvSheet->GetCurrentData())
        StoreExact(IDC_INSTDIR_VALUE, pData->m_strFolderValue);
}

void CInstDirPage::OnChangeIniFile()
{
    CData* pData = m_pQuvSheet->GetCurrentData();
    if (!pData)
        return;
    // Cannot use StoreExact, because the stored name may differ from the box. While "setup" is
    // typed, the field goes from "s.ini" to "setup.ini"; once a dot is typed, the text is stored
    // as it stands. Setting the box to the stored name here would disturb the typing.
    CString strText = GetDlgItemText(IDC_INSTDIR_INIFILE);
    if (strText == pData->m_strFolderIniFile)
        return;
    // The box keeps showing what was typed.
    pData->m_strFolderIniFile = IniFileWithExtension(strText);
    SetDocModified();
}

void CInstDirPage::OnChangeIniSection()
{
    if (CData* pData = m_pQuvSheet->GetCurrentData())
        StoreExact(IDC_INSTDIR_INISECTION, pData->m_strFolderIniSection);
}

void CInstDirPage::OnChangeIniEntry()
{
    if (CData* pData = m_pQuvSheet->GetCurrentData())
        StoreExact(IDC_INSTDIR_INIENTRY, pData->m_strFolderIniEntry);
}

void CInstDirPage::OnMacroMenu()
{
    // Chosen before the menu opens, because OnInsertMacro runs later, from the menu command, and
    // reads the target from this member.
    m_nMacroTarget = IDC_INSTDIR_FOLDER;
    TrackContextPopup(MACRO_MENU_1, this);
}

void CInstDirPage::OnInsertMacro(UINT nId)
{
    CString strText = GetDlgItemText(m_nMacroTarget);
    // The macro goes to the end of the text, not to the caret. With "#Program Files#" chosen, an
    // empty box becomes exactly that. An id that FolderMacroText does not accept gives NULL and
    // adds nothing.
    if (const char* pszMacro = FolderMacroText(nId))
        strText += pszMacro;
    // Setting the text runs the box's change handler, which stores it.
    SetDlgItemText(m_nMacroTarget, strText);
    SetDocModified();
}

void CInstDirPage::OnPreview()
{
    CQuvApp* pApp = GetQuvApp();
    if (!m_pQuvSheet->GetCurrentData() || !pApp)
        return;
    // No control has to be read first: the handlers store each change as it is made, so the
    // project already holds text in a box that still has the focus.
    CBuilder builder;
    builder.Preview(m_pQuvSheet->GetProject(), pApp->m_strPreviewFile, 3);
}

BEGIN_MESSAGE_MAP(CIniFileDlg, CDialog)
    ON_EN_KILLFOCUS(IDC_INSTDIR_INIFILE, OnKillFocusField)
    ON_EN_KILLFOCUS(IDC_INSTDIR_INISECTION, OnKillFocusField)
    ON_EN_KILLFOCUS(IDC_INSTDIR_INIENTRY, OnKillFocusField)
END_MESSAGE_MAP()

CIniFileDlg::CIniFileDlg(const char* pszFile, const char* pszSection, const char* pszEntry, CWnd* pParent)
    : CDialog(IDD, pParent), m_strFile(pszFile), m_strSection(pszSection), m_strEntry(pszEntry)
{
}

BOOL CIniFileDlg::OnInitDialog()
{
    // The base call comes first, as in any MFC dialog; the boxes are then filled by hand from the
    // members.
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_INSTDIR_INIFILE, m_strFile);
    SetDlgItemText(IDC_INSTDIR_INISECTION, m_strSection);
    SetDlgItemText(IDC_INSTDIR_INIENTRY, m_strEntry);
    return TRUE;
}

void CIniFileDlg::OnKillFocusField()
{
    // Reads all three boxes whichever one lost the focus, so the members stay in step. The
    // extension is added to the member only, and the box keeps the typed text.
    m_strFile = IniFileWithExtension(GetDlgItemText(IDC_INSTDIR_INIFILE));
    m_strSection = GetDlgItemText(IDC_INSTDIR_INISECTION);
    m_strEntry = GetDlgItemText(IDC_INSTDIR_INIENTRY);
}

BEGIN_MESSAGE_MAP(CRegKeyDlg, CDialog)
    ON_EN_KILLFOCUS(IDC_INSTDIR_KEY, OnKillFocusField)
    ON_EN_KILLFOCUS(IDC_INSTDIR_VALUE, OnKillFocusField)
    ON_CBN_SELCHANGE(IDC_INSTDIR_ROOT, OnRootChanged)
END_MESSAGE_MAP()

CRegKeyDlg::CRegKeyDlg(int nRoot, const char* pszKey, const char* pszSubkey, CWnd* pParent)
    : CDialog(IDD, pParent), m_nRoot(nRoot), m_strKey(pszKey), m_strSubkey(pszSubkey)
{
}

BOOL CRegKeyDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Filled before the selection is set, since m_nRoot is an index into this list.
    FillRootKeyList(GetDlgItem(IDC_INSTDIR_ROOT));
    ::SendDlgItemMessageA(m_hWnd, IDC_INSTDIR_ROOT, CB_SETCURSEL, m_nRoot, 0);
    SetDlgItemText(IDC_INSTDIR_KEY, m_strKey);
    SetDlgItemText(IDC_INSTDIR_VALUE, m_strSubkey);
    return TRUE;
}

void CRegKeyDlg::OnKillFocusField()
{
    // Key and value box are read together when either loses the focus; the root has its own
    // handler because a combo box reports a new selection separately.
    m_strKey = GetDlgItemText(IDC_INSTDIR_KEY);
    m_strSubkey = GetDlgItemText(IDC_INSTDIR_VALUE);
}

void CRegKeyDlg::OnRootChanged()
{
    int nSel = (int)::SendDlgItemMessageA(m_hWnd, IDC_INSTDIR_ROOT, CB_GETCURSEL, 0, 0);
    // Without a selection the index is -1, and the root passed to the constructor or chosen last
    // remains.
    if (nSel >= 0)
        m_nRoot = nSel;
}
