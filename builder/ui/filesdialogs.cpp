/*
 * Runs the report of changed files, the prompt for a missing folder and the shell's folder browser
 * as modal dialogs. InstallFilesDialogs registers the first two as procedures, and the prompt
 * opens the browser from its own button. The prompt and the browser's callback both test a folder
 * by making it the current directory, so a successful test also changes how the whole process
 * resolves relative paths. Folder text gains its trailing backslash in CheckFolder and loses it in
 * the CFolderPicker constructor.
 */
#include "filesdialogs.h"
#include <commctrl.h>
#include <shlobj.h>
#include <algorithm>
#include <vector>
#include "quvdoc.h"
#include "resource.h"
#include "window_ids.h"

namespace {

CString LoadText(UINT nId)
{
    CString s;
    s.LoadString(nId);
    return s;
}

// Fills a report list that sorts its rows itself (letter case ignored). The names are put in
// that order here and appended while the list's own sorting is off: the list searches from its
// top for the place of each new row, and a report of tens of thousands of names took minutes.
void FillNameList(HWND list, const char* pszColumn, int width, const CStringArray& names)
{
    LVCOLUMNA col = {};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    col.fmt = LVCFMT_LEFT;
    col.cx = width;
    col.pszText = const_cast<char*>(pszColumn);
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, (LPARAM)&col);
    std::vector<const char*> order;
    order.reserve((size_t)names.GetSize());
    // The vector holds pointers into the strings of names, so that array must stay unchanged until
    // the last row is inserted.
    for (INT_PTR i = 0; i < names.GetSize(); i++)
        order.push_back(names[i]);
    // A stable sort keeps names that differ only in letter case in their array order.
    std::stable_sort(order.begin(), order.end(), [](const char* a, const char* b) { return lstrcmpiA(a, b) < 0; });
    LONG_PTR style = GetWindowLongPtrA(list, GWL_STYLE);
    SetWindowLongPtrA(list, GWL_STYLE, style & ~(LONG_PTR)(LVS_SORTASCENDING | LVS_SORTDESCENDING));
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    // Announcing the row count lets the list reserve its storage once instead of growing during
    // the loop.
    SendMessageA(list, LVM_SETITEMCOUNT, (WPARAM)order.size(), 0);
    int row = 0;
    for (const char* pszName : order) {
        LVITEMA item = {};
        item.mask = LVIF_TEXT;
        item.iItem = row++;
        item.pszText = const_cast<char*>(pszName);
        SendMessageA(list, LVM_INSERTITEMA, 0, (LPARAM)&item);
    }
    // The saved style returns only after the last insertion; set earlier, it would bring back the
    // search for each row's place.
    SetWindowLongPtrA(list, GWL_STYLE, style);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
}

// On cancel the caller's folder stays as it was. On OK it receives the last non-empty text that
// CheckFolder took, ending in a backslash.
BOOL AskForMissingFolder(CString& folder)
{
    CDirNotFoundDlg dlg(folder, NULL);
    if (dlg.DoModal() != IDOK)
        return FALSE;
    folder = dlg.m_strFolder;
    return TRUE;
}

void ShowFilesChanged(const CStringArray& added, const CStringArray& removed)
{
    CFilesChangedDlg dlg(added, removed, NULL);
    dlg.DoModal();
}

// lpData is the initial path that DoModal passes through bi.lParam. It points into DoModal's stack
// frame, which lasts as long as the browser is open.
int CALLBACK PickerCallback(HWND hWnd, UINT uMsg, LPARAM lParam, LPARAM lpData)
{
    const char* pszPath = reinterpret_cast<const char*>(lpData);
    if (uMsg == BFFM_INITIALIZED) {
        if (pszPath[0] && SetCurrentDirectoryA(pszPath)) {
            // TRUE says that the last argument is a path string and not an item ID list.
            SendMessageA(hWnd, BFFM_SETSELECTIONA, TRUE, (LPARAM)pszPath);
            SendMessageA(hWnd, BFFM_ENABLEOK, 0, TRUE);
        } else {
            SendMessageA(hWnd, BFFM_ENABLEOK, 0, FALSE);
        }
    } else if (uMsg == BFFM_SELCHANGED) {
        char path[MAX_PATH] = "";
        // Virtual shell folders have no file system path, so the conversion fails for them and OK
        // is disabled.
        BOOL ok = SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(lParam), path) && path[0];
        SendMessageA(hWnd, BFFM_ENABLEOK, 0, ok);
    }
    return 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CFilesChangedDlg, CDialog)
    ON_COMMAND(ID_HELP, OnHelp)   // void OnHelp()
END_MESSAGE_MAP()

CFilesChangedDlg::CFilesChangedDlg(const CStringArray& added, const CStringArray& removed, CWnd* pParent)
    : CDialog(IDD_FILES_CHANGED, pParent)
{
    m_added.Copy(added);
    m_removed.Copy(removed);
}

BOOL CFilesChangedDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    HWND added = ::GetDlgItem(m_hWnd, IDC_ADDED_FILES), removed = ::GetDlgItem(m_hWnd, IDC_REMOVED_FILES);
    RECT rc = {};
    ::GetClientRect(added, &rc);
    // The column is three times the client width, so 200 pixels give a column of 600 and long
    // paths can be scrolled into view. The first list's width serves both lists.
    FillNameList(added, LoadText(IDS_ADDED_FILES), 3 * rc.right, m_added);
    FillNameList(removed, LoadText(IDS_REMOVED_FILES), 3 * rc.right, m_removed);
    return TRUE;
}

