#include "buildpage.h"

#include <commctrl.h>
#include <stdio.h>
#include "buildlogtext.h"
#include "builder.h"
#include "dataarray.h"
#include "filedialog.h"
#include "mainframe.h"
#include "optsheet.h"
#include "profile.h"
#include "quvapp.h"
#include "quvdoc.h"
#include "quvview.h"
#include "resource.h"
#include "wiztexts_ids.h"

namespace {

enum
{
    COL_FILE,
    COL_PACKED,
    COL_SIZE,
    COL_RATIO
};

CAnchorItem g_buildAnchors[] = {
    {IDC_BUILD_BUTTON, ANCHOR_MOVE_X},
    {IDC_BUILD_SAVE_LOG, ANCHOR_MOVE_X},
    {IDC_BUILD_LIST, ANCHOR_GROW_X | ANCHOR_GROW_Y},
    {0, 0},
};

CLogColumns ShownColumns()
{
    CLogColumns columns;
    columns.bPacked = g_outputPrefs.GetInt(PREF_OUTPUT_PACKED) != 0;
    columns.bSize = g_outputPrefs.GetInt(PREF_OUTPUT_ORIGINAL) != 0;
    columns.bRatio = g_outputPrefs.GetInt(PREF_OUTPUT_RATIO) != 0;
    return columns;
}

CString ListText(HWND hList, int nItem, int nSubItem)
{
    char text[1024] = "";
    ListView_GetItemText(hList, nItem, nSubItem, text, sizeof text);
    return text;
}

}  // namespace

IMPLEMENT_DYNAMIC(CBuildPage, CBasePage)

BEGIN_MESSAGE_MAP(CBuildPage, CBasePage)
    ON_BN_CLICKED(IDC_BUILD_BUTTON, OnBuild)                       // void OnBuild()
    ON_BN_CLICKED(IDC_BUILD_SAVE_LOG, OnSaveLog)                   // void OnSaveLog()
    ON_EN_CHANGE(IDC_BUILD_MAX_SIZE, OnChangeMaxFileSize)          // void OnChangeMaxFileSize()
    ON_NOTIFY(NM_RCLICK, IDC_BUILD_LIST, OnOutputContextMenu)      // void (NMHDR*, LRESULT*)
    ON_COMMAND(ID_OUTPUT_CLEAR, OnClearOutput)                     // void OnClearOutput()
    ON_WM_SIZE()                                                   // void OnSize(UINT, int, int)
END_MESSAGE_MAP()

CBuildPage::CBuildPage(CQuvSheet* pSheet)
    : CBasePage(pSheet, IDD_BUILD_PAGE), m_nCurrentLine(-1), m_pRunningBuilder(NULL), m_nListWidth(0),
      m_bUpdating(FALSE)
{
}

CBuildPage::~CBuildPage()
{
    // The sheet deletes its pages only once no build runs (the frame refuses to close before).
    delete m_pRunningBuilder;
}

UINT CBuildPage::GetDialogId()
{
    return IDD_BUILD_PAGE;
}

CAnchorItem* CBuildPage::GetAnchorTable()
{
    return g_buildAnchors;
}

BOOL CBuildPage::OnInitPage()
{
    HWND hList = ::GetDlgItem(m_hWnd, IDC_BUILD_LIST);
    static const struct
    {
        UINT nTitle;
        int nFormat;
    } columns[] = {{IDS_COLUMN_FILE, LVCFMT_LEFT},
                   {IDS_COLUMN_PACKED, LVCFMT_RIGHT},
                   {IDS_COLUMN_SIZE, LVCFMT_RIGHT},
                   {IDS_COLUMN_RATIO, LVCFMT_RIGHT}};
    for (int i = 0; i < 4; i++) {
        CString title;
        title.LoadString(columns[i].nTitle);
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH | LVCF_SUBITEM;
        column.fmt = columns[i].nFormat;
        column.cx = 0;
        column.pszText = (LPSTR)(LPCSTR)title;
        column.iSubItem = i;
        ListView_InsertColumn(hList, i, &column);
    }
    RECT rc;
    ::GetClientRect(hList, &rc);
    m_nListWidth = rc.right;
    UpdateFromData();
    return TRUE;
}

