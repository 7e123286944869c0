/*
 * Manages the background bitmaps of the full-screen window, each tied to a screen resolution, and
 * how they are stretched, tiled or aligned. Row n of the list is bitmap n of the project, so
 * additions go to the end of both and deletions take the same index from both. Adding and changing
 * share AskForBitmap, which picks a file, checks its header and lets CScreenResDlg settle the
 * resolution. That dialog keeps a list of common sizes and two number boxes in agreement. Layout
 * choices are stored as bits of m_dwWindowFlags.
 */
#include "dataarray.h"
#include "smallrecords.h"
#include "winoptsheet.h"
#include "winpage_ids.h"

// Ordered by rising width, which ProposeResolution relies on. The 0 x 0 entry ends the loops and
// also serves as the "Custom" row of the dialog's list.
const ScreenResolution kScreenResolutions[] = {{640, 480},   {800, 600},   {1024, 768},  {1152, 864},
                                               {1280, 1024}, {1400, 1050}, {1600, 1200}, {0, 0}};

// Both sizes must match. 1024 x 768 gives row 2; 1024 x 700 matches nothing and gives 7, the
// terminator's index.
int ResolutionRow(int cx, int cy)
{
    int i = 0;
    for (; kScreenResolutions[i].cx; i++)
        if (kScreenResolutions[i].cx == cx && kScreenResolutions[i].cy == cy)
            return i;
    return i;
}

// The first 54 bytes are the 14-byte file header and the 40-byte BITMAPINFOHEADER. The length is
// tested first, so bytes that were not read are not looked at. Other header sizes are refused, and
// so are top-down bitmaps, which have a negative height.
BOOL IsUsableBitmapHeader(const BYTE* bytes, size_t length)
{
    if (length < 54 || bytes[0] != 'B' || bytes[1] != 'M')
        return FALSE;
    BITMAPINFOHEADER info;
    // Copied out because offset 14 is not aligned for the structure's 4-byte fields.
    memcpy(&info, bytes + 14, sizeof info);
    return info.biSize == 40 && info.biWidth > 0 && info.biHeight > 0;
}

// FALSE has two meanings, told apart by bFileError: TRUE means the file could not be opened or
// read and the user has already seen the message; FALSE means it was read but is not a usable
// bitmap. size is set only on success.
BOOL ReadBitmapSize(const char* pszPath, SIZE& size, BOOL& bFileError)
{
    bFileError = FALSE;
    CFile file;
    CFileException error;
    if (!file.Open(pszPath, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        error.ReportError();
        bFileError = TRUE;
        return FALSE;
    }
    BYTE head[54];
    UINT nRead = 0;
    try {
        // A short file raises no exception; it shows up as nRead below 54 and fails the header
        // test.
        nRead = file.Read(head, sizeof head);
    } catch (CException* e) {
        e->ReportError();
        e->Delete();
        bFileError = TRUE;
        return FALSE;
    }
    // The whole file header and information header, the signature, a positive size.
    if (!IsUsableBitmapHeader(head, nRead))
        return FALSE;
    BITMAPINFOHEADER info;
    memcpy(&info, head + 14, sizeof info);
    size.cx = info.biWidth;
    size.cy = info.biHeight;
    return TRUE;
}

BOOL CheckBitmapFile(const char* pszPath, int& nWidth, BOOL& bFileError)
{
    SIZE size;
    if (!ReadBitmapSize(pszPath, size, bFileError))
        return FALSE;
    nWidth = size.cx;
    return TRUE;
}

// For a width of 900 the loop moves to 800 x 600 because 900 is above 640, then to 1024 x 768
// because it is above 800, and no further. A width of exactly 640 keeps 640 x 480. The height
// plays no part.
SIZE ProposeResolution(int nWidth)
{
    SIZE size = {640, 480};
    // The smallest offered resolution at least as wide as the picture; 1600 x 1200 for wider ones.
    for (int i = 1; kScreenResolutions[i].cx; i++)
        if (nWidth > kScreenResolutions[i - 1].cx)
            size = {kScreenResolutions[i].cx, kScreenResolutions[i].cy};
    return size;
}

BEGIN_MESSAGE_MAP(CWinOptBitmap, CWinOptPage)
    ON_BN_CLICKED(IDC_WOB_STRETCH, OnStretch)
    ON_BN_CLICKED(IDC_WOB_PATTERN, OnPattern)
    ON_CBN_SELCHANGE(IDC_WOB_HALIGN, OnHAlign)
    ON_CBN_SELCHANGE(IDC_WOB_VALIGN, OnVAlign)
    ON_BN_CLICKED(IDC_WOB_ADD, OnAdd)
    ON_BN_CLICKED(IDC_WOB_CHANGE, OnChange)
    ON_BN_CLICKED(IDC_WOB_DELETE, OnDelete)
    ON_NOTIFY(NM_DBLCLK, IDC_WOB_LIST, OnDblClk)
    ON_NOTIFY(LVN_KEYDOWN, IDC_WOB_LIST, OnKeyDown)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_WOB_LIST, OnItemChanged)
