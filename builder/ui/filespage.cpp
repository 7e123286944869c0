/*
 * Shows the files of the current version and lets the user edit options on the selected ones. A
 * rescan updates the version's folder and file lists, the source list is refilled from the
 * folders, and FillFileList rebuilds the rows. Rows hold position keys, not pointers, so every
 * drawing, sorting or selection step resolves its key against the version's present lists, and a
 * change to those lists calls for a refill. Edits from the option sheet pass through GetSelection
 * to the items and then refresh only the affected rows. Two timers postpone work: one merges
 * bursts of selection changes, the other holds the build back until the sheet is visible.
 */
#include "filespage.h"
#include "childsheet.h"
#include "filesdialogs.h"
#include "fileitem.h"
#include "mainframe.h"
#include "optsheet.h"
#include "quvapp.h"
#include "quvdoc.h"
#include "resource.h"

IMPLEMENT_DYNAMIC(CFilesPage, CBasePage)

BEGIN_MESSAGE_MAP(CFilesPage, CBasePage)
    ON_BN_CLICKED(IDC_FILES_SUBFOLDERS, OnIncludeSubFolders)          // void OnIncludeSubFolders()
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_FILES_LIST, OnItemChanged)         // void (NMHDR*, LRESULT*)
    ON_NOTIFY(NM_RCLICK, IDC_FILES_LIST, OnFilesContextMenu)          // void (NMHDR*, LRESULT*)
    ON_COMMAND(ID_FILES_SELECT_ALL, OnSelectAll)                      // void OnSelectAll()
    ON_COMMAND(ID_FILES_UNSELECT, OnUnselect)                         // void OnUnselect()
    ON_COMMAND(ID_FILES_REFRESH, OnRefresh)                           // void OnRefresh()
    ON_WM_DRAWITEM()   // void OnDrawItem(int, LPDRAWITEMSTRUCT)
    ON_WM_TIMER()      // void OnTimer(UINT_PTR)
    ON_WM_SIZE()       // void OnSize(UINT, int, int)
    ON_WM_DESTROY()    // void OnDestroy()
END_MESSAGE_MAP()

namespace {

// Extra width goes to the file list, while the source folders move right with their width
// unchanged and the option area moves with the lower right corner.
CAnchorItem g_filesAnchors[] = {
    {IDC_FILES_LIST, ANCHOR_GROW_X | ANCHOR_GROW_Y, {0, 0, 0, 0}},
    {IDC_FILES_SOURCEDIRS, ANCHOR_MOVE_X | ANCHOR_GROW_Y, {0, 0, 0, 0}},
    {IDC_FILES_OPTIONS_GROUP, ANCHOR_MOVE_X | ANCHOR_MOVE_Y, {0, 0, 0, 0}},
    {IDC_FILES_OPTIONS_PLACE, ANCHOR_MOVE_X | ANCHOR_MOVE_Y, {0, 0, 0, 0}},
    {0, 0, {0, 0, 0, 0}},
};

CString LoadText(UINT nId)
{
    CString s;
    s.LoadString(nId);
    return s;
}

// The list control hands over the rows' lParam values, which are row keys and not row indexes, so
// both must be resolved through the lists passed as lParamSort before the paths can be compared.
int CALLBACK CompareFileItems(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort)
{
    const CFolderLists* pLists = reinterpret_cast<const CFolderLists*>(lParamSort);
    if (!pLists)
        return -1;
    FileRef a, b;
    CFileItem* pA = FileFromRowKey(*pLists, (DWORD_PTR)lParam1, a) ? GetFileItem(*pLists, a) : NULL;
    CFileItem* pB = FileFromRowKey(*pLists, (DWORD_PTR)lParam2, b) ? GetFileItem(*pLists, b) : NULL;
    if (!pA || !pB)
        return -1;
    return CompareRelativePaths(pA->m_strPath, pB->m_strPath);
}

}  // namespace

CFilesPage::CFilesPage(CQuvSheet* pSheet)
    : CBasePage(pSheet, IDD_FILES_PAGE), m_pOptSheet(NULL), m_sourceList(this), m_bRefreshPending(FALSE)
{
}

