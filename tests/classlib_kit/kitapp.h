// A frame built with the toolbar kit, for the tests that drive it from a second thread: menu bar,
// toolbar with text labels, status bar with key panes, user tools and the toolbar's context menu.
#pragma once
#include <map>
#include <mutex>
#include <string>
#include "app.h"
#include "bars.h"
#include "colorbutton.h"
#include "customize.h"
#include "editlist.h"
#include "doctemplate.h"
#include "document.h"
#include "kitapp_res.h"
#include "view.h"
#include "workspace.h"

// Named values that the frame's handlers set, for the test thread.
class KitLog
{
public:
    void Set(const std::string& key, const std::string& value);
    std::string Get(const std::string& key);
    void Add(const std::string& key); // counts: the value is the number of calls
    std::string WaitFor(const std::string& key, DWORD timeoutMs = 30000);
    void Clear();

private:
    std::mutex m_mutex;
    std::map<std::string, std::string> m_values;
};
extern KitLog g_kitLog;

class CKitDoc : public CDocument
{
    DECLARE_DYNCREATE(CKitDoc)
};

#define IDC_COLOR_BUTTON 1200
#define IDC_EDIT_LIST 1201

// An edit list that records its notifications in the log: "<name>" counts the calls, "<name>.last"
// holds the row and the row's text at the last call.
class CKitEditList : public CBCGEditListBox
{
public:
    void OnAfterAddItem(int iItem) override;
    void OnAfterRenameItem(int iItem) override;
    BOOL RemoveItem(int iItem) override;
    void OnAfterMoveItemUp(int iItem) override;
    void OnAfterMoveItemDown(int iItem) override;
    void OnSelectionChanged() override;
    // Records the row it sees, then as a folder list does: the chosen folder renames an existing
    // row or is added at the new row's place.
    void OnBrowse() override;
    void Record(const char* pszName, int iItem);
};

class CKitView : public CView
{
    DECLARE_DYNCREATE(CKitView)
public:
    CBCGColorButton m_colorButton;
    CKitEditList m_editList;
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnColor();
    DECLARE_MESSAGE_MAP()
};

class CKitFrame : public CBCGFrameWnd
{
    DECLARE_DYNCREATE(CKitFrame)
public:
    CBCGMenuBar m_wndMenuBar;
    CBCGStatusBar m_wndStatusBar;
    CBCGToolBar m_wndToolBar;
    CBCGToolBarImages m_userImages;
    BOOL m_bLocked = FALSE;

    int OnCreate(LPCREATESTRUCT lpcs);
    BOOL OnShowPopupMenu(CBCGPopupMenu* pMenuPopup) override;
    void OnToolA();
    void OnLocked();
    void OnUpdateLocked(CCmdUI* pCmdUI);
    void OnToggleLock();
    void OnCapsOn();
    void OnCapsOff();
    void OnHelp();
    void OnViewCustomize();
    LRESULT OnToolbarContextMenu(WPARAM wParam, LPARAM lParam);
    LRESULT OnCustomizeHelp(WPARAM wParam, LPARAM lParam);
    LRESULT OnResetToolbar(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

class CKitApp : public CWinApp, public CBCGWorkspace
{
public:
    CKitApp() : CWinApp("Kit Test") {}
    BOOL InitInstance() override;
    int ExitInstance() override;
    DECLARE_MESSAGE_MAP()
};
extern CKitApp theKitApp;

#define KITAPP_REGISTRY_KEY "BorvaneKitTest"
// Set by the test before start-up: the program and arguments of the user tool created when the
// workspace has none.
extern std::string g_toolCommand, g_toolArguments;
// Set by the test before start-up: the bitmap file of the toolbar's user images (none when empty).
extern std::string g_userImagesPath;
