// The toolbar customisation window: modeless, it lists the frame's bars with a check box each
// (checked: shown) and offers Help and Close. While it is open the frame is in customisation mode.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include "controls.h"

class CBCGFrameWnd;

// Option flags accepted by the constructor (kept; the window offers the bars list in every case).
#define BCGCUSTOMIZE_MENU_SHADOWS 0x0001
#define BCGCUSTOMIZE_TEXT_LABELS 0x0002
#define BCGCUSTOMIZE_LOOK_2000 0x0004
#define BCGCUSTOMIZE_MENU_ANIMATIONS 0x0008

class CBCGToolbarCustomize : public CWnd
{
public:
    // bAutoSetFromMenus and uiFlags as the frame passes them.
    CBCGToolbarCustomize(CBCGFrameWnd* pWndParentFrame, BOOL bAutoSetFromMenus = FALSE, UINT uiFlags = 0);
    // Shows the window; FALSE when it could not be made.
    BOOL Create();
    UINT GetFlags() const { return m_uiFlags; }

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnDestroy();
    void OnClose();
    void OnCloseButton();
    void OnHelpButton();
    void OnBarChecked(NMHDR* pNMHDR, LRESULT* pResult);
    void PostNcDestroy() override; // made with new: deletes itself

private:
    CBCGFrameWnd* m_pFrame;
    BOOL m_bAutoSetFromMenus;
    UINT m_uiFlags;
    CListCtrl m_bars;
    CButton m_help, m_close;
    BOOL m_bFilling = FALSE;
    DECLARE_MESSAGE_MAP()
};
