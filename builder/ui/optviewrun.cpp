// The View / Run tab of the file option sheet: when a file is opened or run at the end of the
// installation.
#include "optsheet.h"
#include "filespage.h"
#include "fileitem.h"

// Sets at which moment the single selected file is viewed or run, plus the waiting, reboot and
// argument options that go with it. A file has one moment number, and FIO_VIEW tells which of the
// two combo boxes it belongs to. A change in either combo goes through OnMomentChanged, which
// stores the moment, updates the affected rows and reloads the page, so that the dependent
// controls are enabled to match.
#define IDC_VIEW_COMBO 1038
#define IDC_RUN_COMBO 1037
#define IDC_RUN_ARGS 1078
#define IDC_MACRO_BUTTON 1147
#define IDC_WAIT_END 1122
#define IDC_AFTER_REBOOT 1126

IMPLEMENT_DYNCREATE(CFileOptEndPage, COptPage)

BEGIN_MESSAGE_MAP(CFileOptEndPage, COptPage)
    ON_CBN_SELCHANGE(IDC_VIEW_COMBO, OnViewChanged)      // void OnViewChanged()
    ON_CBN_SELCHANGE(IDC_RUN_COMBO, OnRunChanged)        // void OnRunChanged()
    ON_BN_CLICKED(IDC_WAIT_END, OnWaitClicked)               // void OnWaitClicked()
    ON_BN_CLICKED(IDC_AFTER_REBOOT, OnAfterRebootClicked)  // void OnAfterRebootClicked()
    ON_EN_CHANGE(IDC_RUN_ARGS, OnArgsChanged)            // void OnArgsChanged()
    ON_BN_CLICKED(IDC_MACRO_BUTTON, OnArgsMacros)        // void OnArgsMacros()
    ON_COMMAND_RANGE(ID_MACRO_WINDOWS, ID_MACRO_QUICKLAUNCH, OnMacro)  // void OnMacro(UINT)
END_MESSAGE_MAP()

CFileOptEndPage::CFileOptEndPage(COptSheet* pSheet) : COptPage(pSheet, 20021) {}

BOOL CFileOptEndPage::OnInitDialog()
{
    COptPage::OnInitDialog();
    // The position in the list is the moment number itself, 0 for none up to 4 for the End page
    // entry added last. Reordering these texts would change the meaning of the choice.
    static const char* const moments[] = {"-No-", "before end page", "while end page is displayed",
                                          "when installer exits"};
    for (int id : {IDC_VIEW_COMBO, IDC_RUN_COMBO})
        for (const char* psz : moments)
            SendDlgItemMessageA(m_hWnd, id, CB_ADDSTRING, 0, (LPARAM)psz);
    SendDlgItemMessageA(m_hWnd, IDC_VIEW_COMBO, CB_ADDSTRING, 0, (LPARAM) "View button on End page");
    SendDlgItemMessageA(m_hWnd, IDC_RUN_COMBO, CB_ADDSTRING, 0, (LPARAM) "Launch checkbox on End page");
    return TRUE;
}

void CFileOptEndPage::UpdateFromSelection()
{
    if (!m_hWnd)
        return;
    CFileItem* pItem = GetSingleItem();
    DWORD flags = pItem ? pItem->m_dwFlags : 0;
    int m = FileMoment(flags);
    BOOL bView = (flags & FIO_VIEW) != 0;
    // The combo that does not apply shows entry 0. A view file with moment 3 gives "when installer
    // exits" in the view combo and "-No-" in the run combo.
    SendDlgItemMessageA(m_hWnd, IDC_VIEW_COMBO, CB_SETCURSEL, pItem && bView ? m : 0, 0);
    SendDlgItemMessageA(m_hWnd, IDC_RUN_COMBO, CB_SETCURSEL, pItem && !bView ? m : 0, 0);
    GetDlgItem(IDC_VIEW_COMBO)->EnableWindow(pItem != NULL);
    GetDlgItem(IDC_RUN_COMBO)->EnableWindow(pItem != NULL);
    CheckDlgButton(IDC_WAIT_END, pItem && (flags & FIO_WAIT) ? BST_CHECKED : BST_UNCHECKED);
    // Waiting and arguments apply to a file that is run, so both need a moment other than 0 and no
    // FIO_VIEW. The reboot box below depends on the moment alone, 1 or 2, and is open to viewed
    // files as well.
    GetDlgItem(IDC_WAIT_END)->EnableWindow(pItem && m != 0 && !bView);
    CheckDlgButton(IDC_AFTER_REBOOT, pItem && (flags & FIO_AFTERREBOOT) ? BST_CHECKED : BST_UNCHECKED);
    GetDlgItem(IDC_AFTER_REBOOT)->EnableWindow(pItem && (m == 1 || m == 2));
    BOOL bArgs = pItem && m != 0 && !bView;
    GetDlgItem(IDC_RUN_ARGS)->EnableWindow(bArgs);
    GetDlgItem(IDC_MACRO_BUTTON)->EnableWindow(bArgs);
    // No filling flag here: showing a view item's empty command line drops its run arguments.
    SetDlgItemText(IDC_RUN_ARGS, pItem && !bView ? (const char*)pItem->m_strRunArgs : "");
}