BEGIN_MESSAGE_MAP(CDirNotFoundDlg, CDialog)
    ON_EN_UPDATE(IDC_MISSING_FOLDER, OnFolderChanged)     // void OnFolderChanged()
    ON_EN_KILLFOCUS(IDC_MISSING_FOLDER, OnFolderChanged)  // void OnFolderChanged()
    ON_BN_CLICKED(IDC_MISSING_BROWSE, OnBrowse)           // void OnBrowse()
END_MESSAGE_MAP()

CDirNotFoundDlg::CDirNotFoundDlg(const char* pszFolder, CWnd* pParent)
    : CDialog(IDD_DIR_NOT_FOUND, pParent), m_strFolder(pszFolder), m_nOkState(-1)
{
}

BOOL CDirNotFoundDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_MISSING_FOLDER, m_strFolder);
    // Setting the text may already have run a check through the edit notification. With -1 the
    // next check differs from either result and sets the OK button explicitly.
    m_nOkState = -1;
    CheckFolder(m_strFolder);
    if (CWnd* pEdit = GetDlgItem(IDC_MISSING_FOLDER))
        pEdit->SetFocus();
    // FALSE tells the dialog manager to leave the focus where it was just set.
    return FALSE;
}

void CDirNotFoundDlg::CheckFolder(const CString& text)
{
    BOOL bValid = FALSE;
    // Empty text disables OK but leaves the previous folder in m_strFolder.
    if (!text.IsEmpty()) {
        m_strFolder = text;
        if (m_strFolder[m_strFolder.GetLength() - 1] != '\\')
            m_strFolder += '\\';
        bValid = SetCurrentDirectoryA(m_strFolder);
    }
    // The button is touched only when the result changes, not on every keystroke.
    if (bValid != m_nOkState) {
        m_nOkState = bValid;
        if (CWnd* pOk = GetDlgItem(IDOK))
            pOk->EnableWindow(bValid);
    }
}

void CDirNotFoundDlg::OnFolderChanged()
{
    CheckFolder(GetDlgItemText(IDC_MISSING_FOLDER));
}

void CDirNotFoundDlg::OnBrowse()
{
    CFolderPicker picker(m_strFolder, NULL);
    if (picker.DoModal(NULL) == 1) {
        SetDlgItemText(IDC_MISSING_FOLDER, picker.m_szPath);
        // The direct check updates m_strFolder and OK even if the new text sends no notification.
        CheckFolder(picker.m_szPath);
    }
}

CFolderPicker::CFolderPicker(const char* pszInitial, CWnd* pOwner) : m_pOwner(pOwner)
{
    lstrcpynA(m_szPath, pszInitial ? pszInitial : "", 261);
    int n = lstrlenA(m_szPath);
    while (n > 0 && m_szPath[n - 1] == '\\')
        m_szPath[--n] = '\0';
    // The browser's new dialog style needs COM on this thread. The result is kept because only a
    // successful call, S_FALSE included, may be balanced by CoUninitialize; the object must
    // therefore be destroyed on the thread that created it.
    m_hrCom = CoInitialize(NULL);
}

CFolderPicker::~CFolderPicker()
{
    if (SUCCEEDED(m_hrCom))
        CoUninitialize();
}

int CFolderPicker::DoModal(const char* pszTitle)
{
    char title[301];
    // The loaded default title is a temporary that dies at the end of this statement, so its text
    // is copied, cut to 300 characters.
    lstrcpynA(title, pszTitle ? pszTitle : (const char*)LoadText(IDS_FOLDER_PICKER_TITLE), sizeof title);
    IMalloc* pMalloc = NULL;
    if (FAILED(SHGetMalloc(&pMalloc)) || !pMalloc)
        return 2;
    BROWSEINFOA bi = {};
    bi.hwndOwner = m_pOwner ? m_pOwner->m_hWnd : NULL;
    bi.pszDisplayName = m_szPath;
    bi.lpszTitle = title;
    bi.ulFlags = BIF_NEWDIALOGSTYLE;
    bi.lpfn = PickerCallback;
    // The shell writes the chosen folder's display name into m_szPath through pszDisplayName, so
    // the callback gets its own copy of the starting path. For the same reason m_szPath is a path
    // only when the result is 1.
    char initial[261];
    lstrcpynA(initial, m_szPath, sizeof initial);
    bi.lParam = (LPARAM)initial;
    int result = 2;
    LPITEMIDLIST pidl = SHBrowseForFolderA(&bi);
    if (pidl) {
        char path[MAX_PATH] = "";
        if (SHGetPathFromIDListA(pidl, path)) {
            lstrcpynA(m_szPath, path, sizeof m_szPath);
            result = 1;
        }
        // The caller owns the returned item ID list and frees it with the shell's allocator,
        // whether or not it had a path.
        pMalloc->Free(pidl);
    }
    pMalloc->Release();
    return result;
}

void InstallFilesDialogs()
{
    SetMissingFolderProc(AskForMissingFolder);
    SetFilesChangedProc(ShowFilesChanged);
}
