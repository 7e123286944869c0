// The frame's bars: the menu bar (the frame's own menu), a flat toolbar with text labels and the
// status bar with its panes. Bars lie along the frame's top or bottom edge, show and hide through
// the View commands of their id, keep their visibility in the workspace's registry section, and
// update their buttons and panes through the commands' update handlers while the program is idle.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <map>
#include <vector>
#include "frame.h"
#include "window.h"

// Bar styles (the low word of a bar's creation style; the high word holds window styles).
#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L
#define CBRS_BORDER_TOP 0x0200L
#define CBRS_BORDER_BOTTOM 0x0800L
#define CBRS_TOOLTIPS 0x0010L
#define CBRS_FLYBY 0x0020L
#define CBRS_GRIPPER 0x00400000L // a window-style bit the bars do not use otherwise
#define CBRS_SIZE_DYNAMIC 0x0040L
#define CBRS_HIDE_INPLACE 0x0008L
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)

// Ids of the status bar's key panes and of the menu bar.
#define ID_INDICATOR_CAPS 0xE701 // 59137
#define ID_INDICATOR_NUM 0xE702  // 59138
#define ID_INDICATOR_SCRL 0xE703 // 59139
#define AFX_IDW_MENUBAR 0xE806   // 59398

// Registered message names: the toolbar asks its frame for a context menu (lParam: the screen
// point), tells it a toolbar was reset, and asks for help about a customisation page.
#define BCGTOOLBAR_POPUPMENU_NAME "BCGTOOLBAR_POPUPMENU"
#define BCGTOOLBAR_RESETTOOLBAR_NAME "BCGTOOLBAR_RESETTOOLBAR"
#define BCGTOOLBAR_CUSTOMIZEHELP_NAME "BCGTOOLBAR_CUSTOMIZEHELP"
extern const UINT BCGM_TOOLBARMENU;
extern const UINT BCGM_RESETTOOLBAR;
extern const UINT BCGM_CUSTOMIZEHELP;

class CBCGFrameWnd;
class CBCGControlBar;

// The places of a frame's bars: per bar (by window id) its edge and whether it is shown, and for
// toolbars their buttons and text labels.
struct CBCGBarState
{
    UINT nID = 0;
    DWORD dwSide = CBRS_ALIGN_TOP;
    BOOL bVisible = TRUE;
    BOOL bToolBar = FALSE;
    std::vector<UINT> buttons;
    BOOL bTextLabels = FALSE;
    std::map<UINT, int> userImages; // command -> user image
};
typedef std::vector<CBCGBarState> CBCGDockState;

