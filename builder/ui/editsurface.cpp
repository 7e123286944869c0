// The editing surface: selection rules, moving, rubber band, resizing, keys, the context menu and
// the alignment commands, and the keyboard filter that brings keys of a modal dialog loop here.
#include "editsurface.h"
#include "layout_ids.h"
#include "msgmap.h"
#include <richedit.h>
#include <algorithm>
#include <cstdlib>

// Lets the user select, move, size and align the layout objects on a dialog. LoadLayout makes the
// objects, OnInitDialog their windows, and StoreLayout carries rectangles and styles between the
// objects and a layout array. Mouse input on objects arrives through OnDlgObjMouse and on bare
// ground through the message map; either may begin a rubber band, and a press on an object may
// begin a move or a resize. Each drag captures the mouse, draws inverted outlines and changes the
// objects only at its end. Keys from object windows come back through a message hook shared by all
// surfaces of the process.
UINT CDlgEditSurface::s_nKeyMessage = 0;

namespace {

// Counts the surfaces with a window: the first installs the hook, the last one destroyed removes
// it.
int g_nHookUsers = 0;
HHOOK g_hKeyHook = NULL;
int g_bClassesRegistered = 0;

// Keys of object windows and frames go to the surface while a modal dialog loop runs (the Page
// Options dialog), unless the object property dialog is open and needs them itself.
LRESULT CALLBACK KeyFilterHookProc(int nCode, WPARAM wParam, LPARAM lParam)
{
    if (nCode < 0)
        return ::CallNextHookEx(g_hKeyHook, nCode, wParam, lParam);
    MSG* pMsg = reinterpret_cast<MSG*>(lParam);
    // The object windows drop WM_KEYDOWN, so the key is posted to their parent, the surface.
    // Returning 1 keeps the dialog loop from using it as well, for instance to move the focus with
    // an arrow key.
    if (nCode == MSGF_DIALOGBOX && !PropertiesDialogOpen && pMsg->message == WM_KEYDOWN &&
        DlgObjFromWindow(pMsg->hwnd))
    {
        ::PostMessageA(::GetParent(pMsg->hwnd), CDlgEditSurface::s_nKeyMessage, pMsg->wParam, pMsg->lParam);
        return 1;
    }
    return 0;
}

// Must run before the first frame or progress bar is created, since both use class names
// registered here.
void RegisterEditorClasses()
{
    if (g_bClassesRegistered)
        return;
    WNDCLASSA wc = {};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = SelFrameWndProc;
    wc.hInstance = ::GetModuleHandleA(NULL);
    wc.hbrBackground = (HBRUSH)(INT_PTR)(COLOR_WINDOWTEXT + 1);
    wc.lpszClassName = "VrTBSelFrame";
    ::RegisterClassA(&wc);
    // The system's progress bar with double-clicks, so that they reach the object.
    WNDCLASSA pc = {};
    // A copy of the system class under its own name, so that other progress bars in the process
    // keep their behaviour.
    if (::GetClassInfoA(NULL, PROGRESS_CLASSA, &pc))
    {
        pc.style |= CS_DBLCLKS;
        pc.hInstance = ::GetModuleHandleA(NULL);
        pc.lpszClassName = "VrDlgObjProgressBar";
        ::RegisterClassA(&pc);
    }
    // The hook posts this message, so OnInitDialog registers it before installing the hook.
    CDlgEditSurface::s_nKeyMessage = ::RegisterWindowMessageA("KdDlgKeyPressed");
    g_bClassesRegistered = 1;
}

BOOL KeyHeld(int nVirtKey)
{
    // The high bit of the key state means that the key is down.
    return (::GetKeyState(nVirtKey) & 0x8000) != 0;
}

} // namespace

BEGIN_MESSAGE_MAP(CDlgEditSurface, CDialog)
    ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDownMsg)
    ON_MESSAGE(WM_MOUSEMOVE, OnMouseMoveMsg)
    ON_MESSAGE(WM_LBUTTONUP, OnLButtonUpMsg)
    ON_MESSAGE(WM_SETCURSOR, OnSetCursorMsg)
    ON_MESSAGE(WM_DESTROY, OnDestroyMsg)
    ON_MESSAGE(WM_KEYDOWN, OnKeyPressed)
    ON_REGISTERED_MESSAGE(s_nKeyMessage, OnKeyPressed)
    ON_COMMAND_RANGE(ID_LAYOUT_SAME_WIDTH, ID_LAYOUT_CENTER_V, OnAlignCommand)
    ON_COMMAND(ID_LAYOUT_PROPERTIES, OnPropertiesCommand)
