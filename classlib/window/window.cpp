/*
 * Ties window objects to system windows and routes messages to the handlers named in message maps.
 * A CBT hook joins an object to its window before the window's first message and puts AfxWndProc
 * in front of the old procedure. AfxWndProc finds the object in the thread's handle map and calls
 * WindowProc; OnWndMsg looks for a map entry, and without one the message goes to the saved
 * procedure. Commands take a further path through OnCmdMsg, which a derived class can extend to
 * other targets. On WM_NCDESTROY window and object part, and PostNcDestroy may delete the object.
 */
#include "window.h"
#include "app.h"
#include "frame.h"
#include "gdi.h"
#include <map>
#include <stdio.h>

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

namespace {

// What the window layer keeps per thread: the handle maps and the window being created.
struct WindowThreadState
{
    std::map<HWND, CWnd*> permanent;
    // Wrappers that FromHandle made for handles without an object; they are owned here until
    // DeleteTempMap or JoinHandle deletes them.
    std::map<HWND, CWnd*> temporary;
    CWnd* pWndInit = nullptr; // waits for the next window made on this thread
    HHOOK hHookCbt = nullptr;
};

// Kept per thread, so an object is found only on the thread that joined it.
thread_local WindowThreadState t_state;

const char kDefaultClass[] = "ClasslibWnd";

// Calls a handler of a window-message entry; the signature says how to unpack the message.
LRESULT CallWindowHandler(CWnd* pWnd, const AFX_MSGMAP_ENTRY* e, UINT message, WPARAM wParam, LPARAM lParam)
{
    // In pt below, an lParam of 0x0005FFF6 gives (-10, 5), as can happen while the mouse is
    // captured; an unsigned low half would give 65526.
    AFX_PMSG pfn = e->pfn;
    // Points in messages are signed 16-bit pairs.
    POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    // The table stores one pointer type, so each case must cast back to exactly the type that the
    // entry's macro checked; a wrong nSig would call the handler with the wrong arguments.
    switch (e->nSig)
    {
    case AfxSig_v:
        (pWnd->*pfn)();
        return 0;
    case AfxSig_lwl:
        return (pWnd->*reinterpret_cast<LRESULT (CCmdTarget::*)(WPARAM, LPARAM)>(pfn))(wParam, lParam);
    case AfxSig_create:
        return (pWnd->*reinterpret_cast<int (CWnd::*)(LPCREATESTRUCT)>(pfn))((LPCREATESTRUCT)lParam);
    case AfxSig_size:
        (pWnd->*reinterpret_cast<void (CWnd::*)(UINT, int, int)>(pfn))((UINT)wParam, (short)LOWORD(lParam),
                                                                      (short)HIWORD(lParam));
        return 0;
    case AfxSig_timer:
        (pWnd->*reinterpret_cast<void (CWnd::*)(UINT_PTR)>(pfn))((UINT_PTR)wParam);
        return 0;
    case AfxSig_minmax:
        (pWnd->*reinterpret_cast<void (CWnd::*)(MINMAXINFO*)>(pfn))((MINMAXINFO*)lParam);
        return 0;
    case AfxSig_ctxmenu:
        (pWnd->*reinterpret_cast<void (CWnd::*)(CWnd*, POINT)>(pfn))(CWnd::FromHandle((HWND)wParam), pt);
        return 0;
    case AfxSig_helpinfo:
        return (pWnd->*reinterpret_cast<BOOL (CWnd::*)(HELPINFO*)>(pfn))((HELPINFO*)lParam);
    case AfxSig_drawitem:
        (pWnd->*reinterpret_cast<void (CWnd::*)(int, LPDRAWITEMSTRUCT)>(pfn))((int)wParam, (LPDRAWITEMSTRUCT)lParam);
        return TRUE;
    case AfxSig_ctlcolor:
    {
        // The CDC lives only for this call, so a handler must not keep its pointer.
        CDC dc((HDC)wParam);
        return (LRESULT)(pWnd->*reinterpret_cast<HBRUSH (CWnd::*)(CDC*, CWnd*, UINT)>(pfn))(
            &dc, CWnd::FromHandle((HWND)lParam), message - WM_CTLCOLORMSGBOX);
    }
    case AfxSig_mouse:
        (pWnd->*reinterpret_cast<void (CWnd::*)(UINT, POINT)>(pfn))((UINT)wParam, pt);
        return 0;
    case AfxSig_setcursor:
        return (pWnd->*reinterpret_cast<BOOL (CWnd::*)(CWnd*, UINT, UINT)>(pfn))(
            CWnd::FromHandle((HWND)wParam), LOWORD(lParam), HIWORD(lParam));
    case AfxSig_key:
        (pWnd->*reinterpret_cast<void (CWnd::*)(UINT, UINT, UINT)>(pfn))((UINT)wParam, LOWORD(lParam),
                                                                       HIWORD(lParam));
        return 0;
    case AfxSig_wnd:
        (pWnd->*reinterpret_cast<void (CWnd::*)(CWnd*)>(pfn))(CWnd::FromHandle((HWND)lParam));
        return 0;
    case AfxSig_erasebkgnd:
    {
        CDC dc((HDC)wParam);
        return (pWnd->*reinterpret_cast<BOOL (CWnd::*)(CDC*)>(pfn))(&dc);
    }
    default:
        return 0;
    }
}

} // namespace

