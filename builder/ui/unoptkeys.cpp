/*
 * Lets the user edit, in place in a list, the registry keys that the uninstaller removes. Each
 * row's item data holds the index of its key in m_removeKeys, and handlers go from row to key
 * through it, so adding and deleting must keep both sides in step. OnAdd and OnEdit only start a
 * label edit; OnEndLabelEdit stores the result or drops the row. Buttons, double-click, the Delete
 * key and the context menu lead to the same few methods.
 */
#include "data.h"
#include "optsheet.h"
#include "uninstpage.h"

BEGIN_MESSAGE_MAP(CUnOptKeys, CUnOptPage)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_UNOPT_KEYLIST, OnItemChanged)
    ON_NOTIFY(NM_DBLCLK, IDC_UNOPT_KEYLIST, OnDblClk)
    ON_NOTIFY(LVN_ENDLABELEDITA, IDC_UNOPT_KEYLIST, OnEndLabelEdit)
    ON_NOTIFY(NM_RCLICK, IDC_UNOPT_KEYLIST, OnRClickList)
    ON_NOTIFY(LVN_KEYDOWN, IDC_UNOPT_KEYLIST, OnKeyDown)
    ON_BN_CLICKED(IDC_UNOPT_ADD, OnAdd)
    ON_BN_CLICKED(IDC_UNOPT_EDIT, OnEdit)
    ON_BN_CLICKED(IDC_UNOPT_REMOVE, OnRemove)
    ON_WM_SIZE() // void OnSize(UINT nType, int cx, int cy)
END_MESSAGE_MAP()

BOOL CUnOptKeys::OnInitPage()
{
    m_list.SubclassDlgItem(IDC_UNOPT_KEYLIST, this);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    RECT rc;
    m_list.GetClientRect(&rc);
    m_nListWidth = rc.right - rc.left;
    CString strTitle;
    strTitle.LoadString(IDS_KEYS_COLUMN);
    // Leaving out the scroll bar's width keeps a vertical scroll bar from forcing a horizontal
    // one.
    m_list.InsertColumn(0, strTitle, LVCFMT_LEFT, m_nListWidth - GetSystemMetrics(SM_CXVSCROLL));
    UpdateFromData();
    return TRUE;
}

CAnchorItem* CUnOptKeys::GetAnchorTable()
{
    static CAnchorItem table[] = {{IDC_UNOPT_ADD, ANCHOR_MOVE_X, {0, 0, 0, 0}},
                                  {IDC_UNOPT_EDIT, ANCHOR_MOVE_X, {0, 0, 0, 0}},
                                  {IDC_UNOPT_REMOVE, ANCHOR_MOVE_X, {0, 0, 0, 0}},
                                  {IDC_UNOPT_KEYLIST, ANCHOR_GROW_X | ANCHOR_GROW_Y, {0, 0, 0, 0}},
                                  {0, 0, {0, 0, 0, 0}}};
    return table;
}

void CUnOptKeys::UpdateFromData()
{
    if (!GetCurrentVersionRecord() || !m_list.m_hWnd)
        return;
    FillList();
    UpdateButtons();
}

void CUnOptKeys::FillList()
{
    CData* pData = GetCurrentVersionRecord();
    if (!pData)
        return;
    m_list.DeleteAllItems();
    for (INT_PTR i = 0; i < pData->m_removeKeys.GetSize(); i++) {
        // InsertItem returns the row actually used, which in a sorted list need not be i; the item
        // data keeps the link to the key either way.
        int nRow = m_list.InsertItem((int)i, pData->m_removeKeys.GetAt(i));
        m_list.SetItemData(nRow, (DWORD_PTR)i);
    }
}

// Only the file name counts here, not VF_ADDTOEXISTING as in HasOwnUninstaller, so keys can still
// be edited when the version just adds to an existing uninstaller. Edit does not depend on the
// selection, which is why OnEdit checks for a selected row itself.
void CUnOptKeys::UpdateButtons()
{
    CData* pData = GetCurrentVersionRecord();
    BOOL bName = pData && !pData->m_strUninstallerName.IsEmpty();
    BOOL bSelection = m_list.m_hWnd && m_list.GetSelectedCount() > 0;
    m_list.EnableWindow(bName);
    if (CWnd* p = GetDlgItem(IDC_UNOPT_ADD))
        p->EnableWindow(bName);
    if (CWnd* p = GetDlgItem(IDC_UNOPT_EDIT))
        p->EnableWindow(bName);
    if (CWnd* p = GetDlgItem(IDC_UNOPT_REMOVE))
        p->EnableWindow(bName && bSelection);
}

void CUnOptKeys::OnItemChanged(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    UpdateButtons();
}