void CBuildPage::UpdateFromData()
{
    if (!m_hWnd)
        return;
    HWND hList = ::GetDlgItem(m_hWnd, IDC_BUILD_LIST);
    CDataArray* pProject = m_pQuvSheet ? m_pQuvSheet->GetProject() : NULL;
    if (hList && pProject && m_pQuvSheet->GetCurrentData()) {
        CLogColumns shown = ShownColumns();
        RECT rc;
        ::GetClientRect(hList, &rc);
        int size = shown.bSize ? ListView_GetStringWidth(hList, "X XX,XXX,XXX X") : 0;
        int packed = shown.bPacked ? ListView_GetStringWidth(hList, "X X,XXX,XXX X") : 0;
        int ratio = shown.bRatio ? ListView_GetStringWidth(hList, "X XX% X") : 0;
        int file = rc.right - size - packed - ratio;
        ListView_SetColumnWidth(hList, COL_FILE, file > 0 ? file : 0);
        ListView_SetColumnWidth(hList, COL_SIZE, size);
        ListView_SetColumnWidth(hList, COL_PACKED, packed);
        ListView_SetColumnWidth(hList, COL_RATIO, ratio);
        m_nListWidth = rc.right;

        CString text;
        text.Format("%u", (unsigned)pProject->m_dwMaxPartSize);
        m_bUpdating = TRUE;
        ::SetDlgItemTextA(m_hWnd, IDC_BUILD_MAX_SIZE, text);
        m_bUpdating = FALSE;
    }
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_BUILD_SAVE_LOG),
                   !IsBuilding() && hList && ListView_GetItemCount(hList) > 0);
}

void CBuildPage::OnSize(UINT nType, int cx, int cy)
{
    CBasePage::OnSize(nType, cx, cy);
    HWND hList = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_BUILD_LIST) : NULL;
    if (!hList || !(cx || cy))
        return;
    RECT rc;
    ::GetClientRect(hList, &rc);
    int fileWidth = ListView_GetColumnWidth(hList, COL_FILE);
    if (fileWidth != 0 && rc.right != m_nListWidth) {
        int grown = fileWidth + rc.right - m_nListWidth;
        ListView_SetColumnWidth(hList, COL_FILE, grown > 0 ? grown : 0);
    }
    m_nListWidth = rc.right;
}

void CBuildPage::AddLine(const char* pszText)
{
    HWND hList = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_BUILD_LIST) : NULL;
    if (!hList) {
        m_nCurrentLine = -1;
        return;
    }
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = ListView_GetItemCount(hList);
    item.pszText = (LPSTR)pszText;
    m_nCurrentLine = ListView_InsertItem(hList, &item);
    if (m_nCurrentLine >= 0)
        ListView_EnsureVisible(hList, m_nCurrentLine, FALSE);
    ::UpdateWindow(hList);
}

void CBuildPage::AddNotice(const char* pszText)
{
    AddLine(pszText);
    // Nobody reads the window's log of an unattended build: the job that ran it hears of this.
    if (IsUnattendedBuild()) {
        fprintf(stderr, "%s\n", pszText);
        fflush(stderr);
    }
}

void CBuildPage::AddSettled(const char* pszText)
{
    AddLine(pszText);
    // An unattended build says what it did to the files of a build that did not end, as the
    // window's log does.
    if (IsUnattendedBuild()) {
        fprintf(stdout, "%s\n", pszText);
        fflush(stdout);
    }
}

void CBuildPage::SetResult(UINT nStatusId, uint32_t nSize, uint32_t nPackedSize)
{
    HWND hList = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_BUILD_LIST) : NULL;
    if (!hList || m_nCurrentLine < 0 || m_nCurrentLine >= ListView_GetItemCount(hList))
        return;
    CBuildResultText text = FormatBuildResult(nStatusId, nSize, nPackedSize);
    ListView_SetItemText(hList, m_nCurrentLine, COL_RATIO, (LPSTR)(LPCSTR)text.ratio);
    ListView_SetItemText(hList, m_nCurrentLine, COL_PACKED, (LPSTR)(LPCSTR)text.packed);
    ListView_SetItemText(hList, m_nCurrentLine, COL_SIZE, (LPSTR)(LPCSTR)text.size);
}