END_MESSAGE_MAP()

CDlgEditSurface::CDlgEditSurface() {}

CDlgEditSurface::~CDlgEditSurface()
{
    RemoveAllObjects();
}

CDlgEditSurface* CDlgEditSurface::FromSurfaceWindow(HWND hWnd)
{
    // The first surface sets the flag while it initialises, so before that no window can be one.
    if (!hWnd || !g_bClassesRegistered)
        return NULL;
    // Room for the six characters of the dialog class and its terminator. A longer name is cut to
    // seven characters and so cannot match.
    char szClass[8];
    // Only dialogs carry the surface in their user slot.
    if (!::GetClassNameA(hWnd, szClass, sizeof(szClass)) || lstrcmpA(szClass, "#32770") != 0)
        return NULL;
    CDlgEditSurface* pSurface = reinterpret_cast<CDlgEditSurface*>(::GetWindowLongPtrA(hWnd, DWLP_USER));
    return pSurface && pSurface->m_hWnd == hWnd ? pSurface : NULL;
}

// The surface owns its objects; pointers to them are invalid after this.
void CDlgEditSurface::RemoveAllObjects()
{
    for (CDlgObj* pObj : m_objects)
        delete pObj;
    m_objects.clear();
}

void CDlgEditSurface::LoadLayout(const CInstWizControlArray& layout)
{
    RemoveAllObjects();
    for (INT_PTR i = 0; i < layout.GetSize(); i++)
    {
        const CInstWizControl* pCtl = layout[i];
        // Null for a kind the editor does not show. Such entries stay in the layout array, where
        // StoreLayout passes over them too.
        CDlgObj* pObj = CreateDlgObj(pCtl->m_wKind);
        if (!pObj)
            continue;
        pObj->SetLayout(pCtl->m_wId, pCtl->m_dwStyle, pCtl->m_dwExStyle, pCtl->m_dwFlags, pCtl->m_rect);
        m_objects.push_back(pObj);
    }
}

BOOL CDlgEditSurface::OnInitDialog()
{
    CDialog::OnInitDialog();
    ::SetWindowLongPtrA(m_hWnd, DWLP_USER, (LONG_PTR)this);
    // The user slot and the classes must be ready before the objects are created: a rich edit asks
    // FromSurfaceWindow for its colours during Create.
    RegisterEditorClasses();
    if (g_nHookUsers == 0)
        g_hKeyHook = ::SetWindowsHookExA(WH_MSGFILTER, KeyFilterHookProc, NULL, ::GetCurrentThreadId());
    g_nHookUsers++;
    for (CDlgObj* pObj : m_objects)
        pObj->Create(m_hWnd, m_hFont);
    SetKeyFocus(NULL);
    // FALSE tells the dialog manager to leave the focus where SetKeyFocus put it.
    return FALSE;
}

LRESULT CDlgEditSurface::OnDestroyMsg(WPARAM, LPARAM)
{
    LRESULT r = Default();
    if (g_nHookUsers > 0 && --g_nHookUsers == 0 && g_hKeyHook)
    {
        ::UnhookWindowsHookEx(g_hKeyHook);
        g_hKeyHook = NULL;
    }
    return r;
}

