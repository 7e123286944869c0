// Anchoring on a real dialog: control rectangles read back after resizing.
#include <gtest/gtest.h>

#include "anchor.h"
#include "window.h"

namespace {

// Accepts the default focus at WM_INITDIALOG and leaves every other message to the dialog manager.
// It does no layout, so controls move only when a test calls OnSize.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

// The control has to exist, as nothing else fills r. The result is in the dialog's client
// coordinates, so the dialog's place on the screen does not matter.
RECT ControlRect(HWND hDlg, int id)
{
    RECT r;
    GetWindowRect(GetDlgItem(hDlg, id), &r);
    MapWindowPoints(NULL, hDlg, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TEST(AnchorLayout, ControlsFollowTheDialogAndComeBackExactly)
{
    HWND hDlg = CreateDialogParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(9001), NULL, PlainDialogProc, 0);
    ASSERT_NE(hDlg, nullptr);
    CWnd dialog(hDlg);
    // Init is given no count, so the entry with id 0 has to stay last.
    static CAnchorItem table[] = {
        {101, ANCHOR_MOVE_X | ANCHOR_MOVE_Y, {}},
        {102, ANCHOR_GROW_X | ANCHOR_GROW_Y, {}},
        {103, ANCHOR_MOVE_Y | ANCHOR_GROW_HALF_X, {}},
        {999, ANCHOR_MOVE_X, {}},   // no such control: skipped
        {0, 0, {}},
    };
    CAnchorLayout layout;
    layout.Init(&dialog, table);
    RECT client;
    GetClientRect(hDlg, &client);
    const RECT ok0 = ControlRect(hDlg, 101), edit0 = ControlRect(hDlg, 102), text0 = ControlRect(hDlg, 103);
    // Init has stored the control's starting rectangle in the table itself.
    EXPECT_TRUE(EqualRect(&table[0].rect, &ok0));

    // Each step is an offset from the first client size, not from the step before. The returns to
    // {0, 0} show that no rounding error piles up.
    struct Step
    {
        int dx, dy;
    } steps[] = {{3, 3}, {0, 0}, {41, -7}, {-3, 5}, {0, 0}};
    for (const Step& s : steps) {
        layout.OnSize(client.right + s.dx, client.bottom + s.dy);
        RECT ok = ControlRect(hDlg, 101), edit = ControlRect(hDlg, 102), text = ControlRect(hDlg, 103);
        RECT okWant = ok0, editWant = edit0, textWant = text0;
        OffsetRect(&okWant, s.dx, s.dy);
        editWant.right += s.dx;
        editWant.bottom += s.dy;
        OffsetRect(&textWant, 0, s.dy);
        // Half the change, cut toward zero: 3 gives 1, 41 gives 20 and -3 gives -1.
        textWant.right += s.dx / 2;
        EXPECT_TRUE(EqualRect(&ok, &okWant)) << s.dx << "," << s.dy << ": " << ok.left << "," << ok.top;
        EXPECT_TRUE(EqualRect(&edit, &editWant)) << s.dx << "," << s.dy << ": " << edit.right << "," << edit.bottom;
        EXPECT_TRUE(EqualRect(&text, &textWant)) << s.dx << "," << s.dy << ": " << text.right;
    }
    DestroyWindow(hDlg);
}

TEST(AnchorLayout, ClearedOrZeroSizeDoesNothing)
{
    HWND hDlg = CreateDialogParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(9001), NULL, PlainDialogProc, 0);
    ASSERT_NE(hDlg, nullptr);
    CWnd dialog(hDlg);
    static CAnchorItem table[] = {{101, ANCHOR_MOVE_X, {}}, {0, 0, {}}};
    const RECT before = ControlRect(hDlg, 101);
    CAnchorLayout cleared;
    // A layout that never saw Init has no dialog or table, and has to take a size without failing.
    cleared.OnSize(900, 900);
    CAnchorLayout layout;
    layout.Init(&dialog, table);
    // Windows reports a size of 0 by 0 when a window is minimized. Followed literally, it would
    // push control 101 left by the whole client width.
    layout.OnSize(0, 0);
    RECT after = ControlRect(hDlg, 101);
    EXPECT_TRUE(EqualRect(&before, &after));
    DestroyWindow(hDlg);
}

}  // namespace
