#include "editlist.h"

namespace {

const UINT kListId = 100;
const UINT kFirstButtonId = 101; // New, Delete, Up, Down in this order
const UINT kBrowseId = 110;
const int kBarHeight = 22;
const UINT kButtonFlags[4] = {BCGEDITLIST_BTN_NEW, BCGEDITLIST_BTN_DELETE, BCGEDITLIST_BTN_UP, BCGEDITLIST_BTN_DOWN};
const char* const kButtonTexts[4] = {"New", "Delete", "Up", "Down"};

// Posted to the list box when an in-place edit has ended: wParam the row, lParam 1 when the row
// was added by New.
const UINT WM_EDITENDED = WM_APP + 0x100;
// Sent by the browse button when it is pressed, before it takes the focus.
const UINT WM_BROWSEDOWN = WM_APP + 0x101;

// The browse button tells the list box that it is pressed before the edit loses the focus.
LRESULT CALLBACK BrowseButtonProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_LBUTTONDOWN)
        ::SendMessageA(::GetParent(hWnd), WM_BROWSEDOWN, 0, 0);
    return ::DefSubclassProc(hWnd, message, wParam, lParam);
}

// Alt with an arrow key reaches the list as a system key, which it does not report: the list box
// hears of it here (wParam: the key).
const UINT WM_ALTARROW = WM_APP + 0x102;

LRESULT CALLBACK ListProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_SYSKEYDOWN && (wParam == VK_UP || wParam == VK_DOWN))
    {
        ::SendMessageA(::GetParent(hWnd), WM_ALTARROW, wParam, 0);
        return 0;
    }
    return ::DefSubclassProc(hWnd, message, wParam, lParam);
}

} // namespace

BEGIN_MESSAGE_MAP(CBCGEditListBox, CWnd)
    ON_MESSAGE(WM_ALTARROW, OnAltArrow)
    ON_WM_SIZE()
    ON_COMMAND_RANGE(kFirstButtonId, kFirstButtonId + 3, OnButton)
    ON_BN_CLICKED(kBrowseId, OnBrowseClicked)
    ON_NOTIFY(LVN_BEGINLABELEDITA, kListId, OnBeginLabelEdit)
    ON_NOTIFY(LVN_ENDLABELEDITA, kListId, OnEndLabelEdit)
    ON_NOTIFY(LVN_ITEMCHANGED, kListId, OnItemChanged)
    ON_NOTIFY(LVN_KEYDOWN, kListId, OnListKeyDown)
    ON_NOTIFY(NM_DBLCLK, kListId, OnListDblClk)
    ON_MESSAGE(WM_EDITENDED, OnEditEnded)
    ON_MESSAGE(WM_BROWSEDOWN, OnBrowseDown)
END_MESSAGE_MAP()

BOOL CBCGEditListBox::Create(const char* pszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (!CWnd::CreateEx(WS_EX_CONTROLPARENT, NULL, NULL, dwStyle | WS_CHILD | WS_CLIPCHILDREN, rect, pParentWnd,
                        nID))
        return FALSE;
    RECT rc = {0, 0, 0, 0};
    HFONT hFont = pParentWnd ? pParentWnd->GetFont() : NULL;
    if (!hFont)
        hFont = (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
    if (!m_caption.Create(pszCaption, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_CENTERIMAGE, rc, this) ||
        !m_list.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL |
                           LVS_SHOWSELALWAYS | LVS_EDITLABELS,
                       rc, this, kListId) ||
        !m_browse.Create("...", WS_CHILD | BS_PUSHBUTTON, rc, this, kBrowseId))
        return FALSE;
    m_caption.SetFont(hFont);
    m_list.SetFont(hFont);
    m_browse.SetFont(hFont);
    ::SetWindowSubclass(m_browse.m_hWnd, BrowseButtonProc, 1, 0);
    ::SetWindowSubclass(m_list.m_hWnd, ListProc, 1, 0);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, "", LVCFMT_LEFT, rect.right - rect.left);
    Layout();
    return TRUE;
}

void CBCGEditListBox::SetStandardButtons(UINT uiBtns)
{
    m_uiButtons = uiBtns;
    HFONT hFont = m_list.GetFont();
    for (int i = 0; i < 4; ++i)
    {
        if (!(uiBtns & kButtonFlags[i]) || m_buttons[i].m_hWnd)
            continue;
        RECT rc = {0, 0, 0, 0};
        m_buttons[i].Create(kButtonTexts[i], WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rc, this, kFirstButtonId + i);
        m_buttons[i].SetFont(hFont);
    }
    Layout();
}