// With bCapture the windows' state goes into the layout; without it the layout's rectangles go
// onto the objects, and styles are left alone.
void CDlgEditSurface::StoreLayout(CInstWizControlArray& layout, BOOL bCapture)
{
    if (!m_hWnd)
        return;
    for (INT_PTR i = 0; i < layout.GetSize(); i++)
    {
        CInstWizControl* pCtl = layout[i];
        // An entry of a kind the editor does not show is neither shown nor changed.
        if (!IsDlgObjKind(pCtl->m_wKind))
            continue;
        // Entries of one id are matched to the objects of that id in layout order, so that
        // controls sharing an id each keep their own rectangle and style.
        int nSame = 0;
        for (INT_PTR j = 0; j < i; j++)
            if (layout[j]->m_wId == pCtl->m_wId && IsDlgObjKind(layout[j]->m_wKind))
                nSame++;
        CDlgObj* pObj = NULL;
        // The count runs down over matching objects. For the second entry of an id nSame is 1: the
        // first match lowers it to 0 and the second is taken.
        for (CDlgObj* p : m_objects)
            if (p->m_nId == (int)pCtl->m_wId && nSame-- == 0)
            {
                pObj = p;
                break;
            }
        HWND hWnd = pObj ? pObj->m_hWnd : ::GetDlgItem(m_hWnd, pCtl->m_wId);
        if (!hWnd)
            continue;
        CDlgObj* pCarried = DlgObjFromWindow(hWnd);
        if (bCapture)
        {
            ::GetWindowRect(hWnd, &pCtl->m_rect);
            ::MapWindowPoints(NULL, m_hWnd, reinterpret_cast<POINT*>(&pCtl->m_rect), 2);
            if (pCarried)
            {
                // The window's own style differs from the wanted one, because Create removes
                // WS_DISABLED and adds WS_VISIBLE.
                pCtl->m_dwStyle = pCarried->m_dwStyle;
                pCtl->m_dwExStyle = pCarried->m_dwExStyle;
            }
            else
            {
                pCtl->m_dwStyle = (DWORD)::GetWindowLongA(hWnd, GWL_STYLE);
                pCtl->m_dwExStyle = (DWORD)::GetWindowLongA(hWnd, GWL_EXSTYLE);
            }
        }
        else if (pCarried)
            pCarried->SetRect(pCtl->m_rect);
    }
}

int CDlgEditSurface::CountSelected() const
{
    int n = 0;
    for (CDlgObj* p : m_objects)
        n += p->m_bSelected ? 1 : 0;
    return n;
}

// Objects already selected are passed over; the first one newly selected becomes primary.
void CDlgEditSurface::SelectAll()
{
    BOOL bFirst = TRUE;
    for (CDlgObj* p : m_objects)
        if (!p->m_bSelected)
        {
            p->Select(bFirst);
            bFirst = FALSE;
        }
}

void CDlgEditSurface::DeselectAll()
{
    for (CDlgObj* p : m_objects)
        p->Deselect();
}

void CDlgEditSurface::ClearPrimaries()
{
    for (CDlgObj* p : m_objects)
        p->ClearPrimary();
}

void CDlgEditSurface::MoveSelectedBy(int dx, int dy)
{
    for (CDlgObj* p : m_objects)
        if (p->m_bSelected)
            p->MoveBy(dx, dy);
}

void CDlgEditSurface::GrowSelectionBy(int dx, int dy)
{
    // Sizing by key works on a single object only; with none or several selected nothing happens.
    if (CountSelected() != 1)
        return;
    for (CDlgObj* p : m_objects)
        if (p->m_bSelected)
            p->GrowBy(dx, dy);
}

void CDlgEditSurface::SetKeyFocus(CDlgObj* pObj)
{
    if (m_objects.empty())
        return;
    // If the layout has any object of kind 1, pObj is not used: the focus ends on the last such
    // object that has a window. Otherwise it goes to pObj, or to the first object when pObj is
    // null.
    BOOL bStatic = FALSE;
    for (CDlgObj* p : m_objects)
        if (p->GetKind() == 1)
        {
            bStatic = TRUE;
            if (p->m_hWnd)
                ::SetFocus(p->m_hWnd);
        }
    if (bStatic)
        return;
    CDlgObj* pTarget = pObj ? pObj : m_objects.front();
    if (pTarget->m_hWnd)
        ::SetFocus(pTarget->m_hWnd);
}

