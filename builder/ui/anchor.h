// Resize anchoring of a dialog's controls: a static table per dialog class says, per control,
// how it follows the change of the dialog's client size (moves right or down by all or half of
// it, or grows its right or bottom edge). Every resize starts from the rectangles recorded when
// the dialog initialised its layout, so repeated resizing never accumulates rounding.
#pragma once
#include <windows.h>

class CWnd;

// Anchor flags (dx, dy: change of the client width and height since the layout's Init).
#define ANCHOR_MOVE_X 0x0001        // left and right edges move by dx
#define ANCHOR_MOVE_HALF_X 0x0100   // ... by dx / 2
#define ANCHOR_MOVE_Y 0x0002        // top and bottom edges move by dy
#define ANCHOR_MOVE_HALF_Y 0x0200   // ... by dy / 2
#define ANCHOR_GROW_X 0x0010        // right edge further by dx
#define ANCHOR_GROW_HALF_X 0x1000   // ... by dx / 2
#define ANCHOR_GROW_Y 0x0020        // bottom edge further by dy
#define ANCHOR_GROW_HALF_Y 0x2000   // ... by dy / 2

// One row of an anchor table; a row with id 0 ends the table. The rectangle is filled by
// CAnchorLayout::Init in the dialog's client coordinates.
struct CAnchorItem
{
    UINT nId;
    UINT nFlags;
    RECT rect;
};

// The rectangle of a control with the given flags after the dialog grew by dx, dy. Halves are
// truncated toward zero (dx = -3 moves by -1).
RECT ApplyAnchor(const RECT& rc, UINT nFlags, int dx, int dy);

class CAnchorLayout
{
public:
    CAnchorLayout() { Clear(); }
    // No dialog, no table: OnSize does nothing.
    void Clear();
    // Records the rectangles of the table's controls that exist in the dialog (rows of missing
    // controls keep their rectangles) and the dialog's client rectangle.
    void Init(CWnd* pDialog, CAnchorItem* pTable);
    // Places every control of the table for the new client size.
    void OnSize(int cx, int cy);

    CWnd* m_pDialog;
    RECT m_rcInitial;
    CAnchorItem* m_pTable;
};