// Base of the bars. A bar lies along one edge of its frame (CBRS_ALIGN_TOP, _BOTTOM, _LEFT or
// _RIGHT in its bar style). A bar with CBRS_GRIPPER has a gripper at its start: dragging it and
// letting go near another edge of the frame docks the bar there, when both the bar and the frame
// allow that edge.
class CBCGControlBar : public CWnd
{
public:
    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
    // The sides the bar may lie on (CBRS_ALIGN_...).
    void EnableDocking(DWORD dwDockStyle) { m_dwDockStyle = dwDockStyle; }
    DWORD GetEnabledAlignment() const { return m_dwDockStyle; }
    // The edge the bar lies on (one CBRS_ALIGN_ bit).
    DWORD GetAlignment() const;
    BOOL IsHorizontal() const { return !(GetAlignment() & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)); }
    // Height the bar takes along a top or bottom edge, width along a left or right edge.
    virtual int CalcHeight() = 0;
    virtual int CalcWidth() { return CalcHeight(); }
    // Updates the elements from the commands' update handlers (pTarget routes them).
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHandler) = 0;
    // Called after the bar moved to another edge.
    virtual void OnAlignmentChanged() {}

    LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcCalcSize(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcPaint(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcHitTest(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcLButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnDragMouse(WPARAM wParam, LPARAM lParam);

    static const int kGripper = 8; // the gripper's width (height on a vertical bar)

protected:
    DWORD m_dwStyle = 0;
    DWORD m_dwDockStyle = 0;
    BOOL m_bDragging = FALSE;
    DECLARE_MESSAGE_MAP()
};

// Pictures a user may give to toolbar buttons: one bitmap file of 16 x 15 images side by side.
class CBCGToolBarImages
{
public:
    ~CBCGToolBarImages();
    BOOL Load(const char* pszBmpFileName);
    BOOL IsValid() const { return m_hBitmap != NULL; }
    int GetCount() const;
    HBITMAP GetBitmap() const { return m_hBitmap; }

private:
    HBITMAP m_hBitmap = NULL;
};

class CBCGToolBar : public CBCGControlBar
{
public:
    ~CBCGToolBar() override;
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                  DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, const RECT& rcBorders = RECT{0, 0, 0, 0},
                  UINT nID = AFX_IDW_TOOLBAR);
    // Buttons from a toolbar resource (version 1, button width and height, then the commands, 0 for
    // a separator), images from the bitmap uiImagesID (the toolbar resource's own bitmap when 0);
    // labels from the commands' strings (the part after the last "\n").
    BOOL LoadToolBar(UINT uiResID, UINT uiImagesID = 0);
    void EnableTextLabels(BOOL bEnable = TRUE);
    BOOL AreTextLabels() const { return m_bTextLabels; }
    int GetCount() const;
    UINT GetItemID(int nIndex) const;
    int CommandToIndex(UINT nID) const;
    BOOL IsButtonEnabled(UINT nID) const;
    // A command's label: the part of its string after the last "\n", else its menu text without
    // "&" and shortcut, else its number.
    static CString GetCommandLabel(UINT nID, HMENU hMenu);
    // The buttons' commands in their order (0 for a separator).
    std::vector<UINT> GetCommands() const;
    // Sets the buttons (commands without an image of the resource or the user images show their
    // label only).
    void SetCommands(const std::vector<UINT>& commands);
    // Adds a button of the command at the end (nothing when it is there already); removes it.
    BOOL InsertCommand(UINT nID);
    BOOL RemoveCommand(UINT nID);
    // The buttons of the resource again (without user images).
    void RestoreOriginalState();
    // User images given to buttons: the index among the user images, or -1 for the command's own
    // image (or its label when it has none).
    int GetUserImageCount() const;
    int GetUserImage(UINT nID) const;
    BOOL SetUserImage(UINT nID, int nUserImage);
    const std::map<UINT, int>& GetButtonUserImages() const { return m_userImages; }
    void SetButtonUserImages(const std::map<UINT, int>& images)
    {
        m_userImages = images;
        SetCommands(GetCommands());
    }

    static void SetUserImages(CBCGToolBarImages* pUserImages) { s_pUserImages = pUserImages; }
    static CBCGToolBarImages* GetUserImages() { return s_pUserImages; }
    // Alt+drag moves a button within its toolbar or drags it off to remove it (toolbars made
    // afterwards).
    static void EnableQuickCustomization(BOOL bEnable = TRUE) { s_bQuickCustomize = bEnable; }
    static BOOL IsQuickCustomization() { return s_bQuickCustomize; }
    // The commands that the customising dialog offers for toolbar buttons.
    static void SetBasicCommands(const std::vector<UINT>& commands) { s_basicCommands = commands; }
    static const std::vector<UINT>& GetBasicCommands() { return s_basicCommands; }

    int CalcHeight() override;
    int CalcWidth() override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHandler) override;
    void OnAlignmentChanged() override;
    void OnContextMenu(CWnd* pWnd, POINT pos);

protected:
    HIMAGELIST m_hImages = NULL;
    RECT m_rcBorders = {0, 0, 0, 0};
    BOOL m_bTextLabels = FALSE;
    std::vector<UINT> m_commands; // 0 for a separator
    std::vector<UINT> m_original; // the resource's buttons
    std::vector<UINT> m_imageCommands; // the command of each resource image of m_hImages (the
                                       // user images follow them)
    std::map<UINT, int> m_userImages;
    std::vector<CString> m_labels;
    static CBCGToolBarImages* s_pUserImages;
    static BOOL s_bQuickCustomize;
    static std::vector<UINT> s_basicCommands;
    void AddButtons();
    int ImageOf(UINT nID) const;
    DECLARE_MESSAGE_MAP()
};

class CBCGStatusBar : public CBCGControlBar
{
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT nID = AFX_IDW_STATUS_BAR);
    // One pane per id: ID_SEPARATOR (0) gives the stretching text pane, another id a pane as wide
    // as its string (the key panes show their string while the key is on).
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    int CommandToIndex(UINT nID) const;
    BOOL SetPaneText(int nIndex, const char* pszText);
    CString GetPaneText(int nIndex) const;

    int CalcHeight() override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHandler) override;
    void OnSize(UINT nType, int cx, int cy);

