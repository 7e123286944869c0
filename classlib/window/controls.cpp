/*
 * Turns method calls on control objects into Win32 control messages, and wraps menu handles.
 * Window creation goes through CreateControl to CWnd. Nearly every other control method is one
 * SendMessage whose answer is returned cast, so the control holds the state and its error values,
 * such as -1, reach the caller unchanged. Menu objects do have state: a handle and an ownership
 * flag, set through Attach and let go through Detach or DestroyMenu. Menus from FromHandle sit in
 * a per-thread store until DeleteTempMap empties it.
 */
#include "controls.h"
#include "app.h"
#include "owned_handle.h"

namespace {
BOOL CreateControl(CWnd* pWnd, const char* pszClass, const char* pszText, DWORD dwStyle, const RECT& rect,
                   CWnd* pParentWnd, UINT nID)
{
    // The qualified name calls CWnd's own Create directly, without virtual dispatch.
    return pWnd->CWnd::Create(pszClass, pszText, dwStyle, rect, pParentWnd, nID);
}
} // namespace

// ---- buttons, statics, edits ----

BOOL CButton::Create(const char* lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl(this, "BUTTON", lpszCaption, dwStyle, rect, pParentWnd, nID);
}
int CButton::GetCheck() const
{
    return (int)SendMessage(BM_GETCHECK);
}
void CButton::SetCheck(int nCheck)
{
    SendMessage(BM_SETCHECK, (WPARAM)nCheck);
}
UINT CButton::GetState() const
{
    return (UINT)SendMessage(BM_GETSTATE);
}
void CButton::SetButtonStyle(UINT nStyle, BOOL bRedraw)
{
    SendMessage(BM_SETSTYLE, nStyle, bRedraw);
}
HICON CButton::SetIcon(HICON hIcon)
{
    return (HICON)SendMessage(BM_SETIMAGE, IMAGE_ICON, (LPARAM)hIcon);
}

