// Message maps: a class's handlers as a plain table of entries, searched from the class to its
// bases. A class that handles messages puts DECLARE_MESSAGE_MAP() in its body and, in one source
// file:
//
//     BEGIN_MESSAGE_MAP(CMyView, CView)
//         ON_WM_SIZE()                          // void OnSize(UINT nType, int cx, int cy)
//         ON_COMMAND(ID_FILE_SAVE, OnSave)      // void OnSave()
//     END_MESSAGE_MAP()
//
// Each macro names the handler's signature in the comment beside it; the compiler checks it.
// A handler of the base class that the map does not name is not called: the message goes on to
// the window's default processing (Default()).
#pragma once
#include <windows.h>

class CCmdTarget;
class CCmdUI;
class CWnd;
class CDC;

// How an entry calls its handler.
enum AfxSig : UINT
{
    AfxSig_end = 0,
    AfxSig_v,          // void ()
    AfxSig_vu,         // void (UINT nID)
    AfxSig_cmdui,      // void (CCmdUI*)
    AfxSig_cmduiu,     // void (CCmdUI*, UINT nID)  (not used: update ranges give the id in CCmdUI)
    AfxSig_notify,     // void (NMHDR*, LRESULT*)
    AfxSig_lwl,        // LRESULT (WPARAM, LPARAM)
    AfxSig_create,     // int (LPCREATESTRUCT)
    AfxSig_size,       // void (UINT nType, int cx, int cy)
    AfxSig_timer,      // void (UINT_PTR nIDEvent)
    AfxSig_minmax,     // void (MINMAXINFO*)
    AfxSig_ctxmenu,    // void (CWnd* pWnd, POINT pos)
    AfxSig_helpinfo,   // BOOL (HELPINFO*)
    AfxSig_drawitem,   // void (int nIDCtl, LPDRAWITEMSTRUCT)
    AfxSig_ctlcolor,   // HBRUSH (CDC* pDC, CWnd* pWnd, UINT nCtlColor)
    AfxSig_mouse,      // void (UINT nFlags, POINT point)
    AfxSig_setcursor,  // BOOL (CWnd* pWnd, UINT nHitTest, UINT message)
    AfxSig_key,        // void (UINT nChar, UINT nRepCnt, UINT nFlags)
    AfxSig_wnd,        // void (CWnd* pWnd)
    AfxSig_erasebkgnd, // BOOL (CDC* pDC)
};

// Notification code of command entries that handle a command (also BN_CLICKED, which is 0) and of
// entries that update its user-interface element.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI ((UINT)-1)

typedef void (CCmdTarget::*AFX_PMSG)();

struct AFX_MSGMAP_ENTRY
{
    UINT nMessage;     // WM_..., WM_COMMAND, WM_NOTIFY; 0xC000 with pnRegistered for registered ones
    UINT nCode;        // notification code (WM_COMMAND, WM_NOTIFY)
    UINT nID;          // control or command id, first of a range
    UINT nLastID;      // last of the range
    AfxSig nSig;
    AFX_PMSG pfn;
    const UINT* pnRegistered; // the variable holding a registered message's number
};

struct AFX_MSGMAP
{
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// The number that ON_REGISTERED_MESSAGE entries carry in nMessage.
#define AFX_REGISTERED_MESSAGE 0xC000

#define DECLARE_MESSAGE_MAP() \
protected: \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass) \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() \
    { \
        typedef theClass ThisClass; \
        typedef baseClass TheBaseClass; \
        static const AFX_MSGMAP_ENTRY entries[] = {

#define END_MESSAGE_MAP() \
            {0, 0, 0, 0, AfxSig_end, nullptr, nullptr}}; \
        static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries}; \
        return &map; \
    }

// Converts a handler of the class being mapped to the table's type after checking its signature.
#define AFX_HANDLER(type, member) reinterpret_cast<AFX_PMSG>(static_cast<type>(&ThisClass::member))

