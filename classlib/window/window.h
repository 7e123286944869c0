// Windows of the builder: command targets, the command user-interface state, and CWnd, which
// wraps one window handle and sends its messages through the message map of its class.
//
// A window object and its handle are joined in a per-thread map while the window exists: every
// window made through Create/CreateEx, a dialog, a property sheet or page, or a control taken
// over with SubclassWindow/SubclassDlgItem. FromHandle finds the object of a joined handle or
// gives a temporary object for any other handle (freed when the message loop next becomes idle).
#pragma once
#include <windows.h>
#include <commctrl.h>
#include "classlib.h"
#include "msgmap.h"

class CWnd;
class CMenu;
class CFrameWnd;

// The user-interface element of one command while its update handler runs: a menu item, or none
// when a command is checked before it runs (menus and accelerators refuse it when disabled).
class CCmdUI
{
public:
    UINT m_nID = 0;
    UINT m_nIndex = 0;      // position in m_pMenu
    HMENU m_pMenu = NULL;   // the menu being updated, or NULL
    CWnd* m_pOther = NULL;  // a control being updated (toolbar button, ...), or NULL
    BOOL m_bEnableChanged = FALSE; // Enable was called
    BOOL m_bEnabled = TRUE;        // the state after the update

    virtual ~CCmdUI() {}
    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1); // 0 clear, 1 checked
    virtual void SetText(const char* pszText);

    // Runs the update handler of m_nID found through pTarget's routing; with no handler, and when
    // bDisableIfNoHandler is set, disables the element unless a command handler exists. TRUE when
    // an update handler ran.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler);
};

// What OnCmdMsg found, when the caller asks only whether a handler exists.
struct AFX_CMDHANDLERINFO
{
    CCmdTarget* pTarget;
    AFX_PMSG pmf;
};

// Base of everything that handles commands: windows, documents, templates, the application.
class CCmdTarget : public CObject
{
    DECLARE_DYNAMIC(CCmdTarget)
public:
    // Looks for a WM_COMMAND entry of (nID, nCode) in this object's message map and calls it.
    // nCode CN_UPDATE_COMMAND_UI passes a CCmdUI* in pExtra. With pHandlerInfo the handler is not
    // called, only reported. Overrides route on to other targets.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    // The map of this object's class.
    virtual const AFX_MSGMAP* GetMessageMap() const;
    static const AFX_MSGMAP* GetThisMessageMap();

    // Calls a WM_COMMAND handler found in a map (for classes that dispatch themselves).
    static BOOL DispatchCmdMsg(CCmdTarget* pTarget, UINT nID, int nCode, const AFX_MSGMAP_ENTRY* pEntry,
                               void* pExtra);
    // The first entry of the map chain for a message (registered messages by their number).
    static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP* pMap, UINT nMsg, UINT nCode, UINT nID);
};

// Placement of a frame's bars: sent by the frame to each child window other than its view when it
// lays out its client area. A bar takes its room from rect (the remaining area) and moves itself
// (or records its place in hDWP when that is not null). Returns 0.
#define WM_SIZEPARENT 0x0361
struct AFX_SIZEPARENTPARAMS
{
    HDWP hDWP;
    RECT rect;
};

class CWnd : public CCmdTarget
{
    DECLARE_DYNCREATE(CWnd)
public:
    CWnd();
    explicit CWnd(HWND hWnd); // a temporary wrapper, not joined to the handle map
    ~CWnd() override;

    // Attributes.
    HWND m_hWnd = NULL;
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // The object joined to a handle, or a temporary one (NULL for a NULL handle).
    static CWnd* FromHandle(HWND hWnd);
    // The joined object only, or NULL.
    static CWnd* FromHandlePermanent(HWND hWnd);
    // Frees the temporary objects made by FromHandle.
    static void DeleteTempMap();

    // Joins an existing handle to this object without changing its window procedure.
    BOOL Attach(HWND hWnd);
    HWND Detach();
    // Joins a handle and sends its messages through this object (window procedure replaced).
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();

