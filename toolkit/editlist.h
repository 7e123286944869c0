// An editable list with a caption and a button bar: New, Delete, Move Up and Move Down, in-place
// editing of a row (double-click, F2 or Enter) with an optional browse button beside the edit,
// and keys Insert, Delete, Alt+Up and Alt+Down. It takes the place of a static control of a
// dialog (SubclassDlgItem, then SetStandardButtons) whose text becomes the caption.
//
// Derived classes hear of every change through the virtual operations below; each is called
// once per change made by the user.
#pragma once
#include <windows.h>
#include "controls.h"

// Buttons of SetStandardButtons.
#define BGCEDITLISTBOX_BTN_NEW 0x0001
#define BGCEDITLISTBOX_BTN_DELETE 0x0002
#define BGCEDITLISTBOX_BTN_UP 0x0004
#define BGCEDITLISTBOX_BTN_DOWN 0x0008

// Child window ids (tests find the parts by them).
#define BCG_EDITLIST_LIST_ID 0x7F00
#define BCG_EDITLIST_EDIT_ID 0x7F01
#define BCG_EDITLIST_BROWSE_ID 0x7F02
#define BCG_EDITLIST_BUTTON_ID(flag) (0x7F10 + (flag)) // one per BGCEDITLISTBOX_BTN_ flag

class CBCGEditListBox : public CStatic
{
public:
    CBCGEditListBox();
    ~CBCGEditListBox() override;

    // Creates the caption, the buttons of uiBtns and the list inside this window.
    BOOL SetStandardButtons(UINT uiBtns = BGCEDITLISTBOX_BTN_NEW | BGCEDITLISTBOX_BTN_DELETE |
                                          BGCEDITLISTBOX_BTN_UP | BGCEDITLISTBOX_BTN_DOWN);
    // A "..." button beside the in-place edit; pressing it calls OnBrowse.
    void EnableBrowseButton(BOOL bEnable = TRUE) { m_bBrowseButton = bEnable; }
    void EnableButton(UINT uiBtn, BOOL bEnable);
    BOOL IsButtonEnabled(UINT uiBtn) const;

    // Rows. AddItem inserts at iIndex (-1: at the end) and returns the row, or -1.
    int AddItem(const char* pszText, DWORD_PTR dwData = 0, int iIndex = -1);
    int GetCount() const;
    CString GetItemText(int iIndex) const;
    void SetItemText(int iIndex, const char* pszText);
    DWORD_PTR GetItemData(int iIndex) const;
    void SetItemData(int iIndex, DWORD_PTR dwData);
    // The selected row, or -1. While OnBrowse runs for a new row (not yet added), the position it
    // would take (GetCount()).
    int GetSelItem() const;
    BOOL SelectItem(int iIndex);

    // Starts the in-place edit of a row; FALSE when the row does not exist or editing is refused.
    virtual BOOL EditItem(int iIndex);
    // Removes a row (the Delete button and key call it after OnBeforeRemoveItem agreed).
    virtual BOOL RemoveItem(int iIndex);

    // Notifications.
    virtual BOOL OnBeforeRemoveItem(int /*iItem*/) { return TRUE; }
    virtual void OnAfterAddItem(int /*iItem*/) {}
    virtual void OnAfterRenameItem(int /*iItem*/) {}
    virtual void OnAfterMoveItemUp(int /*iItem*/) {}
    virtual void OnAfterMoveItemDown(int /*iItem*/) {}
    virtual void OnSelectionChanged() {}
    virtual void OnBrowse() {}
    // A button was pressed (a BGCEDITLISTBOX_BTN_ flag); the default runs its action.
    virtual void OnClickButton(UINT uiBtn);

    // The list and the in-place edit (NULL while no row is edited).
    CListBox* GetList() const;
    HWND GetEditWnd() const;

    // Handlers.
    void OnSize(UINT nType, int cx, int cy);
    void OnPaint();
    void OnListSelChange();
    void OnListDblClk();
    void OnNewClicked();
    void OnDeleteClicked();
    void OnUpClicked();
    void OnDownClicked();
    // A key pressed in the list (lParam: TRUE with Alt); TRUE when it was the edit list's.
    LRESULT OnListKey(WPARAM wParam, LPARAM lParam);
    LRESULT OnEditDone(WPARAM wParam, LPARAM lParam);
    LRESULT OnBrowseClicked(WPARAM wParam, LPARAM lParam);

private:
    class CInnerList;
    class CInnerEdit;
    class CInnerBrowse;
    CInnerList* m_pList;
    CInnerEdit* m_pEdit = nullptr;
    CInnerBrowse* m_pBrowse = nullptr;
    CButton m_buttons[4];
    HWND m_hToolTip = NULL;
    UINT m_uiButtons = 0;
    BOOL m_bBrowseButton = FALSE;
    BOOL m_bCreated = FALSE;
    int m_nEditRow = -1;     // the row being edited
    BOOL m_bNewRow = FALSE;  // the edited row was added by New and is not committed yet
    int m_nBrowseRow = -1;   // the row whose browse button runs, while OnBrowse runs
    int CaptionHeight() const;
    HFONT CaptionFont() const;
    void Layout();
    void UpdateButtons();
    void EndEdit(BOOL bCommit);
    void MoveItem(int iFrom, int iTo);
    friend class CInnerList;
    friend class CInnerEdit;
    friend class CInnerBrowse;
    DECLARE_MESSAGE_MAP()
};