// ---- commands ----

void CCmdUI::Enable(BOOL bOn)
{
    m_bEnabled = bOn;
    m_bEnableChanged = TRUE;
    if (m_pMenu)
        ::EnableMenuItem(m_pMenu, m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    else if (m_pOther)
        m_pOther->EnableWindow(bOn);
}

void CCmdUI::SetCheck(int nCheck)
{
    if (m_pMenu)
        ::CheckMenuItem(m_pMenu, m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    else if (m_pOther)
        m_pOther->SendMessage(BM_SETCHECK, nCheck ? BST_CHECKED : BST_UNCHECKED);
}

void CCmdUI::SetText(const char* pszText)
{
    if (m_pMenu)
    {
        // ModifyMenuA replaces the item's state as well, so the grey, disabled and check bits are
        // read first and passed back.
        UINT state = ::GetMenuState(m_pMenu, m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
        ::ModifyMenuA(m_pMenu, m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, pszText);
    }
    else if (m_pOther)
        m_pOther->SetWindowText(pszText);
}

// Asks the target's update handler first. If Enable was not called and bDisableIfNoHandler is set,
// the command is enabled exactly when the target has a handler for it; passing info makes that
// second OnCmdMsg look without running the command.
BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler)
{
    m_bEnableChanged = FALSE;
    BOOL bResult = pTarget->OnCmdMsg(m_nID, (int)CN_UPDATE_COMMAND_UI, this, NULL);
    if (bDisableIfNoHandler && !m_bEnableChanged)
    {
        AFX_CMDHANDLERINFO info = {NULL, NULL};
        Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return bResult;
}

// The end of the chain of maps: no entries, and a null base function that stops the search in
// FindMessageEntry.
const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

// Searches the derived class's entries before its base's, so the most derived match wins, and
// within one map the earlier entry wins. Code and id count only for WM_COMMAND and WM_NOTIFY, with
// both ends of the id range included: an entry for 100 to 105 takes 105 but not 106. A registered
// message's number is read from its variable at each search, so the variable must be set before
// such messages arrive.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(const AFX_MSGMAP* pMap, UINT nMsg, UINT nCode, UINT nID)
{
    BOOL bControl = nMsg == WM_COMMAND || nMsg == WM_NOTIFY;
    for (; pMap; pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr)
        for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e->nSig != AfxSig_end; ++e)
        {
            if (bControl)
            {
                if (e->nMessage == nMsg && e->nCode == nCode && e->nID <= nID && nID <= e->nLastID)
                    return e;
            }
            else if (e->nMessage == AFX_REGISTERED_MESSAGE ? (e->pnRegistered && *e->pnRegistered == nMsg)
                                                           : e->nMessage == nMsg)
                return e;
        }
    return nullptr;
}

BOOL CCmdTarget::DispatchCmdMsg(CCmdTarget* pTarget, UINT nID, int, const AFX_MSGMAP_ENTRY* e, void* pExtra)
{
    switch (e->nSig)
    {
    case AfxSig_v:
        (pTarget->*e->pfn)();
        return TRUE;
    case AfxSig_vu:
        (pTarget->*reinterpret_cast<void (CCmdTarget::*)(UINT)>(e->pfn))(nID);
        return TRUE;
    case AfxSig_cmdui:
    {
        CCmdUI* pCmdUI = (CCmdUI*)pExtra;
        (pTarget->*reinterpret_cast<void (CCmdTarget::*)(CCmdUI*)>(e->pfn))(pCmdUI);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(GetMessageMap(), WM_COMMAND, (UINT)nCode, nID);
    if (!e)
        return FALSE;
    // With pHandlerInfo the caller only wants to know who would handle the command; the handler is
    // not run.
    if (pHandlerInfo)
    {
        pHandlerInfo->pTarget = this;
        pHandlerInfo->pmf = e->pfn;
        return TRUE;
    }
    return DispatchCmdMsg(this, nID, nCode, e, pExtra);
}

// ---- handle maps and creation ----

CWnd::CWnd() {}

// Wraps a handle without entering it in a map; the temporary mark keeps the destructor from
// destroying the window.
CWnd::CWnd(HWND hWnd) : m_hWnd(hWnd), m_bTemporary(TRUE) {}

// Destroys the window only if this object is joined to it. Unsubclassing comes first, so the
// messages sent during DestroyWindow cannot reach a half-destroyed object or lead to a
// PostNcDestroy that deletes it a second time.
CWnd::~CWnd()
{
    if (m_hWnd && !m_bTemporary && FromHandlePermanent(m_hWnd) == this)
    {
        // The object goes first: the window's last messages find no object any more.
        HWND hWnd = m_hWnd;
        UnsubclassWindow();
        if (::IsWindow(hWnd))
            ::DestroyWindow(hWnd);
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    auto it = t_state.permanent.find(hWnd);
    return it == t_state.permanent.end() ? nullptr : it->second;
}

// Gives the joined object if there is one, otherwise a wrapper shared by all callers for that
// handle. DeleteTempMap and JoinHandle delete such wrappers, so callers must not store the
// pointer.
CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    if (CWnd* p = FromHandlePermanent(hWnd))
        return p;
    CWnd*& temp = t_state.temporary[hWnd];
    if (!temp)
        temp = new CWnd(hWnd);
    return temp;
}

void CWnd::DeleteTempMap()
{
    for (auto& entry : t_state.temporary)
        delete entry.second;
    t_state.temporary.clear();
    CDC::DeleteTempMap();
}

void CWnd::JoinHandle(HWND hWnd)
{
    m_hWnd = hWnd;
    t_state.permanent[hWnd] = this;
    // A temporary wrapper of the same handle is not needed any more.
    auto it = t_state.temporary.find(hWnd);
    if (it != t_state.temporary.end())
    {
        it->second->m_hWnd = NULL;
        delete it->second;
        t_state.temporary.erase(it);
    }
}

// Leaves m_hWnd set, so the caller has to clear it. The owner test keeps an object from removing
// another's entry.
void CWnd::LeaveHandle()
{
    auto it = t_state.permanent.find(m_hWnd);
    if (it != t_state.permanent.end() && it->second == this)
        t_state.permanent.erase(it);
}

// Joins without changing the window procedure: the object can operate the window but receives none
// of its messages. SubclassWindow adds that.
BOOL CWnd::Attach(HWND hWnd)
{
    if (m_hWnd || !hWnd || FromHandlePermanent(hWnd))
        return FALSE;
    JoinHandle(hWnd);
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    if (hWnd)
        LeaveHandle();
    m_hWnd = NULL;
    return hWnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!Attach(hWnd))
        return FALSE;
    // The handle is joined already, so AfxWndProc finds the object from the first message it
    // receives.
    m_pfnSuper = (WNDPROC)::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)AfxWndProc);
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    HWND hWnd = ::GetDlgItem(pParent->m_hWnd, (int)nID);
    return hWnd && SubclassWindow(hWnd);
}

// The old procedure goes back only while AfxWndProc is still the outermost one; if something
// subclassed the window later, writing here would cut that procedure off. AfxWndProc then stays in
// the chain and, finding no object, uses DefWindowProcA.
HWND CWnd::UnsubclassWindow()
{
    if (m_pfnSuper && m_hWnd && (WNDPROC)::GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC) == AfxWndProc)
        ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
    m_pfnSuper = NULL;
    return Detach();
}