CFilesPage::~CFilesPage()
{
    // The page owns the option sheet. The pointer is still NULL when OnInitPage never ran, which
    // delete accepts.
    delete m_pOptSheet;
}

CAnchorItem* CFilesPage::GetAnchorTable()
{
    return g_filesAnchors;
}

// The order matters: both list controls must be attached and the option sheet created before
// UpdateFromData, which fills the lists and refreshes the sheet's active page.
BOOL CFilesPage::OnInitPage()
{
    m_sourceList.SubclassDlgItem(IDC_FILES_SOURCEDIRS, this);
    m_sourceList.SetStandardButtons(BGCEDITLISTBOX_BTN_NEW | BGCEDITLISTBOX_BTN_DELETE);
    m_sourceList.EnableBrowseButton(TRUE);
    m_bRefreshPending = FALSE;

    m_fileList.SubclassDlgItem(IDC_FILES_LIST, this);
    RECT rc;
    m_fileList.GetClientRect(&rc);
    CString files = LoadText(IDS_FILES_COLUMN), options = LoadText(IDS_OPTIONS_COLUMN);
    // The path column leaves just enough room for the other column's heading and a small margin:
    // with a client width of 400, a heading of 50 and "###" taking 20, it gets 330.
    int width = rc.right - m_fileList.GetStringWidth(options) - m_fileList.GetStringWidth("###");
    m_fileList.InsertColumn(0, files, LVCFMT_LEFT, width);
    // Twice the client width, so that long option texts can be reached by scrolling sideways.
    m_fileList.InsertColumn(1, options, LVCFMT_LEFT, 2 * rc.right);

    m_pOptSheet = new COptSheet(this);
    m_pOptSheet->AddPages(GetQuvSheet());
    if (m_pOptSheet->Create(this, WS_CHILD | WS_VISIBLE, 0)) {
        PlaceOptSheet();
        m_pOptSheet->ShowWindow(SW_SHOW);
    }
    UpdateFromData();
    return TRUE;
}

void CFilesPage::PlaceOptSheet()
{
    // Narrowed to the place, the sheet's tabs wrap to more rows; the active page has to move
    // below them (and shrink to what is left), or it covers the tabs of the other rows until
    // another tab is chosen.
    FitSheetToPlace(this, m_pOptSheet, IDC_FILES_OPTIONS_PLACE);
}

// Reloads the page from the current version. With source folders this includes a scan of the disk
// that reports added and removed files; without any, only the rows are rebuilt.
void CFilesPage::UpdateFromData()
{
    CData* pData = GetQuvSheet()->GetCurrentData();
    if (!pData)
        return;
    CheckDlgButton(IDC_FILES_SUBFOLDERS, pData->m_bIncludeSubFolders ? BST_CHECKED : BST_UNCHECKED);
    CStringArray folders;
    CopyStringArray(folders, pData->m_sourceFolders);
    CFolderLists lists;
    CopyFolderLists(lists, pData->m_fileLists);
    if (folders.GetSize())
        Rescan(folders, lists, TRUE);
    else
        FillFileList();
    if (m_pOptSheet)
        m_pOptSheet->RefreshActivePage();
    if (pData->m_bBuildWhenShown) {
        // Cleared before the timer starts, so that a later update of the page does not ask for the
        // same build again.
        pData->m_bBuildWhenShown = 0;
        SetTimer(FILES_TIMER_BUILD, 100);
    }
}

void CFilesPage::OnPreferencesChanged()
{
    Invalidate();
}

