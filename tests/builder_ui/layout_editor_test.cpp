// The wizard layout editor in a test host with one page layout: mouse, keys, commands and the
// property dialog drive a real editing surface; results are read back from the stored layout.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "editsurface.h"
#include "guitest.h"
#include "layout_ids.h"

namespace {

const DWORD kChild = WS_CHILD | WS_VISIBLE;

struct Entry
{
    WORD kind, id;
    DWORD style;
    RECT rect;
};

// One page layout, in surface pixels; kind 0 has no object and must stay untouched.
const Entry kLayout[] = {
    {1, 100, kChild | SS_LEFT, {10, 10, 110, 30}},
    {2, 101, kChild | WS_BORDER, {10, 40, 110, 60}},
    {3, 102, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, {130, 40, 210, 65}},
    {6, 103, kChild | BS_GROUPBOX, {10, 80, 210, 180}},
    {4, 104, kChild | BS_AUTOCHECKBOX, {30, 110, 130, 126}},
    {12, 105, kChild, {230, 10, 330, 30}},
    {0, 100, kChild, {230, 100, 330, 120}}, // shares the static's id
    {15, 107, kChild | ES_MULTILINE | ES_READONLY, {230, 130, 330, 170}},
};

CInstWizControl* MakeControl(const Entry& e)
{
    CInstWizControl* c = new CInstWizControl;
    c->m_wKind = e.kind;
    c->m_wId = e.id;
    c->m_dwStyle = e.style;
    c->m_rect = e.rect;
    return c;
}

INT_PTR CALLBACK HostProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void SetKeys(bool shift, bool ctrl)
{
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    keys[VK_CONTROL] = ctrl ? 0x80 : 0;
    SetKeyboardState(keys);
}

// Closes every "Properties" window that appears (counting them) until stopped.
struct PropertiesWatch
{
    std::atomic<bool> stop{false};
    std::atomic<int> seen{0};
    std::thread t{[this] {
        while (!stop)
        {
            HWND h = FindWindowA(NULL, "Properties");
            if (h && IsWindowVisible(h))
            {
                seen++;
                PostMessageA(h, WM_COMMAND, IDCANCEL, 0);
                Sleep(200);
            }
            Sleep(20);
        }
    }};
    ~PropertiesWatch()
    {
        stop = true;
        t.join();
    }
};

class LayoutEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadLibraryA("riched32.dll");
        INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&icc);
        for (const Entry& e : kLayout)
            layout.Add(MakeControl(e));
        ASSERT_NE(host, nullptr);
        hostWnd.m_hWnd = host;
        surface.LoadLayout(layout);
        ASSERT_TRUE(surface.Create(IDD_EDIT_SURFACE, &hostWnd));
        ShowWindow(surface.m_hWnd, SW_SHOW);
        SetForegroundWindow(host);
        UpdateWindow(host);
        Pump();
        SetKeys(false, false);
    }

    void TearDown() override
    {
        SetKeys(false, false);
        if (surface.m_hWnd)
            surface.DestroyWindow();
        hostWnd.m_hWnd = NULL;
        Pump();
    }

    // One host window for all the cases: hiding a window costs Wine seconds on a bare X server.
    static void SetUpTestSuite()
    {
        host = CreateDialogParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(9100), NULL, HostProc, 0);
        if (host)
            SetWindowPos(host, HWND_TOPMOST, 20, 20, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    }
    static void TearDownTestSuite()
    {
        DestroyWindow(host);
        host = NULL;
    }

    // A mouse message at a surface point, to the window that would get it: the capture, or the
    // window under the point (selection frames take only their ring).
    void Mouse(UINT message, int x, int y, UINT keys = 0)
    {
        POINT screen = {x, y};
        ClientToScreen(surface.m_hWnd, &screen);
        HWND target = GetCapture();
        if (!target)
            target = WindowFromPoint(screen);
        ASSERT_TRUE(target == surface.m_hWnd || IsChild(surface.m_hWnd, target)) << x << "," << y;
        POINT pt = screen;
        ScreenToClient(target, &pt);
        SendMessageA(target, message, keys, MAKELPARAM(pt.x, pt.y));
        Pump();
    }
    void Click(int x, int y, UINT keys = 0)
    {
        Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON | keys);
        Mouse(WM_LBUTTONUP, x, y, keys);
    }
    void Drag(int x0, int y0, int x1, int y1, UINT keys = 0)
    {
        Mouse(WM_LBUTTONDOWN, x0, y0, MK_LBUTTON | keys);
        Mouse(WM_MOUSEMOVE, (x0 + x1) / 2, (y0 + y1) / 2, MK_LBUTTON | keys);
        Mouse(WM_MOUSEMOVE, x1, y1, MK_LBUTTON | keys);
        Mouse(WM_LBUTTONUP, x1, y1, keys);
    }
    void Key(UINT vk, bool shift = false, bool ctrl = false)
    {
        SetKeys(shift, ctrl);
        SendMessageA(surface.m_hWnd, WM_KEYDOWN, vk, 0);
        SetKeys(false, false);
        Pump();
    }

    std::set<int> Selected()
    {
        std::set<int> ids;
        for (CDlgObj* p : surface.m_objects)
            if (p->m_bSelected)
                ids.insert(p->m_nId);
        return ids;
    }
    int Primary()
    {
        for (CDlgObj* p : surface.m_objects)
            if (p->m_bPrimary)
                return p->m_nId;
        return -1;
    }
    CDlgObj* Obj(int id)
    {
        for (CDlgObj* p : surface.m_objects)
            if (p->m_nId == id)
                return p;
        return nullptr;
    }
    // The entry of an id after storing the layout.
    CInstWizControl Stored(int id)
    {
        surface.StoreLayout(layout, TRUE);
        for (INT_PTR i = 0; i < layout.GetSize(); i++)
            if (layout[i]->m_wId == id)
                return *layout[i];
        return CInstWizControl();
    }
    RECT StoredRect(int id) { return Stored(id).m_rect; }
    // Control ids of the surface's children from the top of the Z order, frames left out.
    std::vector<int> ZOrder()
    {
        std::vector<int> ids;
        for (HWND h = GetWindow(surface.m_hWnd, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        {
            CDlgObj* p = DlgObjFromWindow(h);
            if (p && p->m_hWnd == h)
                ids.push_back(p->m_nId);
        }
        return ids;
    }

    CInstWizControlArray layout;
    static HWND host;
    CWnd hostWnd;
    CDlgEditSurface surface;
};

HWND LayoutEditor::host = NULL;

std::string Str(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

#define EXPECT_RECT(r, l, t, rr, b) EXPECT_EQ(Str(r), Str(RECT{l, t, rr, b}))

TEST_F(LayoutEditor, LoadingMakesOneObjectPerKnownKindAndStoringWritesThemBack)
{
    ASSERT_EQ(surface.m_objects.size(), 7u);
    for (CDlgObj* p : surface.m_objects)
    {
        ASSERT_NE(p->m_hWnd, nullptr) << p->m_nId;
        EXPECT_EQ(GetDlgCtrlID(p->m_hWnd), p->m_nId);
    }
    surface.StoreLayout(layout, TRUE);
    for (INT_PTR i = 0; i < layout.GetSize(); i++)
    {
        const Entry& e = kLayout[i];
        EXPECT_EQ(Str(layout[i]->m_rect), Str(e.rect)) << e.id;
        EXPECT_EQ(layout[i]->m_dwStyle, e.style) << e.id;
        EXPECT_EQ(layout[i]->m_wKind, e.kind) << e.id;
    }
    // The entry without an object keeps its rectangle though the static of its id moves.
    Click(50, 20);
    Key(VK_RIGHT);
    surface.StoreLayout(layout, TRUE);
    EXPECT_RECT(layout[0]->m_rect, 11, 10, 111, 30);
    EXPECT_RECT(layout[6]->m_rect, 230, 100, 330, 120);
    EXPECT_EQ(layout[6]->m_wKind, 0);
}

TEST_F(LayoutEditor, ClicksSelectByTheirModifiers)
{
    struct Step
    {
        const char* what;
        int x, y;
        UINT keys;
        std::set<int> selected;
        int primary;
    } steps[] = {
        {"click static", 50, 20, 0, {100}, 100},
        {"shift-click edit adds it", 50, 50, MK_SHIFT, {100, 101}, 101},
        {"ctrl-click selected static makes it primary", 50, 20, MK_CONTROL, {100, 101}, 100},
        {"plain click on a selected one keeps all", 50, 50, 0, {100, 101}, 100},
        {"ctrl-click button adds it as primary", 170, 50, MK_CONTROL, {100, 101, 102}, 102},
        {"shift-click selected static removes it", 50, 20, MK_SHIFT, {101, 102}, 102},
        {"plain click on an unselected one", 50, 20, 0, {100}, 100},
        {"inside the group box misses it", 100, 150, 0, {}, -1},
        {"group box border", 12, 130, 0, {103}, 103},
        {"check box inside the group box", 50, 118, 0, {104}, 104},
        {"shift on the background keeps the selection", 300, 190, MK_SHIFT, {104}, 104},
        {"background", 300, 190, 0, {}, -1},
        {"disabled-looking progress bar still selects", 280, 20, 0, {105}, 105},
    };
    for (const Step& s : steps)
    {
        Click(s.x, s.y, s.keys);
        EXPECT_EQ(Selected(), s.selected) << s.what;
        EXPECT_EQ(Primary(), s.primary) << s.what;
    }
}

TEST_F(LayoutEditor, DragMovesTheSelectionFromThreePixelsOn)
{
    Click(170, 50);
    // Below the threshold: nothing moves.
    Drag(170, 50, 172, 52);
    EXPECT_RECT(StoredRect(102), 130, 40, 210, 65);
    // Exactly three pixels in one direction moves.
    Drag(170, 50, 173, 50);
    EXPECT_RECT(StoredRect(102), 133, 40, 213, 65);
    EXPECT_EQ(Selected(), std::set<int>{102});
    // A plain press on one of a multi-selection drags them all; the frame follows.
    Click(50, 20, MK_SHIFT);
    Drag(60, 20, 50, 45);
    EXPECT_RECT(StoredRect(100), 0, 35, 100, 55);
    EXPECT_RECT(StoredRect(102), 123, 65, 203, 90);
    RECT frame;
    GetWindowRect(Obj(100)->m_hFrame, &frame);
    MapWindowPoints(NULL, surface.m_hWnd, reinterpret_cast<POINT*>(&frame), 2);
    EXPECT_RECT(frame, -6, 29, 106, 61);
    EXPECT_TRUE(IsWindowVisible(Obj(100)->m_hFrame));
    EXPECT_RECT(StoredRect(101), 10, 40, 110, 60);
}

TEST_F(LayoutEditor, RubberBandSelectsWhatItEncloses)
{
    // Inside the group box: only the check box is enclosed.
    Drag(25, 100, 140, 130);
    EXPECT_EQ(Selected(), std::set<int>{104});
    EXPECT_EQ(Primary(), 104);
    // The group box needs its whole bounds; with Ctrl the band adds and names no new primary.
    Drag(5, 75, 215, 185, MK_CONTROL);
    EXPECT_EQ(Selected(), (std::set<int>{103, 104}));
    EXPECT_EQ(Primary(), 104);
    // A band from the background the other way round; a plain one starts afresh.
    Drag(335, 175, 225, 5);
    EXPECT_EQ(Selected(), (std::set<int>{105, 107}));
    EXPECT_EQ(Primary(), 105);
    Drag(300, 190, 305, 195);
    EXPECT_EQ(Selected(), std::set<int>{});
}

TEST_F(LayoutEditor, HandlesResizeOneObjectAndStopOnePixelShort)
{
    Click(280, 20); // progress bar (230,10,330,30); frame (224,4,336,36)
    Drag(333, 33, 350, 52);
    EXPECT_RECT(StoredRect(105), 230, 10, 350, 52);
    // Top-left past the opposite corner: a 1 x 1 object.
    Drag(226, 6, 400, 400);
    EXPECT_RECT(StoredRect(105), 349, 51, 350, 52);
    EXPECT_EQ(Selected(), std::set<int>{105});

    // Top edge only, from the top-centre handle.
    Click(170, 50); // button (130,40,210,65); frame (124,34,216,71), top-centre at x 170
    Drag(170, 36, 150, 20);
    EXPECT_RECT(StoredRect(102), 130, 20, 210, 65);

    // With two selected a handle is only background: a band starts and clears the selection.
    Click(50, 20, MK_SHIFT);
    Drag(216 - 2, 71 - 2, 220, 75);
    EXPECT_RECT(StoredRect(102), 130, 20, 210, 65);
    EXPECT_EQ(Selected(), std::set<int>{});
}

TEST_F(LayoutEditor, ArrowKeysMoveAndShiftArrowsResizeOne)
{
    Key(VK_RIGHT); // nothing selected: nothing moves
    EXPECT_RECT(StoredRect(100), 10, 10, 110, 30);
    Click(50, 20);
    Key(VK_RIGHT);
    Key(VK_DOWN);
    Key(VK_DOWN, false, true); // Ctrl does not change the arrows
    EXPECT_RECT(StoredRect(100), 11, 12, 111, 32);
    Key(VK_LEFT, true);
    Key(VK_UP, true);
    EXPECT_RECT(StoredRect(100), 11, 12, 110, 31);
    Click(50, 50, MK_SHIFT);
    Key(VK_RIGHT, true); // two selected: Shift+arrow does nothing
    EXPECT_RECT(StoredRect(100), 11, 12, 110, 31);
    EXPECT_RECT(StoredRect(101), 10, 40, 110, 60);
    Key(VK_UP);
    EXPECT_RECT(StoredRect(100), 11, 11, 110, 30);
    EXPECT_RECT(StoredRect(101), 10, 39, 110, 59);
    // Growing never takes the last pixel.
    Click(280, 20);
    for (int i = 0; i < 120; i++)
        Key(VK_LEFT, true);
    EXPECT_RECT(StoredRect(105), 230, 10, 231, 30);
}

TEST_F(LayoutEditor, CtrlASelectsAllWithTheFirstNewOnePrimary)
{
    Click(280, 20);
    Click(50, 50, MK_SHIFT);
    Key('A'); // without Ctrl: ignored
    EXPECT_EQ(Selected(), (std::set<int>{101, 105}));
    Key('A', false, true);
    EXPECT_EQ(Selected(), (std::set<int>{100, 101, 102, 103, 104, 105, 107}));
    // The first newly selected object (the static) is primary; the former primary stays so.
    std::set<int> primaries;
    for (CDlgObj* p : surface.m_objects)
        if (p->m_bPrimary)
            primaries.insert(p->m_nId);
    EXPECT_EQ(primaries, (std::set<int>{100, 101}));
}

TEST_F(LayoutEditor, AlignAndSameSizeFollowTheReferenceFromBefore)
{
    struct Row
    {
        int command;
        RECT button;
    } rows[] = {
        {ID_LAYOUT_SAME_WIDTH, {130, 40, 230, 65}},  {ID_LAYOUT_SAME_HEIGHT, {130, 40, 210, 60}},
        {ID_LAYOUT_SAME_SIZE, {130, 40, 230, 60}},   {ID_LAYOUT_ALIGN_LEFT, {10, 40, 90, 65}},
        {ID_LAYOUT_ALIGN_HCENTER, {20, 40, 100, 65}}, {ID_LAYOUT_ALIGN_RIGHT, {30, 40, 110, 65}},
        {ID_LAYOUT_ALIGN_TOP, {130, 10, 210, 35}},   {ID_LAYOUT_ALIGN_VCENTER, {130, 8, 210, 33}},
        {ID_LAYOUT_ALIGN_BOTTOM, {130, 5, 210, 30}}, {ID_LAYOUT_CENTER_H, {130, 40, 210, 65}},
    };
    CInstWizControlArray original(layout);
    for (const Row& r : rows)
    {
        surface.StoreLayout(original, FALSE);
        Click(300, 190);
        Click(170, 50);
        Click(50, 20, MK_CONTROL); // the static is the primary reference
        SendMessageA(surface.m_hWnd, WM_COMMAND, r.command, 0);
        EXPECT_EQ(Str(StoredRect(102)), Str(r.button)) << r.command;
        EXPECT_RECT(StoredRect(100), 10, 10, 110, 30);
    }
}

TEST_F(LayoutEditor, CentringOneObjectTruncatesTowardZero)
{
    RECT client;
    GetClientRect(surface.m_hWnd, &client);
    Click(50, 20);
    SendMessageA(surface.m_hWnd, WM_COMMAND, ID_LAYOUT_CENTER_V, 0);
    int top = (client.bottom - 20) / 2;
    EXPECT_RECT(StoredRect(100), 10, top, 110, top + 20);
    // Three pixels wider than the surface: -3 / 2 gives -1, not -2.
    Obj(100)->SetRect(RECT{10, 10, 10 + client.right + 3, 30});
    SendMessageA(surface.m_hWnd, WM_COMMAND, ID_LAYOUT_CENTER_H, 0);
    EXPECT_RECT(StoredRect(100), -1, 10, client.right + 2, 30);
    // Alignment with one selected does nothing.
    SendMessageA(surface.m_hWnd, WM_COMMAND, ID_LAYOUT_ALIGN_TOP, 0);
    EXPECT_RECT(StoredRect(100), -1, 10, client.right + 2, 30);
}

TEST_F(LayoutEditor, ContextMenuGreysByTheNumberSelected)
{
    struct Row
    {
        int clicks;
        bool alignEnabled, centreEnabled;
    } rows[] = {{0, false, false}, {1, false, true}, {2, true, false}};
    for (const Row& r : rows)
    {
        Click(300, 190);
        if (r.clicks >= 1)
            Click(50, 20);
        if (r.clicks >= 2)
            Click(50, 50, MK_SHIFT);
        std::atomic<int> align{-1}, centre{-1}, props{-1};
        std::thread t([&] {
            guitest::WaitUntil([&] {
                HWND menu = FindWindowA("#32768", NULL);
                if (!menu || !IsWindowVisible(menu))
                    return false;
                HMENU h = (HMENU)SendMessageA(menu, MN_GETHMENU, 0, 0);
                align = (GetMenuState(h, ID_LAYOUT_ALIGN_LEFT, MF_BYCOMMAND) & MF_GRAYED) ? 0 : 1;
                centre = (GetMenuState(h, ID_LAYOUT_CENTER_H, MF_BYCOMMAND) & MF_GRAYED) ? 0 : 1;
                props = (GetMenuState(h, ID_LAYOUT_PROPERTIES, MF_BYCOMMAND) & MF_GRAYED) ? 0 : 1;
                PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
                PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
                return true;
            }, 30000);
        });
        // The right button released over an object window brings the menu.
        POINT pt = {50, 20};
        ClientToScreen(surface.m_hWnd, &pt);
        ScreenToClient(Obj(100)->m_hWnd, &pt);
        SendMessageA(Obj(100)->m_hWnd, WM_RBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
        t.join();
        EXPECT_EQ(align, r.alignEnabled ? 1 : 0) << r.clicks;
        EXPECT_EQ(centre, r.centreEnabled ? 1 : 0) << r.clicks;
        EXPECT_EQ(props, r.centreEnabled ? 1 : 0) << r.clicks;
    }
}

// Answers the next "Properties" dialog from another thread: sets the boxes, the alignment item
// and presses the button.
void AnswerProperties(std::vector<std::pair<int, bool>> boxes, int align, int button)
{
    HWND dlg = guitest::WaitForWindow(NULL, "Properties", 30000);
    if (!dlg)
        return;
    for (auto& b : boxes)
        SendDlgItemMessageA(dlg, b.first, BM_SETCHECK, b.second ? BST_CHECKED : BST_UNCHECKED, 0);
    if (align >= 0)
        SendDlgItemMessageA(dlg, IDC_PROP_ALIGN, CB_SETCURSEL, align, 0);
    PostMessageA(dlg, WM_COMMAND, button, 0);
}

TEST_F(LayoutEditor, PropertiesChangeTheStyleAndKeepTheZOrder)
{
    std::vector<int> order = ZOrder();
    // The first control of the layout, selected (its frame sits above it).
    Click(50, 20);
    HWND before = Obj(100)->m_hWnd;
    std::thread t1(AnswerProperties, std::vector<std::pair<int, bool>>{{IDC_PROP_VISIBLE, false},
                                                                       {IDC_PROP_CLIENTEDGE, true}},
                   2, IDOK);
    Mouse(WM_LBUTTONDBLCLK, 50, 20);
    t1.join();
    CInstWizControl c = Stored(100);
    EXPECT_EQ(c.m_dwStyle, (DWORD)(WS_CHILD | SS_RIGHT));
    EXPECT_EQ(c.m_dwExStyle, (DWORD)WS_EX_CLIENTEDGE);
    EXPECT_TRUE(IsWindowVisible(Obj(100)->m_hWnd)); // still shown in the editor
    EXPECT_NE(Obj(100)->m_hWnd, before);
    EXPECT_EQ(ZOrder(), order);
    EXPECT_EQ(Selected(), std::set<int>{100});
    EXPECT_EQ(Primary(), 100);

    // A default push button in the middle of the layout, through the menu's command.
    Click(170, 50);
    std::thread t2(AnswerProperties, std::vector<std::pair<int, bool>>{{IDC_PROP_MULTILINE, true}}, 3, IDOK);
    SendMessageA(surface.m_hWnd, WM_COMMAND, ID_LAYOUT_PROPERTIES, 0);
    t2.join();
    EXPECT_EQ(Stored(102).m_dwStyle, (DWORD)(kChild | WS_TABSTOP | BS_CENTER | BS_MULTILINE));
    EXPECT_EQ(ZOrder(), order);

    // Cancel re-creates nothing.
    before = Obj(102)->m_hWnd;
    std::thread t3(AnswerProperties, std::vector<std::pair<int, bool>>{{IDC_PROP_BORDER, true}}, -1, IDCANCEL);
    Mouse(WM_LBUTTONDBLCLK, 170, 50);
    t3.join();
    EXPECT_EQ(Obj(102)->m_hWnd, before);
    EXPECT_EQ(Stored(102).m_dwStyle, (DWORD)(kChild | WS_TABSTOP | BS_CENTER | BS_MULTILINE));
}

TEST_F(LayoutEditor, DisabledControlsAndProgressBarsKeepTheirBits)
{
    Click(280, 20);
    std::thread t(AnswerProperties,
                  std::vector<std::pair<int, bool>>{{IDC_PROP_DISABLED, true}, {IDC_PROP_SMOOTH, true},
                                                    {IDC_PROP_VERTICAL, true}},
                  -1, IDOK);
    Mouse(WM_LBUTTONDBLCLK, 280, 20);
    t.join();
    EXPECT_EQ(Stored(105).m_dwStyle, (DWORD)(kChild | WS_DISABLED | PBS_SMOOTH | PBS_VERTICAL));
    EXPECT_TRUE(IsWindowEnabled(Obj(105)->m_hWnd)); // only painted disabled
    Click(300, 190);
    Drag(280, 20, 280, 40);
    EXPECT_EQ(Selected(), std::set<int>{105});
    EXPECT_RECT(StoredRect(105), 230, 30, 330, 50);
}

TEST_F(LayoutEditor, DoubleClicksOffTheSelectedObjectOpenNothing)
{
    PropertiesWatch watch;
    Click(50, 118); // the check box inside the group box
    // On its frame ring (no handle), inside the empty group box, on another object, and with
    // two objects selected.
    Mouse(WM_LBUTTONDBLCLK, 60, 106, MK_SHIFT);
    Mouse(WM_LBUTTONDBLCLK, 150, 160, MK_CONTROL);
    Mouse(WM_LBUTTONDBLCLK, 50, 50);
    Click(50, 20, MK_SHIFT);
    Mouse(WM_LBUTTONDBLCLK, 50, 20);
    Sleep(300);
    Pump();
    EXPECT_EQ(watch.seen, 0);
}

TEST_F(LayoutEditor, ScreenshotsOfSelectionAndRubberBand)
{
    Click(50, 20);
    Click(170, 50, MK_SHIFT);
    Click(50, 118, MK_SHIFT);
    RedrawWindow(host, NULL, NULL, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump();
    EXPECT_NE(guitest::SaveScreenshot("layout_editor_selection"), "");
    Mouse(WM_LBUTTONDOWN, 220, 60, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, 335, 190, MK_LBUTTON);
    EXPECT_NE(guitest::SaveScreenshot("layout_editor_rubber_band"), "");
    Mouse(WM_LBUTTONUP, 335, 190);
    EXPECT_EQ(Selected(), std::set<int>{107});
}

TEST(LayoutStore, ControlsSharingAnIdKeepTheirOwnRectangles)
{
    CInstWizControlArray layout;
    const Entry twins[] = {{1, 7, kChild, {10, 10, 60, 30}}, {2, 7, kChild | ES_CENTER, {10, 50, 60, 70}}};
    for (const Entry& e : twins)
        layout.Add(MakeControl(e));
    HWND host = CreateDialogParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(9100), NULL, HostProc, 0);
    ASSERT_NE(host, nullptr);
    CWnd hostWnd;
    hostWnd.m_hWnd = host;
    {
        CDlgEditSurface surface;
        surface.LoadLayout(layout);
        ASSERT_TRUE(surface.Create(IDD_EDIT_SURFACE, &hostWnd));
        surface.m_objects[1]->MoveBy(5, 0);
        surface.StoreLayout(layout, TRUE);
        EXPECT_EQ(Str(layout[0]->m_rect), Str(RECT{10, 10, 60, 30}));
        EXPECT_EQ(Str(layout[1]->m_rect), Str(RECT{15, 50, 65, 70}));
        EXPECT_EQ(layout[1]->m_dwStyle, (DWORD)(kChild | ES_CENTER));
        surface.DestroyWindow();
    }
    hostWnd.m_hWnd = NULL;
    DestroyWindow(host);
}

} // namespace

namespace {

// A modal host: its dialog loop is where the key filter sees the keys of object windows.
struct ModalHost
{
    CInstWizControlArray* layout;
    CDlgEditSurface surface;
    CWnd hostWnd;
    int tries = 0;
    RECT moved = {};
};

INT_PTR CALLBACK ModalHostProc(HWND hDlg, UINT message, WPARAM, LPARAM lParam)
{
    ModalHost* m = reinterpret_cast<ModalHost*>(GetWindowLongPtrA(hDlg, DWLP_USER));
    switch (message)
    {
    case WM_INITDIALOG:
        m = reinterpret_cast<ModalHost*>(lParam);
        SetWindowLongPtrA(hDlg, DWLP_USER, lParam);
        m->hostWnd.m_hWnd = hDlg;
        m->surface.LoadLayout(*m->layout);
        m->surface.Create(IDD_EDIT_SURFACE, &m->hostWnd);
        m->surface.m_objects[0]->Select(TRUE);
        PostMessageA(m->surface.m_objects[0]->m_hWnd, WM_KEYDOWN, VK_RIGHT, 0);
        PostMessageA(m->surface.m_objects[1]->m_hWnd, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageA(hDlg, WM_APP, 0, 0);
        return TRUE;
    case WM_APP:
        // Give the redirected keys a few turns of the loop, then end.
        if (++m->tries < 20)
        {
            Sleep(10);
            PostMessageA(hDlg, WM_APP, 0, 0);
            return TRUE;
        }
        m->moved = m->surface.m_objects[0]->m_rect;
        m->surface.DestroyWindow();
        m->hostWnd.m_hWnd = NULL;
        EndDialog(hDlg, IDOK);
        return TRUE;
    }
    return FALSE;
}

TEST(LayoutKeys, ObjectWindowKeysReachTheSurfaceInAModalLoop)
{
    CInstWizControlArray layout;
    layout.Add(MakeControl(Entry{1, 1, kChild, {10, 10, 60, 30}}));
    layout.Add(MakeControl(Entry{1, 2, kChild, {10, 50, 60, 70}}));
    ModalHost m;
    m.layout = &layout;
    ASSERT_EQ(DialogBoxParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(9100), NULL, ModalHostProc, (LPARAM)&m), IDOK);
    // Both keys move the selection, whichever object window had them.
    EXPECT_EQ(Str(m.moved), Str(RECT{11, 11, 61, 31}));
}

} // namespace