// The system calls this before the new window gets WM_NCCREATE, so the object sees its creation
// messages too.
LRESULT CALLBACK CWnd::CbtHook(int nCode, WPARAM wParam, LPARAM lParam)
{
    if (nCode == HCBT_CREATEWND && t_state.pWndInit)
    {
        CWnd* pWnd = t_state.pWndInit;
        // Cleared at once so that only one window is taken: children made during the parent's
        // WM_CREATE must not be joined to the parent's object.
        t_state.pWndInit = nullptr;
        HWND hWnd = (HWND)wParam;
        pWnd->JoinHandle(hWnd);
        pWnd->m_pfnSuper = (WNDPROC)::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)AfxWndProc);
    }
    return ::CallNextHookEx(t_state.hHookCbt, nCode, wParam, lParam);
}

// Nested creations share one hook. A window made inside another's WM_CREATE finds the hook set and
// pWndInit already empty, puts itself there and removes the hook when done; the outer call then
// finds no hook to remove.
void CWnd::HookWindowCreate()
{
    if (!t_state.hHookCbt)
        t_state.hHookCbt = ::SetWindowsHookExA(WH_CBT, CbtHook, NULL, ::GetCurrentThreadId());
    t_state.pWndInit = this;
}

BOOL CWnd::UnhookWindowCreate()
{
    if (t_state.hHookCbt)
    {
        ::UnhookWindowsHookEx(t_state.hHookCbt);
        t_state.hHookCbt = nullptr;
    }
    // Null means that CbtHook took the object. Clearing the pointer keeps a failed creation from
    // joining this object to an unrelated later window.
    BOOL bJoined = t_state.pWndInit == nullptr;
    t_state.pWndInit = nullptr;
    return bJoined;
}