CWnd* CBCGEditListBox::GetButton(UINT uiBtn) const
{
    for (int i = 0; i < 4; ++i)
        if (kButtonFlags[i] == uiBtn && m_buttons[i].m_hWnd)
            return const_cast<CButton*>(&m_buttons[i]);
    return NULL;
}

void CBCGEditListBox::EnableButton(UINT uiBtn, BOOL bEnable)
{
    if (CWnd* pButton = GetButton(uiBtn))
        pButton->EnableWindow(bEnable);
}

void CBCGEditListBox::Layout()
{
    if (!m_list.m_hWnd)
        return;
    RECT rc;
    GetClientRect(&rc);
    // The buttons sit at the right of the bar, the caption fills the rest of it.
    int right = rc.right;
    for (int i = 3; i >= 0; --i)
        if (m_buttons[i].m_hWnd)
        {
            int width = i == 1 ? 48 : 40;
            m_buttons[i].MoveWindow(right - width, 0, width, kBarHeight);
            right -= width + 2;
        }
    m_caption.MoveWindow(0, 0, right > 0 ? right : 0, kBarHeight);
    m_list.MoveWindow(0, kBarHeight + 2, rc.right, rc.bottom - kBarHeight - 2 > 0 ? rc.bottom - kBarHeight - 2 : 0);
    RECT rcList;
    m_list.GetClientRect(&rcList);
    m_list.SetColumnWidth(0, rcList.right);
}

void CBCGEditListBox::OnSize(UINT, int, int)
{
    Default();
    Layout();
}

int CBCGEditListBox::AddItem(const char* pszText, DWORD_PTR dwData, int iIndex)
{
    int n = m_list.InsertItem(iIndex < 0 ? GetCount() : iIndex, pszText);
    if (n >= 0)
        m_list.SetItemData(n, dwData);
    return n;
}

int CBCGEditListBox::GetCount() const
{
    return m_list.GetItemCount();
}

CString CBCGEditListBox::GetItemText(int iIndex) const
{
    return m_list.GetItemText(iIndex, 0);
}

void CBCGEditListBox::SetItemText(int iIndex, const char* pszText)
{
    m_list.SetItemText(iIndex, 0, pszText);
}

DWORD_PTR CBCGEditListBox::GetItemData(int iIndex) const
{
    return m_list.GetItemData(iIndex);
}

void CBCGEditListBox::SetItemData(int iIndex, DWORD_PTR dwData)
{
    m_list.SetItemData(iIndex, dwData);
}

int CBCGEditListBox::GetSelItem() const
{
    return m_list.GetNextItem(-1, LVNI_SELECTED);
}

BOOL CBCGEditListBox::SelectItem(int iItem)
{
    if (iItem < 0 || iItem >= GetCount())
        return FALSE;
    m_list.SetItemState(iItem, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.EnsureVisible(iItem, FALSE);
    return TRUE;
}

BOOL CBCGEditListBox::EditItem(int iIndex)
{
    if (iIndex < 0 || iIndex >= GetCount())
        return FALSE;
    m_list.SetFocus();
    return m_list.EditLabel(iIndex) != NULL;
}

BOOL CBCGEditListBox::RemoveItem(int iIndex)
{
    if (iIndex < 0 || iIndex >= GetCount())
        return FALSE;
    m_list.DeleteItem(iIndex);
    if (GetCount() > 0)
        SelectItem(iIndex < GetCount() ? iIndex : GetCount() - 1);
    return TRUE;
}

void CBCGEditListBox::OnButton(UINT nID)
{
    OnClickButton((int)(nID - kFirstButtonId));
}

void CBCGEditListBox::OnClickButton(int iButton)
{
    int sel = GetSelItem();
    switch (iButton)
    {
    case 0: // New: an empty row edited at once; its notification comes when the edit ends
    {
        int n = AddItem("", 0, GetCount());
        SelectItem(n);
        m_iNewItem = n;
        if (!EditItem(n))
        {
            m_list.DeleteItem(n);
            m_iNewItem = -1;
        }
        break;
    }
    case 1:
        if (sel >= 0 && OnBeforeRemoveItem(sel))
            RemoveItem(sel);
        break;
    case 2:
        MoveSelected(-1);
        break;
    case 3:
        MoveSelected(+1);
        break;
    }
}

void CBCGEditListBox::MoveSelected(int delta)
{
    int sel = GetSelItem();
    int target = sel + delta;
    if (sel < 0 || target < 0 || target >= GetCount())
        return;
    CString text = GetItemText(sel), other = GetItemText(target);
    DWORD_PTR data = GetItemData(sel), otherData = GetItemData(target);
    SetItemText(target, text);
    SetItemData(target, data);
    SetItemText(sel, other);
    SetItemData(sel, otherData);
    SelectItem(target);
    if (delta < 0)
        OnAfterMoveItemUp(target);
    else
        OnAfterMoveItemDown(target);
}

void CBCGEditListBox::OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    NMLVDISPINFOA* pInfo = (NMLVDISPINFOA*)pNMHDR;
    m_strBeforeEdit = GetItemText(pInfo->item.iItem);
    if (m_bBrowse)
    {
        // The browse button sits at the right end of the row being edited.
        RECT rc;
        m_list.GetItemRect(pInfo->item.iItem, &rc, LVIR_BOUNDS);
        m_list.ClientToScreen(&rc);
        ScreenToClient(&rc);
        int size = rc.bottom - rc.top + 2;
        ::SetWindowPos(m_browse.m_hWnd, HWND_TOP, rc.right - size - 2, rc.top - 1, size, size, SWP_SHOWWINDOW);
    }
    *pResult = 0;
}