BOOL CStatic::Create(const char* lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl(this, "STATIC", lpszText, dwStyle, rect, pParentWnd, nID);
}
HICON CStatic::SetIcon(HICON hIcon)
{
    return (HICON)SendMessage(STM_SETICON, (WPARAM)hIcon);
}
HICON CStatic::GetIcon() const
{
    return (HICON)SendMessage(STM_GETICON);
}
HBITMAP CStatic::SetBitmap(HBITMAP hBitmap)
{
    return (HBITMAP)SendMessage(STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)hBitmap);
}

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl(this, "EDIT", NULL, dwStyle, rect, pParentWnd, nID);
}
void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll)
{
    // 0 and -1 select the whole text. EM_SETSEL doesn't scroll, so without the second message the
    // caret may stay out of view.
    SendMessage(EM_SETSEL, (WPARAM)nStartChar, nEndChar);
    if (!bNoScroll)
        SendMessage(EM_SCROLLCARET);
}
void CEdit::GetSel(int& nStartChar, int& nEndChar) const
{
    DWORD start = 0, end = 0;
    // The message's return value packs both ends into 16 bits each, so an end at 70000 wouldn't
    // fit; the two DWORDs take the full positions.
    SendMessage(EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    nStartChar = (int)start;
    nEndChar = (int)end;
}
void CEdit::ReplaceSel(const char* lpszNewText, BOOL bCanUndo)
{
    SendMessage(EM_REPLACESEL, bCanUndo, (LPARAM)lpszNewText);
}
void CEdit::LimitText(int nChars)
{
    SendMessage(EM_LIMITTEXT, (WPARAM)nChars);
}
int CEdit::GetLineCount() const
{
    return (int)SendMessage(EM_GETLINECOUNT);
}
BOOL CEdit::SetReadOnly(BOOL bReadOnly)
{
    return (BOOL)SendMessage(EM_SETREADONLY, bReadOnly);
}

// ---- rich edit ----

BOOL CRichEditCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // The window class must be registered before a window of it can be made. If AfxInitRichEdit
    // fails, the result is FALSE and no window is tried.
    return AfxInitRichEdit() && CreateControl(this, "RICHEDIT", NULL, dwStyle, rect, pParentWnd, nID);
}
void CRichEditCtrl::LimitText(long nChars)
{
    // 0 sets the rich edit default of 64K characters, not the largest limit as in CEdit, so longer
    // text needs an explicit number.
    SendMessage(EM_EXLIMITTEXT, 0, nChars);
}
void CRichEditCtrl::SetSel(long nStartChar, long nEndChar)
{
    CHARRANGE cr = {nStartChar, nEndChar};
    SetSel(cr);
}
void CRichEditCtrl::SetSel(CHARRANGE& cr)
{
    SendMessage(EM_EXSETSEL, 0, (LPARAM)&cr);
}
void CRichEditCtrl::GetSel(CHARRANGE& cr) const
{
    SendMessage(EM_EXGETSEL, 0, (LPARAM)&cr);
}
void CRichEditCtrl::ReplaceSel(const char* lpszNewText, BOOL bCanUndo)
{
    SendMessage(EM_REPLACESEL, bCanUndo, (LPARAM)lpszNewText);
}
long CRichEditCtrl::GetTextLength() const
{
    return (long)SendMessage(WM_GETTEXTLENGTH);
}
BOOL CRichEditCtrl::SetSelectionCharFormat(CHARFORMATA& cf)
{
    // The control tells the structure's version by cbSize. Setting dwMask stays with the caller:
    // fields whose mask bit is off are ignored.
    cf.cbSize = sizeof cf;
    return (BOOL)SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, (LPARAM)&cf);
}
DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMATA& cf) const
{
    cf.cbSize = sizeof cf;
    // The returned mask marks the attributes that are the same through the whole selection. With
    // only part of it bold, CFM_BOLD is off and the bold bit of dwEffects says nothing.
    return (DWORD)SendMessage(EM_GETCHARFORMAT, SCF_SELECTION, (LPARAM)&cf);
}
BOOL CRichEditCtrl::SetDefaultCharFormat(CHARFORMATA& cf)
{
    cf.cbSize = sizeof cf;
    return (BOOL)SendMessage(EM_SETCHARFORMAT, 0, (LPARAM)&cf);
}
DWORD CRichEditCtrl::SetEventMask(DWORD dwEventMask)
{
    // Replaces the whole mask and returns the old one. To add one notification, combine its bit
    // with GetEventMask.
    return (DWORD)SendMessage(EM_SETEVENTMASK, 0, dwEventMask);
}
DWORD CRichEditCtrl::GetEventMask() const
{
    return (DWORD)SendMessage(EM_GETEVENTMASK);
}
COLORREF CRichEditCtrl::SetBackgroundColor(BOOL bSysColor, COLORREF cr)
{
    return (COLORREF)SendMessage(EM_SETBKGNDCOLOR, bSysColor, cr);
}
void CRichEditCtrl::HideSelection(BOOL bHide, BOOL bPerm)
{
    SendMessage(EM_HIDESELECTION, bHide, bPerm);
}