// Equal arguments give the same name and so the same class. The returned pointer stays valid
// because map nodes do not move when others are added; it is null if registration fails.
const char* CWnd::AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    // One class per combination, named after it; the names live as long as the program.
    static std::map<std::string, std::string> s_names;
    char name[128];
    snprintf(name, sizeof name, "ClasslibWnd:%x:%p:%p:%p", nClassStyle, (void*)hCursor, (void*)hbrBackground,
             (void*)hIcon);
    auto it = s_names.find(name);
    if (it != s_names.end())
        return it->second.c_str();
    WNDCLASSA wc = {};
    wc.style = nClassStyle;
    wc.lpfnWndProc = ::DefWindowProcA; // every window of the class is joined and subclassed at creation
    wc.hInstance = ::GetModuleHandleA(NULL);
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.hIcon = hIcon;
    wc.lpszClassName = name;
    WNDCLASSA existing;
    // The class may exist although s_names lacks it, and RegisterClassA fails for a name already
    // registered.
    if (!::GetClassInfoA(wc.hInstance, name, &existing) && !::RegisterClassA(&wc))
        return nullptr;
    return s_names.emplace(name, name).first->second.c_str();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!cs.lpszClass)
    {
        static const char* s_default = nullptr;
        // The name is stored only after success, so a failed registration is tried again at the
        // next creation.
        if (!s_default)
        {
            WNDCLASSA wc = {};
            wc.style = CS_DBLCLKS;
            wc.lpfnWndProc = ::DefWindowProcA;
            wc.hInstance = ::GetModuleHandleA(NULL);
            wc.hCursor = ::LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
            wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
            wc.lpszClassName = kDefaultClass;
            WNDCLASSA existing;
            if (::GetClassInfoA(wc.hInstance, kDefaultClass, &existing) || ::RegisterClassA(&wc))
                s_default = kDefaultClass;
        }
        cs.lpszClass = s_default;
    }
    return cs.lpszClass != nullptr;
}

BOOL CWnd::Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, void* pContext)
{
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, pContext);
}