// Each caller here passes a copy of the folders, not the version's own array. After the scan the
// folders are read back from the version, and the source list is rebuilt from them.
void CFilesPage::Rescan(const CStringArray& folders, CFolderLists& lists, BOOL bShowChanges)
{
    CData* pData = GetQuvSheet()->GetCurrentData();
    if (!pData)
        return;
    m_sourceList.ClearEditList();
    CStringArray added, removed;
    // The NULL arguments mean that no names are collected, so both arrays stay empty when changes
    // are not to be shown.
    pData->RescanSourceDirectories(folders, lists, bShowChanges ? &added : NULL, bShowChanges ? &removed : NULL);
    CMainFrame* pFrame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    for (int i = 0; i < pData->m_sourceFolders.GetSize(); i++) {
        CString folder = pData->m_sourceFolders[i];
        // Changing to the folder doubles as the test that it exists, and as a side effect moves
        // the process's current directory. A folder that fails is reported but still added below,
        // because row i has to stay folder i.
        if (!folder.IsEmpty() && !SetCurrentDirectoryA(folder)) {
            CString text;
            text.Format(LoadText(IDS_CANNOT_FIND_DIRECTORY), (LPCSTR)folder);
            AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
        }
        // Removes the last progress text that the scan left in the pane.
        if (pFrame && pFrame->GetStatusBar().m_hWnd)
            pFrame->GetStatusBar().SetPaneText(0, "");
        m_sourceList.AddItem(folder, (DWORD_PTR)i, i);
    }
    CQuvApp* pApp = GetQuvApp();
    BOOL bCommandLine = pApp && pApp->m_bCommandLineProject;
    // A project named on the command line skips this modal dialog, which would otherwise wait for
    // an answer, and is not marked modified here for its changed files.
    if (bShowChanges && !bCommandLine && (added.GetSize() || removed.GetSize())) {
        CFilesChangedDlg dlg(added, removed, this);
        dlg.DoModal();
        SetDocModified();
    }
    // Files may have come or gone, which shifts the keys of those after them, so the old rows
    // cannot be kept.
    FillFileList();
}

// Without a version the list is left empty. Rebuilding the rows also drops the selection.
void CFilesPage::FillFileList()
{
    if (!m_fileList.m_hWnd)
        return;
    m_fileList.DeleteAllItems();
    CData* pData = GetQuvSheet()->GetCurrentData();
    if (!pData)
        return;
    CFolderLists& lists = pData->m_fileLists;
    int row = 0;
    // Counts on across folders and advances for every file, even one whose row could not be
    // inserted, to stay equal to FileRowKey. With three files in folder 0, the first file of
    // folder 1 gets key 3.
    DWORD_PTR key = 0;
    m_fileList.SendMessage(WM_SETREDRAW, FALSE);
    for (int i = 0; i < lists.GetSize(); i++)
        for (int j = 0; j < lists[i]->GetSize(); j++, key++) {
            CFileItem* pItem = lists[i]->GetAt(j);
            LVITEMA item = {};
            item.mask = LVIF_TEXT | LVIF_PARAM;
            item.iItem = row;
            item.pszText = const_cast<char*>((const char*)pItem->m_strPath);
            item.lParam = (LPARAM)key;
            int n = m_fileList.InsertItem(&item);
            if (n >= 0) {
                m_fileList.SetItemText(n, 1, pItem->GetOptionsText());
                row++;
            }
        }
    // Sorting moves rows but leaves each row's key attached to it, so the keys remain valid
    // although they no longer match the row numbers.
    m_fileList.SortItems(CompareFileItems, (DWORD_PTR)&lists);
    m_fileList.SendMessage(WM_SETREDRAW, TRUE);
    // Switching redrawing back on does not repaint what changed meanwhile.
    m_fileList.Invalidate();
}

// The search starts before the first row and ends at -1. Keys that no longer name a file are
// skipped. Since rows are sorted, the first reference is the topmost selected file, not
// necessarily the one with the lowest key.
std::vector<FileRef> CFilesPage::GetSelection() const
{
    std::vector<FileRef> sel;
    CData* pData = m_pQuvSheet->GetCurrentData();
    if (!pData || !m_fileList.m_hWnd)
        return sel;
    for (int row = m_fileList.GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = m_fileList.GetNextItem(row, LVNI_SELECTED)) {
        FileRef ref;
        if (FileFromRowKey(pData->m_fileLists, m_fileList.GetItemData(row), ref))
            sel.push_back(ref);
    }
    return sel;
}

// Without a version both results keep the caller's values, so the caller has to initialise them.
void CFilesPage::GetSelectionFlags(DWORD& dwValues, DWORD& dwMask)
{
    CData* pData = GetQuvSheet()->GetCurrentData();
    if (!pData)
        return;
    GetCommonFlags(pData->m_fileLists, GetSelection(), dwValues, dwMask);
}

