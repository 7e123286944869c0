// The Windows tab of the file option sheet: the destination folder of the selected files, the
// screen saver, registration and the shared-DLL usage count.
#include "optsheet.h"
#include "exefile.h"
#include "filespage.h"
#include "fileitem.h"

// Edits the destination folder and three option bits of all selected files through the sheet's
// selection operations. UpdateFromSelection reads the common state from GetDestination and
// GetFileFlags and fills the controls under m_bFilling. The handlers write back with
// SetDestination and SetFileFlags. The path field and its macro button are open only for the
// destination "Other", and the choice of destination also decides whether the shared count box can
// be edited.
#define IDC_DEST_COMBO 1037
#define IDC_DEST_PATH 1066
#define IDC_MACRO_BUTTON 1147
#define IDC_SCREENSAVER 1125
#define IDC_REGISTER 1126
#define IDC_SHAREDCOUNT 1122

IMPLEMENT_DYNCREATE(CFileOptAdv, COptPage)

BEGIN_MESSAGE_MAP(CFileOptAdv, COptPage)
    ON_CBN_SELCHANGE(IDC_DEST_COMBO, OnDestinationChanged)  // void OnDestinationChanged()
    ON_EN_CHANGE(IDC_DEST_PATH, OnPathChanged)              // void OnPathChanged()
    ON_BN_CLICKED(IDC_SCREENSAVER, OnScreenSaverClicked)    // void OnScreenSaverClicked()
    ON_BN_CLICKED(IDC_REGISTER, OnRegisterClicked)          // void OnRegisterClicked()
    ON_BN_CLICKED(IDC_SHAREDCOUNT, OnSharedCountClicked)    // void OnSharedCountClicked()
    ON_BN_CLICKED(IDC_MACRO_BUTTON, OnPathMacros)           // void OnPathMacros()
    ON_COMMAND_RANGE(ID_MACRO_WINDOWS, ID_MACRO_QUICKLAUNCH, OnMacro)  // void OnMacro(UINT)
END_MESSAGE_MAP()

CFileOptAdv::CFileOptAdv(COptSheet* pSheet) : COptPage(pSheet, 428), m_bFilling(0)
{
    // -1 marks a destination code that has no line in the combo box.
    for (int& n : m_nComboIndex)
        n = -1;
}

BOOL CFileOptAdv::OnInitDialog()
{
    COptPage::OnInitDialog();
    static const struct
    {
        int nCode;
        const char* pszText;
    } destinations[] = {
        {FDEST_INSTALLDIR, "Destination directory"}, {FDEST_WINDOWS, "Windows directory"},
        {FDEST_SYSTEM, "System directory"},          {FDEST_FONTS, "Fonts directory"},
        {FDEST_DESKTOP, "Desktop directory"},        {FDEST_MYDOCUMENTS, "My Documents directory"},
        {FDEST_APPDATA, "Application Data directory"}, {FDEST_OTHER, "Other"},
    };
    for (int& n : m_nComboIndex)
        n = -1;
    // The table links both ways: the item data gives the code of a line, and m_nComboIndex gives
    // the line of a code. Codes must lie in 0 to 10 to fit the array, and the recorded lines hold
    // only while later strings are added below the earlier ones.
    for (const auto& d : destinations) {
        int n = (int)SendDlgItemMessageA(m_hWnd, IDC_DEST_COMBO, CB_ADDSTRING, 0, (LPARAM)d.pszText);
        SendDlgItemMessageA(m_hWnd, IDC_DEST_COMBO, CB_SETITEMDATA, n, d.nCode);
        m_nComboIndex[d.nCode] = n;
    }
    m_bFilling = 0;
    return TRUE;
}

void CFileOptAdv::UpdateFromSelection()
{
    if (!m_hWnd)
        return;
    m_bFilling = 1;
    int nCode = -1;
    CString path;
    BOOL bAny = GetData() && m_pSheet->GetDestination(nCode, path);
    BOOL bOther = bAny && nCode == FDEST_OTHER;
    // A code outside the array, or one without a line, gives -1, and CB_SETCURSEL with -1 leaves
    // the combo without a choice.
    int index = nCode >= 0 && nCode < 11 ? m_nComboIndex[nCode] : -1;
    SendDlgItemMessageA(m_hWnd, IDC_DEST_COMBO, CB_SETCURSEL, bAny ? index : -1, 0);
    ShowField(IDC_DEST_PATH, path, bOther);
    GetDlgItem(IDC_MACRO_BUTTON)->EnableWindow(bOther);
    GetDlgItem(IDC_DEST_COMBO)->EnableWindow(bAny);
    DWORD dwValues = 0, dwMask = 0;
    if (GetData())
        m_pSheet->GetFileFlags(dwValues, dwMask);
    static const struct
    {
        int nId;
        DWORD dwBit;
    } boxes[] = {{IDC_SCREENSAVER, FIO_SCREENSAVER}, {IDC_REGISTER, FIO_REGISTER}, {IDC_SHAREDCOUNT, FIO_SHAREDCOUNT}};
    for (const auto& b : boxes) {
        // The mask says whether a bit can be edited for this selection, the value whether it is
        // set; a box can therefore be checked and disabled at once.
        GetDlgItem(b.nId)->EnableWindow((dwMask & b.dwBit) != 0);
        CheckDlgButton(b.nId, (dwValues & b.dwBit) ? BST_CHECKED : BST_UNCHECKED);
    }
    m_bFilling = 0;
}

