/*
 * Edits the uninstaller's folder and shortcut name and two flags of the current version. Text goes
 * straight into the record on each change, and the check boxes set or clear one bit each in
 * m_dwFlags. The "existing only" flag also governs which controls are usable, here and on the
 * owner page, so its handler updates both.
 */
#include "data.h"
#include "uninstpage.h"

BEGIN_MESSAGE_MAP(CUnOptOptions, CUnOptPage)
    ON_EN_CHANGE(IDC_UNOPT_FOLDER, OnChangeFolder)
    ON_EN_CHANGE(IDC_UNOPT_SHORTCUT, OnChangeShortcutName)
    ON_BN_CLICKED(IDC_UNOPT_EXISTING, OnExistingOnly)
    ON_BN_CLICKED(IDC_UNOPT_CONTROLPANEL, OnControlPanel)
END_MESSAGE_MAP()

void CUnOptOptions::UpdateFromData()
{
    CData* pData = GetCurrentVersionRecord();
    if (!pData || !m_hWnd)
        return;
    CString strFolder = pData->m_strUninstallerFolder, strShortcut = pData->m_strUninstallerShortcut;
    DWORD dwFlags = pData->m_dwFlags;
    // The change handlers run during these calls, find the stored text and return. CheckDlgButton
    // sends no click, so the flag handlers do not run at all.
    SetDlgItemText(IDC_UNOPT_FOLDER, strFolder);
    SetDlgItemText(IDC_UNOPT_SHORTCUT, strShortcut);
    CheckDlgButton(IDC_UNOPT_CONTROLPANEL, (dwFlags & VF_CONTROLPANEL) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_UNOPT_EXISTING, (dwFlags & VF_ADDTOEXISTING) ? BST_CHECKED : BST_UNCHECKED);
    UpdateControls();
}

void CUnOptOptions::UpdateControls()
{
    CData* pData = GetCurrentVersionRecord();
    if (!pData)
        return;
    BOOL bOwn = HasOwnUninstaller(pData);
    for (int id : {IDC_UNOPT_FOLDER, IDC_UNOPT_SHORTCUT, IDC_UNOPT_CONTROLPANEL})
        if (CWnd* p = GetDlgItem(id))
            p->EnableWindow(bOwn);
    // This box depends on the name alone. If it followed bOwn like the others, checking it would
    // disable it and the user could not uncheck it again. With a name and the flag set, the three
    // controls above are disabled and this one stays enabled.
    if (CWnd* p = GetDlgItem(IDC_UNOPT_EXISTING))
        p->EnableWindow(!pData->m_strUninstallerName.IsEmpty());
}

void CUnOptOptions::OnChangeFolder()
{
    CData* pData = GetCurrentVersionRecord();
    if (!pData)
        return;
    CString strText = GetDlgItemText(IDC_UNOPT_FOLDER);
    if (strText == pData->m_strUninstallerFolder)
        return;
    pData->m_strUninstallerFolder = strText;
    SetDocModified();
}

void CUnOptOptions::OnChangeShortcutName()
{
    CData* pData = GetCurrentVersionRecord();
    if (!pData)
        return;
    CString strText = GetDlgItemText(IDC_UNOPT_SHORTCUT);
    if (strText == pData->m_strUninstallerShortcut)
        return;
    pData->m_strUninstallerShortcut = strText;
    SetDocModified();
}

void CUnOptOptions::OnExistingOnly()
{
    CData* pData = GetCurrentVersionRecord();
    if (!pData)
        return;
    if (IsDlgButtonChecked(IDC_UNOPT_EXISTING) == BST_CHECKED)
        pData->m_dwFlags |= VF_ADDTOEXISTING;
    else
        pData->m_dwFlags &= ~VF_ADDTOEXISTING;
    // The folder and shortcut texts stay in the record while their boxes are disabled, so they are
    // back when the flag is cleared.
    UpdateControls();
    // The owner's icon controls follow.
    if (m_pOwner)
        m_pOwner->UpdateControls();
    SetDocModified();
}

void CUnOptOptions::OnControlPanel()
{
    CData* pData = GetCurrentVersionRecord();
    if (!pData)
        return;
    if (IsDlgButtonChecked(IDC_UNOPT_CONTROLPANEL) == BST_CHECKED)
        pData->m_dwFlags |= VF_CONTROLPANEL;
    else
        pData->m_dwFlags &= ~VF_CONTROLPANEL;
    SetDocModified();
}