// A bit given in both masks ends up set. For example, flags 5 with set 2 and clear 1 become 2 | (5
// & ~1) = 6.
void CFilesPage::SetSelectionFlags(DWORD dwSet, DWORD dwClear)
{
    CData* pData = GetQuvSheet()->GetCurrentData();
    if (!pData)
        return;
    std::vector<FileRef> sel = GetSelection();
    ApplyFlags(pData->m_fileLists, sel, dwSet, dwClear);
    // Only the option texts change, and the order depends on paths alone, so updating single rows
    // is enough and keeps the selection, which a refill would lose.
    for (const FileRef& ref : sel)
        UpdateFileItemText(ref.nFolder, ref.nFile);
    SetDocModified();
}

BOOL CFilesPage::GetSelectionDestination(int& nCode, CString& path)
{
    // Preset so that the caller gets defined values even when there is no version.
    nCode = -1;
    path.Empty();
    CData* pData = GetQuvSheet()->GetCurrentData();
    if (!pData)
        return FALSE;
    return GetCommonDestination(pData->m_fileLists, GetSelection(), nCode, path);
}

void CFilesPage::SetSelectionDestination(int nCode, const char* pszPath)
{
    CData* pData = GetQuvSheet()->GetCurrentData();
    if (!pData)
        return;
    for (const FileRef& ref : GetSelection())
        if (CFileItem* pItem = GetFileItem(pData->m_fileLists, ref)) {
            pItem->SetDestination(nCode, pszPath);
            UpdateFileItemText(ref.nFolder, ref.nFile);
        }
    SetDocModified();
}

// Does nothing when the file or the list window does not exist.
void CFilesPage::UpdateFileItemText(int nFolder, int nFile)
{
    CData* pData = GetQuvSheet()->GetCurrentData();
    CFileItem* pItem = pData ? GetFileItem(pData->m_fileLists, FileRef{nFolder, nFile}) : NULL;
    if (!pItem || !m_fileList.m_hWnd)
        return;
    LVFINDINFOA find = {};
    // After sorting, the row number differs from the key, so the row is searched by its lParam
    // from the top. File 1 of folder 1, with three files in folder 0, is the row with key 4.
    find.flags = LVFI_PARAM;
    find.lParam = (LPARAM)FileRowKey(pData->m_fileLists, nFolder, nFile);
    int row = (int)m_fileList.SendMessage(LVM_FINDITEMA, (WPARAM)-1, (LPARAM)&find);
    if (row >= 0)
        m_fileList.SetItemText(row, 1, pItem->GetOptionsText());
}

void CFilesPage::OnIncludeSubFolders()
{
    CData* pData = GetQuvSheet()->GetCurrentData();
    if (!pData)
        return;
    // Both sides of the comparison are reduced to 0 or 1, since the stored flag may be any nonzero
    // value. An unchanged state returns before a needless scan.
    int bChecked = IsDlgButtonChecked(IDC_FILES_SUBFOLDERS) == BST_CHECKED;
    if (bChecked == (pData->m_bIncludeSubFolders != 0))
        return;
    // Rescan has no parameter for this choice, so it must be in the version before the call.
    pData->m_bIncludeSubFolders = bChecked;
    CStringArray folders;
    CopyStringArray(folders, pData->m_sourceFolders);
    Rescan(folders, pData->m_fileLists, FALSE);
    SetDocModified();
}

void CFilesPage::OnRefresh()
{
    CData* pData = GetQuvSheet()->GetCurrentData();
    if (!pData)
        return;
    CStringArray folders;
    CopyStringArray(folders, pData->m_sourceFolders);
    Rescan(folders, pData->m_fileLists, FALSE);
    SetDocModified();
}