END_MESSAGE_MAP()

BOOL CWinOptBitmap::OnInitPage()
{
    m_list.SubclassDlgItem(IDC_WOB_LIST, this);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    RECT rc;
    m_list.GetClientRect(&rc);
    CString strRes, strBitmap;
    strRes.LoadString(IDS_RES_COLUMN);
    strBitmap.LoadString(IDS_BITMAP_COLUMN);
    // The sample has as many characters as "1600 x 1200", the longest size in the table.
    m_list.InsertColumn(0, strRes, LVCFMT_CENTER, m_list.GetStringWidth("#####x#####"));
    m_list.InsertColumn(1, strBitmap, LVCFMT_LEFT, 4 * (rc.right - rc.left));
    // The order matters: an item's position is the value stored in the alignment bits, 0 for left
    // or top, 1 for center, 2 for right or bottom.
    for (const char* pszItem : {"Left", "Center", "Right"})
        ::SendDlgItemMessageA(m_hWnd, IDC_WOB_HALIGN, CB_ADDSTRING, 0, (LPARAM)pszItem);
    for (const char* pszItem : {"Top", "Center", "Bottom"})
        ::SendDlgItemMessageA(m_hWnd, IDC_WOB_VALIGN, CB_ADDSTRING, 0, (LPARAM)pszItem);
    UpdateFromData();
    return TRUE;
}

CAnchorItem* CWinOptBitmap::GetAnchorTable()
{
    static CAnchorItem table[] = {{IDC_WOB_ADD, ANCHOR_MOVE_X, {0, 0, 0, 0}},
                                  {IDC_WOB_CHANGE, ANCHOR_MOVE_X, {0, 0, 0, 0}},
                                  {IDC_WOB_DELETE, ANCHOR_MOVE_X, {0, 0, 0, 0}},
                                  {IDC_WOB_LIST, ANCHOR_GROW_X, {0, 0, 0, 0}},
                                  {0, 0, {0, 0, 0, 0}}};
    return table;
}

namespace {

CString ResolutionText(int cx, int cy)
{
    CString s;
    s.Format("%d x %d", cx, cy);
    return s;
}

}  // namespace

void CWinOptBitmap::UpdateFromData()
{
    CDataArray* pProject = GetEditedProject();
    if (!pProject || !m_list.m_hWnd)
        return;
    m_list.DeleteAllItems();
    for (INT_PTR i = 0; i < pProject->m_bitmaps.GetSize(); i++) {
        CBkdBitmap* pBitmap = pProject->m_bitmaps.GetAt(i);
        int nRow = m_list.InsertItem((int)i, ResolutionText(pBitmap->m_nWidth, pBitmap->m_nHeight));
        m_list.SetItemText(nRow, 1, pBitmap->m_strPath);
    }
    DWORD dwFlags = pProject->m_dwWindowFlags;
    // Checking a button or selecting a combo box item from code does not call the handlers, so
    // loading leaves the flags and the modified state alone.
    CheckDlgButton(IDC_WOB_STRETCH, (dwFlags & WF_STRETCH) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_WOB_PATTERN, (dwFlags & WF_TILED) ? BST_CHECKED : BST_UNCHECKED);
    ::SendDlgItemMessageA(m_hWnd, IDC_WOB_HALIGN, CB_SETCURSEL, (dwFlags & WF_HALIGNMASK) >> WF_HALIGNSHIFT, 0);
    ::SendDlgItemMessageA(m_hWnd, IDC_WOB_VALIGN, CB_SETCURSEL, (dwFlags & WF_VALIGNMASK) >> WF_VALIGNSHIFT, 0);
    UpdateControls();
}