void CBuildPage::OnChangeMaxFileSize()
{
    CDataArray* pProject = m_pQuvSheet ? m_pQuvSheet->GetProject() : NULL;
    if (m_bUpdating || !pProject)
        return;
    CString text = GetDlgItemText(IDC_BUILD_MAX_SIZE);
    DWORD kb = 0;
    if (!ParseMaxPartSize(text, kb)) {
        AfxMessageBox(IDS_MAX_PART_TOO_LARGE, MB_OK | MB_ICONEXCLAMATION);
        CString stored;
        stored.Format("%u", (unsigned)pProject->m_dwMaxPartSize);
        m_bUpdating = TRUE;
        ::SetDlgItemTextA(m_hWnd, IDC_BUILD_MAX_SIZE, stored);
        m_bUpdating = FALSE;
        return;
    }
    if (kb != pProject->m_dwMaxPartSize) {
        pProject->m_dwMaxPartSize = kb;
        SetDocModified();
    }
}

void CBuildPage::OnOutputContextMenu(NMHDR*, LRESULT* pResult)
{
    *pResult = 1;
    HMENU hMenu = LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_CONTEXT_MENUS));
    if (!hMenu)
        return;
    HMENU hPopup = GetSubMenu(hMenu, CONTEXT_MENU_OUTPUT);
    HWND hList = ::GetDlgItem(m_hWnd, IDC_BUILD_LIST);
    if (hPopup) {
        BOOL empty = !hList || ListView_GetItemCount(hList) == 0;
        EnableMenuItem(hPopup, ID_OUTPUT_CLEAR, MF_BYCOMMAND | (empty ? MF_GRAYED : MF_ENABLED));
        POINT pos;
        GetCursorPos(&pos);
        TrackPopupMenu(hPopup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, pos.x, pos.y, 0, m_hWnd, NULL);
    }
    DestroyMenu(hMenu);
}

void CBuildPage::OnClearOutput()
{
    if (!m_hWnd)
        return;
    HWND hList = ::GetDlgItem(m_hWnd, IDC_BUILD_LIST);
    if (hList)
        ListView_DeleteAllItems(hList);
    // A build that goes on logs its next result nowhere until it adds a line.
    m_nCurrentLine = -1;
    UpdateFromData();
}

void CBuildPage::SetBuildingState(BOOL bBuilding)
{
    CString caption;
    caption.LoadString(bBuilding ? IDS_CANCEL_BUTTON : IDS_BUILD_BUTTON);
    ::SetDlgItemTextA(m_hWnd, IDC_BUILD_BUTTON, caption);
    if (CWnd* pTab = m_pQuvSheet->GetTabControl())
        pTab->EnableWindow(!bBuilding);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_BUILD_MAX_SIZE), !bBuilding);
    HWND hList = ::GetDlgItem(m_hWnd, IDC_BUILD_LIST);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_BUILD_SAVE_LOG), !bBuilding && ListView_GetItemCount(hList) > 0);

    CQuvApp* pApp = GetQuvApp();
    CQuvView* pView = pApp ? pApp->GetView() : NULL;
    if (pView) {
        pView->m_bCommandsEnabled = !bBuilding;
        pView->m_pRunningBuilder = bBuilding ? m_pRunningBuilder : NULL;
    }
    CMainFrame* pFrame = pApp ? dynamic_cast<CMainFrame*>(pApp->m_pMainWnd) : NULL;
    if (pFrame) {
        HMENU hSystem = ::GetSystemMenu(pFrame->m_hWnd, FALSE);
        if (hSystem)
            ::EnableMenuItem(hSystem, SC_CLOSE, MF_BYCOMMAND | (bBuilding ? MF_GRAYED : MF_ENABLED));
        pFrame->EnableToolBar(!bBuilding);
    }
}