void CFileOptEndPage::OnMomentChanged(BOOL bView)
{
    CData* pData = GetData();
    int nFolder = 0, nFile = 0;
    if (!pData || !GetSingleItem(&nFolder, &nFile))
        return;
    int n = (int)SendDlgItemMessageA(m_hWnd, bView ? IDC_VIEW_COMBO : IDC_RUN_COMBO, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL returns CB_ERR, which is negative, when nothing is chosen.
    if (n < 0)
        return;
    // Setting one file's moment can alter other files; their places are gathered here so that
    // their rows are redrawn too.
    std::vector<FileRef> changed;
    SetFileMoment(pData->m_fileLists, FileRef{nFolder, nFile}, n, bView, &changed);
    for (const FileRef& ref : changed)
        GetFilesPage()->UpdateFileItemText(ref.nFolder, ref.nFile);
    // Choosing in one combo resets the other, as a file is either viewed or run. CB_SETCURSEL
    // sends no CBN_SELCHANGE, so this does not call the handler again.
    SendDlgItemMessageA(m_hWnd, bView ? IDC_RUN_COMBO : IDC_VIEW_COMBO, CB_SETCURSEL, 0, 0);
    ItemChanged(nFolder, nFile);
    UpdateFromSelection();
}

void CFileOptEndPage::OnViewChanged()
{
    OnMomentChanged(TRUE);
}

void CFileOptEndPage::OnRunChanged()
{
    OnMomentChanged(FALSE);
}

void CFileOptEndPage::OnWaitClicked()
{
    if (!GetData())
        return;
    // Unchecking also drops FIO_WAITEXTRA, while checking sets FIO_WAIT alone.
    if (IsDlgButtonChecked(IDC_WAIT_END) == BST_CHECKED)
        m_pSheet->SetFileFlags(FIO_WAIT, 0);
    else
        m_pSheet->SetFileFlags(0, FIO_WAIT | FIO_WAITEXTRA);
    UpdateFromSelection();
}

void CFileOptEndPage::OnAfterRebootClicked()
{
    if (!GetData())
        return;
    if (IsDlgButtonChecked(IDC_AFTER_REBOOT) == BST_CHECKED)
        m_pSheet->SetFileFlags(FIO_AFTERREBOOT, 0);
    else
        m_pSheet->SetFileFlags(0, FIO_AFTERREBOOT);
}

void CFileOptEndPage::OnArgsChanged()
{
    // Runs for the page's own fills as well. Reloading a run file's own arguments is harmless,
    // because EditSingleText stores only a text that differs.
    EditSingleText(&CFileItem::m_strRunArgs, IDC_RUN_ARGS);
}

void CFileOptEndPage::OnArgsMacros()
{
    TrackContextPopup(MACRO_MENU_4, this);
}

void CFileOptEndPage::OnMacro(UINT nId)
{
    // Only the installation and source folder macros are accepted for the command line; other ids
    // of the range do nothing.
    if (nId == ID_MACRO_INSTALLDIR || nId == ID_MACRO_SOURCEDIR)
        AppendToField(IDC_RUN_ARGS, MacroText(nId));
}