// The reference is the primary selected object, or else the first selected one.
void CDlgEditSurface::AlignSelection(int nCode)
{
    CDlgObj* pRef = NULL;
    for (CDlgObj* p : m_objects)
        if (p->m_bSelected && p->m_bPrimary)
        {
            pRef = p;
            break;
        }
    if (!pRef)
        for (CDlgObj* p : m_objects)
            if (p->m_bSelected)
            {
                pRef = p;
                break;
            }
    if (!pRef)
        return;
    // A copy, because the loop below also runs over the reference object itself.
    const RECT ref = pRef->m_rect;
    if (CountSelected() == 1)
    {
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        int w = ref.right - ref.left, h = ref.bottom - ref.top;
        if (nCode == 9)
        {
            // In a client area 300 wide, an object 100 wide belongs at 100; if it stands at 40 it
            // moves by 60.
            int left = (client.right - w) / 2;
            if (left != ref.left)
                pRef->MoveBy(left - ref.left, 0);
        }
        else if (nCode == 10)
        {
            int top = (client.bottom - h) / 2;
            if (top != ref.top)
                pRef->MoveBy(0, top - ref.top);
        }
        // Codes 0 to 8 compare objects with each other, so they do nothing for a single one.
        return;
    }
    for (CDlgObj* p : m_objects)
    {
        if (!p->m_bSelected)
            continue;
        RECT r = p->m_rect;
        int w = r.right - r.left, h = r.bottom - r.top;
        switch (nCode)
        {
        case 0: r.right = r.left + (ref.right - ref.left); break;
        case 1: r.bottom = r.top + (ref.bottom - ref.top); break;
        case 2:
            r.right = r.left + (ref.right - ref.left);
            r.bottom = r.top + (ref.bottom - ref.top);
            break;
        case 3: r.left = ref.left; r.right = r.left + w; break;
        // Centres on the reference: with one from 10 to 110 and a width of 40, left is 10 + 50 -
        // 20 = 40 and right is 80.
        case 4: r.left = ref.left + (ref.right - ref.left) / 2 - w / 2; r.right = r.left + w; break;
        case 5: r.right = ref.right; r.left = r.right - w; break;
        case 6: r.top = ref.top; r.bottom = r.top + h; break;
        case 7: r.top = ref.top + (ref.bottom - ref.top) / 2 - h / 2; r.bottom = r.top + h; break;
        case 8: r.bottom = ref.bottom; r.top = r.bottom - h; break;
        // Goes on to the next object, so the centring codes 9 and 10 leave a multiple selection
        // unmoved.
        default: continue;
        }
        p->SetRect(r);
    }
}

// Handles are numbered row by row from the top left: 0 to 2 on top, 3 left, 4 right, 5 to 7 at the
// bottom. The cursor table, BeginResize and ApplyResizePoint rely on these numbers. In a frame
// from 0 to 112 the middle squares run from 53 to 59.
void CDlgEditSurface::GetHandleRects(const RECT& f, RECT* h)
{
    int cx = (f.left + f.right) / 2, cy = (f.top + f.bottom) / 2;
    const int s = SELFRAME_BAND;
    const RECT all[8] = {{f.left, f.top, f.left + s, f.top + s},
                         {cx - 3, f.top, cx + 3, f.top + s},
                         {f.right - s, f.top, f.right, f.top + s},
                         {f.left, cy - 3, f.left + s, cy + 3},
                         {f.right - s, cy - 3, f.right, cy + 3},
                         {f.left, f.bottom - s, f.left + s, f.bottom},
                         {cx - 3, f.bottom - s, cx + 3, f.bottom},
                         {f.right - s, f.bottom - s, f.right, f.bottom}};
    for (int i = 0; i < 8; i++)
        h[i] = all[i];
}

int CDlgEditSurface::HitTestHandle(const RECT& frame, POINT pt)
{
    // Corners before edge midpoints: the order decides between overlapping squares.
    static const int kOrder[8] = {0, 2, 1, 3, 4, 5, 7, 6};
    RECT handles[8];
    GetHandleRects(frame, handles);
    // Squares overlap in small frames. In a frame 13 high the left middle square covers 3 to 8 and
    // the bottom left one 7 to 12, so y = 8 gives handle 3, which is tried before 5.
    for (int n : kOrder)
        if (::PtInRect(&handles[n], pt))
            return n;
    return -1;
}

CDlgObj* CDlgEditSurface::HitTestObjects(POINT pt, int* pnHandle) const
{
    *pnHandle = -1;
    // The first pass looks for handles of selected objects, which lie outside the object's own
    // rectangle and win over the body of any neighbour beneath them. Both passes run from the last
    // object to the first.
    for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it)
    {
        CDlgObj* p = *it;
        if (!p->m_bSelected)
            continue;
        RECT frame = p->m_rect;
        ::InflateRect(&frame, SELFRAME_BAND, SELFRAME_BAND);
        if (!::PtInRect(&frame, pt))
            continue;
        int h = HitTestHandle(frame, pt);
        if (h != -1)
        {
            *pnHandle = h;
            return p;
        }
    }
    for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it)
        if ((*it)->HitTest(pt.x, pt.y))
            return *it;
    return NULL;
}

