/*
 * Puts a caption, a row of optional buttons and a list box into one control whose rows can be
 * edited in place. Button clicks and list keys meet in OnClickButton, which changes the list and
 * then calls the On... hooks that tell a derived class what happened. The edit and browse button
 * exist only while a row is edited: EditItem makes them, and EndEdit destroys them and keeps or
 * drops the text. These two children report by posted messages, so they are never deleted inside
 * their own handlers. SetStandardButtons must succeed before the control has a list to fill.
 */
#include "editlist.h"

namespace {

// Posted to the edit list by its in-place edit: wParam TRUE to keep the text, FALSE to drop it.
// Posted rather than sent, so that the edit is never destroyed inside one of its own messages.
const UINT WM_EDITLIST_ENDEDIT = WM_APP + 0x3E1;
// Sent by the browse button when it is pressed.
const UINT WM_EDITLIST_BROWSE = WM_APP + 0x3E2;

const int kButtonWidth = 52, kButtonHeight = 20, kBrowseWidth = 20;

struct ButtonInfo
{
    UINT flag;
    const char* text;
    const char* tip;
};
// The position in this table is also the index into m_buttons and the left-to-right order on
// screen.
const ButtonInfo kButtons[4] = {
    {BGCEDITLISTBOX_BTN_NEW, "New", "New"},
    {BGCEDITLISTBOX_BTN_DELETE, "Delete", "Delete"},
    {BGCEDITLISTBOX_BTN_UP, "Up", "Move Item Up"},
    {BGCEDITLISTBOX_BTN_DOWN, "Down", "Move Item Down"},
};

// Expects exactly one flag; a combination matches no entry and gives -1, as an unknown flag does.
int ButtonSlot(UINT flag)
{
    for (int i = 0; i < 4; ++i)
        if (kButtons[i].flag == flag)
            return i;
    return -1;
}

} // namespace