// ---- lists ----

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl(this, "COMBOBOX", NULL, dwStyle, rect, pParentWnd, nID);
}
int CComboBox::AddString(const char* lpszString)
{
    // With CBS_SORT the item goes to its sorted place, so later calls need the index returned
    // here, not the old count.
    return (int)SendMessage(CB_ADDSTRING, 0, (LPARAM)lpszString);
}
int CComboBox::InsertString(int nIndex, const char* lpszString)
{
    return (int)SendMessage(CB_INSERTSTRING, (WPARAM)nIndex, (LPARAM)lpszString);
}
int CComboBox::DeleteString(UINT nIndex)
{
    // Returns the number of items left. Items behind the deleted one move down by one, so a
    // deleting loop should run from the last index to the first.
    return (int)SendMessage(CB_DELETESTRING, nIndex);
}
void CComboBox::ResetContent()
{
    SendMessage(CB_RESETCONTENT);
}
int CComboBox::GetCount() const
{
    return (int)SendMessage(CB_GETCOUNT);
}
int CComboBox::GetCurSel() const
{
    return (int)SendMessage(CB_GETCURSEL);
}
int CComboBox::SetCurSel(int nSelect)
{
    // -1 clears the selection, and the control then answers CB_ERR though nothing failed. No
    // CBN_SELCHANGE is sent, so the caller must do what its handler would.
    return (int)SendMessage(CB_SETCURSEL, (WPARAM)nSelect);
}
void CComboBox::GetLBText(int nIndex, CString& rString) const
{
    // The length leaves out the terminating null that CB_GETLBTEXT also writes, so GetBuffer(n)
    // must give room for n + 1 bytes. A bad index gives -1, which must not become a buffer size.
    int n = (int)SendMessage(CB_GETLBTEXTLEN, (WPARAM)nIndex);
    if (n < 0)
    {
        rString.Empty();
        return;
    }
    SendMessage(CB_GETLBTEXT, (WPARAM)nIndex, (LPARAM)rString.GetBuffer(n));
    rString.ReleaseBuffer(n);
}
DWORD_PTR CComboBox::GetItemData(int nIndex) const
{
    return (DWORD_PTR)SendMessage(CB_GETITEMDATA, (WPARAM)nIndex);
}
int CComboBox::SetItemData(int nIndex, DWORD_PTR dwItemData)
{
    return (int)SendMessage(CB_SETITEMDATA, (WPARAM)nIndex, (LPARAM)dwItemData);
}
int CComboBox::FindStringExact(int nIndexStart, const char* lpszFind) const
{
    // The search begins after nIndexStart and wraps round, so -1 covers the list from item 0. Case
    // is ignored.
    return (int)SendMessage(CB_FINDSTRINGEXACT, (WPARAM)nIndexStart, (LPARAM)lpszFind);
}
int CComboBox::SelectString(int nStartAfter, const char* lpszString)
{
    // Matches the beginning of an item: "Re" can select "Red". Without a match the selection stays
    // as it was.
    return (int)SendMessage(CB_SELECTSTRING, (WPARAM)nStartAfter, (LPARAM)lpszString);
}

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl(this, "LISTBOX", NULL, dwStyle, rect, pParentWnd, nID);
}
int CListBox::AddString(const char* lpszItem)
{
    return (int)SendMessage(LB_ADDSTRING, 0, (LPARAM)lpszItem);
}
int CListBox::InsertString(int nIndex, const char* lpszItem)
{
    return (int)SendMessage(LB_INSERTSTRING, (WPARAM)nIndex, (LPARAM)lpszItem);
}
int CListBox::DeleteString(UINT nIndex)
{
    return (int)SendMessage(LB_DELETESTRING, nIndex);
}
void CListBox::ResetContent()
{
    SendMessage(LB_RESETCONTENT);
}
int CListBox::GetCount() const
{
    return (int)SendMessage(LB_GETCOUNT);
}
void CListBox::GetText(int nIndex, CString& rString) const
{
    int n = (int)SendMessage(LB_GETTEXTLEN, (WPARAM)nIndex);
    if (n < 0)
    {
        rString.Empty();
        return;
    }
    SendMessage(LB_GETTEXT, (WPARAM)nIndex, (LPARAM)rString.GetBuffer(n));
    rString.ReleaseBuffer(n);
}
DWORD_PTR CListBox::GetItemData(int nIndex) const
{
    return (DWORD_PTR)SendMessage(LB_GETITEMDATA, (WPARAM)nIndex);
}
int CListBox::SetItemData(int nIndex, DWORD_PTR dwItemData)
{
    return (int)SendMessage(LB_SETITEMDATA, (WPARAM)nIndex, (LPARAM)dwItemData);
}
int CListBox::GetCurSel() const
{
    return (int)SendMessage(LB_GETCURSEL);
}
int CListBox::SetCurSel(int nSelect)
{
    return (int)SendMessage(LB_SETCURSEL, (WPARAM)nSelect);
}
int CListBox::GetSel(int nIndex) const
{
    return (int)SendMessage(LB_GETSEL, (WPARAM)nIndex);
}
int CListBox::SetSel(int nIndex, BOOL bSelect)
{
    // Here the flag travels in wParam and the index in lParam, the other way round from LB_GETSEL.
    return (int)SendMessage(LB_SETSEL, bSelect, nIndex);
}
int CListBox::GetSelCount() const
{
    // A single-selection list box answers LB_ERR, so check for -1 before sizing the array for
    // GetSelItems.
    return (int)SendMessage(LB_GETSELCOUNT);
}
int CListBox::GetSelItems(int nMaxItems, int* rgIndex) const
{
    return (int)SendMessage(LB_GETSELITEMS, (WPARAM)nMaxItems, (LPARAM)rgIndex);
}
int CListBox::FindStringExact(int nIndexStart, const char* lpszFind) const
{
    return (int)SendMessage(LB_FINDSTRINGEXACT, (WPARAM)nIndexStart, (LPARAM)lpszFind);
}