// Turns the rectangle into position and size: left 10 and right 110 give x 10 and width 100. nID
// travels in the menu parameter, which the system reads as a control id for child windows and as a
// menu handle otherwise.
BOOL CWnd::CreateEx(DWORD dwExStyle, const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, void* lpParam)
{
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : NULL, (HMENU)(UINT_PTR)nID, lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle, int x,
                    int y, int cx, int cy, HWND hWndParent, HMENU nIDorHMenu, void* lpParam)
{
    if (m_hWnd)
        return FALSE;
    CREATESTRUCTA cs = {};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = dwStyle;
    cs.x = x;
    cs.y = y;
    cs.cx = cx;
    cs.cy = cy;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = ::GetModuleHandleA(NULL);
    cs.lpCreateParams = lpParam;
    // An override may change the fields of cs, since the window is made from them and not from the
    // arguments. After a refusal no WM_NCDESTROY will come, so PostNcDestroy is called here, and
    // an object that deletes itself is gone on return.
    if (!PreCreateWindow(cs))
    {
        PostNcDestroy();
        return FALSE;
    }
    HookWindowCreate();
    // Nothing after this call reads a member: when WM_CREATE fails, PostNcDestroy may have deleted
    // the object before CreateWindowExA returns.
    HWND hWnd = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y, cs.cx, cs.cy,
                                  cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    UnhookWindowCreate();
    // A window that failed in WM_CREATE has been destroyed and has let go of this object already.
    return hWnd != NULL;
}

BOOL CWnd::DestroyWindow()
{
    return m_hWnd && ::DestroyWindow(m_hWnd);
}

// An object made with new can delete itself in its override; the base does nothing, so objects on
// the stack or inside others outlive their window.
void CWnd::PostNcDestroy() {}

// ---- message dispatch ----

LRESULT CALLBACK CWnd::AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = FromHandlePermanent(hWnd);
    if (!pWnd)
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    // Messages nest: a handler that resizes its window receives WM_SIZE inside its own call. The
    // outer message is put back afterwards, so that Default() forwards the right one.
    CurrentMessage saved = pWnd->m_current;
    pWnd->m_current = {message, wParam, lParam};
    LRESULT result = 0;
    try
    {
        result = pWnd->WindowProc(message, wParam, lParam);
    }
    catch (CException* e)
    {
        // No exception may cross the system's window procedure: report it here.
        if (!e->IsKindOf(RUNTIME_CLASS(CUserException)))
            e->ReportError();
        e->Delete();
    }
    if (message == WM_NCDESTROY)
    {
        // The last message: the window lets go of its object, which may delete itself.
        if (pWnd->m_pfnSuper && (WNDPROC)::GetWindowLongPtrA(hWnd, GWLP_WNDPROC) == AfxWndProc)
            ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)pWnd->m_pfnSuper);
        pWnd->m_pfnSuper = NULL;
        pWnd->LeaveHandle();
        pWnd->m_hWnd = NULL;
        pWnd->m_current = saved;
        // Comes last, after the handle is cleared and the map entry removed, because the object
        // may not exist after it.
        pWnd->PostNcDestroy();
        return result;
    }
    pWnd->m_current = saved;
    return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

// TRUE means handled, with *pResult set, and keeps WindowProc from default processing; FALSE
// leaves *pResult untouched.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_COMMAND)
    {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *pResult = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY)
    {
        LRESULT result = 0;
        if (!OnNotify(wParam, lParam, &result))
            return FALSE;
        *pResult = result;
        return TRUE;
    }
    UINT key = message;
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
        key = WM_CTLCOLORMSGBOX; // one entry serves all the WM_CTLCOLOR... messages
    // The search uses key, but the handler is told the real message: WM_CTLCOLORSTATIC (0x138) is
    // found under 0x132 and arrives as 0x138 - 0x132 = 6, which is CTLCOLOR_STATIC.
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(GetMessageMap(), key, 0, 0);
    if (!e)
        return FALSE;
    *pResult = CallWindowHandler(this, e, message, wParam, lParam);
    return TRUE;
}

// m_pfnSuper is the procedure that was replaced at the join, for instance a system control's own;
// an object that was only attached has none.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper)
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Repeats the message as it arrived, so a handler that changes its arguments does not change what
// default processing sees. It has a meaning only while a message is being handled.
LRESULT CWnd::Default()
{
    return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nID = LOWORD(wParam);
    int nCode = HIWORD(wParam);
    if (lParam == 0 || ::GetDlgCtrlID((HWND)lParam) != (int)nID)
    {
        // A menu item, an accelerator or a bar's button (a control of another id): a command that
        // its update handler disables is refused.
        CCmdUI state;
        state.m_nID = nID;
        // FALSE keeps DoUpdate from disabling a command that merely has no update handler.
        state.DoUpdate(this, FALSE);
        if (!state.m_bEnabled)
            return TRUE;
        // An accelerator arrives with 1 in the high word, which would miss the entries that carry
        // CN_COMMAND (0).
        nCode = CN_COMMAND;
    }
    return OnCmdMsg(nID, nCode, NULL, NULL);
}