// The list: passes its keys to the edit list.
class CBCGEditListBox::CInnerList : public CListBox
{
public:
    CBCGEditListBox* m_pOwner = nullptr;
    LRESULT OnKey(WPARAM wParam, LPARAM)
    {
        // The second argument carries the Alt state, not the message's own lParam: a key pressed
        // with Alt arrives as WM_SYSKEYDOWN. A key the owner doesn't use goes on to the list box,
        // which keeps its normal arrow movement.
        if (m_pOwner->OnListKey(wParam, m_current.message == WM_SYSKEYDOWN))
            return 0;
        return Default();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBCGEditListBox::CInnerList, CListBox)
    ON_MESSAGE(WM_KEYDOWN, OnKey)
    ON_MESSAGE(WM_SYSKEYDOWN, OnKey)
END_MESSAGE_MAP()

// The in-place edit: Enter keeps the text, Escape drops it, leaving the edit keeps it.
class CBCGEditListBox::CInnerEdit : public CEdit
{
public:
    CBCGEditListBox* m_pOwner = nullptr;
    // Set once an end has been asked for, so that the focus loss following Enter, Escape or the
    // destruction of the window doesn't post a second request.
    BOOL m_bEnding = FALSE;
    // Without DLGC_WANTALLKEYS the dialog would take Enter and Escape for its default and Cancel
    // buttons, and OnKey would never see them.
    LRESULT OnGetDlgCode(WPARAM, LPARAM) { return DLGC_WANTALLKEYS | Default(); }
    LRESULT OnKey(WPARAM wParam, LPARAM lParam)
    {
        if (wParam == VK_RETURN || wParam == VK_ESCAPE)
        {
            End(wParam == VK_RETURN);
            return 0;
        }
        return Default();
    }
    LRESULT OnChar(WPARAM wParam, LPARAM)
    {
        if (wParam == '\r' || wParam == 27)
            return 0; // no beep
        return Default();
    }
    LRESULT OnKillFocus(WPARAM wParam, LPARAM)
    {
        // The edit control handles its own focus loss first; End merely posts, so the window is
        // still alive when this returns.
        LRESULT result = Default();
        // The browse button takes no focus, so only a real departure ends the edit here.
        End(TRUE);
        (void)wParam;
        return result;
    }
    void End(BOOL bCommit)
    {
        if (m_bEnding)
            return;
        m_bEnding = TRUE;
        m_pOwner->PostMessage(WM_EDITLIST_ENDEDIT, bCommit, 0);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBCGEditListBox::CInnerEdit, CEdit)
    ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
    ON_MESSAGE(WM_KEYDOWN, OnKey)
    ON_MESSAGE(WM_CHAR, OnChar)
    ON_MESSAGE(WM_KILLFOCUS, OnKillFocus)
END_MESSAGE_MAP()

// The browse button beside the edit: a press runs the browse without taking the focus from the
// edit (which would end the edit first).
class CBCGEditListBox::CInnerBrowse : public CButton
{
public:
    CBCGEditListBox* m_pOwner = nullptr;
    // The press isn't passed to the button's default handling, which would take the focus. Posting
    // matters too, because handling the browse calls EndEdit, which deletes this very object. The
    // double-click message is mapped here as well, since the second of two quick presses arrives
    // as one.
    LRESULT OnPress(WPARAM, LPARAM)
    {
        m_pOwner->PostMessage(WM_EDITLIST_BROWSE, 0, 0);
        return 0;
    }
    LRESULT OnMouseActivate(WPARAM, LPARAM) { return MA_NOACTIVATE; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBCGEditListBox::CInnerBrowse, CButton)
    ON_MESSAGE(WM_LBUTTONDOWN, OnPress)
    ON_MESSAGE(WM_LBUTTONDBLCLK, OnPress)
    ON_MESSAGE(BM_CLICK, OnPress)
    ON_MESSAGE(WM_MOUSEACTIVATE, OnMouseActivate)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CBCGEditListBox, CStatic)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_LBN_SELCHANGE(BCG_EDITLIST_LIST_ID, OnListSelChange)
    ON_LBN_DBLCLK(BCG_EDITLIST_LIST_ID, OnListDblClk)
    ON_BN_CLICKED(BCG_EDITLIST_BUTTON_ID(BGCEDITLISTBOX_BTN_NEW), OnNewClicked)
    ON_BN_CLICKED(BCG_EDITLIST_BUTTON_ID(BGCEDITLISTBOX_BTN_DELETE), OnDeleteClicked)
    ON_BN_CLICKED(BCG_EDITLIST_BUTTON_ID(BGCEDITLISTBOX_BTN_UP), OnUpClicked)
    ON_BN_CLICKED(BCG_EDITLIST_BUTTON_ID(BGCEDITLISTBOX_BTN_DOWN), OnDownClicked)
    ON_MESSAGE(WM_EDITLIST_ENDEDIT, OnEditDone)
    ON_MESSAGE(WM_EDITLIST_BROWSE, OnBrowseClicked)
END_MESSAGE_MAP()

CBCGEditListBox::CBCGEditListBox() : m_pList(new CInnerList)
{
    m_pList->m_pOwner = this;
}

CBCGEditListBox::~CBCGEditListBox()
{
    // The edit and the browse button are child windows of the list, so they go before it. The C++
    // objects are deleted here in any case, even when their windows are already gone.
    if (m_pEdit && m_pEdit->m_hWnd)
        m_pEdit->DestroyWindow();
    delete m_pEdit;
    if (m_pBrowse && m_pBrowse->m_hWnd)
        m_pBrowse->DestroyWindow();
    delete m_pBrowse;
    if (m_pList->m_hWnd)
        m_pList->DestroyWindow();
    delete m_pList;
}

CListBox* CBCGEditListBox::GetList() const
{
    return m_pList;
}

HWND CBCGEditListBox::GetEditWnd() const
{
    return m_pEdit ? m_pEdit->m_hWnd : NULL;
}

HFONT CBCGEditListBox::CaptionFont() const
{
    // Its own font, else the dialog's, else the usual one of controls.
    HFONT hFont = GetFont();
    if (!hFont)
        hFont = (HFONT)::SendMessageA(::GetParent(m_hWnd), WM_GETFONT, 0, 0);
    return hFont ? hFont : (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
}

int CBCGEditListBox::CaptionHeight() const
{
    return kButtonHeight + 4;
}

// Builds the children, so the control's own window must exist, and it works only once: after a
// success each further call returns FALSE. Only the buttons whose flags are set are created; the
// other m_buttons entries keep no window, which the rest of the code tests for.
BOOL CBCGEditListBox::SetStandardButtons(UINT uiBtns)
{
    if (!m_hWnd || m_bCreated)
        return FALSE;
    m_uiButtons = uiBtns;
    // The children draw themselves; keyboard navigation of the dialog enters them.
    ModifyStyle(0, WS_CLIPCHILDREN);
    ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    HFONT hFont = CaptionFont();
    RECT rc = {0, 0, 0, 0};
    // LBS_NOTIFY is what makes the list send the selection and double-click notifications of the
    // message map. LBS_NOINTEGRALHEIGHT lets it keep exactly the height Layout gives it.
    if (!m_pList->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | WS_TABSTOP | LBS_NOTIFY |
                             LBS_NOINTEGRALHEIGHT,
                         rc, this, BCG_EDITLIST_LIST_ID))
        return FALSE;
    m_pList->SetFont(hFont, FALSE);
    m_hToolTip = ::CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, NULL, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                                   m_hWnd, NULL, ::GetModuleHandleA(NULL), NULL);
    for (int i = 0; i < 4; ++i)
    {
        if (!(uiBtns & kButtons[i].flag))
            continue;
        if (!m_buttons[i].Create(kButtons[i].text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rc, this,
                                 BCG_EDITLIST_BUTTON_ID(kButtons[i].flag)))
            return FALSE;
        m_buttons[i].SetFont(hFont, FALSE);
        if (m_hToolTip)
        {
            TOOLINFOA ti = {};
            // The V1 size is accepted by old and new versions of the common controls, whereas
            // older ones reject a larger structure.
            ti.cbSize = TTTOOLINFOA_V1_SIZE;
            // With TTF_IDISHWND the tool is identified by the button's window handle, and
            // TTF_SUBCLASS lets the tooltip watch the button's mouse messages itself.
            ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            ti.hwnd = m_hWnd;
            ti.uId = (UINT_PTR)m_buttons[i].m_hWnd;
            ti.lpszText = (LPSTR)kButtons[i].tip;
            ::SendMessageA(m_hToolTip, TTM_ADDTOOLA, 0, (LPARAM)&ti);
        }
    }
    // Must come before Layout, which does nothing until this is set. Until then OnPaint also
    // leaves the drawing to the plain static control.
    m_bCreated = TRUE;
    Layout();
    UpdateButtons();
    return TRUE;
}

void CBCGEditListBox::Layout()
{
    if (!m_bCreated)
        return;
    RECT rc;
    GetClientRect(&rc);
    int caption = CaptionHeight();
    int x = rc.right;
    // Places the buttons from the right edge leftwards, so missing ones leave no gap. With a width
    // of 220 and all four present, Down starts at 168, Delete and Up lie between, at 60 and 114,
    // and New starts at 6.
    for (int i = 3; i >= 0; --i)
        if (m_buttons[i].m_hWnd)
        {
            x -= kButtonWidth;
            m_buttons[i].MoveWindow(x, 1, kButtonWidth, kButtonHeight);
            x -= 2;
        }
    // A control lower than its caption would give a negative height, so the list is then made
    // empty.
    int height = rc.bottom - caption;
    m_pList->MoveWindow(0, caption, rc.right, height > 0 ? height : 0);
    Invalidate();
}

void CBCGEditListBox::OnSize(UINT, int, int)
{
    Default();
    // The edit was placed for the old row rectangle, so it is closed, keeping its text, rather
    // than moved.
    if (m_pEdit)
        EndEdit(TRUE);
    Layout();
}

void CBCGEditListBox::OnPaint()
{
    if (!m_bCreated)
    {
        Default();
        return;
    }
    // The caption: this control's text at the left of the button row.
    PAINTSTRUCT ps;
    // BeginPaint also validates the window; without it WM_PAINT would keep coming.
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    RECT rc;
    GetClientRect(&rc);
    rc.bottom = CaptionHeight();
    ::FillRect(hdc, &rc, ::GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ old = ::SelectObject(hdc, CaptionFont());
    ::SetBkMode(hdc, TRANSPARENT);
    ::SetTextColor(hdc, ::GetSysColor(COLOR_BTNTEXT));
    CString caption = GetWindowText();
    rc.left += 2;
    ::DrawTextA(hdc, caption, caption.GetLength(), &rc, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS);
    ::SelectObject(hdc, old);
    ::EndPaint(m_hWnd, &ps);
}

void CBCGEditListBox::EnableButton(UINT uiBtn, BOOL bEnable)
{
    int slot = ButtonSlot(uiBtn);
    if (slot >= 0 && m_buttons[slot].m_hWnd)
        m_buttons[slot].EnableWindow(bEnable);
}

BOOL CBCGEditListBox::IsButtonEnabled(UINT uiBtn) const
{
    int slot = ButtonSlot(uiBtn);
    return slot >= 0 && m_buttons[slot].m_hWnd && m_buttons[slot].IsWindowEnabled();
}

void CBCGEditListBox::UpdateButtons()
{
    // GetCurSel gives -1 when nothing is selected, which disables all but New. With three rows,
    // row 0 disables Up and row 2 disables Down, as 2 < 2 fails.
    int sel = m_pList->GetCurSel();
    int count = GetCount();
    EnableButton(BGCEDITLISTBOX_BTN_NEW, TRUE);
    EnableButton(BGCEDITLISTBOX_BTN_DELETE, sel >= 0);
    EnableButton(BGCEDITLISTBOX_BTN_UP, sel > 0);
    EnableButton(BGCEDITLISTBOX_BTN_DOWN, sel >= 0 && sel < count - 1);
}

int CBCGEditListBox::AddItem(const char* pszText, DWORD_PTR dwData, int iIndex)
{
    if (!m_pList->m_hWnd)
        return -1;
    // The list may refuse the row with a negative result; then no data is set. An index of -1
    // appends, because LB_INSERTSTRING treats it as the end.
    int row = m_pList->InsertString(iIndex, pszText ? pszText : "");
    if (row < 0)
        return -1;
    m_pList->SetItemData(row, dwData);
    UpdateButtons();
    return row;
}

int CBCGEditListBox::GetCount() const
{
    return m_pList->m_hWnd ? m_pList->GetCount() : 0;
}

CString CBCGEditListBox::GetItemText(int iIndex) const
{
    CString text;
    if (iIndex >= 0 && iIndex < GetCount())
        m_pList->GetText(iIndex, text);
    return text;
}

void CBCGEditListBox::SetItemText(int iIndex, const char* pszText)
{
    if (iIndex < 0 || iIndex >= GetCount())
        return;
    // A list box can't change the text of a row, so the row is deleted and inserted again. That
    // would lose its data and selection, hence both are saved and put back. OnSelectionChanged
    // isn't called, since the same row stays selected.
    DWORD_PTR data = m_pList->GetItemData(iIndex);
    BOOL selected = m_pList->GetCurSel() == iIndex;
    m_pList->DeleteString((UINT)iIndex);
    m_pList->InsertString(iIndex, pszText ? pszText : "");
    m_pList->SetItemData(iIndex, data);
    if (selected)
        m_pList->SetCurSel(iIndex);
}

DWORD_PTR CBCGEditListBox::GetItemData(int iIndex) const
{
    return iIndex >= 0 && iIndex < GetCount() ? m_pList->GetItemData(iIndex) : 0;
}

void CBCGEditListBox::SetItemData(int iIndex, DWORD_PTR dwData)
{
    if (iIndex >= 0 && iIndex < GetCount())
        m_pList->SetItemData(iIndex, dwData);
}

int CBCGEditListBox::GetSelItem() const
{
    // While OnBrowse runs, the browsed row stands in for the real selection. It can equal
    // GetCount() when a row not yet added was dropped.
    if (m_nBrowseRow >= 0)
        return m_nBrowseRow;
    return m_pList->m_hWnd ? m_pList->GetCurSel() : -1;
}

BOOL CBCGEditListBox::SelectItem(int iIndex)
{
    if (iIndex < -1 || iIndex >= GetCount())
        return FALSE;
    // Setting the selection by code sends no LBN_SELCHANGE, so the buttons and the hook are served
    // here by hand. An index of -1 clears the selection.
    m_pList->SetCurSel(iIndex);
    UpdateButtons();
    OnSelectionChanged();
    return TRUE;
}

BOOL CBCGEditListBox::EditItem(int iIndex)
{
    if (iIndex < 0 || iIndex >= GetCount())
        return FALSE;
    // Only one edit exists at a time. An edit still open is committed first, which calls its add
    // or rename hook before this row is opened.
    if (m_pEdit)
        EndEdit(TRUE);
    if (m_pList->GetCurSel() != iIndex)
        SelectItem(iIndex);
    RECT rc;
    if (m_pList->SendMessage(LB_GETITEMRECT, (WPARAM)iIndex, (LPARAM)&rc) == LB_ERR)
        return FALSE;
    // The edit sits over the row, a little taller; the browse button at its right end.
    ::InflateRect(&rc, 0, 2);
    RECT rcEdit = rc;
    // The two share the row's width: in a row 200 wide the edit takes 0 to 180 and the browse
    // button 180 to 200.
    if (m_bBrowseButton)
        rcEdit.right -= kBrowseWidth;
    m_pEdit = new CInnerEdit;
    m_pEdit->m_pOwner = this;
    if (!m_pEdit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rcEdit, m_pList, BCG_EDITLIST_EDIT_ID))
    {
        delete m_pEdit;
        m_pEdit = nullptr;
        return FALSE;
    }
    m_pEdit->SetFont(m_pList->GetFont(), FALSE);
    m_pEdit->SetWindowText(GetItemText(iIndex));
    m_pEdit->SetSel(0, -1);
    if (m_bBrowseButton)
    {
        RECT rcBrowse = {rcEdit.right, rc.top, rc.right, rc.bottom};
        m_pBrowse = new CInnerBrowse;
        m_pBrowse->m_pOwner = this;
        m_pBrowse->Create("...", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rcBrowse, m_pList, BCG_EDITLIST_BROWSE_ID);
        m_pBrowse->SetFont(m_pList->GetFont(), FALSE);
    }
    // The row is recorded before the edit gets the focus, so that EndEdit finds it whichever way
    // the edit ends.
    m_nEditRow = iIndex;
    m_pEdit->SetFocus();
    return TRUE;
}

// Closes the edit and applies its result; without an open edit it does nothing, so a request still
// queued after another path closed the edit is harmless at that point.
void CBCGEditListBox::EndEdit(BOOL bCommit)
{
    if (!m_pEdit)
        return;
    // Everything needed is copied and the members are cleared before any window is destroyed.
    // Destroying a focused edit sends it WM_KILLFOCUS, and hooks called below may open another
    // edit; both must find this one already finished.
    int row = m_nEditRow;
    BOOL bNew = m_bNewRow;
    CString text = m_pEdit->GetWindowText();
    CInnerEdit* pEdit = m_pEdit;
    m_pEdit = nullptr;
    m_nEditRow = -1;
    m_bNewRow = FALSE;
    pEdit->m_bEnding = TRUE;
    // Asked before the window goes. The list gets the focus only if the edit had it, so a user who
    // has moved to another control isn't pulled back.
    BOOL bHadFocus = ::GetFocus() == pEdit->m_hWnd;
    pEdit->DestroyWindow();
    delete pEdit;
    if (m_pBrowse)
    {
        m_pBrowse->DestroyWindow();
        delete m_pBrowse;
        m_pBrowse = nullptr;
    }
    if (bHadFocus)
        m_pList->SetFocus();
    if (row < 0 || row >= GetCount())
        return;
    text.TrimLeft();
    text.TrimRight();
    if (bNew)
    {
        // A new row exists only once it has a text.
        if (!bCommit || text.IsEmpty())
        {
            m_pList->DeleteString((UINT)row);
            // Selects the row now at this place, or the last one; with an empty list that is -1,
            // which clears the selection.
            SelectItem(row < GetCount() ? row : GetCount() - 1);
            return;
        }
        SetItemText(row, text);
        // The hook runs after the text is stored and the edit is gone, so it can read the final
        // row.
        OnAfterAddItem(row);
        return;
    }
    // An unchanged text, compared after trimming, calls no rename hook.
    if (bCommit && text != GetItemText(row))
    {
        SetItemText(row, text);
        OnAfterRenameItem(row);
    }
}

LRESULT CBCGEditListBox::OnEditDone(WPARAM wParam, LPARAM)
{
    EndEdit((BOOL)wParam);
    return 0;
}

LRESULT CBCGEditListBox::OnBrowseClicked(WPARAM, LPARAM)
{
    if (!m_pEdit)
        return 0;
    // The edit ends without keeping its text; a new row not yet added goes, and OnBrowse sees the
    // position it would have taken as the selected row.
    int row = m_nEditRow;
    // EndEdit resets m_nEditRow, hence the copy above. Example: with three rows, New opens row 3;
    // browsing drops it, row 2 becomes selected, yet GetSelItem returns 3 during OnBrowse.
    EndEdit(FALSE);
    m_nBrowseRow = row;
    OnBrowse();
    m_nBrowseRow = -1;
    return 0;
}

BOOL CBCGEditListBox::RemoveItem(int iIndex)
{
    if (iIndex < 0 || iIndex >= GetCount())
        return FALSE;
    if (m_pEdit && m_nEditRow == iIndex)
    {
        // Clearing the flag stops EndEdit from deleting a new row itself; otherwise the deletion
        // below would hit a second row or none.
        m_bNewRow = FALSE;
        EndEdit(FALSE);
    }
    m_pList->DeleteString((UINT)iIndex);
    UpdateButtons();
    return TRUE;
}

// Both indexes must be valid, which the callers check. iTo is the final position: moving row 1 to
// 2 first shifts the old row 2 to 1, then inserts behind it. The item's data moves along, and
// OnSelectionChanged isn't called because the same item stays selected.
void CBCGEditListBox::MoveItem(int iFrom, int iTo)
{
    CString text = GetItemText(iFrom);
    DWORD_PTR data = GetItemData(iFrom);
    m_pList->DeleteString((UINT)iFrom);
    m_pList->InsertString(iTo, text);
    m_pList->SetItemData(iTo, data);
    m_pList->SetCurSel(iTo);
    UpdateButtons();
}

void CBCGEditListBox::OnClickButton(UINT uiBtn)
{
    if (m_pEdit)
        EndEdit(TRUE);
    // Read after EndEdit, which may have removed an empty new row and changed the selection.
    int sel = m_pList->GetCurSel();
    switch (uiBtn)
    {
    case BGCEDITLISTBOX_BTN_NEW:
    {
        int row = AddItem("", 0);
        if (row < 0)
            return;
        // OnSelectionChanged is called here while the row still has an empty text and data 0;
        // OnAfterAddItem follows only when the text is kept.
        SelectItem(row);
        if (EditItem(row))
            m_bNewRow = TRUE;
        else
            m_pList->DeleteString((UINT)row);
        break;
    }
    case BGCEDITLISTBOX_BTN_DELETE:
        // OnBeforeRemoveItem can refuse the deletion. Afterwards the next row is selected, or the
        // last one: of three rows, deleting row 1 selects the new row 1, deleting row 2 also
        // selects row 1.
        if (sel >= 0 && OnBeforeRemoveItem(sel) && RemoveItem(sel))
        {
            int count = GetCount();
            if (count > 0)
                SelectItem(sel < count ? sel : count - 1);
            else
                SelectItem(-1);
        }
        break;
    case BGCEDITLISTBOX_BTN_UP:
        if (sel > 0)
        {
            MoveItem(sel, sel - 1);
            OnAfterMoveItemUp(sel - 1);
        }
        break;
    case BGCEDITLISTBOX_BTN_DOWN:
        if (sel >= 0 && sel < GetCount() - 1)
        {
            MoveItem(sel, sel + 1);
            OnAfterMoveItemDown(sel + 1);
        }
        break;
    }
}

void CBCGEditListBox::OnNewClicked()
{
    OnClickButton(BGCEDITLISTBOX_BTN_NEW);
}

void CBCGEditListBox::OnDeleteClicked()
{
    OnClickButton(BGCEDITLISTBOX_BTN_DELETE);
}

void CBCGEditListBox::OnUpClicked()
{
    OnClickButton(BGCEDITLISTBOX_BTN_UP);
}

void CBCGEditListBox::OnDownClicked()
{
    OnClickButton(BGCEDITLISTBOX_BTN_DOWN);
}

void CBCGEditListBox::OnListSelChange()
{
    // Reached when the user changes the selection; changes by code go through SelectItem instead.
    UpdateButtons();
    OnSelectionChanged();
}

void CBCGEditListBox::OnListDblClk()
{
    int sel = m_pList->GetCurSel();
    if (sel >= 0)
        EditItem(sel);
}

// Returns TRUE when the key is used up. Insert and Delete count as used even if their button is
// missing or disabled, as do F2 and Enter with no selection. Up and Down without Alt return FALSE,
// so the list moves its selection as usual.
LRESULT CBCGEditListBox::OnListKey(WPARAM wParam, LPARAM lParam)
{
    BOOL alt = (BOOL)lParam;
    // Each key acts like its button, and only when that button is there and enabled.
    UINT button = 0;
    switch (wParam)
    {
    case VK_INSERT:
        button = BGCEDITLISTBOX_BTN_NEW;
        break;
    case VK_DELETE:
        button = BGCEDITLISTBOX_BTN_DELETE;
        break;
    case VK_UP:
        button = alt ? BGCEDITLISTBOX_BTN_UP : 0;
        break;
    case VK_DOWN:
        button = alt ? BGCEDITLISTBOX_BTN_DOWN : 0;
        break;
    case VK_F2:
    case VK_RETURN:
        if (m_pList->GetCurSel() >= 0)
            EditItem(m_pList->GetCurSel());
        return TRUE;
    }
    if (!button)
        return FALSE;
    if (IsButtonEnabled(button))
        OnClickButton(button);
    return TRUE;
}