// ---- list view ----

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl(this, WC_LISTVIEWA, NULL, dwStyle, rect, pParentWnd, nID);
}
DWORD CListCtrl::SetExtendedStyle(DWORD dwNewStyle)
{
    // The mask of 0 makes the message replace all extended styles: one missing from dwNewStyle is
    // switched off. To add a style, combine it with GetExtendedStyle.
    return (DWORD)SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, dwNewStyle);
}
DWORD CListCtrl::GetExtendedStyle() const
{
    return (DWORD)SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE);
}
int CListCtrl::InsertColumn(int nCol, const char* lpszColumnHeading, int nFormat, int nWidth, int nSubItem)
{
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.fmt = nFormat;
    column.pszText = (LPSTR)lpszColumnHeading;
    // The control reads a field only when its mask bit is set, so -1 leaves out the width or
    // subitem instead of being sent as a value.
    if (nWidth != -1)
    {
        column.mask |= LVCF_WIDTH;
        column.cx = nWidth;
    }
    if (nSubItem != -1)
    {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = nSubItem;
    }
    return (int)SendMessage(LVM_INSERTCOLUMNA, (WPARAM)nCol, (LPARAM)&column);
}
BOOL CListCtrl::DeleteColumn(int nCol)
{
    return (BOOL)SendMessage(LVM_DELETECOLUMN, (WPARAM)nCol);
}
int CListCtrl::GetColumnWidth(int nCol) const
{
    return (int)SendMessage(LVM_GETCOLUMNWIDTH, (WPARAM)nCol);
}
BOOL CListCtrl::SetColumnWidth(int nCol, int cx)
{
    return (BOOL)SendMessage(LVM_SETCOLUMNWIDTH, (WPARAM)nCol, MAKELPARAM(cx, 0));
}
int CListCtrl::GetStringWidth(const char* lpsz) const
{
    return (int)SendMessage(LVM_GETSTRINGWIDTHA, 0, (LPARAM)lpsz);
}
int CListCtrl::GetItemCount() const
{
    return (int)SendMessage(LVM_GETITEMCOUNT);
}
int CListCtrl::InsertItem(int nItem, const char* lpszItem)
{
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = nItem;
    item.pszText = (LPSTR)lpszItem;
    return InsertItem(&item);
}
int CListCtrl::InsertItem(const LVITEMA* pItem)
{
    return (int)SendMessage(LVM_INSERTITEMA, 0, (LPARAM)pItem);
}
BOOL CListCtrl::DeleteItem(int nItem)
{
    return (BOOL)SendMessage(LVM_DELETEITEM, (WPARAM)nItem);
}
BOOL CListCtrl::DeleteAllItems()
{
    return (BOOL)SendMessage(LVM_DELETEALLITEMS);
}
BOOL CListCtrl::SetItemText(int nItem, int nSubItem, const char* lpszText)
{
    LVITEMA item = {};
    item.iSubItem = nSubItem;
    item.pszText = (LPSTR)lpszText;
    return (BOOL)SendMessage(LVM_SETITEMTEXTA, (WPARAM)nItem, (LPARAM)&item);
}
CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    // The control copies at most the buffer's size: grow until the text fits.
    for (int size = 256;; size *= 2)
    {
        CString text;
        LVITEMA item = {};
        item.iSubItem = nSubItem;
        item.cchTextMax = size;
        item.pszText = text.GetBuffer(size);
        int n = (int)SendMessage(LVM_GETITEMTEXTA, (WPARAM)nItem, (LPARAM)&item);
        text.ReleaseBuffer(n);
        // The size counts the null, so a count of size - 1 may mean cut text. With 300 characters
        // the first round gives 255, which is not below 255; the second, with 512, gives 300 and
        // ends. Exactly 255 characters cost one extra round. At 1 << 20 bytes the loop ends
        // whatever the count, so a longer text comes back cut.
        if (n < size - 1 || size >= (1 << 20))
            return text;
    }
}
BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    item.lParam = (LPARAM)dwData;
    return (BOOL)SendMessage(LVM_SETITEMA, 0, (LPARAM)&item);
}
DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    // Zeroed first, so a failed message returns 0, the same as an item whose data is 0.
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    SendMessage(LVM_GETITEMA, 0, (LPARAM)&item);
    return (DWORD_PTR)item.lParam;
}
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    LVITEMA item = {};
    // Only bits set in nMask change: state 0 with mask LVIS_SELECTED deselects and leaves the
    // focus alone. An nItem of -1 means all items.
    item.state = nState;
    item.stateMask = nMask;
    return (BOOL)SendMessage(LVM_SETITEMSTATE, (WPARAM)nItem, (LPARAM)&item);
}
UINT CListCtrl::GetItemState(int nItem, UINT nMask) const
{
    return (UINT)SendMessage(LVM_GETITEMSTATE, (WPARAM)nItem, nMask);
}
UINT CListCtrl::GetSelectedCount() const
{
    return (UINT)SendMessage(LVM_GETSELECTEDCOUNT);
}
int CListCtrl::GetNextItem(int nItem, int nFlags) const
{
    // To walk the selected items, start with -1 and LVNI_SELECTED and pass each result back in
    // until -1 comes.
    return (int)SendMessage(LVM_GETNEXTITEM, (WPARAM)nItem, MAKELPARAM(nFlags, 0));
}
BOOL CListCtrl::GetItemRect(int nItem, RECT* lpRect, UINT nCode) const
{
    // The message reads the wanted part, such as LVIR_BOUNDS, from left and then overwrites the
    // rectangle, so the code must go in first.
    lpRect->left = (LONG)nCode;
    return (BOOL)SendMessage(LVM_GETITEMRECT, (WPARAM)nItem, (LPARAM)lpRect);
}
BOOL CListCtrl::EnsureVisible(int nItem, BOOL bPartialOK)
{
    return (BOOL)SendMessage(LVM_ENSUREVISIBLE, (WPARAM)nItem, bPartialOK);
}
BOOL CListCtrl::SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData)
{
    // The sort finishes before SendMessage returns, so what dwData points at need live only for
    // this call.
    return (BOOL)SendMessage(LVM_SORTITEMS, (WPARAM)dwData, (LPARAM)pfnCompare);
}
HWND CListCtrl::EditLabel(int nItem)
{
    return (HWND)SendMessage(LVM_EDITLABELA, (WPARAM)nItem);
}
HWND CListCtrl::GetEditControl() const
{
    return (HWND)SendMessage(LVM_GETEDITCONTROL);
}