void CDlgEditSurface::OnDlgObjMouse(HWND hWnd, UINT message, POINT point, UINT nFlags)
{
    if (!m_hWnd || m_bLocked)
        return;
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN)
        OnActivatePane();
    ::MapWindowPoints(hWnd, m_hWnd, &point, 1);
    int nHandle = -1;
    CDlgObj* r = HitTestObjects(point, &nHandle);
    // A hit on a handle alone is not a hit on the body, so r can be set while this is false.
    BOOL bOnBody = r && r->HitTest(point.x, point.y);
    int nSelected = CountSelected();
    BOOL bShift = (nFlags & MK_SHIFT) != 0, bCtrl = (nFlags & MK_CONTROL) != 0;
    switch (message)
    {
    case WM_MOUSEMOVE:
    {
        if (m_bRubberBand || m_bMovePending || m_bResizing)
        {
            // The capture normally brings these to the surface; keep the drag going either way.
            OnMouseMoveMsg(nFlags, MAKELPARAM(point.x, point.y));
            return;
        }
        LPCSTR cursor = IDC_ARROW;
        if (nHandle != -1 && nSelected == 1)
        {
            static const LPCSTR kHandleCursors[8] = {IDC_SIZENWSE, IDC_SIZENS, IDC_SIZENESW, IDC_SIZEWE,
                                                     IDC_SIZEWE,   IDC_SIZENESW, IDC_SIZENS, IDC_SIZENWSE};
            cursor = kHandleCursors[nHandle];
        }
        else if (bOnBody && r->m_bSelected)
            cursor = IDC_SIZEALL;
        ::SetCursor(::LoadCursorA(NULL, cursor));
        return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        // Resizing needs a single selection; the handles of a multiple selection do not start it.
        if (message == WM_LBUTTONDOWN && nHandle != -1 && nSelected == 1)
        {
            BeginResize(r, nHandle);
            return;
        }
        if (bOnBody)
        {
            // Shift toggles the object, and the one just added becomes primary.
            if (bShift)
            {
                if (r->m_bSelected)
                    r->Deselect();
                else
                {
                    ClearPrimaries();
                    r->Select(TRUE);
                }
            }
            else if (bCtrl)
            {
                // Control never deselects: it adds the object, or makes a selected one primary.
                if (!r->m_bSelected)
                {
                    ClearPrimaries();
                    r->Select(TRUE);
                }
                else if (!r->m_bPrimary)
                {
                    ClearPrimaries();
                    r->SetPrimary();
                }
            }
            else if (!r->m_bSelected)
            {
                DeselectAll();
                r->Select(TRUE);
            }
            // Tested again, because a press with Shift may just have deselected the object.
            if (message == WM_LBUTTONDOWN && r->m_bSelected)
                BeginMove(point);
        }
        else
        {
            if (!bShift && !bCtrl)
                DeselectAll();
            if (message == WM_LBUTTONDOWN)
                BeginRubberBand(point);
        }
        // With nothing hit r is null, and the focus falls back to the rule in SetKeyFocus.
        SetKeyFocus(r);
        return;
    case WM_LBUTTONDBLCLK:
        // Only a double-click on the one selected object opens its properties.
        if (nSelected == 1 && r && r->m_bSelected)
        {
            EnableEditing(FALSE);
            r->EditProperties();
            EnableEditing(TRUE);
        }
        return;
    }
}

LRESULT CDlgEditSurface::OnLButtonDownMsg(WPARAM wParam, LPARAM lParam)
{
    OnActivatePane();
    if (m_bLocked)
        return 0;
    // Shift or Control keeps the selection, so the rubber band adds to it.
    if (!(wParam & (MK_SHIFT | MK_CONTROL)))
        DeselectAll();
    POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    BeginRubberBand(pt);
    return 0;
}

LRESULT CDlgEditSurface::OnMouseMoveMsg(WPARAM, LPARAM lParam)
{
    if (m_bLocked)
        return 0;
    POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    // At most one drag runs at a time, so the order of these tests does not matter.
    if (m_bRubberBand)
        OnRubberBandDrag(pt);
    else if (m_bMovePending)
        OnMoveDrag(pt);
    else if (m_bResizing)
        OnResizeDrag(pt);
    return 0;
}