void CBCGEditListBox::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    NMLVDISPINFOA* pInfo = (NMLVDISPINFOA*)pNMHDR;
    int row = pInfo->item.iItem;
    BOOL bNew = row == m_iNewItem;
    m_iNewItem = -1;
    if (!m_bBrowsing)
        m_browse.ShowWindow(SW_HIDE);
    // The row gets the text here; the notifications follow once the edit has closed.
    if (pInfo->item.pszText)
        SetItemText(row, pInfo->item.pszText);
    CString text = GetItemText(row);
    if (bNew && text.IsEmpty() && !m_bBrowsing)
        m_list.DeleteItem(row); // a new row left empty is dropped without a word
    else if (bNew && !text.IsEmpty())
        PostMessage(WM_EDITENDED, (WPARAM)row, 1);
    else if (!bNew && text != m_strBeforeEdit)
        PostMessage(WM_EDITENDED, (WPARAM)row, 0);
    *pResult = FALSE;
}

LRESULT CBCGEditListBox::OnEditEnded(WPARAM wParam, LPARAM lParam)
{
    int row = (int)wParam;
    if (row >= 0 && row < GetCount())
    {
        if (lParam)
            OnAfterAddItem(row);
        else
            OnAfterRenameItem(row);
    }
    return 0;
}

LRESULT CBCGEditListBox::OnBrowseDown(WPARAM, LPARAM)
{
    m_bBrowsing = TRUE;
    return 0;
}

void CBCGEditListBox::OnBrowseClicked()
{
    m_bBrowsing = FALSE;
    m_browse.ShowWindow(SW_HIDE);
    OnBrowse();
}

void CBCGEditListBox::OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult)
{
    NMLISTVIEW* pInfo = (NMLISTVIEW*)pNMHDR;
    if ((pInfo->uChanged & LVIF_STATE) && ((pInfo->uNewState ^ pInfo->uOldState) & LVIS_SELECTED) &&
        (pInfo->uNewState & LVIS_SELECTED))
        OnSelectionChanged();
    *pResult = 0;
}

void CBCGEditListBox::OnListKeyDown(NMHDR* pNMHDR, LRESULT* pResult)
{
    NMLVKEYDOWN* pKey = (NMLVKEYDOWN*)pNMHDR;
    if (pKey->wVKey == VK_INSERT && (m_uiButtons & BCGEDITLIST_BTN_NEW))
        OnClickButton(0);
    else if (pKey->wVKey == VK_DELETE && (m_uiButtons & BCGEDITLIST_BTN_DELETE))
        OnClickButton(1);
    else if (pKey->wVKey == VK_F2)
        EditItem(GetSelItem());
    *pResult = 0;
}

LRESULT CBCGEditListBox::OnAltArrow(WPARAM wParam, LPARAM)
{
    // Like the button: only while the bar has it and it is enabled.
    int iButton = wParam == VK_UP ? 2 : 3;
    CWnd* pButton = GetButton(kButtonFlags[iButton]);
    if (pButton && pButton->IsWindowEnabled())
        OnClickButton(iButton);
    return 0;
}

void CBCGEditListBox::OnListDblClk(NMHDR*, LRESULT* pResult)
{
    EditItem(GetSelItem());
    *pResult = 0;
}