// Commands (menus, accelerators, buttons).
#define ON_COMMAND(id, fn) /* void fn() */ \
    {WM_COMMAND, CN_COMMAND, (UINT)(id), (UINT)(id), AfxSig_v, AFX_HANDLER(void (CCmdTarget::*)(), fn), nullptr},
#define ON_COMMAND_RANGE(first, last, fn) /* void fn(UINT nID) */ \
    {WM_COMMAND, CN_COMMAND, (UINT)(first), (UINT)(last), AfxSig_vu, \
     AFX_HANDLER(void (CCmdTarget::*)(UINT), fn), nullptr},
#define ON_UPDATE_COMMAND_UI(id, fn) /* void fn(CCmdUI* pCmdUI) */ \
    {WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(id), (UINT)(id), AfxSig_cmdui, \
     AFX_HANDLER(void (CCmdTarget::*)(CCmdUI*), fn), nullptr},
#define ON_UPDATE_COMMAND_UI_RANGE(first, last, fn) /* void fn(CCmdUI* pCmdUI) */ \
    {WM_COMMAND, CN_UPDATE_COMMAND_UI, (UINT)(first), (UINT)(last), AfxSig_cmdui, \
     AFX_HANDLER(void (CCmdTarget::*)(CCmdUI*), fn), nullptr},

// Control notifications through WM_COMMAND.
#define ON_CONTROL(code, id, fn) /* void fn() */ \
    {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(id), AfxSig_v, AFX_HANDLER(void (CCmdTarget::*)(), fn), nullptr},
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)

// Control notifications through WM_NOTIFY.
#define ON_NOTIFY(code, id, fn) /* void fn(NMHDR* pNMHDR, LRESULT* pResult) */ \
    {WM_NOTIFY, (UINT)(code), (UINT)(id), (UINT)(id), AfxSig_notify, \
     AFX_HANDLER(void (CCmdTarget::*)(NMHDR*, LRESULT*), fn), nullptr},

// Any message, and messages numbered by RegisterWindowMessage (the variable holds the number).
#define ON_MESSAGE(message, fn) /* LRESULT fn(WPARAM, LPARAM) */ \
    {(UINT)(message), 0, 0, 0, AfxSig_lwl, AFX_HANDLER(LRESULT (CCmdTarget::*)(WPARAM, LPARAM), fn), nullptr},
#define ON_REGISTERED_MESSAGE(nMessageVariable, fn) /* LRESULT fn(WPARAM, LPARAM) */ \
    {AFX_REGISTERED_MESSAGE, 0, 0, 0, AfxSig_lwl, \
     AFX_HANDLER(LRESULT (CCmdTarget::*)(WPARAM, LPARAM), fn), &(nMessageVariable)},

// Window messages, each calling the handler of the same name.
#define AFX_WM_ENTRY(msg, sig, type, fn) {(UINT)(msg), 0, 0, 0, sig, AFX_HANDLER(type, fn), nullptr},
#define ON_WM_CREATE() /* int OnCreate(LPCREATESTRUCT) */ \
    AFX_WM_ENTRY(WM_CREATE, AfxSig_create, int (CWnd::*)(LPCREATESTRUCT), OnCreate)
#define ON_WM_DESTROY() /* void OnDestroy() */ AFX_WM_ENTRY(WM_DESTROY, AfxSig_v, void (CWnd::*)(), OnDestroy)
#define ON_WM_CLOSE() /* void OnClose() */ AFX_WM_ENTRY(WM_CLOSE, AfxSig_v, void (CWnd::*)(), OnClose)
#define ON_WM_PAINT() /* void OnPaint() */ AFX_WM_ENTRY(WM_PAINT, AfxSig_v, void (CWnd::*)(), OnPaint)
#define ON_WM_SIZE() /* void OnSize(UINT nType, int cx, int cy) */ \
    AFX_WM_ENTRY(WM_SIZE, AfxSig_size, void (CWnd::*)(UINT, int, int), OnSize)
#define ON_WM_TIMER() /* void OnTimer(UINT_PTR nIDEvent) */ \
    AFX_WM_ENTRY(WM_TIMER, AfxSig_timer, void (CWnd::*)(UINT_PTR), OnTimer)