LRESULT CDlgEditSurface::OnLButtonUpMsg(WPARAM, LPARAM lParam)
{
    if (m_bLocked)
        return 0;
    POINT pt = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
    if (m_bRubberBand)
        EndRubberBand(pt);
    else if (m_bMovePending)
        EndMove(pt);
    else if (m_bResizing)
        EndResize(pt);
    return 0;
}

LRESULT CDlgEditSurface::OnSetCursorMsg(WPARAM, LPARAM lParam)
{
    if (m_bLocked || LOWORD(lParam) != HTCLIENT)
        return Default();
    ::SetCursor(::LoadCursorA(NULL, IDC_ARROW));
    return TRUE;
}

// XOR rectangles on the window's device context, in client coordinates.
void CDlgEditSurface::DrawTrackRect(const RECT& rc)
{
    // A drag to the left or upwards gives swapped edges, so they are put in order first.
    RECT r = {std::min(rc.left, rc.right), std::min(rc.top, rc.bottom), std::max(rc.left, rc.right),
              std::max(rc.top, rc.bottom)};
    // The window's device context starts at the window corner, not at the client area. With the
    // window at 100,100 on screen and its client origin at 103,122, the rectangle shifts by 3,22.
    POINT origin = {0, 0};
    ::MapWindowPoints(m_hWnd, NULL, &origin, 1);
    RECT win;
    ::GetWindowRect(m_hWnd, &win);
    ::OffsetRect(&r, origin.x - win.left, origin.y - win.top);
    // DrawFocusRect inverts pixels, so drawing the same rectangle again erases it. Every drag step
    // relies on this pairing.
    HDC hdc = ::GetWindowDC(m_hWnd);
    ::DrawFocusRect(hdc, &r);
    ::ReleaseDC(m_hWnd, hdc);
}

void CDlgEditSurface::DrawMoveRects(POINT offset)
{
    for (CDlgObj* p : m_objects)
        if (p->m_bSelected)
        {
            RECT r = p->m_rect;
            ::OffsetRect(&r, offset.x, offset.y);
            DrawTrackRect(r);
        }
}

void CDlgEditSurface::BeginMove(POINT pt)
{
    ::SetCapture(m_hWnd);
    m_ptPress = m_ptLast = pt;
    m_bMovePending = 1;
    m_bMoveStarted = 0;
}

void CDlgEditSurface::OnMoveDrag(POINT pt)
{
    // Another window has taken the mouse, so the drag is finished at this point.
    if (::GetCapture() != m_hWnd)
    {
        EndMove(pt);
        return;
    }
    if (!m_bMoveStarted)
    {
        // Movement below 3 pixels on both axes is still a click, so a shaky hand does not shift
        // the object.
        if (std::abs(pt.x - m_ptPress.x) < 3 && std::abs(pt.y - m_ptPress.y) < 3)
            return;
        m_bMoveStarted = 1;
        // The frames are hidden while the outlines are drawn; EndMove shows them again.
        for (CDlgObj* p : m_objects)
            if (p->m_bSelected && p->m_hFrame)
                ::ShowWindow(p->m_hFrame, SW_HIDE);
    }
    else
        DrawMoveRects(POINT{m_ptLast.x - m_ptPress.x, m_ptLast.y - m_ptPress.y});
    DrawMoveRects(POINT{pt.x - m_ptPress.x, pt.y - m_ptPress.y});
    // Must hold the offset last drawn, since the next step and EndMove erase with it.
    m_ptLast = pt;
}

void CDlgEditSurface::EndMove(POINT pt)
{
    BOOL bStarted = m_bMoveStarted;
    // Cleared before the capture is released, so a mouse message arriving then does not carry on
    // with the move.
    m_bMovePending = m_bMoveStarted = 0;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    // A press without a drag has drawn and hidden nothing, so there is nothing to undo.
    if (!bStarted)
        return;
    DrawMoveRects(POINT{m_ptLast.x - m_ptPress.x, m_ptLast.y - m_ptPress.y});
    // All controls are hidden, not just the selected ones, and shown again after the move without
    // being activated.
    for (CDlgObj* p : m_objects)
        if (p->m_hWnd)
            ::ShowWindow(p->m_hWnd, SW_HIDE);
    MoveSelectedBy(pt.x - m_ptPress.x, pt.y - m_ptPress.y);
    for (CDlgObj* p : m_objects)
        if (p->m_hWnd)
            ::ShowWindow(p->m_hWnd, SW_SHOWNA);
    for (CDlgObj* p : m_objects)
        if (p->m_bSelected && p->m_hFrame)
            ::ShowWindow(p->m_hFrame, SW_SHOWNA);
}

