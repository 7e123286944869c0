// The kit's workspace: where the bars keep their state in the registry (a section below the
// application's profile key), the reset of that state, the popup-menu manager and the user tools.
// The program's application class derives from CWinApp and CBCGWorkspace.
#pragma once
#include <windows.h>
#include <vector>
#include "app.h"
#include "window.h"

class CBCGFrameWnd;
class CBCGUserTool;

// Registry keys below HKEY_CURRENT_USER (or HKEY_LOCAL_MACHINE with bAdmin).
class CBCGRegistry
{
public:
    CBCGRegistry(BOOL bAdmin, BOOL bReadOnly);
    // Deletes the key with everything below it; FALSE when it could not (also when read-only).
    BOOL DeleteKey(const char* pszPath);

private:
    HKEY m_hRoot;
    BOOL m_bReadOnly;
};

// One external program of the Tools menu.
class CBCGUserTool : public CObject
{
    DECLARE_DYNCREATE(CBCGUserTool)
public:
    CString m_strLabel;
    CString m_strCommand;      // the program (may carry its own arguments after a quoted path)
    CString m_strArguments;
    CString m_strInitialDirectory;
    UINT m_uiCmdId = 0;

    // Starts the program; FALSE when it could not be started.
    virtual BOOL Invoke();
};

// The user tools: the commands of a range, one per tool, and the menu entry that the list of tools
// replaces in a popup menu.
class CBCGUserToolsManager
{
public:
    CBCGUserToolsManager(UINT uiCmdToolsDummy, UINT uiCmdFirst, UINT uiCmdLast, const CRuntimeClass* pToolRTC);
    ~CBCGUserToolsManager();

    // A new tool with the next free command, or NULL when the range is full.
    CBCGUserTool* CreateNewTool();
    BOOL RemoveTool(CBCGUserTool* pTool);
    // Moves the tool at iFrom to iTo (the menu lists the tools in this order).
    BOOL MoveTool(int iFrom, int iTo);
    int GetCount() const { return (int)m_tools.size(); }
    CBCGUserTool* GetTool(int nIndex) const { return m_tools[nIndex]; }
    CBCGUserTool* FindTool(UINT uiCmdId) const;
    BOOL IsUserToolCmd(UINT uiCmdId) const { return uiCmdId >= m_uiCmdFirst && uiCmdId <= m_uiCmdLast; }
    UINT GetToolsEntryCmd() const { return m_uiCmdToolsDummy; }
    BOOL InvokeTool(UINT uiCmdId);
    // Replaces the tools entry of a popup menu by one item per tool (or removes it without tools).
    void UpdateMenu(HMENU hPopup);

    // Stored as "Count" and, per tool n, "Label<n>", "Command<n>", "Arguments<n>", "Directory<n>".
    BOOL LoadState(HKEY hKey);
    BOOL SaveState(HKEY hKey) const;

private:
    UINT m_uiCmdToolsDummy, m_uiCmdFirst, m_uiCmdLast;
    const CRuntimeClass* m_pToolRTC;
    std::vector<CBCGUserTool*> m_tools;
    void Clear();
};

// Shows popup menus for the kit (the toolbar's context menu among them).
class CBCGContextMenuManager
{
public:
    // Tracks the popup at a screen point; the command goes to pWndOwner.
    BOOL ShowPopupMenu(HMENU hMenuPopup, int x, int y, CWnd* pWndOwner);
};

// The frame's shortcut keys: the accelerator table of its resource until the user assigns or
// removes a key in the customising dialog; from then on the changed table, kept in the
// workspace's registry section ("Keyboard", value "Accelerators": the ACCEL entries) and used again
// at the next start until the saved state is reset.
class CBCGKeyboardManager
{
public:
    ~CBCGKeyboardManager();
    // The keys of a command, in the table's order.
    std::vector<ACCEL> GetKeys(CFrameWnd* pFrame, UINT nCmd) const;
    // Gives the key to the command (a key belongs to one command only); removes a key.
    BOOL AssignKey(CFrameWnd* pFrame, const ACCEL& key);
    BOOL RemoveKey(CFrameWnd* pFrame, const ACCEL& key);
    // The table of the frame's resource again.
    void ResetAll(CFrameWnd* pFrame, UINT nIDResource);
    // The key as the user reads it: "Ctrl+Shift+F8".
    static CString KeyName(const ACCEL& key);

    BOOL LoadState(HKEY hKey, CFrameWnd* pFrame);
    BOOL SaveState(HKEY hKey) const;

private:
    BOOL m_bChanged = FALSE;   // the user changed the keys: they are stored
    HACCEL m_hOwnTable = NULL; // the table made from the user's keys (NULL when they are none)
    std::vector<ACCEL> m_keys; // its entries
    static std::vector<ACCEL> EntriesOf(HACCEL hAccel);
    void Apply(CFrameWnd* pFrame, const std::vector<ACCEL>& keys);
};

extern CBCGUserToolsManager* g_pUserToolsManager;
extern CBCGKeyboardManager* g_pKeyboardManager;
extern CBCGContextMenuManager* g_pContextMenuManager;

class CBCGWorkspace
{
public:
    CBCGWorkspace();
    virtual ~CBCGWorkspace();

    // The section below the application's profile key where the kit keeps its state.
    void SetRegistryBase(const char* pszSectionName);
    const CString& GetRegistryBase() const { return m_strRegSection; }
    // "Software\<registry key>\<profile name>\<base>[\<sub>]".
    CString GetRegSectionPath(const char* pszSub = NULL) const;

    BOOL InitContextMenuManager();
    BOOL InitKeyboardManager();
    BOOL EnableUserTools(UINT uiCmdToolsDummy, UINT uiCmdFirst, UINT uiCmdLast,
                         const CRuntimeClass* pToolRTC = RUNTIME_CLASS(CBCGUserTool));

    // The state of the frame's bars and of the user tools.
    virtual BOOL LoadState(CBCGFrameWnd* pFrame);
    virtual BOOL SaveState(CBCGFrameWnd* pFrame);

private:
    CString m_strRegSection;
};

// The workspace of the application object, or NULL.
CBCGWorkspace* BCGGetWorkspace();
// Frees the kit's managers (at the application's exit).
void BCGCBCleanUp();