// ---- tabs and progress ----

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl(this, WC_TABCONTROLA, NULL, dwStyle, rect, pParentWnd, nID);
}
LONG CTabCtrl::InsertItem(int nItem, const char* lpszItem)
{
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = (LPSTR)lpszItem;
    return (LONG)SendMessage(TCM_INSERTITEMA, (WPARAM)nItem, (LPARAM)&item);
}
BOOL CTabCtrl::DeleteAllItems()
{
    return (BOOL)SendMessage(TCM_DELETEALLITEMS);
}
int CTabCtrl::GetItemCount() const
{
    return (int)SendMessage(TCM_GETITEMCOUNT);
}
int CTabCtrl::GetCurSel() const
{
    return (int)SendMessage(TCM_GETCURSEL);
}
int CTabCtrl::SetCurSel(int nItem)
{
    // No TCN_SELCHANGE is sent, so the caller must switch the visible page itself.
    return (int)SendMessage(TCM_SETCURSEL, (WPARAM)nItem);
}
void CTabCtrl::AdjustRect(BOOL bLarger, RECT* lpRect)
{
    SendMessage(TCM_ADJUSTRECT, bLarger, (LPARAM)lpRect);
}
BOOL CTabCtrl::GetItemRect(int nItem, RECT* lpRect) const
{
    return (BOOL)SendMessage(TCM_GETITEMRECT, (WPARAM)nItem, (LPARAM)lpRect);
}

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl(this, PROGRESS_CLASSA, NULL, dwStyle, rect, pParentWnd, nID);
}
void CProgressCtrl::SetRange32(int nLower, int nUpper)
{
    SendMessage(PBM_SETRANGE32, (WPARAM)nLower, nUpper);
}
void CProgressCtrl::GetRange(int& nLower, int& nUpper) const
{
    PBRANGE range = {0, 0};
    // TRUE only picks the limit carried by the return value, unused here; both limits come through
    // the structure.
    SendMessage(PBM_GETRANGE, TRUE, (LPARAM)&range);
    nLower = range.iLow;
    nUpper = range.iHigh;
}
int CProgressCtrl::SetPos(int nPos)
{
    return (int)SendMessage(PBM_SETPOS, (WPARAM)nPos);
}
int CProgressCtrl::GetPos() const
{
    return (int)SendMessage(PBM_GETPOS);
}
int CProgressCtrl::OffsetPos(int nPos)
{
    return (int)SendMessage(PBM_DELTAPOS, (WPARAM)nPos);
}
int CProgressCtrl::SetStep(int nStep)
{
    return (int)SendMessage(PBM_SETSTEP, (WPARAM)nStep);
}
int CProgressCtrl::StepIt()
{
    return (int)SendMessage(PBM_STEPIT);
}