void CDlgEditSurface::BeginRubberBand(POINT pt)
{
    ::SetCapture(m_hWnd);
    // Drawn once even though it is empty, so the first drag step has a rectangle to erase.
    m_rcTrack = RECT{pt.x, pt.y, pt.x, pt.y};
    DrawTrackRect(m_rcTrack);
    m_bRubberBand = 1;
}

void CDlgEditSurface::OnRubberBandDrag(POINT pt)
{
    if (::GetCapture() != m_hWnd)
    {
        EndRubberBand(pt);
        return;
    }
    DrawTrackRect(m_rcTrack);
    m_rcTrack.right = pt.x;
    m_rcTrack.bottom = pt.y;
    DrawTrackRect(m_rcTrack);
}

void CDlgEditSurface::EndRubberBand(POINT pt)
{
    // Clear the flag first: releasing the capture may bring a mouse message back here.
    m_bRubberBand = 0;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    DrawTrackRect(m_rcTrack);
    m_rcTrack.right = pt.x;
    m_rcTrack.bottom = pt.y;
    int x0 = std::min(m_rcTrack.left, m_rcTrack.right), x1 = std::max(m_rcTrack.left, m_rcTrack.right);
    int y0 = std::min(m_rcTrack.top, m_rcTrack.bottom), y1 = std::max(m_rcTrack.top, m_rcTrack.bottom);
    // An existing selection keeps its primary object; otherwise the first object caught becomes
    // primary.
    BOOL bPrimary = CountSelected() == 0;
    for (CDlgObj* p : m_objects)
    {
        const RECT& b = p->m_rect;
        // The object must lie wholly inside, edges included. After a drag from 200,100 to 20,10
        // the band is 20 to 200 across: an object ending at 200 is taken, one ending at 201 is
        // not.
        if (b.left >= x0 && b.top >= y0 && b.right <= x1 && b.bottom <= y1 && !p->m_bSelected)
        {
            p->Select(bPrimary);
            bPrimary = FALSE;
        }
    }
}

void CDlgEditSurface::BeginResize(CDlgObj* pObj, int nHandle)
{
    ::SetCapture(m_hWnd);
    m_pResizeObj = pObj;
    m_nResizeHandle = nHandle;
    m_rcTrack = pObj->m_rect;
    const RECT& b = pObj->m_rect;
    int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    const POINT kPoints[8] = {{b.left, b.top}, {cx, b.top},      {b.right, b.top},   {b.left, cy},
                              {b.right, cy},   {b.left, b.bottom}, {cx, b.bottom}, {b.right, b.bottom}};
    // The pointer is moved onto the edge or corner itself. The press was in the ring, up to 6
    // pixels away, and the edge would otherwise jump by that distance on the first step.
    POINT pt = kPoints[nHandle];
    ::ClientToScreen(m_hWnd, &pt);
    ::SetCursorPos(pt.x, pt.y);
    DrawTrackRect(m_rcTrack);
    m_bResizing = 1;
}

void CDlgEditSurface::ApplyResizePoint(POINT pt)
{
    RECT& t = m_rcTrack;
    // Horizontal edges of motion first, then vertical ones. A corner handle appears in both
    // switches, while 1 and 6 change only the height and 3 and 4 only the width.
    switch (m_nResizeHandle)
    {
    // The moving edge stops one pixel short of the opposite one: with right at 100 and the pointer
    // at 140, left becomes 99.
    case 0: case 3: case 5: t.left = std::min<LONG>(t.right - 1, pt.x); break;
    case 2: case 4: case 7: t.right = std::max<LONG>(t.left + 1, pt.x); break;
    }
    switch (m_nResizeHandle)
    {
    case 0: case 1: case 2: t.top = std::min<LONG>(t.bottom - 1, pt.y); break;
    case 5: case 6: case 7: t.bottom = std::max<LONG>(t.top + 1, pt.y); break;
    }
}