    // Creation. lpszClassName NULL: the layer's own window class. The object is joined before the
    // window's first message, so WM_CREATE reaches OnCreate.
    virtual BOOL Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, void* pContext = NULL);
    BOOL CreateEx(DWORD dwExStyle, const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle,
                  const RECT& rect, CWnd* pParentWnd, UINT nID, void* lpParam = NULL);
    BOOL CreateEx(DWORD dwExStyle, const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle, int x,
                  int y, int cx, int cy, HWND hWndParent, HMENU nIDorHMenu, void* lpParam = NULL);
    virtual BOOL DestroyWindow();
    // Called with the CREATESTRUCT before the window is made; FALSE stops creation.
    virtual BOOL PreCreateWindow(CREATESTRUCTA& cs);
    // The layer's window class name for a frame or view with the given class style.
    static const char* AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = NULL, HBRUSH hbrBackground = NULL,
                                           HICON hIcon = NULL);

    // Message handling.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The message map dispatch; TRUE when a handler took the message.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The default processing of the message being handled.
    LRESULT Default();
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Called by the message loop for messages to this window or its children; TRUE: handled.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // After the last message (WM_NCDESTROY); windows made with new delete themselves here.
    virtual void PostNcDestroy();
    // Help for a context (HELP_CONTEXT ...): by default the application's.
    virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);

    // Window-message handlers (the default processing unless a class overrides them and maps them).
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();
    void OnClose();
    void OnPaint();
    void OnSize(UINT nType, int cx, int cy);
    void OnTimer(UINT_PTR nIDEvent);
    void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    void OnContextMenu(CWnd* pWnd, POINT pos);
    BOOL OnHelpInfo(HELPINFO* pHelpInfo);
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    void OnLButtonDown(UINT nFlags, POINT point);
    void OnLButtonUp(UINT nFlags, POINT point);
    void OnLButtonDblClk(UINT nFlags, POINT point);
    void OnRButtonDown(UINT nFlags, POINT point);
    void OnMouseMove(UINT nFlags, POINT point);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnCaptureChanged(CWnd* pWnd);
    BOOL OnEraseBkgnd(CDC* pDC);

    // Operations (thin calls of the Win32 function of the same name).
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    void SetWindowText(const char* lpszString);
    CString GetWindowText() const;
    void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const;
    CWnd* GetDlgItem(int nID) const;
    int GetDlgCtrlID() const;
    void SetDlgItemText(int nID, const char* lpszString);
    CString GetDlgItemText(int nID) const;
    void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
    UINT GetDlgItemInt(int nID, BOOL* lpTrans = NULL, BOOL bSigned = TRUE) const;
    void CheckDlgButton(int nIDButton, UINT nCheck);
    UINT IsDlgButtonChecked(int nIDButton) const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    void UpdateWindow();
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(const RECT& rect, BOOL bRepaint = TRUE);
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    void GetClientRect(RECT* lpRect) const;
    void GetWindowRect(RECT* lpRect) const;
    void ClientToScreen(POINT* lpPoint) const;
    void ClientToScreen(RECT* lpRect) const;
    void ScreenToClient(POINT* lpPoint) const;
    void ScreenToClient(RECT* lpRect) const;
    void Invalidate(BOOL bErase = TRUE);
    void InvalidateRect(const RECT* lpRect, BOOL bErase = TRUE);
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* GetParent() const;
    CWnd* GetOwner() const;
    // The frame window that contains this one, or NULL.
    CFrameWnd* GetParentFrame() const;
    // The top-level window of this one.
    CWnd* GetTopLevelParent() const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    void SetFont(HFONT hFont, BOOL bRedraw = TRUE);
    HFONT GetFont() const;
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse);
    BOOL KillTimer(UINT_PTR nIDEvent);
    HMENU GetMenu() const;
    BOOL SetMenu(HMENU hMenu);
    void DrawMenuBar();
    HMENU GetSystemMenu(BOOL bRevert) const;
    CWnd* SetCapture();
    // A device context of the window (DCX_... flags), given back with ReleaseDC.
    CDC* GetDCEx(HRGN hrgnClip, DWORD flags);
    int ReleaseDC(CDC* pDC);
    int MessageBox(const char* lpszText, const char* lpszCaption = NULL, UINT nType = MB_OK);
    BOOL IsChild(const CWnd* pWnd) const;
    CWnd* GetWindow(UINT nCmd) const;
    void CenterWindow(CWnd* pAlternateOwner = NULL);
    // Walks the ancestors of the message's window up to this one, calling their
    // PreTranslateMessage (the message loop's job, also for modal loops).
    static BOOL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);
    // Sends the message to every descendant (bDeep) or to the children only.
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE);

    // The window procedure of joined windows and the procedure it replaced.
    static LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    WNDPROC m_pfnSuper = NULL;

protected:
    // Arms the creation hook so that the next window made on this thread joins this object.
    void HookWindowCreate();
    // TRUE when the hook joined the window (FALSE: it was already taken or not made).
    static BOOL UnhookWindowCreate();
    // The window message being handled (for Default()).
    struct CurrentMessage
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    CurrentMessage m_current = {0, 0, 0};

    friend class CDialog;
    friend class CPropertySheet;
    friend class CPropertyPage;

private:
    BOOL m_bTemporary = FALSE;
    void JoinHandle(HWND hWnd);
    void LeaveHandle();
    static LRESULT CALLBACK CbtHook(int nCode, WPARAM wParam, LPARAM lParam);
};

// The layer's id for a frame's first view and the other standard window ids.
#define AFX_IDW_PANE_FIRST 0xE900
#define AFX_IDW_TOOLBAR 0xE800
#define AFX_IDW_STATUS_BAR 0xE801