// Searches only this window's own map and does not go through OnCmdMsg, so a view's document, for
// example, is not asked.
BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* pNMHDR = (NMHDR*)lParam;
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(GetMessageMap(), WM_NOTIFY, pNMHDR->code, (UINT)pNMHDR->idFrom);
    if (!e)
        return FALSE;
    (this->*reinterpret_cast<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(e->pfn))(pNMHDR, pResult);
    return TRUE;
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

// Offers the message to the joined windows from its target up through the parents, hWndStop
// included. GetParent also gives the owner of a popup, so the walk can pass from a popup to its
// owner.
BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg)
{
    for (HWND hWnd = pMsg->hwnd; hWnd; hWnd = ::GetParent(hWnd))
    {
        CWnd* pWnd = FromHandlePermanent(hWnd);
        if (pWnd && pWnd->PreTranslateMessage(pMsg))
            return TRUE;
        if (hWnd == hWndStop)
            break;
    }
    return FALSE;
}

void CWnd::WinHelp(DWORD_PTR dwData, UINT nCmd)
{
    if (CWinApp* pApp = AfxGetApp())
        pApp->WinHelp(dwData, nCmd);
}

// Default handlers: the window's default processing.
int CWnd::OnCreate(LPCREATESTRUCT)
{
    return (int)Default();
}
void CWnd::OnDestroy()
{
    Default();
}
// Default processing of WM_CLOSE destroys the window, so an override that returns without calling
// this keeps it open.
void CWnd::OnClose()
{
    Default();
}
// An override that neither calls this nor opens a paint DC leaves the window invalid, and WM_PAINT
// keeps coming.
void CWnd::OnPaint()
{
    Default();
}
void CWnd::OnSize(UINT, int, int)
{
    Default();
}
void CWnd::OnTimer(UINT_PTR)
{
    Default();
}
void CWnd::OnGetMinMaxInfo(MINMAXINFO*)
{
    Default();
}
void CWnd::OnContextMenu(CWnd*, POINT)
{
    Default();
}
BOOL CWnd::OnHelpInfo(HELPINFO*)
{
    return (BOOL)Default();
}
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT)
{
    Default();
}
// The system paints the control's background with the returned brush, so an override must return
// one that outlives the call.
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT)
{
    return (HBRUSH)Default();
}
void CWnd::OnLButtonDown(UINT, POINT)
{
    Default();
}
void CWnd::OnLButtonUp(UINT, POINT)
{
    Default();
}
void CWnd::OnLButtonDblClk(UINT, POINT)
{
    Default();
}
void CWnd::OnRButtonDown(UINT, POINT)
{
    Default();
}
void CWnd::OnMouseMove(UINT, POINT)
{
    Default();
}
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT)
{
    return (BOOL)Default();
}
void CWnd::OnKeyDown(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnCaptureChanged(CWnd*)
{
    Default();
}
BOOL CWnd::OnEraseBkgnd(CDC*)
{
    return (BOOL)Default();
}

// ---- operations ----

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

void CWnd::SetWindowText(const char* lpszString)
{
    ::SetWindowTextA(m_hWnd, lpszString ? lpszString : "");
}

CString CWnd::GetWindowText() const
{
    CString s;
    GetWindowText(s);
    return s;
}

void CWnd::GetWindowText(CString& rString) const
{
    // The reported length may exceed the real one; n + 1 counts the terminating null, and
    // ReleaseBuffer then settles the length from the text.
    int n = ::GetWindowTextLengthA(m_hWnd);
    char* p = rString.GetBuffer(n);
    ::GetWindowTextA(m_hWnd, p, n + 1);
    rString.ReleaseBuffer();
}

int CWnd::GetWindowTextLength() const
{
    return ::GetWindowTextLengthA(m_hWnd);
}

CWnd* CWnd::GetDlgItem(int nID) const
{
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}

int CWnd::GetDlgCtrlID() const
{
    return ::GetDlgCtrlID(m_hWnd);
}

void CWnd::SetDlgItemText(int nID, const char* lpszString)
{
    ::SetDlgItemTextA(m_hWnd, nID, lpszString ? lpszString : "");
}

CString CWnd::GetDlgItemText(int nID) const
{
    HWND hItem = ::GetDlgItem(m_hWnd, nID);
    // The wrapper on the stack is marked temporary, so its destructor leaves the control alone,
    // and the handle maps are not touched.
    return hItem ? CWnd(hItem).GetWindowText() : CString();
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned)
{
    ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned);
}

UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const
{
    return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck)
{
    ::CheckDlgButton(m_hWnd, nIDButton, nCheck);
}

UINT CWnd::IsDlgButtonChecked(int nIDButton) const
{
    return ::IsDlgButtonChecked(m_hWnd, nIDButton);
}

BOOL CWnd::EnableWindow(BOOL bEnable)
{
    return ::EnableWindow(m_hWnd, bEnable);
}

BOOL CWnd::IsWindowEnabled() const
{
    return ::IsWindowEnabled(m_hWnd);
}

BOOL CWnd::ShowWindow(int nCmdShow)
{
    return ::ShowWindow(m_hWnd, nCmdShow);
}

BOOL CWnd::IsWindowVisible() const
{
    return ::IsWindowVisible(m_hWnd);
}

void CWnd::UpdateWindow()
{
    ::UpdateWindow(m_hWnd);
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

void CWnd::MoveWindow(const RECT& rect, BOOL bRepaint)
{
    MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, bRepaint);
}

// A null pWndInsertAfter means HWND_TOP, which raises the window unless nFlags has SWP_NOZORDER.
BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : NULL, x, y, cx, cy, nFlags);
}

void CWnd::GetClientRect(RECT* lpRect) const
{
    ::GetClientRect(m_hWnd, lpRect);
}

void CWnd::GetWindowRect(RECT* lpRect) const
{
    ::GetWindowRect(m_hWnd, lpRect);
}

void CWnd::ClientToScreen(POINT* lpPoint) const
{
    ::ClientToScreen(m_hWnd, lpPoint);
}

// A count of 2 makes MapWindowPoints treat the points as a rectangle, so left and right stay in
// order in a mirrored window.
void CWnd::ClientToScreen(RECT* lpRect) const
{
    ::MapWindowPoints(m_hWnd, NULL, (POINT*)lpRect, 2);
}

void CWnd::ScreenToClient(POINT* lpPoint) const
{
    ::ScreenToClient(m_hWnd, lpPoint);
}

void CWnd::ScreenToClient(RECT* lpRect) const
{
    ::MapWindowPoints(NULL, m_hWnd, (POINT*)lpRect, 2);
}

void CWnd::Invalidate(BOOL bErase)
{
    ::InvalidateRect(m_hWnd, NULL, bErase);
}

void CWnd::InvalidateRect(const RECT* lpRect, BOOL bErase)
{
    ::InvalidateRect(m_hWnd, lpRect, bErase);
}

CWnd* CWnd::SetFocus()
{
    return FromHandle(::SetFocus(m_hWnd));
}

CWnd* CWnd::GetFocus()
{
    return FromHandle(::GetFocus());
}

CWnd* CWnd::GetParent() const
{
    return FromHandle(::GetParent(m_hWnd));
}

CWnd* CWnd::GetOwner() const
{
    return FromHandle(::GetWindow(m_hWnd, GW_OWNER));
}