void CDlgEditSurface::OnResizeDrag(POINT pt)
{
    if (::GetCapture() != m_hWnd)
    {
        EndResize(pt);
        return;
    }
    DrawTrackRect(m_rcTrack);
    ApplyResizePoint(pt);
    DrawTrackRect(m_rcTrack);
}

void CDlgEditSurface::EndResize(POINT pt)
{
    m_bResizing = 0;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    DrawTrackRect(m_rcTrack);
    // The track rectangle was erased above in its old position; the release point gives the final
    // one.
    ApplyResizePoint(pt);
    // The drag state is reset before SetRect, which moves the control and rebuilds its frame.
    CDlgObj* pObj = m_pResizeObj;
    m_pResizeObj = NULL;
    m_nResizeHandle = -1;
    if (pObj)
        pObj->SetRect(m_rcTrack);
}

void CDlgEditSurface::OnKey(UINT nChar)
{
    int dx = 0, dy = 0;
    switch (nChar)
    {
    // Each key press moves or sizes by one pixel; with Shift the right and bottom edges move
    // instead of the object.
    case VK_LEFT: dx = -1; break;
    case VK_UP: dy = -1; break;
    case VK_RIGHT: dx = 1; break;
    case VK_DOWN: dy = 1; break;
    case 'A':
        if (KeyHeld(VK_CONTROL))
            SelectAll();
        return;
    default: return;
    }
    if (KeyHeld(VK_SHIFT))
        GrowSelectionBy(dx, dy);
    else
        MoveSelectedBy(dx, dy);
}

// The surface's own key presses and those its key filter brings from object windows.
LRESULT CDlgEditSurface::OnKeyPressed(WPARAM wParam, LPARAM)
{
    OnKey((UINT)wParam);
    return 0;
}

BOOL CDlgEditSurface::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* pNMHDR = (NMHDR*)lParam;
    if (pNMHDR->code == EN_SELCHANGE)
    {
        char szClass[16] = "";
        ::GetClassNameA(pNMHDR->hwndFrom, szClass, sizeof(szClass));
        // Compares only the first eight letters without regard to case, so both RICHEDIT and later
        // class names that begin with it match. A shorter class name does not.
        if (::CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, szClass, std::min(8, lstrlenA(szClass)),
                             "RichEdit", 8) == CSTR_EQUAL)
        {
            ::SendMessageA(pNMHDR->hwndFrom, EM_SETSEL, (WPARAM)-1, 0);
            ::SendMessageA(pNMHDR->hwndFrom, EM_HIDESELECTION, TRUE, 0);
            *pResult = 0;
            return TRUE;
        }
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}

void CDlgEditSurface::OnContextMenu(POINT ptScreen)
{
    HMENU hMenu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_LAYOUT_MENU));
    if (!hMenu)
        return;
    HMENU hPopup = ::GetSubMenu(hMenu, 0);
    int n = CountSelected();
    // The size and alignment commands need at least two objects, the centring commands and the
    // properties exactly one.
    if (n <= 1)
        for (UINT id = ID_LAYOUT_SAME_WIDTH; id <= ID_LAYOUT_ALIGN_BOTTOM; id++)
            ::EnableMenuItem(hPopup, id, MF_BYCOMMAND | MF_GRAYED);
    if (n == 0 || n > 1)
        for (UINT id = ID_LAYOUT_CENTER_H; id <= ID_LAYOUT_PROPERTIES; id++)
            ::EnableMenuItem(hPopup, id, MF_BYCOMMAND | MF_GRAYED);
    ::TrackPopupMenu(hPopup, TPM_RIGHTBUTTON, ptScreen.x, ptScreen.y, 0, m_hWnd, NULL);
    ::DestroyMenu(hMenu);
}

void CDlgEditSurface::OnAlignCommand(UINT nID)
{
    // The command ids must be consecutive and in the order of AlignSelection's codes; the first
    // one gives 0.
    AlignSelection((int)(nID - ID_LAYOUT_SAME_WIDTH));
}

void CDlgEditSurface::OnPropertiesCommand()
{
    // Goes by index over the objects, not their windows, because EditProperties replaces the
    // window and selects the object again.
    for (size_t i = 0; i < m_objects.size(); i++)
        if (m_objects[i]->m_bSelected)
        {
            EnableEditing(FALSE);
            m_objects[i]->EditProperties();
            EnableEditing(TRUE);
        }
}
