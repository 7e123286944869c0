// An editable list with a button bar: rows of text (each with a data value) edited in place, and
// buttons to add a row, delete the selected one and move it up or down, plus a browse button
// beside the row being edited. Keys: Insert adds, Delete deletes, Alt+Up and Alt+Down move, F2 or
// a double click edits. Derived classes learn of each change through the notification
// operations and may refuse editing and removal.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include "controls.h"

// Buttons of the bar (SetStandardButtons).
#define BCGEDITLIST_BTN_NEW 0x0001
#define BCGEDITLIST_BTN_DELETE 0x0002
#define BCGEDITLIST_BTN_UP 0x0004
#define BCGEDITLIST_BTN_DOWN 0x0008

class CBCGEditListBox : public CWnd
{
public:
    // The caption is shown left of the buttons.
    BOOL Create(const char* pszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void SetStandardButtons(UINT uiBtns = BCGEDITLIST_BTN_NEW | BCGEDITLIST_BTN_DELETE | BCGEDITLIST_BTN_UP |
                                         BCGEDITLIST_BTN_DOWN);
    void EnableBrowseButton(BOOL bEnable = TRUE) { m_bBrowse = bEnable; }
    // The button of a BCGEDITLIST_BTN_ value (NULL when the bar has none).
    CWnd* GetButton(UINT uiBtn) const;
    void EnableButton(UINT uiBtn, BOOL bEnable);

    // Rows.
    int AddItem(const char* pszText, DWORD_PTR dwData = 0, int iIndex = -1);
    int GetCount() const;
    CString GetItemText(int iIndex) const;
    void SetItemText(int iIndex, const char* pszText);
    DWORD_PTR GetItemData(int iIndex) const;
    void SetItemData(int iIndex, DWORD_PTR dwData);
    int GetSelItem() const;
    BOOL SelectItem(int iItem);
    // Starts the in-place edit of a row; FALSE when refused.
    virtual BOOL EditItem(int iIndex);
    // Removes a row (the bar's Delete ends here after OnBeforeRemoveItem agreed); FALSE when
    // refused.
    virtual BOOL RemoveItem(int iIndex);
    CListCtrl& GetList() { return m_list; }

    // Notifications and decisions for derived classes.
    virtual void OnClickButton(int iButton); // the bar's buttons by position; the default acts
    virtual BOOL OnBeforeRemoveItem(int) { return TRUE; }
    virtual void OnAfterAddItem(int) {}
    virtual void OnAfterRenameItem(int) {}
    virtual void OnAfterMoveItemUp(int) {}
    virtual void OnAfterMoveItemDown(int) {}
    virtual void OnSelectionChanged() {}
    virtual void OnBrowse() {}

    // Message handlers.
    void OnSize(UINT nType, int cx, int cy);
    void OnButton(UINT nID);
    void OnBrowseClicked();
    void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    void OnListKeyDown(NMHDR* pNMHDR, LRESULT* pResult);
    void OnListDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    LRESULT OnEditEnded(WPARAM wParam, LPARAM lParam);
    LRESULT OnBrowseDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnAltArrow(WPARAM wParam, LPARAM lParam);

protected:
    void MoveSelected(int delta);
    void Layout();
    CListCtrl m_list;
    CStatic m_caption;
    CButton m_buttons[4];
    CButton m_browse;
    UINT m_uiButtons = 0;
    BOOL m_bBrowse = FALSE;
    BOOL m_bBrowsing = FALSE; // the browse button is being pressed: an ending edit keeps a new row
    int m_iNewItem = -1;      // the row added by New while its edit runs
    CString m_strBeforeEdit;
    DECLARE_MESSAGE_MAP()
};
