// The editing surface of the wizard layout editor: a child dialog holding the layout objects of
// one layout array, turning mouse and keys into selection, moving, resizing, nudging, alignment
// and the property command, and writing the edited rectangles and styles back on request.
#pragma once
#include <windows.h>
#include <vector>
#include "dialog.h"
#include "instwiz.h"
#include "dlgobj.h"

typedef std::vector<CDlgObj*> CDlgObjList;

class CDlgEditSurface : public CDialog
{
public:
    CDlgEditSurface();
    ~CDlgEditSurface() override;

    // Replaces the objects by those of the array (before the window is created).
    virtual void LoadLayout(const CInstWizControlArray& layout);
    virtual void ApplyTextColors() {}
    virtual COLORREF GetBackColor() { return ::GetSysColor(COLOR_BTNFACE); }
    virtual COLORREF GetTextColor() { return ::GetSysColor(COLOR_BTNTEXT); }
    // The editor's context menu at a screen point.
    virtual void OnContextMenu(POINT ptScreen);
    virtual void OnActivatePane() {}
    virtual void EnableEditing(BOOL bEnable) { m_bLocked = !bEnable; }

    // bCapture: objects into the array; otherwise the objects take the array's rectangles.
    void StoreLayout(CInstWizControlArray& layout, BOOL bCapture);

    // The common mouse handler of object windows and selection frames (point in hWnd's client
    // coordinates; nFlags the MK_ keys of the message).
    void OnDlgObjMouse(HWND hWnd, UINT message, POINT point, UINT nFlags);

    void SelectAll();
    void DeselectAll();
    void ClearPrimaries();
    int CountSelected() const;
    void MoveSelectedBy(int dx, int dy);
    void GrowSelectionBy(int dx, int dy);
    // 0-2 make same width/height/both, 3-8 align left/centre/right/top/centre/bottom, 9-10 centre
    // in the surface horizontally/vertically.
    void AlignSelection(int nCode);
    void RemoveAllObjects();
    void SetKeyFocus(CDlgObj* pObj);

    // The object under a point and the handle of its frame (-1 for none).
    CDlgObj* HitTestObjects(POINT pt, int* pnHandle) const;
    static int HitTestHandle(const RECT& frame, POINT pt);
    // The eight handle squares of a frame rectangle, in handle order.
    static void GetHandleRects(const RECT& frame, RECT* pHandles);

    // The surface whose window this is (null for other windows).
    static CDlgEditSurface* FromSurfaceWindow(HWND hWnd);

    BOOL OnInitDialog() override;

    CDlgObjList m_objects;
    int m_bMovePending = 0;
    int m_bMoveStarted = 0;
    POINT m_ptPress = {0, 0};
    POINT m_ptLast = {0, 0};
    int m_bRubberBand = 0;
    RECT m_rcTrack = {0, 0, 0, 0};
    int m_bResizing = 0;
    CDlgObj* m_pResizeObj = NULL;
    int m_nResizeHandle = -1;
    int m_bLocked = 0;
    HFONT m_hFont = NULL;

    // The registered message that carries keys from object windows to the surface.
    static UINT s_nKeyMessage;

protected:
    void BeginMove(POINT pt);
    void OnMoveDrag(POINT pt);
    void EndMove(POINT pt);
    void DrawMoveRects(POINT offset);
    void BeginRubberBand(POINT pt);
    void OnRubberBandDrag(POINT pt);
    void EndRubberBand(POINT pt);
    void BeginResize(CDlgObj* pObj, int nHandle);
    void OnResizeDrag(POINT pt);
    void EndResize(POINT pt);
    void ApplyResizePoint(POINT pt);
    void DrawTrackRect(const RECT& rc);
    void OnKey(UINT nChar);

    LRESULT OnLButtonDownMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseMoveMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnLButtonUpMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetCursorMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnDestroyMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnKeyPressed(WPARAM wParam, LPARAM lParam);
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnAlignCommand(UINT nID);
    void OnPropertiesCommand();

    DECLARE_MESSAGE_MAP()
};