#define ON_WM_GETMINMAXINFO() /* void OnGetMinMaxInfo(MINMAXINFO*) */ \
    AFX_WM_ENTRY(WM_GETMINMAXINFO, AfxSig_minmax, void (CWnd::*)(MINMAXINFO*), OnGetMinMaxInfo)
#define ON_WM_CONTEXTMENU() /* void OnContextMenu(CWnd* pWnd, POINT pos) */ \
    AFX_WM_ENTRY(WM_CONTEXTMENU, AfxSig_ctxmenu, void (CWnd::*)(CWnd*, POINT), OnContextMenu)
#define ON_WM_HELPINFO() /* BOOL OnHelpInfo(HELPINFO*) */ \
    AFX_WM_ENTRY(WM_HELP, AfxSig_helpinfo, BOOL (CWnd::*)(HELPINFO*), OnHelpInfo)
#define ON_WM_DRAWITEM() /* void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT) */ \
    AFX_WM_ENTRY(WM_DRAWITEM, AfxSig_drawitem, void (CWnd::*)(int, LPDRAWITEMSTRUCT), OnDrawItem)
// All WM_CTLCOLOR... messages; nCtlColor is CTLCOLOR_EDIT, CTLCOLOR_STATIC, ... (WM_CTLCOLORx - 0x132).
#define ON_WM_CTLCOLOR() /* HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) */ \
    AFX_WM_ENTRY(WM_CTLCOLORMSGBOX, AfxSig_ctlcolor, HBRUSH (CWnd::*)(CDC*, CWnd*, UINT), OnCtlColor)
#define ON_WM_LBUTTONDOWN() /* void OnLButtonDown(UINT nFlags, POINT point) */ \
    AFX_WM_ENTRY(WM_LBUTTONDOWN, AfxSig_mouse, void (CWnd::*)(UINT, POINT), OnLButtonDown)
#define ON_WM_LBUTTONUP() /* void OnLButtonUp(UINT nFlags, POINT point) */ \
    AFX_WM_ENTRY(WM_LBUTTONUP, AfxSig_mouse, void (CWnd::*)(UINT, POINT), OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() /* void OnLButtonDblClk(UINT nFlags, POINT point) */ \
    AFX_WM_ENTRY(WM_LBUTTONDBLCLK, AfxSig_mouse, void (CWnd::*)(UINT, POINT), OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() /* void OnRButtonDown(UINT nFlags, POINT point) */ \
    AFX_WM_ENTRY(WM_RBUTTONDOWN, AfxSig_mouse, void (CWnd::*)(UINT, POINT), OnRButtonDown)
#define ON_WM_MOUSEMOVE() /* void OnMouseMove(UINT nFlags, POINT point) */ \
    AFX_WM_ENTRY(WM_MOUSEMOVE, AfxSig_mouse, void (CWnd::*)(UINT, POINT), OnMouseMove)
#define ON_WM_SETCURSOR() /* BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) */ \
    AFX_WM_ENTRY(WM_SETCURSOR, AfxSig_setcursor, BOOL (CWnd::*)(CWnd*, UINT, UINT), OnSetCursor)
#define ON_WM_KEYDOWN() /* void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) */ \
    AFX_WM_ENTRY(WM_KEYDOWN, AfxSig_key, void (CWnd::*)(UINT, UINT, UINT), OnKeyDown)
#define ON_WM_CAPTURECHANGED() /* void OnCaptureChanged(CWnd* pWnd) */ \
    AFX_WM_ENTRY(WM_CAPTURECHANGED, AfxSig_wnd, void (CWnd::*)(CWnd*), OnCaptureChanged)
#define ON_WM_ERASEBKGND() /* BOOL OnEraseBkgnd(CDC* pDC) */ \
    AFX_WM_ENTRY(WM_ERASEBKGND, AfxSig_erasebkgnd, BOOL (CWnd::*)(CDC*), OnEraseBkgnd)