// Adds an empty key and its row together, then opens the label for typing. The document is not
// marked modified yet: OnEndLabelEdit does that for a typed key, and takes the empty key out again
// if the edit is cancelled.
void CUnOptKeys::OnAdd()
{
    CData* pData = GetCurrentVersionRecord();
    if (!pData)
        return;
    INT_PTR n = pData->m_removeKeys.Add("");
    int nRow = m_list.InsertItem(m_list.GetItemCount(), "");
    m_list.SetItemData(nRow, (DWORD_PTR)n);
    // A list view needs the focus before it can start a label edit.
    m_list.SetFocus();
    m_list.EnsureVisible(nRow, FALSE);
    m_list.EditLabel(nRow);
}

void CUnOptKeys::OnEdit()
{
    int nRow = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (nRow < 0)
        return;
    m_list.SetFocus();
    m_list.EditLabel(nRow);
}

void CUnOptKeys::OnDblClk(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    OnEdit();
}

// Removes the key first, then its row, then closes the gap in the item data. With five keys,
// deleting the row that holds index 2 turns the remaining 3 and 4 into 2 and 3; without this step
// those rows would point one key too far.
void CUnOptKeys::DeleteKey(int nRow)
{
    CData* pData = GetCurrentVersionRecord();
    if (!pData || nRow < 0)
        return;
    INT_PTR n = (INT_PTR)m_list.GetItemData(nRow);
    if (n >= 0 && n < pData->m_removeKeys.GetSize())
        pData->m_removeKeys.RemoveAt(n);
    m_list.DeleteItem(nRow);
    for (int i = 0; i < m_list.GetItemCount(); i++) {
        INT_PTR k = (INT_PTR)m_list.GetItemData(i);
        if (k > n)
            m_list.SetItemData(i, (DWORD_PTR)(k - 1));
    }
}

void CUnOptKeys::OnRemove()
{
    if (!GetCurrentVersionRecord())
        return;
    // From the last selected row up, so that the rows still to remove keep their places.
    for (int nRow = m_list.GetItemCount() - 1; nRow >= 0; nRow--)
        if (m_list.GetItemState(nRow, LVIS_SELECTED) & LVIS_SELECTED)
            DeleteKey(nRow);
    UpdateButtons();
    SetDocModified();
}

void CUnOptKeys::OnKeyDown(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    if (reinterpret_cast<NMLVKEYDOWN*>(pNMHDR)->wVKey == VK_DELETE)
        OnRemove();
}

// The menu items use the ids of the buttons, so a chosen item arrives at the same click handlers.
void CUnOptKeys::OnRClickList(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    CMenu menu;
    CMenu* pPopup = LoadContextPopup(menu, CONTEXT_MENU_KEYS);
    if (!pPopup)
        return;
    if (m_list.GetSelectedCount() == 0) {
        pPopup->EnableMenuItem(IDC_UNOPT_EDIT, MF_BYCOMMAND | MF_GRAYED);
        pPopup->EnableMenuItem(IDC_UNOPT_REMOVE, MF_BYCOMMAND | MF_GRAYED);
    }
    TrackPopupAtCursor(pPopup, this);
}

// The FALSE result makes the list discard its own copy of the typed label, because the code sets
// the trimmed text itself. A label of blanks only counts as empty and deletes the key, even one
// that had a value before. A cancelled edit leaves a key with text alone.
void CUnOptKeys::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = FALSE;
    CData* pData = GetCurrentVersionRecord();
    NMLVDISPINFOA* pInfo = reinterpret_cast<NMLVDISPINFOA*>(pNMHDR);
    int nRow = pInfo->item.iItem;
    if (!pData || nRow < 0 || nRow >= m_list.GetItemCount())
        return;
    INT_PTR n = (INT_PTR)m_list.GetItemData(nRow);
    if (!pInfo->item.pszText) {
        // Cancelled: a row just added and still empty goes again.
        if (n == pData->m_removeKeys.GetSize() - 1 && pData->m_removeKeys.GetAt(n).IsEmpty())
            DeleteKey(nRow);
        UpdateButtons();
        return;
    }
    CString strKey = pInfo->item.pszText;
    strKey.Trim();
    if (strKey.IsEmpty()) {
        DeleteKey(nRow);
    } else {
        m_list.SetItemText(nRow, 0, strKey);
        if (n >= 0 && n < pData->m_removeKeys.GetSize())
            pData->m_removeKeys.SetAt(n, strKey);
    }
    UpdateFromData();
    SetDocModified();
}

void CUnOptKeys::OnSize(UINT nType, int cx, int cy)
{
    CUnOptPage::OnSize(nType, cx, cy);
    if (!m_list.m_hWnd)
        return;
    RECT rc;
    m_list.GetClientRect(&rc);
    int nWidth = rc.right - rc.left;
    if (nWidth != m_nListWidth) {
        // Changing the column by the difference keeps a width the user has dragged: when the list
        // grows from 300 to 340, a column of 280 becomes 320.
        m_list.SetColumnWidth(0, m_list.GetColumnWidth(0) + nWidth - m_nListWidth);
        m_nListWidth = nWidth;
    }
}