// ---- menus ----

namespace {
thread_local TempWrappers<CMenu> t_tempMenus;
}

CMenu::~CMenu()
{
    if (m_bOwned)
        DestroyMenu();
}

CMenu* CMenu::FromHandle(HMENU hMenu)
{
    if (!hMenu)
        return nullptr;
    CMenu* pMenu = new CMenu;
    // m_bOwned keeps its initial FALSE, so deleting the wrapper leaves the menu alone. Each call
    // makes a new wrapper: compare handles, not pointers.
    pMenu->m_hMenu = hMenu;
    return t_tempMenus.Keep(pMenu);
}

void CMenu::DeleteTempMap()
{
    t_tempMenus.DeleteAll();
}

BOOL CMenu::LoadMenu(UINT nIDResource)
{
    return Attach(::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDResource)));
}

BOOL CMenu::CreateMenu()
{
    return Attach(::CreateMenu());
}

BOOL CMenu::CreatePopupMenu()
{
    return Attach(::CreatePopupMenu());
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    // A borrowed menu isn't destroyed and counts as success. The flag is read before GiveUpHandle
    // gets both fields.
    BOOL ok = m_bOwned ? ::DestroyMenu(m_hMenu) : TRUE;
    GiveUpHandle(m_hMenu, m_bOwned);
    return ok;
}

BOOL CMenu::Attach(HMENU hMenu)
{
    // The object becomes the owner. Windows destroys a menu set on a window along with that
    // window, so such a menu needs Detach.
    return TakeHandle(m_hMenu, m_bOwned, hMenu);
}

HMENU CMenu::Detach()
{
    return GiveUpHandle(m_hMenu, m_bOwned);
}

CMenu* CMenu::GetSubMenu(int nPos) const
{
    // An item without a submenu gives NULL, and so a null pointer: check before chaining calls.
    return FromHandle(::GetSubMenu(m_hMenu, nPos));
}
int CMenu::GetMenuItemCount() const
{
    return ::GetMenuItemCount(m_hMenu);
}
UINT CMenu::GetMenuItemID(int nPos) const
{
    return ::GetMenuItemID(m_hMenu, nPos);
}
UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const
{
    return ::GetMenuState(m_hMenu, nID, nFlags);
}
int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    char text[512] = "";
    // At most 511 characters fit beside the null; longer text is cut. On failure rString becomes
    // empty and 0 is returned.
    int n = ::GetMenuStringA(m_hMenu, nIDItem, text, sizeof text, nFlags);
    rString = text;
    return n;
}
BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, const char* lpszNewItem)
{
    // With MF_POPUP, nIDNewItem is a submenu's handle, and that submenu is then destroyed with
    // this menu. A CMenu owning it must Detach it.
    return ::AppendMenuA(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, const char* lpszNewItem)
{
    return ::InsertMenuA(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, const char* lpszNewItem)
{
    return ::ModifyMenuA(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags)
{
    return ::DeleteMenu(m_hMenu, nPosition, nFlags);
}
BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags)
{
    // Unlike DeleteMenu, this keeps the item's submenu alive, so someone must still hold its
    // handle to reuse or destroy it.
    return ::RemoveMenu(m_hMenu, nPosition, nFlags);
}
UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable)
{
    return ::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable);
}
UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck)
{
    return (UINT)::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck);
}
BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, const RECT* lpRect)
{
    // Without TPM_RETURNCMD the result only tells success, not which command was chosen.
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd ? pWnd->m_hWnd : NULL, lpRect);
}
