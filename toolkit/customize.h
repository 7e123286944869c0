// The modeless dialog that customises the frame's toolbars, menus and user tools. While it is open
// the frame is in customisation mode. Its pages:
//   "Toolbars": one check box per toolbar (shown or hidden), its Reset button (the buttons of its
//               resource again; the frame hears BCGTOOLBAR_RESETTOOLBAR) and "Show text labels";
//   "Commands": the commands a toolbar may hold (the basic commands and, when asked, every command
//               of the frame's menu) with buttons that add one to the first toolbar or remove it,
//               and the image of its button: its own, or one of the toolbar's user images;
//   "Keyboard": the shortcut keys of a command (when the workspace has a keyboard manager): a new
//               key is pressed into a hot-key field and assigned, a key of the list removed, or
//               the keys of the frame's resource restored;
//   "Tools":    the user tools (New, Delete, Up, Down, in-place renaming) with the command, the
//               arguments and the initial folder of the selected tool.
// The Help button sends BCGTOOLBAR_CUSTOMIZEHELP to the frame with the index of the shown page.
// Made with new; the dialog deletes itself when it closes.
#pragma once
#include <windows.h>
#include <vector>
#include "dialog.h"
#include "editlist.h"

class CBCGFrameWnd;
class CBCGToolBar;

// Option flags of the dialog.
#define BCGCUSTOMIZE_TEXT_LABELS 0x0001 // "Show text labels" on the Toolbars page
#define BCGCUSTOMIZE_USER_TOOLS 0x0002  // the Tools page (when the workspace has user tools)
#define BCGCUSTOMIZE_RESET 0x0004       // the Reset button on the Toolbars page
#define BCGCUSTOMIZE_HELP 0x0008        // the Help button

// Control ids of the dialog (tests find the parts by them).
#define BCG_CUSTOMIZE_TAB 0x7E00
#define BCG_CUSTOMIZE_CLOSE IDCANCEL
#define BCG_CUSTOMIZE_HELP 0x7E01
#define BCG_CUSTOMIZE_TEXT_LABELS 0x7E02
#define BCG_CUSTOMIZE_RESET 0x7E03
#define BCG_CUSTOMIZE_BAR_FIRST 0x7E10 // one check box per toolbar
#define BCG_CUSTOMIZE_COMMANDS 0x7E30
#define BCG_CUSTOMIZE_ADD 0x7E31
#define BCG_CUSTOMIZE_REMOVE 0x7E32
#define BCG_CUSTOMIZE_IMAGE 0x7E33
#define BCG_CUSTOMIZE_KEY_COMMANDS 0x7E50
#define BCG_CUSTOMIZE_KEYS 0x7E51
#define BCG_CUSTOMIZE_NEW_KEY 0x7E52
#define BCG_CUSTOMIZE_ASSIGN 0x7E53
#define BCG_CUSTOMIZE_REMOVE_KEY 0x7E54
#define BCG_CUSTOMIZE_RESET_KEYS 0x7E55
#define BCG_CUSTOMIZE_TOOLS 0x7E40
#define BCG_CUSTOMIZE_TOOL_COMMAND 0x7E41
#define BCG_CUSTOMIZE_TOOL_ARGUMENTS 0x7E42
#define BCG_CUSTOMIZE_TOOL_DIRECTORY 0x7E43

class CBCGToolbarCustomize : public CDialog
{
public:
    // bAutoSetFromMenus: the Commands page also offers every command of the frame's menu.
    CBCGToolbarCustomize(CBCGFrameWnd* pWndParentFrame, BOOL bAutoSetFromMenus = FALSE, UINT uiFlags = 0x000F);
    ~CBCGToolbarCustomize() override;

    // Creates the dialog and shows it; FALSE when it could not be made.
    BOOL Create();
    // The dialog of the frame that is open now, or NULL.
    static CBCGToolbarCustomize* GetActive() { return s_pActive; }

    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override;
    void PostNcDestroy() override;
    void OnDestroy();
    void OnTabChanged(NMHDR* pNMHDR, LRESULT* pResult);
    void OnHelpButton();
    void OnTextLabels();
    void OnReset();
    void OnAddCommand();
    void OnRemoveCommand();
    void OnCommandChanged();
    void OnImageChanged();
    void OnToolFieldChanged();
    void OnKeyCommandChanged();
    void OnAssignKey();
    void OnRemoveKey();
    void OnResetKeys();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // The page shown (0 Toolbars, 1 Commands, then Keyboard and Tools when there).
    int GetActivePage() const { return m_nPage; }
    void ShowPage(int nPage);
    // The selected user tool's fields, after the tool list's selection changed.
    void FillToolFields();

private:
    class CToolList;
    CBCGFrameWnd* m_pFrame;
    BOOL m_bAutoSetFromMenus;
    UINT m_uiFlags;
    int m_nPage = 0;
    std::vector<std::vector<HWND>> m_pages; // the controls of each page
    std::vector<CBCGToolBar*> m_toolbars;
    std::vector<UINT> m_commands;           // the Commands and Keyboard pages' rows
    std::vector<ACCEL> m_keys;              // the Keyboard page's keys of the selected command
    CToolList* m_pTools = nullptr;
    BOOL m_bFilling = FALSE;
    static CBCGToolbarCustomize* s_pActive;
    HWND AddControl(int nPage, const char* pszClass, const char* pszText, DWORD dwStyle, int x, int y, int cx,
                    int cy, UINT nID);
    CBCGToolBar* FirstToolBar() const;
    void FillCommands();
    void FillTools();
    void FillKeys();
    UINT SelectedCommand(UINT nListID) const;
    friend class CToolList;
    DECLARE_MESSAGE_MAP()
};
