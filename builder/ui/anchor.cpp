/*
 * Keeps a dialog's controls in place as its client area changes size. Init stores the starting
 * rectangles in the caller's table; OnSize takes the difference between the new and starting sizes
 * and places each control where ApplyAnchor puts it. Only the table's pointer is kept, so the
 * table has to outlive the layout's use.
 */
#include "anchor.h"
#include "window.h"

RECT ApplyAnchor(const RECT& rc, UINT nFlags, int dx, int dy)
{
    RECT r = rc;
    // C++ division truncates toward zero, as the halves must.
    int moveX = 0, moveY = 0;
    if (nFlags & ANCHOR_MOVE_X)
        moveX += dx;
    if (nFlags & ANCHOR_MOVE_HALF_X)
        moveX += dx / 2;
    if (nFlags & ANCHOR_MOVE_Y)
        moveY += dy;
    if (nFlags & ANCHOR_MOVE_HALF_Y)
        moveY += dy / 2;
    OffsetRect(&r, moveX, moveY);
    // Growth comes on top of the move: with ANCHOR_MOVE_X and ANCHOR_GROW_X, dx = 10 turns edges
    // 20 and 50 into 30 and 70.
    if (nFlags & ANCHOR_GROW_X)
        r.right += dx;
    if (nFlags & ANCHOR_GROW_HALF_X)
        r.right += dx / 2;
    if (nFlags & ANCHOR_GROW_Y)
        r.bottom += dy;
    if (nFlags & ANCHOR_GROW_HALF_Y)
        r.bottom += dy / 2;
    return r;
}

void CAnchorLayout::Clear()
{
    m_pDialog = NULL;
    SetRectEmpty(&m_rcInitial);
    m_pTable = NULL;
}

void CAnchorLayout::Init(CWnd* pDialog, CAnchorItem* pTable)
{
    m_pDialog = pDialog;
    m_pTable = pTable;
    if (!pDialog || !pDialog->m_hWnd)
        return;
    for (CAnchorItem* p = pTable; p && p->nId; ++p) {
        HWND hCtl = GetDlgItem(pDialog->m_hWnd, (int)p->nId);
        if (!hCtl)
            continue;
        GetWindowRect(hCtl, &p->rect);
        // Converts both corners from screen to client coordinates, which SetWindowPos expects for
        // a child window.
        MapWindowPoints(NULL, pDialog->m_hWnd, reinterpret_cast<POINT*>(&p->rect), 2);
    }
    GetClientRect(pDialog->m_hWnd, &m_rcInitial);
}

void CAnchorLayout::OnSize(int cx, int cy)
{
    if ((cx == 0 && cy == 0) || !m_pTable || !m_pDialog || !m_pDialog->m_hWnd)
        return;
    // With no starting size recorded, the whole new size would count as growth.
    if (m_rcInitial.left == 0 && m_rcInitial.top == 0 && m_rcInitial.right == 0 && m_rcInitial.bottom == 0)
        return;
    int dx = cx - (m_rcInitial.right - m_rcInitial.left);
    int dy = cy - (m_rcInitial.bottom - m_rcInitial.top);
    for (CAnchorItem* p = m_pTable; p->nId; ++p) {
        HWND hCtl = GetDlgItem(m_pDialog->m_hWnd, (int)p->nId);
        if (!hCtl)
            continue;
        RECT r = ApplyAnchor(p->rect, p->nFlags, dx, dy);
        SetWindowPos(hCtl, NULL, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(hCtl, NULL, TRUE);
    }
}