// Full screen is the condition for using the page's controls at all. Alignment also needs a
// picture that is neither stretched nor tiled, but its bits are kept meanwhile, so the earlier
// choice returns when both are off.
void CWinOptBitmap::UpdateControls()
{
    CDataArray* pProject = GetEditedProject();
    BOOL bOn = IsFullScreen();
    BOOL bSelection = m_list.m_hWnd && m_list.GetSelectedCount() > 0;
    BOOL bAlign = pProject && !(pProject->m_dwWindowFlags & (WF_STRETCH | WF_TILED));
    for (int id : {IDC_WOB_LIST, IDC_WOB_ADD, IDC_WOB_STRETCH, IDC_WOB_PATTERN})
        if (CWnd* p = GetDlgItem(id))
            p->EnableWindow(bOn);
    for (int id : {IDC_WOB_CHANGE, IDC_WOB_DELETE})
        if (CWnd* p = GetDlgItem(id))
            p->EnableWindow(bOn && bSelection);
    for (int id : {IDC_WOB_HALIGN, IDC_WOB_VALIGN})
        if (CWnd* p = GetDlgItem(id))
            p->EnableWindow(bOn && bAlign);
}

void CWinOptBitmap::OnStretch()
{
    CDataArray* pProject = GetEditedProject();
    if (!pProject)
        return;
    if (IsDlgButtonChecked(IDC_WOB_STRETCH) == BST_CHECKED) {
        // Stretching and tiling exclude each other: setting one bit clears the other in the same
        // step, and the other check box is then cleared to match. OnPattern does the reverse.
        pProject->m_dwWindowFlags = (pProject->m_dwWindowFlags | WF_STRETCH) & ~WF_TILED;
        CheckDlgButton(IDC_WOB_PATTERN, BST_UNCHECKED);
    } else {
        pProject->m_dwWindowFlags &= ~WF_STRETCH;
    }
    UpdateControls();
    SetDocModified();
}

void CWinOptBitmap::OnPattern()
{
    CDataArray* pProject = GetEditedProject();
    if (!pProject)
        return;
    if (IsDlgButtonChecked(IDC_WOB_PATTERN) == BST_CHECKED) {
        pProject->m_dwWindowFlags = (pProject->m_dwWindowFlags | WF_TILED) & ~WF_STRETCH;
        CheckDlgButton(IDC_WOB_STRETCH, BST_UNCHECKED);
    } else {
        pProject->m_dwWindowFlags &= ~WF_TILED;
    }
    UpdateControls();
    SetDocModified();
}

void CWinOptBitmap::OnHAlign()
{
    CDataArray* pProject = GetEditedProject();
    int nSel = (int)::SendDlgItemMessageA(m_hWnd, IDC_WOB_HALIGN, CB_GETCURSEL, 0, 0);
    if (!pProject || nSel < 0)
        return;
    // The old field is masked out before the new value goes in; a plain OR would mix the two, for
    // example 1 and 2 giving 3. A selection of -1, meaning none, has been turned away above.
    pProject->m_dwWindowFlags = (pProject->m_dwWindowFlags & ~WF_HALIGNMASK) | ((DWORD)nSel << WF_HALIGNSHIFT);
    SetDocModified();
}