protected:
    std::vector<UINT> m_ids;
    std::vector<CString> m_texts; // the indicators' strings
    void SetParts();
    DECLARE_MESSAGE_MAP()
};

// The menu bar: the frame's own menu from its resource.
class CBCGMenuBar
{
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0, UINT nID = AFX_IDW_MENUBAR);
    void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
    DWORD GetBarStyle() const { return m_dwStyle; }
    void EnableDocking(DWORD) {}
    HMENU GetMenu() const;

private:
    CWnd* m_pFrame = NULL;
    DWORD m_dwStyle = 0;
};

// A popup menu about to open, as the frame's OnShowPopupMenu sees it.
class CBCGPopupMenu
{
public:
    CBCGPopupMenu() : m_hMenu(NULL) {}
    explicit CBCGPopupMenu(HMENU hMenu) : m_hMenu(hMenu) {}
    // Shows a copy of a popup menu at a screen point; the chosen command goes to pWndOwner. A frame
    // of the kit that owns it sees it first in OnShowPopupMenu.
    BOOL Create(CWnd* pWndOwner, int x, int y, HMENU hMenuPopup);
    HMENU GetHMenu() const { return m_hMenu; }
    // Position of the item of the command, or -1.
    int CommandToIndex(UINT nID) const;
    void RemoveAllItems();
    // Appends copies of the items (and submenus' items as submenus) of another menu.
    void AppendItemsOf(HMENU hSource);

private:
    HMENU m_hMenu;
};

// A frame with the kit's bars: it lays them out, shows and hides them, saves their state, shows
// the menu prompts in the status bar, and runs the user tools.
class CBCGFrameWnd : public CFrameWnd
{
    DECLARE_DYNCREATE(CBCGFrameWnd)
public:
    // The frame's bars are registered by their creation; DockControlBar places one on its edge.
    void EnableDocking(DWORD dwDockStyle) { m_dwDockStyle = dwDockStyle; }
    DWORD GetDockingSides() const { return m_dwDockStyle; }
    // Docks the bar on an edge (one CBRS_ALIGN_ bit; 0: its own edge) when both allow it.
    BOOL DockControlBar(CBCGControlBar* pBar, DWORD dwSide = 0);
    // The edge nearest to a screen point, among those the bar and the frame allow (0: none).
    DWORD DockSideAt(CBCGControlBar* pBar, POINT ptScreen) const;
    // The bars' places and visibility, taken and given back as a whole.
    void GetDockState(CBCGDockState& state) const;
    void SetDockState(const CBCGDockState& state);
    void ShowControlBar(CBCGControlBar* pBar, BOOL bShow, BOOL bDelay = FALSE);
    BOOL LoadBarState(const char* pszRegPath);
    BOOL SaveBarState(const char* pszRegPath) const;
    // Called before a popup menu opens; FALSE keeps it from opening.
    virtual BOOL OnShowPopupMenu(CBCGPopupMenu* pMenuPopup);
    BOOL IsCustomizeMode() const { return m_bCustomizeMode; }
    // The id of the resources the frame was loaded from.
    UINT GetResourceID() const { return m_nIDResource; }
    void SetCustomizeMode(BOOL bOn) { m_bCustomizeMode = bOn; }

    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = NULL, CCreateContext* pContext = NULL) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void OnDestroy();
    LRESULT OnInitMenuPopup(WPARAM wParam, LPARAM lParam);
    LRESULT OnMenuSelect(WPARAM wParam, LPARAM lParam);
    LRESULT OnExitMenuLoop(WPARAM wParam, LPARAM lParam);
    void OnUpdateKeyIndicator(CCmdUI* pCmdUI);

    // Shows a text in the status bar's first pane.
    void SetMessageText(const char* pszText);
    // Tool tips of bar buttons (the command's label) and the fly-by prompt (its first line) while
    // the mouse is over a button; Alt+drag of toolbar buttons may move or remove any button.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

protected:
    DWORD m_dwDockStyle = 0;
    BOOL m_bCustomizeMode = FALSE;
    UINT m_nIDResource = 0;
    DECLARE_MESSAGE_MAP()
};