BOOL CBuildPage::RunBuild()
{
    if (m_pRunningBuilder) {
        // The build asks whether to stop at its next step.
        m_pRunningBuilder->m_nCancelRequest = 1;
        return FALSE;
    }
    CDataArray* pProject = m_pQuvSheet ? m_pQuvSheet->GetProject() : NULL;
    if (!pProject || !m_pQuvSheet->GetCurrentData() || !m_hWnd)
        return FALSE;

    if (!pProject->m_bBatch || pProject->m_strOutputPath.IsEmpty()) {
        CString filter;
        filter.LoadString(IDS_EXE_FILTER);
        // Without an output path the dialog would start in the current folder, which the scans
        // leave in a source folder: an installer accepted there would be packed into the next
        // build. It proposes the project's name in a folder outside the source folders instead.
        CString proposed = pProject->m_strOutputPath;
        CQuvDoc* pDoc = m_pQuvSheet->GetDocument();
        if (proposed.IsEmpty() && pDoc)
            proposed = pDoc->ProposeInstallerPath();
        CFileDialog dlg(FALSE, ".exe", proposed, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR, filter,
                        m_hWnd);
        if (dlg.DoModal() != IDOK)
            return FALSE;
        CString chosen = dlg.GetPathName();
        if (chosen.CompareNoCase(pProject->m_strOutputPath) != 0) {
            pProject->m_strOutputPath = chosen;
            SetDocModified();
        }
    }
    if (pProject->m_strOutputPath.IsEmpty())
        return FALSE;
    m_pRunningBuilder = new CBuilder;
    SetBuildingState(TRUE);
    OnClearOutput();
    ::RedrawWindow(m_hWnd, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);

    // Whether the build put its files in place: its own result, never a file's time, which
    // another program (another build of the same output) can change meanwhile.
    BOOL bWritten = m_pRunningBuilder->Build(pProject, this);

    CQuvView* pView = GetQuvApp() ? GetQuvApp()->GetView() : NULL;
    BOOL bClose = pView && pView->TakeCloseAfterBuild(*m_pRunningBuilder);
    BOOL bStopped = m_pRunningBuilder->m_bStopped;
    delete m_pRunningBuilder;
    m_pRunningBuilder = NULL;
    SetBuildingState(FALSE);
    // The application was asked to close during the build, which stopped for it (or ended first):
    // the close goes on through the frame's usual path, with its question for a modified
    // project. An unattended build ends the application after the build by itself.
    if (bClose && !pProject->m_bBatch) {
        if (CWnd* pMain = AfxGetMainWnd())
            pMain->PostMessage(WM_CLOSE);
    }

    // The author who stopped a build in the window knows why nothing came of it; the job that ran
    // an unattended build, stopped by a close, learns it from the standard error.
    if (bStopped && !bWritten && pProject->m_bBatch)
        AfxMessageBox(IDS_UNATTENDED_BUILD_STOPPED, MB_OK | MB_ICONINFORMATION);
    return bWritten;
}

BOOL CBuildPage::WriteLog(const char* pszPath)
{
    HWND hList = ::GetDlgItem(m_hWnd, IDC_BUILD_LIST);
    HANDLE h = CreateFileA(pszPath, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    CLogColumns shown = ShownColumns();
    BOOL ok = TRUE;
    int count = ListView_GetItemCount(hList);
    for (int i = 0; i < count && ok; i++) {
        CString line = FormatSavedLogLine(ListText(hList, i, COL_FILE), ListText(hList, i, COL_PACKED),
                                          ListText(hList, i, COL_SIZE), ListText(hList, i, COL_RATIO), shown);
        line += "\r\n";
        DWORD written = 0;
        ok = WriteFile(h, (LPCSTR)line, (DWORD)line.GetLength(), &written, NULL) &&
             written == (DWORD)line.GetLength();
    }
    if (!CloseHandle(h))
        ok = FALSE;
    return ok;
}

void CBuildPage::OnSaveLog()
{
    HWND hList = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_BUILD_LIST) : NULL;
    if (!hList || ListView_GetItemCount(hList) == 0)
        return;
    CDataArray* pProject = m_pQuvSheet->GetProject();
    CString proposed = LogFileNameFor(pProject ? (LPCSTR)pProject->m_strOutputPath : "");
    CString filter;
    filter.LoadString(IDS_TEXT_FILES_FILTER);
    // A new file may be chosen; an existing one is only replaced when the author agrees.
    CFileDialog dlg(FALSE, ".txt", proposed, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, NULL);
    if (dlg.DoModal() != IDOK)
        return;
    CString path = dlg.GetPathName();
    if (!WriteLog(path)) {
        CString message;
        message.LoadString(IDS_LOG_NOT_WRITTEN);
        AfxMessageBox(message + "\n" + path, MB_OK | MB_ICONSTOP);
    }
}