void CWinOptBitmap::OnVAlign()
{
    CDataArray* pProject = GetEditedProject();
    int nSel = (int)::SendDlgItemMessageA(m_hWnd, IDC_WOB_VALIGN, CB_GETCURSEL, 0, 0);
    if (!pProject || nSel < 0)
        return;
    pProject->m_dwWindowFlags = (pProject->m_dwWindowFlags & ~WF_VALIGNMASK) | ((DWORD)nSel << WF_VALIGNSHIFT);
    SetDocModified();
}

// With bPropose, cx and cy are derived from the picture's width; otherwise the caller's values are
// the starting point. strPath, cx and cy may already be changed when FALSE is returned, so callers
// pass local variables and store them only after TRUE.
BOOL CWinOptBitmap::AskForBitmap(const char* pszInitial, BOOL bPropose, CString& strPath, int& cx, int& cy)
{
    CString strFilter;
    strFilter.LoadString(IDS_BITMAP_FILTER);
    CFileDialog dlg(TRUE, "bmp", pszInitial, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, strFilter, m_hWnd);
    if (dlg.DoModal() != IDOK)
        return FALSE;
    strPath = dlg.GetPathName();
    int nWidth = 0;
    BOOL bFileError = FALSE;
    if (!CheckBitmapFile(strPath, nWidth, bFileError)) {
        // A file error has been reported by ReadBitmapSize, so a second message would be
        // redundant.
        if (!bFileError)
            AfxMessageBox(IDS_INVALID_BITMAP, MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    if (bPropose) {
        SIZE proposal = ProposeResolution(nWidth);
        cx = proposal.cx;
        cy = proposal.cy;
    }
    CScreenResDlg res(cx, cy, this);
    if (res.DoModal() != IDOK)
        return FALSE;
    cx = res.m_nWidth;
    cy = res.m_nHeight;
    return TRUE;
}

void CWinOptBitmap::OnAdd()
{
    CDataArray* pProject = GetEditedProject();
    if (!pProject)
        return;
    // The file dialog starts from the first bitmap's path, if there is one.
    CString strInitial = pProject->m_bitmaps.GetSize() ? pProject->m_bitmaps.GetAt(0)->m_strPath : CString();
    CString strPath;
    int cx = 0, cy = 0;
    if (!AskForBitmap(strInitial, TRUE, strPath, cx, cy))
        return;
    pProject->m_bitmaps.Add(new CBkdBitmap(strPath, cx, cy));
    int nRow = m_list.InsertItem(m_list.GetItemCount(), ResolutionText(cx, cy));
    m_list.SetItemText(nRow, 1, strPath);
    UpdateControls();
    SetDocModified();
}

void CWinOptBitmap::OnChange()
{
    CDataArray* pProject = GetEditedProject();
    int nRow = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (!pProject || nRow < 0 || nRow >= pProject->m_bitmaps.GetSize())
        return;
    CBkdBitmap* pBitmap = pProject->m_bitmaps.GetAt(nRow);
    CString strPath;
    // Working on copies leaves the bitmap as it was if either dialog is cancelled or the file is
    // refused.
    int cx = pBitmap->m_nWidth, cy = pBitmap->m_nHeight;
    if (!AskForBitmap(pBitmap->m_strPath, FALSE, strPath, cx, cy))
        return;
    pBitmap->m_strPath = strPath;
    pBitmap->m_nWidth = cx;
    pBitmap->m_nHeight = cy;
    m_list.SetItemText(nRow, 0, ResolutionText(cx, cy));
    m_list.SetItemText(nRow, 1, strPath);
    SetDocModified();
}

void CWinOptBitmap::OnDelete()
{
    CDataArray* pProject = GetEditedProject();
    int nRow = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (!pProject || nRow < 0 || nRow >= pProject->m_bitmaps.GetSize())
        return;
    pProject->m_bitmaps.RemoveAt(nRow);
    m_list.DeleteItem(nRow);
    UpdateControls();
    SetDocModified();
}

void CWinOptBitmap::OnDblClk(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    OnChange();
    UpdateControls();
}

void CWinOptBitmap::OnKeyDown(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    if (reinterpret_cast<NMLVKEYDOWN*>(pNMHDR)->wVKey == VK_DELETE)
        OnDelete();
}

void CWinOptBitmap::OnItemChanged(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    UpdateControls();
}

BEGIN_MESSAGE_MAP(CScreenResDlg, CDialog)
    ON_CBN_SELCHANGE(IDC_RES_LIST, OnSelchangeResolution)
    ON_EN_CHANGE(IDC_RES_WIDTH, OnChangeSize)
    ON_EN_CHANGE(IDC_RES_HEIGHT, OnChangeSize)
END_MESSAGE_MAP()

CScreenResDlg::CScreenResDlg(int cx, int cy, CWnd* pParent)
    : CDialog(IDD_SCREEN_RES, pParent), m_nWidth(cx), m_nHeight(cy), m_bFilling(FALSE)
{
}

// Fills the boxes from the members when the dialog opens and reads them back on OK, which is where
// AskForBitmap gets its result.
void CScreenResDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_RES_WIDTH, m_nWidth);
    DDX_Text(pDX, IDC_RES_HEIGHT, m_nHeight);
}