void CFilesPage::SetAllSelected(BOOL bSelected)
{
    // Index -1 addresses all rows in one call. Each row that changes sends its own notification,
    // which OnItemChanged merges.
    if (m_fileList.m_hWnd)
        m_fileList.SetItemState(-1, bSelected ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

void CFilesPage::OnSelectAll()
{
    SetAllSelected(TRUE);
}

void CFilesPage::OnUnselect()
{
    SetAllSelected(FALSE);
}

void CFilesPage::OnFilesContextMenu(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    if (!GetQuvSheet()->GetCurrentData())
        return;
    CMenu menu;
    if (!menu.LoadMenu(IDR_CONTEXT_MENUS))
        return;
    CMenu* pPopup = menu.GetSubMenu(0);
    if (!pPopup)
        return;
    // An empty list has no selection either, so testing the row count inside this branch is
    // sufficient.
    if (m_fileList.GetSelectedCount() == 0) {
        pPopup->EnableMenuItem(ID_FILES_UNSELECT, MF_BYCOMMAND | MF_GRAYED);
        if (m_fileList.GetItemCount() == 0)
            pPopup->EnableMenuItem(ID_FILES_SELECT_ALL, MF_BYCOMMAND | MF_GRAYED);
    }
    POINT pt;
    // TrackPopupMenu expects screen coordinates, which is what GetCursorPos delivers.
    GetCursorPos(&pt);
    pPopup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, this);
    menu.DestroyMenu();
}

// The first change starts a 20 ms timer and later ones are absorbed until it fires, so selecting
// 500 rows refreshes the option page once rather than 500 times.
void CFilesPage::OnItemChanged(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    if (!m_bRefreshPending) {
        m_bRefreshPending = TRUE;
        SetTimer(FILES_TIMER_REFRESH, 20);
    }
}

void CFilesPage::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDis)
{
    if (nIDCtl != IDC_FILES_LIST) {
        Default();
        return;
    }
    CData* pData = GetQuvSheet()->GetCurrentData();
    FileRef ref;
    CFileItem* pItem = NULL;
    // itemData is the key stored by FillFileList.
    if (pData && FileFromRowKey(pData->m_fileLists, lpDis->itemData, ref))
        pItem = GetFileItem(pData->m_fileLists, ref);
    // Message boxes in Rescan keep messages flowing while the old rows are still shown. A key
    // beyond the new lists then finds no item, and the row is not painted.
    if (!pItem)
        return;
    HDC hdc = lpDis->hDC;
    RECT rc = lpDis->rcItem;
    if (lpDis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        BOOL bSelected = (lpDis->itemState & ODS_SELECTED) != 0;
        COLORREF oldBk = SetBkColor(hdc, GetSysColor(bSelected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        // With ETO_OPAQUE and no characters this just fills the row with the background colour.
        ExtTextOutA(hdc, 0, 0, ETO_OPAQUE, &rc, "", 0, NULL);
        COLORREF oldText = SetTextColor(hdc, GetSysColor(bSelected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        int col0 = m_fileList.GetColumnWidth(0);
        // The path is kept 2 pixels off both column edges: with a column of 330 and rc.left 0 it
        // runs from 2 to 328, and the options start at 330.
        RECT cell = {rc.left + 2, rc.top, rc.left + col0 - 2, rc.bottom};
        CString path = " " + pItem->m_strPath + "  ";
        DrawTextA(hdc, path, path.GetLength(), &cell, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS | DT_VCENTER);
        RECT cell2 = {rc.left + col0, rc.top, rc.right, rc.bottom};
        CString options = "  " + pItem->GetOptionsText();
        ExtTextOutA(hdc, cell2.left, cell2.top, ETO_CLIPPED, &cell2, options, options.GetLength(), NULL);
        // The device context belongs to the list control, so its colours are put back.
        SetTextColor(hdc, oldText);
        SetBkColor(hdc, oldBk);
        if (lpDis->itemState & ODS_FOCUS)
            DrawFocusRect(hdc, &rc);
    } else if (lpDis->itemAction & ODA_FOCUS) {
        HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
        // Focus alone changed and the row was not erased. DrawFocusRect works by XOR, so the same
        // call draws the rectangle when focus arrives and removes it when focus leaves.
        DrawFocusRect(hdc, &rc);
        SelectObject(hdc, oldPen);
    }
}

void CFilesPage::OnTimer(UINT_PTR nIDEvent)
{
    // The build waits until the window shows (a "/B" start sets the timer before the frame is
    // shown), but not for this page: a project made by the new-project wizard may arrive while
    // another tab is in front, and the build makes its own page the active one.
    if (nIDEvent == FILES_TIMER_BUILD && GetQuvSheet()->IsWindowVisible()) {
        // Stopped before the build starts: the timer repeats every 100 ms and would fire again
        // inside the message loop of a box opened there, starting a second build.
        KillTimer(FILES_TIMER_BUILD);
        CDataArray* pProject = GetQuvSheet()->GetProject();
        BOOL bBatch = GetQuvSheet()->GetCurrentData() && pProject && pProject->m_bBatch;
        StartUnattendedBuild(GetQuvSheet(), bBatch);
        return;
    }
    if (nIDEvent == FILES_TIMER_REFRESH && m_bRefreshPending) {
        if (m_pOptSheet)
            m_pOptSheet->RefreshActivePage();
        // Reset only after the refresh, so that list changes raised during it do not schedule
        // another one.
        m_bRefreshPending = FALSE;
        KillTimer(FILES_TIMER_REFRESH);
    }
    Default();
}

void CFilesPage::OnSize(UINT nType, int cx, int cy)
{
    // Sizes can arrive before OnInitPage has attached the list; then there is no column to adjust.
    if (!m_fileList.m_hWnd) {
        CBasePage::OnSize(nType, cx, cy);
        return;
    }
    RECT rcOld;
    // Must be measured before the base handler runs, so that the path column can take up the
    // list's whole change in width: a column of 330 becomes 430 when the client width goes from
    // 400 to 500.
    m_fileList.GetClientRect(&rcOld);
    CBasePage::OnSize(nType, cx, cy);
    PlaceOptSheet();
    RECT rcNew;
    m_fileList.GetClientRect(&rcNew);
    int col0 = m_fileList.GetColumnWidth(0);
    // A zero size, as when the window is minimized, must not shrink the column, since its width is
    // the basis for the next change.
    if (cx && cy && col0 && rcOld.right && rcNew.right)
        m_fileList.SetColumnWidth(0, (short)(col0 + rcNew.right - rcOld.right));
}

void CFilesPage::OnDestroy()
{
    if (m_bRefreshPending) {
        m_bRefreshPending = FALSE;
        KillTimer(FILES_TIMER_REFRESH);
    }
    Default();
}

namespace {

// The first source folder of the project that is not there, or empty.
CString FindMissingSourceFolder(const CDataArray& project)
{
    // Looks through all versions, not just the current one, in version and then folder order.
    for (INT_PTR v = 0; v < project.m_versions.GetSize(); v++) {
        const CStringArray& folders = project.m_versions[v]->m_sourceFolders;
        for (INT_PTR n = 0; n < folders.GetSize(); n++) {
            if (folders[n].IsEmpty())
                continue; // not chosen: nothing to find
            DWORD attributes = GetFileAttributesA(folders[n]);
            // A plain file of that name counts as missing too.
            if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                return folders[n];
        }
    }
    return CString();
}

} // namespace

void StartUnattendedBuild(CQuvSheet* pSheet, BOOL bBatch)
{
    CDataArray* pProject = pSheet->GetProject();
    // Checked for batch runs only; an empty result means that nothing is missing.
    CString missing = bBatch && pProject ? FindMissingSourceFolder(*pProject) : CString();
    if (!missing.IsEmpty()) {
        // The rescan found none of its files: an installer built now would silently lack them
        // all, so the unattended build is refused like one that fails validation.
        CString text;
        text.Format(LoadText(IDS_UNATTENDED_NO_SOURCE_FOLDER), (LPCSTR)missing);
        AfxMessageBox(text, MB_OK | MB_ICONSTOP);
        if (CQuvApp* pApp = GetQuvApp())
            pApp->EndUnattendedBuild(FALSE);
        else if (CWnd* pMain = AfxGetMainWnd())
            pMain->PostMessage(WM_COMMAND, ID_APP_EXIT);
        return;
    }
    BOOL bWritten = pSheet->StartBuild();
    // Without the batch flag the program stays open after the build.
    if (!bBatch)
        return;
    // Without an application object the exit command is posted, not sent, so the timer handler
    // that led here can return before the frame handles it.
    if (CQuvApp* pApp = GetQuvApp())
        pApp->EndUnattendedBuild(bWritten);
    else if (CWnd* pMain = AfxGetMainWnd())
        pMain->PostMessage(WM_COMMAND, ID_APP_EXIT);
}