// Starts at the parent, so a frame does not find itself. Only joined frames can match, because the
// wrappers FromHandle makes are plain CWnd objects.
CFrameWnd* CWnd::GetParentFrame() const
{
    for (HWND hWnd = ::GetParent(m_hWnd); hWnd; hWnd = ::GetParent(hWnd))
    {
        CWnd* pWnd = FromHandlePermanent(hWnd);
        if (pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            return static_cast<CFrameWnd*>(pWnd);
    }
    return nullptr;
}

CWnd* CWnd::GetTopLevelParent() const
{
    return FromHandle(::GetAncestor(m_hWnd, GA_ROOT));
}

DWORD CWnd::GetStyle() const
{
    return (DWORD)::GetWindowLongA(m_hWnd, GWL_STYLE);
}

DWORD CWnd::GetExStyle() const
{
    return (DWORD)::GetWindowLongA(m_hWnd, GWL_EXSTYLE);
}

namespace {
// Removes first and adds after, so a bit in both masks ends up set: 0x50000000 without 0x10000000
// and with 0x00800000 gives 0x40800000. FALSE means that the style was already as asked. A change
// to the frame needs SWP_FRAMECHANGED in nFlags to show.
BOOL ModifyLong(HWND hWnd, int nIndex, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD dwStyle = (DWORD)::GetWindowLongA(hWnd, nIndex);
    DWORD dwNewStyle = (dwStyle & ~dwRemove) | dwAdd;
    if (dwStyle == dwNewStyle)
        return FALSE;
    ::SetWindowLongA(hWnd, nIndex, (LONG)dwNewStyle);
    if (nFlags)
        ::SetWindowPos(hWnd, NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}
} // namespace

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyLong(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyLong(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

// The window uses the font without owning it, so the caller must keep it alive as long as the
// window uses it.
void CWnd::SetFont(HFONT hFont, BOOL bRedraw)
{
    SendMessage(WM_SETFONT, (WPARAM)hFont, bRedraw);
}

HFONT CWnd::GetFont() const
{
    return (HFONT)SendMessage(WM_GETFONT);
}

// With no callback given, the ticks arrive as WM_TIMER messages for an ON_WM_TIMER entry; 0 means
// that no timer was made.
UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse)
{
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, NULL);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent)
{
    return ::KillTimer(m_hWnd, nIDEvent);
}

HMENU CWnd::GetMenu() const
{
    return ::GetMenu(m_hWnd);
}

BOOL CWnd::SetMenu(HMENU hMenu)
{
    return ::SetMenu(m_hWnd, hMenu);
}

void CWnd::DrawMenuBar()
{
    ::DrawMenuBar(m_hWnd);
}

HMENU CWnd::GetSystemMenu(BOOL bRevert) const
{
    return ::GetSystemMenu(m_hWnd, bRevert);
}

CWnd* CWnd::SetCapture()
{
    return FromHandle(::SetCapture(m_hWnd));
}

CDC* CWnd::GetDCEx(HRGN hrgnClip, DWORD flags)
{
    return CDC::FromHandle(::GetDCEx(m_hWnd, hrgnClip, flags));
}

// Gives back only the system's DC, which must come from this same window; the CDC object is not
// deleted here.
int CWnd::ReleaseDC(CDC* pDC)
{
    return pDC ? ::ReleaseDC(m_hWnd, pDC->m_hDC) : 0;
}

int CWnd::MessageBox(const char* lpszText, const char* lpszCaption, UINT nType)
{
    return ::MessageBoxA(m_hWnd, lpszText, lpszCaption ? lpszCaption : AfxGetAppName(), nType);
}

BOOL CWnd::IsChild(const CWnd* pWnd) const
{
    return pWnd && ::IsChild(m_hWnd, pWnd->m_hWnd);
}

CWnd* CWnd::GetWindow(UINT nCmd) const
{
    return FromHandle(::GetWindow(m_hWnd, nCmd));
}

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    HWND hOwner = pAlternateOwner ? pAlternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
    RECT rcArea, rc;
    if (hOwner)
        ::GetWindowRect(hOwner, &rcArea);
    else
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &rcArea, 0);
    ::GetWindowRect(m_hWnd, &rc);
    // The middle of the area less half the window: an area from 0 to 1920 and a width of 400 give
    // (0 + 1920 - 400) / 2 = 760.
    int x = (rcArea.left + rcArea.right - (rc.right - rc.left)) / 2;
    int y = (rcArea.top + rcArea.bottom - (rc.bottom - rc.top)) / 2;
    ::SetWindowPos(m_hWnd, NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Each child gets the message before its own children do. The stack wrapper lets the recursion
// work on windows that have no object, without filling the temporary map.
void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep)
{
    for (HWND hChild = ::GetTopWindow(m_hWnd); hChild; hChild = ::GetNextWindow(hChild, GW_HWNDNEXT))
    {
        ::SendMessageA(hChild, message, wParam, lParam);
        if (bDeep && ::GetTopWindow(hChild))
            CWnd(hChild).SendMessageToDescendants(message, wParam, lParam, TRUE);
    }
}