BOOL CScreenResDlg::OnInitDialog()
{
    // Keeps OnChangeSize from reading the boxes while they are only partly filled.
    m_bFilling = TRUE;
    CDialog::OnInitDialog();
    // The combo box must keep this order, since its row numbers are used as indexes into the
    // table. "Custom" follows the seven sizes as row 7.
    for (int i = 0; kScreenResolutions[i].cx; i++)
        ::SendDlgItemMessageA(m_hWnd, IDC_RES_LIST, CB_ADDSTRING, 0,
                              (LPARAM)(const char*)ResolutionText(kScreenResolutions[i].cx, kScreenResolutions[i].cy));
    CString strCustom;
    strCustom.LoadString(IDS_CUSTOM_RES);
    ::SendDlgItemMessageA(m_hWnd, IDC_RES_LIST, CB_ADDSTRING, 0, (LPARAM)(const char*)strCustom);
    ::SendDlgItemMessageA(m_hWnd, IDC_RES_LIST, CB_SETCURSEL, ResolutionRow(m_nWidth, m_nHeight), 0);
    m_bFilling = FALSE;
    return TRUE;
}

void CScreenResDlg::OnSelchangeResolution()
{
    int nSel = (int)::SendDlgItemMessageA(m_hWnd, IDC_RES_LIST, CB_GETCURSEL, 0, 0);
    if (nSel < 0)
        return;
    int nLast = ResolutionRow(0, 0); // the "Custom" row: the terminator's 0 x 0
    if (nSel > nLast)
        nSel = nLast;
    // Choosing "Custom" puts 0 into both boxes, ready for the user's own numbers.
    m_nWidth = kScreenResolutions[nSel].cx;
    m_nHeight = kScreenResolutions[nSel].cy;
    // Without the flag, going from 800 x 600 to 1024 x 768 would fail: setting the width would run
    // OnChangeSize, which would read the old 600 back into m_nHeight, and the next line would
    // write that 600.
    m_bFilling = TRUE;
    SetDlgItemInt(IDC_RES_WIDTH, (UINT)m_nWidth, FALSE);
    SetDlgItemInt(IDC_RES_HEIGHT, (UINT)m_nHeight, FALSE);
    m_bFilling = FALSE;
}

void CScreenResDlg::OnChangeSize()
{
    if (m_bFilling)
        return;
    // An empty box reads as 0. The list then follows the typed numbers: a size from the table
    // selects its row, anything else "Custom". Selecting from code does not call
    // OnSelchangeResolution, so the typed numbers are not overwritten.
    m_nWidth = (int)GetDlgItemInt(IDC_RES_WIDTH, NULL, FALSE);
    m_nHeight = (int)GetDlgItemInt(IDC_RES_HEIGHT, NULL, FALSE);
    ::SendDlgItemMessageA(m_hWnd, IDC_RES_LIST, CB_SETCURSEL, ResolutionRow(m_nWidth, m_nHeight), 0);
}