void CFileOptAdv::OnDestinationChanged()
{
    if (!GetData())
        return;
    int n = (int)SendDlgItemMessageA(m_hWnd, IDC_DEST_COMBO, CB_GETCURSEL, 0, 0);
    if (n < 0)
        return;
    int c = (int)SendDlgItemMessageA(m_hWnd, IDC_DEST_COMBO, CB_GETITEMDATA, n, 0);
    DWORD dwValues = 0, dwMask = 0;
    if (c == FDEST_OTHER) {
        GetDlgItem(IDC_DEST_PATH)->EnableWindow(TRUE);
        GetDlgItem(IDC_MACRO_BUTTON)->EnableWindow(TRUE);
        // The text now in the field becomes the path. It is empty after a fixed destination,
        // because choosing one clears the field.
        m_pSheet->SetDestination(FDEST_OTHER, GetDlgItemText(IDC_DEST_PATH));
        m_pSheet->GetFileFlags(dwValues, dwMask);
        GetDlgItem(IDC_SHAREDCOUNT)->EnableWindow(TRUE);
        CheckDlgButton(IDC_SHAREDCOUNT, (dwValues & FIO_SHAREDCOUNT) ? BST_CHECKED : BST_UNCHECKED);
        return;
    }
    // Clearing the path field raises EN_CHANGE. Without the flag, OnPathChanged would write
    // FDEST_OTHER with an empty path into the files.
    m_bFilling = 1;
    ShowField(IDC_DEST_PATH, "", FALSE);
    GetDlgItem(IDC_MACRO_BUTTON)->EnableWindow(FALSE);
    m_pSheet->SetDestination(c, "");
    if (c != FDEST_INSTALLDIR) {
        // Files sent to the Windows or System directory also get FIO_SKIPIFNEWER. Choosing another
        // destination later does not remove it here.
        if (c == FDEST_WINDOWS || c == FDEST_SYSTEM)
            m_pSheet->SetFileFlags(FIO_SKIPIFNEWER, 0);
        // The flags are read after the writes above, so the box shows what the files hold now.
        m_pSheet->GetFileFlags(dwValues, dwMask);
        GetDlgItem(IDC_SHAREDCOUNT)->EnableWindow(TRUE);
        CheckDlgButton(IDC_SHAREDCOUNT, (dwValues & FIO_SHAREDCOUNT) ? BST_CHECKED : BST_UNCHECKED);
    } else {
        // The files keep their count bit; it only cannot be edited for this destination.
        GetDlgItem(IDC_SHAREDCOUNT)->EnableWindow(FALSE);
        CheckDlgButton(IDC_SHAREDCOUNT, BST_UNCHECKED);
    }
    m_bFilling = 0;
}

void CFileOptAdv::OnPathChanged()
{
    if (m_bFilling || !GetData())
        return;
    // Runs at each change of the text, so the files follow the typing without a separate
    // confirmation.
    m_pSheet->SetDestination(FDEST_OTHER, GetDlgItemText(IDC_DEST_PATH));
}

void CFileOptAdv::SetBitFromBox(int nId, DWORD dwBit)
{
    if (IsDlgButtonChecked(nId) == BST_CHECKED)
        m_pSheet->SetFileFlags(dwBit, 0);
    else
        m_pSheet->SetFileFlags(0, dwBit);
}

void CFileOptAdv::OnScreenSaverClicked()
{
    if (GetData())
        SetBitFromBox(IDC_SCREENSAVER, FIO_SCREENSAVER);
}

void CFileOptAdv::OnRegisterClicked()
{
    CData* pData = GetData();
    if (!pData)
        return;
    SetBitFromBox(IDC_REGISTER, FIO_REGISTER);
    int nFolder = 0;
    CFileItem* pItem = GetSingleItem(&nFolder);
    // The check needs one definite file, so a multiple selection gets the bit without it. The
    // message only informs: FIO_REGISTER was already set and stays set.
    if (pItem && IsDlgButtonChecked(IDC_REGISTER) == BST_CHECKED) {
        CString path = WithBackslash(pData->GetSourceFolder(nFolder)) + pItem->m_strPath;
        if (!IsSelfRegistering(path))
            AfxMessageBox("This file cannot be registered.", MB_OK | MB_ICONINFORMATION);
    }
}

void CFileOptAdv::OnSharedCountClicked()
{
    if (GetData())
        SetBitFromBox(IDC_SHAREDCOUNT, FIO_SHAREDCOUNT);
}

void CFileOptAdv::OnPathMacros()
{
    TrackContextPopup(MACRO_MENU_5, this);
}

void CFileOptAdv::OnMacro(UINT nId)
{
    // FolderMacroText filters the command range: a Start menu id such as 5009 gives NULL and
    // leaves the path alone.
    if (const char* pszMacro = FolderMacroText(nId))
        AppendToField(IDC_DEST_PATH, pszMacro);
}
