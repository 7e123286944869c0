// The Page Options dialog and its wizard preview in-process under Wine and Xvfb, on a project made
// by the model code: every page drawn with its colours, bitmaps and texts (screen pixels sampled
// at known points, texts read back from the panes), resizing, the splitter strips dragged with
// mouse messages, the option sheet applied to one and to several pages, Cancel and OK.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <richedit.h>
#include <dlgs.h>
#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "app.h"
#include "bitmap_files.h"
#include "colorbutton.h"
#include "guitest.h"
#include "pageopt.h"
#include "projectfile.h"
#include "wizardres.h"
#include "wiztexts.h"
#include "wizard_walker.h"

namespace {

const int kPages = 7;           // the pages with a layout of their own
const int kLeft = 40, kTop = 50;
// 0xRRGGBB colours of the fixture's bitmaps.
const uint32_t kLeftUpper = 0xC03020, kLeftLower = 0x2040C0;

COLORREF Ref(uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }
COLORREF LeftColor(int p) { return RGB(0x20 + p, 0x40, 0x60); }
COLORREF TopColor(int p) { return RGB(0x80, 0x10 + p, 0x30); }
COLORREF BackColor(int p) { return RGB(0xE0, 0xD0, 0xC0 + p); }
const COLORREF kBarColor = RGB(0x30, 0x60, 0x90);

std::string WorkPath(const char* name)
{
    char dir[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, dir);
    return std::string(dir) + "\\" + name;
}

uint32_t LeftBitmapPixel(int, int y) { return y < 20 ? kLeftUpper : kLeftLower; }
// Red on the left half, green on the right half (5-6-5).
uint32_t TopBitmapPixel(int x, int) { return x < 10 ? 0xF800 : 0x07E0; }

void WriteBitmaps()
{
    bmptest::BmpSpec left;
    left.width = 30;
    left.height = 40;
    left.bits = 24;
    left.gap = 10;
    left.pixel = LeftBitmapPixel;
    ASSERT_TRUE(bmptest::WriteFileBytes(WorkPath("left.bmp"), bmptest::MakeBmp(left)));
    bmptest::BmpSpec top;
    top.width = 20;
    top.height = 10;
    top.bits = 16;
    top.compression = BI_BITFIELDS;
    top.masks = {0xF800, 0x07E0, 0x001F};
    top.gap = 6;
    top.pixel = TopBitmapPixel;
    ASSERT_TRUE(bmptest::WriteFileBytes(WorkPath("top.bmp"), bmptest::MakeBmp(top)));
    ASSERT_TRUE(bmptest::WriteFileBytes(WorkPath("cut.bmp"), bmptest::MakeBmp(left).substr(0, 80)));
}

void SetText(CData* v, int group, int index, const char* text)
{
    CStringArray& g = *v->m_texts[group];
    if (index < g.GetSize())
        g[index] = text;
}

// A project with one version: every page with a left column (but the End page) and a top row,
// colours of its own, the two bitmaps, and texts that tell the pages apart.
std::unique_ptr<CDataArray> MakeProject()
{
    std::unique_ptr<CDataArray> p(new CDataArray);
    p->m_versions.AddNew();
    p->m_nCurrent = 0;
    CData* v = p->GetCurrentData();
    for (int t = 0; t < kPages; t++)
    {
        char s[64];
        wsprintfA(s, "Title %d", t);
        SetText(v, t, 0, s);
        wsprintfA(s, "Subtitle %d", t);
        SetText(v, t, 1, s);
        wsprintfA(s, "Hello <red>World</red> %d", t);
        SetText(v, t, 2, s);
    }
    SetText(v, WIZPAGE_INFORMATION, 3, "  I Agree  ");
    SetText(v, kButtonGroup, 0, "Back");
    SetText(v, kButtonGroup, 1, "Forward");
    SetText(v, kButtonGroup, 2, "Stop");
    CInstWizTemplate& t = p->m_template;
    t.m_nWidth += kLeft;
    t.m_nHeight += kTop;
    t.m_crBar = kBarColor;
    t.m_dwFlags |= WIZTPL_SEPARATOR;
    for (int i = 0; i < kPages; i++)
    {
        CInstWizPageLayout* page = t.m_pages[i];
        page->m_nLeftWidth = i == WIZPAGE_END ? 0 : kLeft;
        page->m_nTopHeight = kTop;
        page->m_dwFlags = WIZPAGE_TOPSEPARATOR | WIZPAGE_LEFTSEPARATOR;
        page->m_crLeft = LeftColor(i);
        page->m_crTop = TopColor(i);
        page->m_crBack = BackColor(i);
        page->m_strLeftBitmap = i == WIZPAGE_END ? "" : WorkPath("left.bmp").c_str();
        page->m_strTopBitmap = WorkPath("top.bmp").c_str();
    }
    return p;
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

std::string Text(HWND h)
{
    char s[512] = "";
    GetWindowTextA(h, s, sizeof s);
    return s;
}

SIZE ClientSize(HWND h)
{
    RECT r;
    GetClientRect(h, &r);
    return SIZE{r.right, r.bottom};
}

std::string TemplateBytes(const CInstWizTemplate& t, const char* name)
{
    std::string path = WorkPath(name);
    t.SaveToFile(path.c_str());
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class PageOptions : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        LoadLibraryA("riched32.dll");
        INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
        InitCommonControlsEx(&icc);
        WriteBitmaps();
    }

    void SetUp() override
    {
        project = MakeProject();
        Open(WIZPAGE_WELCOME);
    }

    void TearDown() override
    {
        Close();
    }

    void Open(int nPage)
    {
        Close();
        dlg.reset(new CPageOptDlg(project.get(), project->GetCurrentData(), nPage, NULL));
        ASSERT_TRUE(dlg->Create(IDD_PAGE_OPTIONS, NULL));
        ASSERT_NE(nullptr, dlg->m_preview.m_hWnd);
        SetWindowPos(dlg->m_preview.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        dlg->ShowWindow(SW_SHOW);
        Redraw();
    }

    void Close()
    {
        if (dlg && dlg->m_hWnd)
            dlg->OnCancel();
        Pump();
        dlg.reset();
    }

    void Redraw()
    {
        for (int i = 0; i < 3; i++)
        {
            RedrawWindow(dlg->m_preview.m_hWnd, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            Pump();
            Sleep(30);
        }
    }

    // Selects the list entries of these page types (the first becomes the caret entry).
    void Select(std::initializer_list<int> pages)
    {
        HWND list = dlg->m_list.m_hWnd;
        SendMessageA(list, LB_SETSEL, FALSE, -1);
        bool first = true;
        for (int p : pages)
            for (int i = 0; i < dlg->m_list.GetCount(); i++)
                if ((int)dlg->m_list.GetItemData(i) == p)
                {
                    SendMessageA(list, LB_SETSEL, TRUE, i);
                    if (first)
                        SendMessageA(list, LB_SETCARETINDEX, i, FALSE);
                    first = false;
                }
        SendMessageA(dlg->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_PAGEOPT_LIST, LBN_SELCHANGE), (LPARAM)list);
        Redraw();
    }

    COLORREF Pixel(CWnd& pane, int x, int y)
    {
        POINT pt = {x, y};
        ClientToScreen(pane.m_hWnd, &pt);
        return guitest::ScreenPixel(pt.x, pt.y);
    }

    // The pixel once it shows the expected colour, or what it shows after ten seconds of
    // repainting (a loaded screen server may show a paint late).
    COLORREF SettledPixel(COLORREF expected, CWnd& pane, int x, int y)
    {
        COLORREF c = Pixel(pane, x, y);
        for (DWORD start = GetTickCount(); c != expected && GetTickCount() - start < 10000;)
        {
            Redraw();
            Sleep(20);
            c = Pixel(pane, x, y);
        }
        return c;
    }

    // A drag of the main pane's strip from one client point to another, by mouse messages.
    void Drag(POINT from, POINT to, bool ctrl = false)
    {
        HWND main = dlg->m_preview.m_main.m_hWnd;
        WPARAM keys = MK_LBUTTON | (ctrl ? MK_CONTROL : 0);
        SendMessageA(main, WM_LBUTTONDOWN, keys, MAKELPARAM(from.x, from.y));
        SendMessageA(main, WM_MOUSEMOVE, keys, MAKELPARAM((from.x + to.x) / 2, (from.y + to.y) / 2));
        SendMessageA(main, WM_MOUSEMOVE, keys, MAKELPARAM(to.x, to.y));
        SendMessageA(main, WM_LBUTTONUP, keys & ~MK_LBUTTON, MAKELPARAM(to.x, to.y));
        Redraw();
    }

    CInstWizPageLayout* Work(int p) { return dlg->m_template.m_pages[p]; }

    // The option page at a sheet index, made active.
    HWND SheetPage(int index)
    {
        dlg->ShowSheetPage(index);
        Pump();
        CPropertyPage* page = dlg->m_pSheet->GetActivePage();
        return page ? page->m_hWnd : NULL;
    }

    void ChooseColor(HWND page, int id, COLORREF c)
    {
        HWND button = GetDlgItem(page, id);
        CBCGColorButton* b = dynamic_cast<CBCGColorButton*>(CWnd::FromHandlePermanent(button));
        ASSERT_NE(nullptr, b);
        b->SetColor(c);
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)button);
        Redraw();
    }

    std::unique_ptr<CDataArray> project;
    std::unique_ptr<CPageOptDlg> dlg;
};

TEST_F(PageOptions, ListsTheSevenPagesWithTheInitialOneSelected)
{
    const char* names[kPages] = {"Presentation", "Information", "License", "Directory", "Confirmation", "Progress", "End"};
    ASSERT_EQ(kPages, dlg->m_list.GetCount());
    for (int i = 0; i < kPages; i++)
    {
        CString s;
        dlg->m_list.GetText(i, s);
        EXPECT_STREQ(names[i], s);
        EXPECT_EQ(i, (int)dlg->m_list.GetItemData(i));
    }
    Open(WIZPAGE_DIRECTORY);
    EXPECT_EQ(1, dlg->m_list.GetSelCount());
    EXPECT_TRUE(dlg->IsPageSelected(WIZPAGE_DIRECTORY));
    // Deselecting every entry selects the current page's entry again.
    Select({});
    EXPECT_EQ(1, dlg->m_list.GetSelCount());
    EXPECT_TRUE(dlg->IsPageSelected(WIZPAGE_DIRECTORY));
    // The preview sits 8 pixels above the dialog, both centred on one axis.
    RECT pr, dr;
    GetWindowRect(dlg->m_preview.m_hWnd, &pr);
    GetWindowRect(dlg->m_hWnd, &dr);
    EXPECT_EQ(pr.bottom + 8, dr.top);
    EXPECT_LE(std::abs((pr.left + pr.right) - (dr.left + dr.right)), 1);
    char caption[64] = "";
    GetWindowTextA(dlg->m_preview.m_hWnd, caption, sizeof caption);
    EXPECT_STREQ("Installer Wizard", caption);
}

TEST_F(PageOptions, EveryPageIsDrawnWithItsColoursBitmapsAndTexts)
{
    CWizPreviewDlg& pv = dlg->m_preview;
    for (int p = 0; p < kPages; p++)
    {
        SCOPED_TRACE(p);
        Select({p});
        ASSERT_EQ(p, dlg->GetCurrentPage());
        SIZE top = ClientSize(pv.m_top.m_hWnd), main = ClientSize(pv.m_main.m_hWnd), bar = ClientSize(pv.m_bottom.m_hWnd);
        SIZE left = ClientSize(pv.m_left.m_hWnd);
        SIZE all = ClientSize(pv.m_hWnd);
        const int L = p == WIZPAGE_END ? 0 : kLeft;
        EXPECT_EQ(L, left.cx);
        EXPECT_EQ(all.cx - L, top.cx);
        EXPECT_EQ(kTop, top.cy);
        EXPECT_EQ(all.cy - kTop - dlg->GetBarHeight(), main.cy);
        if (L)
        {
            EXPECT_EQ(Ref(kLeftUpper), SettledPixel(Ref(kLeftUpper), pv.m_left, 10, 5));
            EXPECT_EQ(Ref(kLeftLower), SettledPixel(Ref(kLeftLower), pv.m_left, 10, 30));
            EXPECT_EQ(LeftColor(p), SettledPixel(LeftColor(p), pv.m_left, 10, 100));
            // The separator: the column halved, then white.
            EXPECT_EQ(RGB(0x10 + p / 2, 0x20, 0x30), SettledPixel(RGB(0x10 + p / 2, 0x20, 0x30), pv.m_left, L - 2, 100));
            EXPECT_EQ(RGB(255, 255, 255), SettledPixel(RGB(255, 255, 255), pv.m_left, L - 1, 100));
        }
        EXPECT_EQ(RGB(255, 0, 0), SettledPixel(RGB(255, 0, 0), pv.m_top, 2, 2));
        EXPECT_EQ(RGB(0, 255, 0), SettledPixel(RGB(0, 255, 0), pv.m_top, 17, 2));
        EXPECT_EQ(TopColor(p), SettledPixel(TopColor(p), pv.m_top, top.cx - 2, top.cy - 5));
        EXPECT_EQ(RGB(0x40, (0x10 + p) / 2, 0x18), SettledPixel(RGB(0x40, (0x10 + p) / 2, 0x18), pv.m_top, top.cx - 2, top.cy - 2));
        EXPECT_EQ(BackColor(p), SettledPixel(BackColor(p), pv.m_main, main.cx - 2, main.cy - 2));
        EXPECT_EQ(kBarColor, SettledPixel(kBarColor, pv.m_bottom, 2, bar.cy - 2));
        EXPECT_EQ(RGB(0x18, 0x30, 0x48), SettledPixel(RGB(0x18, 0x30, 0x48), pv.m_bottom, 2, 0));

        char s[64];
        wsprintfA(s, "Title %d", p);
        EXPECT_EQ(s, Text(GetDlgItem(pv.m_top.m_hWnd, IDC_WIZ_HEADERTITLE)));
        wsprintfA(s, "Subtitle %d", p);
        EXPECT_EQ(s, Text(GetDlgItem(pv.m_top.m_hWnd, IDC_WIZ_HEADERTEXT)));
        wsprintfA(s, "Hello World %d", p);
        EXPECT_EQ(s, Text(GetDlgItem(pv.m_main.m_hWnd, IDC_WIZ_TEXT1)));
        EXPECT_EQ("Back", Text(GetDlgItem(pv.m_bottom.m_hWnd, IDC_WIZ_BACK)));
        EXPECT_EQ(p == WIZPAGE_INFORMATION ? "I Agree" : "Forward", Text(GetDlgItem(pv.m_bottom.m_hWnd, IDOK)));
        EXPECT_EQ("Stop", Text(GetDlgItem(pv.m_bottom.m_hWnd, IDCANCEL)));
        if (p == WIZPAGE_WELCOME)
            guitest::SaveScreenshot("page_options_presentation");
    }
    // Formats of the marked-up text: the title bold, "World" red.
    Select({WIZPAGE_WELCOME});
    HWND title = GetDlgItem(pv.m_top.m_hWnd, IDC_WIZ_HEADERTITLE);
    CHARFORMATA cf = {sizeof cf};
    SendMessageA(title, EM_SETSEL, 0, 3);
    SendMessageA(title, EM_GETCHARFORMAT, SCF_SELECTION, (LPARAM)&cf);
    EXPECT_TRUE(cf.dwEffects & CFE_BOLD);
    HWND text = GetDlgItem(pv.m_main.m_hWnd, IDC_WIZ_TEXT1);
    SendMessageA(text, EM_SETSEL, 6, 11);
    SendMessageA(text, EM_GETCHARFORMAT, SCF_SELECTION, (LPARAM)&cf);
    EXPECT_EQ(RGB(255, 0, 0), cf.crTextColor);
    SendMessageA(text, EM_SETSEL, 0, 5);
    SendMessageA(text, EM_GETCHARFORMAT, SCF_SELECTION, (LPARAM)&cf);
    EXPECT_EQ(GetSysColor(COLOR_BTNTEXT), cf.crTextColor);
}

TEST_F(PageOptions, EmptyTextsAndTitlesThatAreTags)
{
    CData* v = project->GetCurrentData();
    SetText(v, WIZPAGE_LICENSE, 0, "   ");
    SetText(v, WIZPAGE_LICENSE, 1, "");
    SetText(v, WIZPAGE_DIRECTORY, 0, "<i>Slanted</i>");
    SetText(v, WIZPAGE_INFORMATION, 3, " <none> ");
    CWizPreviewDlg& pv = dlg->m_preview;
    Select({WIZPAGE_LICENSE});
    HWND title = GetDlgItem(pv.m_top.m_hWnd, IDC_WIZ_HEADERTITLE);
    EXPECT_EQ("<Empty>", Text(title));
    EXPECT_EQ("<Empty>", Text(GetDlgItem(pv.m_top.m_hWnd, IDC_WIZ_HEADERTEXT)));
    CHARFORMATA cf = {sizeof cf};
    SendMessageA(title, EM_SETSEL, 0, 3);
    SendMessageA(title, EM_GETCHARFORMAT, SCF_SELECTION, (LPARAM)&cf);
    EXPECT_FALSE(cf.dwEffects & CFE_BOLD);
    Select({WIZPAGE_DIRECTORY});
    EXPECT_EQ("Slanted", Text(GetDlgItem(pv.m_top.m_hWnd, IDC_WIZ_HEADERTITLE)));
    title = GetDlgItem(pv.m_top.m_hWnd, IDC_WIZ_HEADERTITLE);
    SendMessageA(title, EM_SETSEL, 0, 3);
    SendMessageA(title, EM_GETCHARFORMAT, SCF_SELECTION, (LPARAM)&cf);
    EXPECT_TRUE(cf.dwEffects & CFE_ITALIC);
    EXPECT_FALSE(cf.dwEffects & CFE_BOLD);
    EXPECT_EQ("...", Text(GetDlgItem(pv.m_main.m_hWnd, IDC_WIZ_BROWSE)));
    Select({WIZPAGE_INFORMATION});
    EXPECT_EQ("Forward", Text(GetDlgItem(pv.m_bottom.m_hWnd, IDOK)));
}

TEST_F(PageOptions, ResizingReanchorsEveryPageWithinItsLimits)
{
    CInstWizTemplate before = dlg->m_template;
    HWND pv = dlg->m_preview.m_hWnd;
    RECT wr;
    GetWindowRect(pv, &wr);
    SetWindowPos(pv, NULL, 0, 0, wr.right - wr.left + 30, wr.bottom - wr.top + 20, SWP_NOMOVE | SWP_NOZORDER);
    Redraw();
    dlg->m_preview.StoreLayouts();
    auto rectOf = [](CInstWizTemplate& t, int page, WORD id, bool topRow = false) {
        CInstWizControlArray& a = page < 0 ? t.m_barControls : topRow ? t.m_pages[page]->m_topControls : t.m_pages[page]->m_controls;
        for (INT_PTR i = 0; i < a.GetSize(); i++)
            if (a[i]->m_wId == id)
                return a[i]->m_rect;
        return RECT{-1, -1, -1, -1};
    };
    struct Expect
    {
        int page;
        WORD id;
        bool topRow;
        int dLeft, dTop, dRight, dBottom;
    };
    const Expect expects[] = {
        {WIZPAGE_WELCOME, 1000, false, 0, 0, 30, 0},     {WIZPAGE_WELCOME, 1003, false, 0, 0, 30, 20},
        {WIZPAGE_INFORMATION, 1000, false, 0, 0, 30, 20}, {WIZPAGE_LICENSE, 1002, false, 0, 20, 30, 20},
        {WIZPAGE_DIRECTORY, 1005, false, 30, 0, 30, 0},   {WIZPAGE_INSTALLING, 1009, false, 0, 0, 30, 0},
        {WIZPAGE_END, 1015, false, 0, 0, 30, 0},          {WIZPAGE_END, 1014, false, 0, 0, 0, 0},
        {WIZPAGE_CONFIRMATION, 1046, true, 0, 0, 30, 0},  {-1, IDOK, false, 30, 0, 30, 0},
    };
    for (const Expect& e : expects)
    {
        RECT a = rectOf(before, e.page, e.id, e.topRow), b = rectOf(dlg->m_template, e.page, e.id, e.topRow);
        EXPECT_EQ(a.left + e.dLeft, b.left) << e.page << "/" << e.id;
        EXPECT_EQ(a.top + e.dTop, b.top) << e.page << "/" << e.id;
        EXPECT_EQ(a.right + e.dRight, b.right) << e.page << "/" << e.id;
        EXPECT_EQ(a.bottom + e.dBottom, b.bottom) << e.page << "/" << e.id;
    }
    // Pages without a layout of their own keep theirs.
    for (int p = kPages; p < WIZPAGE_COUNT; p++)
        for (INT_PTR i = 0; i < before.m_pages[p]->m_controls.GetSize(); i++)
            EXPECT_TRUE(EqualRect(&before.m_pages[p]->m_controls[i]->m_rect, &dlg->m_template.m_pages[p]->m_controls[i]->m_rect));

    // Much smaller: no window below 320 x 240, and no widened control comes within 4 pixels of
    // its own page's pane edge or gets narrower than 4 pixels (the width wins where both cannot
    // hold).
    SetWindowPos(pv, NULL, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
    Redraw();
    GetWindowRect(pv, &wr);
    EXPECT_GE(wr.right - wr.left, 320);
    EXPECT_GE(wr.bottom - wr.top, 240);
    dlg->m_preview.StoreLayouts();
    SIZE c = ClientSize(pv);
    for (int p = 0; p < kPages; p++)
    {
        CInstWizPageLayout* page = Work(p);
        const int paneW = c.cx - page->m_nLeftWidth, paneH = c.cy - dlg->GetBarHeight() - page->m_nTopHeight;
        const CAnchorItem* table = GetMainAnchorTable(p);
        for (INT_PTR i = 0; i < page->m_controls.GetSize(); i++)
        {
            const CInstWizControl* ctl = page->m_controls[i];
            const CAnchorItem* row = table;
            while (row->nId && row->nId != ctl->m_wId)
                row++;
            if (row->nFlags & 0x10)
            {
                EXPECT_LE(ctl->m_rect.right, std::max(paneW - 4, (int)ctl->m_rect.left + 4)) << p << "/" << ctl->m_wId;
                EXPECT_GE(ctl->m_rect.right - ctl->m_rect.left, 4) << p << "/" << ctl->m_wId;
            }
            if (row->nFlags & 0x20)
            {
                EXPECT_LE(ctl->m_rect.bottom, std::max(paneH - 4, (int)ctl->m_rect.top + 4)) << p << "/" << ctl->m_wId;
                EXPECT_GE(ctl->m_rect.bottom - ctl->m_rect.top, 4) << p << "/" << ctl->m_wId;
            }
        }
    }
    // Enter and Escape close neither the preview nor its panes.
    SendMessageA(pv, WM_COMMAND, IDOK, 0);
    SendMessageA(pv, WM_COMMAND, IDCANCEL, 0);
    SendMessageA(dlg->m_preview.m_main.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    Pump();
    EXPECT_TRUE(IsWindow(pv));
    EXPECT_TRUE(IsWindow(dlg->m_preview.m_main.m_hWnd));
}

TEST_F(PageOptions, SplitterDragsChangeTheStoredSizes)
{
    CWizPreviewDlg& pv = dlg->m_preview;
    CInstWizTemplate before = dlg->m_template;
    RECT wr0;
    GetWindowRect(pv.m_hWnd, &wr0);
    SIZE main0 = ClientSize(pv.m_main.m_hWnd);
    // The top strip 20 pixels down: the current page's row grows, the window keeps its size.
    Drag({100, 2}, {100, 22});
    EXPECT_EQ(kTop + 20, Work(WIZPAGE_WELCOME)->m_nTopHeight);
    for (int p = 1; p < kPages; p++)
        EXPECT_EQ(kTop, Work(p)->m_nTopHeight) << p;
    RECT wr;
    GetWindowRect(pv.m_hWnd, &wr);
    EXPECT_TRUE(EqualRect(&wr0, &wr));
    EXPECT_EQ(main0.cy - 20, ClientSize(pv.m_main.m_hWnd).cy);
    // Other pages' layouts end as they were; the current page's text 4 follows its pane.
    dlg->m_preview.StoreLayouts();
    for (int p = 1; p < WIZPAGE_COUNT; p++)
        for (INT_PTR i = 0; i < before.m_pages[p]->m_controls.GetSize(); i++)
            EXPECT_TRUE(EqualRect(&before.m_pages[p]->m_controls[i]->m_rect, &Work(p)->m_controls[i]->m_rect)) << p;
    EXPECT_EQ(before.m_pages[0]->m_controls[3]->m_rect.bottom - 20, Work(0)->m_controls[3]->m_rect.bottom);

    // The left strip 10 pixels to the left with Ctrl: the window narrows, the main pane keeps
    // its size.
    SIZE main1 = ClientSize(pv.m_main.m_hWnd);
    GetWindowRect(pv.m_hWnd, &wr0);
    Drag({2, 100}, {-8, 100}, true);
    EXPECT_EQ(kLeft - 10, Work(WIZPAGE_WELCOME)->m_nLeftWidth);
    EXPECT_EQ(kLeft, Work(WIZPAGE_INFORMATION)->m_nLeftWidth);
    GetWindowRect(pv.m_hWnd, &wr);
    EXPECT_EQ((wr0.right - wr0.left) - 10, wr.right - wr.left);
    EXPECT_EQ(main1.cx, ClientSize(pv.m_main.m_hWnd).cx);
    EXPECT_EQ(main1.cy, ClientSize(pv.m_main.m_hWnd).cy);

    // A drag cancelled by a lost capture changes nothing.
    HWND main = pv.m_main.m_hWnd;
    SendMessageA(main, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 2));
    SendMessageA(main, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 40));
    ReleaseCapture();
    SendMessageA(main, WM_LBUTTONUP, 0, MAKELPARAM(100, 40));
    Pump();
    EXPECT_EQ(kTop + 20, Work(WIZPAGE_WELCOME)->m_nTopHeight);

    // Far below the window: the top row ends 5 pixels above the button bar, the main pane keeps
    // a height of its own.
    Drag({100, 2}, {100, 5000});
    SIZE c = ClientSize(pv.m_hWnd);
    EXPECT_EQ(c.cy - dlg->GetBarHeight() - 5, Work(WIZPAGE_WELCOME)->m_nTopHeight);
    EXPECT_EQ(5, ClientSize(pv.m_main.m_hWnd).cy);
    guitest::SaveScreenshot("page_options_top_row_dragged");
}

TEST_F(PageOptions, SharedSizeWithTheCurrentPageNotSelected)
{
    // Pages 1 and 2 selected while page 0 stays current: their rows grow, page 0 and the others
    // keep theirs, and each selected page's main layout follows its own pane.
    CInstWizTemplate before = dlg->m_template;
    Select({WIZPAGE_INFORMATION, WIZPAGE_LICENSE});
    ASSERT_EQ(WIZPAGE_WELCOME, dlg->GetCurrentPage());
    ASSERT_TRUE(dlg->IsMultiSelect());
    SIZE main0 = ClientSize(dlg->m_preview.m_main.m_hWnd);
    Drag({100, 2}, {100, 12});
    EXPECT_EQ(kTop, Work(WIZPAGE_WELCOME)->m_nTopHeight);
    EXPECT_EQ(kTop + 10, Work(WIZPAGE_INFORMATION)->m_nTopHeight);
    EXPECT_EQ(kTop + 10, Work(WIZPAGE_LICENSE)->m_nTopHeight);
    EXPECT_EQ(kTop, Work(WIZPAGE_DIRECTORY)->m_nTopHeight);
    EXPECT_EQ(main0.cy, ClientSize(dlg->m_preview.m_main.m_hWnd).cy);
    auto rect = [](CInstWizTemplate& t, int p, int i) { return t.m_pages[p]->m_controls[i]->m_rect; };
    EXPECT_EQ(rect(before, 1, 0).bottom - 10, rect(dlg->m_template, 1, 0).bottom);
    EXPECT_EQ(rect(before, 2, 1).bottom - 10, rect(dlg->m_template, 2, 1).bottom); // 1001
    EXPECT_EQ(rect(before, 2, 2).top - 10, rect(dlg->m_template, 2, 2).top);       // 1002 moves up
    for (int p : {0, 3, 4, 5, 6})
        for (INT_PTR i = 0; i < before.m_pages[p]->m_controls.GetSize(); i++)
            EXPECT_TRUE(EqualRect(&before.m_pages[p]->m_controls[i]->m_rect, &Work(p)->m_controls[i]->m_rect)) << p;

    // With the current page among the selected ones, the unselected pages keep theirs.
    before = dlg->m_template;
    Select({WIZPAGE_WELCOME, WIZPAGE_INFORMATION});
    Drag({100, 2}, {100, 17});
    EXPECT_EQ(kTop + 15, Work(WIZPAGE_WELCOME)->m_nTopHeight);
    EXPECT_EQ(kTop + 15, Work(WIZPAGE_INFORMATION)->m_nTopHeight);
    EXPECT_EQ(kTop + 10, Work(WIZPAGE_LICENSE)->m_nTopHeight);
    EXPECT_EQ(rect(before, 1, 0).bottom - 5, rect(dlg->m_template, 1, 0).bottom);
    EXPECT_EQ(rect(before, 0, 3).bottom - 15, rect(dlg->m_template, 0, 3).bottom);
    for (int p : {2, 3, 4, 5, 6})
        for (INT_PTR i = 0; i < before.m_pages[p]->m_controls.GetSize(); i++)
            EXPECT_TRUE(EqualRect(&before.m_pages[p]->m_controls[i]->m_rect, &Work(p)->m_controls[i]->m_rect)) << p;
}

TEST_F(PageOptions, OptionsGoToExactlyTheSelectedPages)
{
    CWizPreviewDlg& pv = dlg->m_preview;
    // One page: the main pane's background.
    Select({WIZPAGE_LICENSE});
    HWND mainPage = SheetPage(1);
    ASSERT_NE(nullptr, mainPage);
    ChooseColor(mainPage, IDC_PAGEOPT_COLOR1, RGB(1, 2, 3));
    for (int p = 0; p < kPages; p++)
        EXPECT_EQ(p == WIZPAGE_LICENSE ? RGB(1, 2, 3) : BackColor(p), Work(p)->m_crBack) << p;
    SIZE main = ClientSize(pv.m_main.m_hWnd);
    EXPECT_EQ(RGB(1, 2, 3), SettledPixel(RGB(1, 2, 3), pv.m_main, main.cx - 2, main.cy - 2));
    // "Default" gives -1 and the system's colour.
    ChooseColor(mainPage, IDC_PAGEOPT_COLOR1, (COLORREF)-1);
    EXPECT_EQ((COLORREF)-1, Work(WIZPAGE_LICENSE)->m_crBack);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), SettledPixel(GetSysColor(COLOR_BTNFACE), pv.m_main, main.cx - 2, main.cy - 2));

    // Several pages: the left column's separator flag and colour; the main pane and top row
    // empty, the colours those of the current page.
    Select({WIZPAGE_DIRECTORY, WIZPAGE_CONFIRMATION, WIZPAGE_INSTALLING});
    EXPECT_EQ(nullptr, GetWindow(pv.m_main.m_hWnd, GW_CHILD));
    EXPECT_EQ(nullptr, GetWindow(pv.m_top.m_hWnd, GW_CHILD));
    HWND leftPage = SheetPage(2);
    ASSERT_NE(nullptr, leftPage);
    SendMessageA(GetDlgItem(leftPage, IDC_PAGEOPT_SEPARATOR), BM_CLICK, 0, 0);
    ChooseColor(leftPage, IDC_PAGEOPT_COLOR1, RGB(9, 8, 7));
    guitest::SaveScreenshot("page_options_several_pages");
    for (int p = 0; p < kPages; p++)
    {
        bool selected = p >= WIZPAGE_DIRECTORY && p <= WIZPAGE_INSTALLING;
        EXPECT_EQ(selected ? 0u : (DWORD)WIZPAGE_LEFTSEPARATOR, Work(p)->m_dwFlags & WIZPAGE_LEFTSEPARATOR) << p;
        EXPECT_EQ(selected ? RGB(9, 8, 7) : LeftColor(p), Work(p)->m_crLeft) << p;
    }
    // Typing a bitmap path stores it only where there is a left column; clearing clears all.
    Select({WIZPAGE_INSTALLING, WIZPAGE_END});
    leftPage = SheetPage(2);
    HWND edit = GetDlgItem(leftPage, IDC_PAGEOPT_BITMAP);
    Work(WIZPAGE_END)->m_strLeftBitmap = "old.bmp";
    SetWindowTextA(edit, "typed.bmp");
    Pump();
    EXPECT_STREQ("typed.bmp", Work(WIZPAGE_INSTALLING)->m_strLeftBitmap);
    EXPECT_STREQ("old.bmp", Work(WIZPAGE_END)->m_strLeftBitmap);
    EXPECT_STREQ(WorkPath("left.bmp").c_str(), Work(WIZPAGE_CONFIRMATION)->m_strLeftBitmap);
    SetWindowTextA(edit, "");
    Pump();
    EXPECT_STREQ("", Work(WIZPAGE_INSTALLING)->m_strLeftBitmap);
    EXPECT_STREQ("", Work(WIZPAGE_END)->m_strLeftBitmap);

    // One page again: its layouts come back into the panes.
    Select({WIZPAGE_WELCOME});
    EXPECT_NE(nullptr, GetWindow(pv.m_main.m_hWnd, GW_CHILD));
    EXPECT_EQ("Title 0", Text(GetDlgItem(pv.m_top.m_hWnd, IDC_WIZ_HEADERTITLE)));

    // The global page: the bar's separator is the template's.
    HWND global = SheetPage(0);
    ASSERT_NE(nullptr, global);
    EXPECT_TRUE(IsDlgButtonChecked(global, IDC_PAGEOPT_SEPARATOR));
    SendMessageA(GetDlgItem(global, IDC_PAGEOPT_SEPARATOR), BM_CLICK, 0, 0);
    EXPECT_EQ(0u, dlg->m_template.m_dwFlags & WIZTPL_SEPARATOR);
    EXPECT_EQ(kBarColor, SettledPixel(kBarColor, pv.m_bottom, 2, 0));
    char face[LF_FACESIZE] = "";
    GetDlgItemTextA(global, IDC_PAGEOPT_FONTNAME, face, sizeof face);
    EXPECT_STREQ(dlg->m_template.m_font.lfFaceName, face);

    // Activating a pane shows its page of the sheet.
    struct
    {
        CWnd* pane;
        int page;
    } panes[] = {{&pv.m_left, 2}, {&pv.m_top, 3}, {&pv.m_bottom, 0}, {&pv.m_main, 1}};
    for (auto& a : panes)
    {
        SendMessageA(a.pane->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 30));
        SendMessageA(a.pane->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(20, 30));
        Pump();
        EXPECT_EQ(a.page, dlg->m_pSheet->GetActiveIndex());
    }
}

TEST_F(PageOptions, FlagsPlaceTheBitmapsAndDefaultColoursUseTheSystemTones)
{
    CWizPreviewDlg& pv = dlg->m_preview;
    // Left column: centred with a sunken frame.
    HWND leftPage = SheetPage(2);
    ASSERT_NE(nullptr, leftPage);
    SendMessageA(GetDlgItem(leftPage, IDC_PAGEOPT_CENTER), BM_CLICK, 0, 0);
    SendMessageA(GetDlgItem(leftPage, IDC_PAGEOPT_BORDER), BM_CLICK, 0, 0);
    Redraw();
    EXPECT_EQ((DWORD)(WIZPAGE_LEFTCENTRED | WIZPAGE_LEFTBORDER),
              Work(WIZPAGE_WELCOME)->m_dwFlags & (WIZPAGE_LEFTCENTRED | WIZPAGE_LEFTBORDER));
    SIZE left = ClientSize(pv.m_left.m_hWnd);
    RECT r = GetLeftBitmapRect(30, 40, left.cx, left.cy, WIZPAGE_LEFTCENTRED);
    EXPECT_EQ(RGB(0x10, 0x20, 0x30), SettledPixel(RGB(0x10, 0x20, 0x30), pv.m_left, r.left, r.top));
    EXPECT_EQ(RGB(255, 255, 255), SettledPixel(RGB(255, 255, 255), pv.m_left, r.right - 1, r.bottom - 1));
    EXPECT_EQ(Ref(kLeftUpper), SettledPixel(Ref(kLeftUpper), pv.m_left, r.left + 10, r.top + 5));
    EXPECT_EQ(Ref(kLeftLower), SettledPixel(Ref(kLeftLower), pv.m_left, r.left + 10, r.bottom - 5));
    EXPECT_EQ(LeftColor(0), SettledPixel(LeftColor(0), pv.m_left, r.left + 10, r.top - 5));

    // Top row: centred and right-aligned, the margin the same at the top and the right.
    HWND topPage = SheetPage(3);
    ASSERT_NE(nullptr, topPage);
    SendMessageA(GetDlgItem(topPage, IDC_PAGEOPT_TOPCENTER), BM_CLICK, 0, 0);
    SendMessageA(GetDlgItem(topPage, IDC_PAGEOPT_RIGHT), BM_CLICK, 0, 0);
    Redraw();
    SIZE top = ClientSize(pv.m_top.m_hWnd);
    const int m = (top.cy - 10) / 2;
    EXPECT_EQ(RGB(0, 255, 0), SettledPixel(RGB(0, 255, 0), pv.m_top, top.cx - m - 2, m + 1));
    EXPECT_EQ(RGB(255, 0, 0), SettledPixel(RGB(255, 0, 0), pv.m_top, top.cx - m - 19, m + 1));
    EXPECT_EQ(TopColor(0), SettledPixel(TopColor(0), pv.m_top, top.cx - m + 1, m + 1));

    // The system's default colour: the separator in the shadow and highlight tones.
    ChooseColor(topPage, IDC_PAGEOPT_COLOR1, (COLORREF)-1);
    EXPECT_EQ((COLORREF)-1, Work(WIZPAGE_WELCOME)->m_crTop);
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), SettledPixel(GetSysColor(COLOR_BTNSHADOW), pv.m_top, top.cx - 2, top.cy - 2));
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), SettledPixel(GetSysColor(COLOR_BTNHIGHLIGHT), pv.m_top, top.cx - 2, top.cy - 1));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), SettledPixel(GetSysColor(COLOR_BTNFACE), pv.m_top, top.cx - 2, top.cy - 5));

    // A new font reaches the controls of the panes.
    LOGFONTA lf;
    dlg->GetLogFont(lf);
    lf.lfHeight = -21;
    dlg->SetLogFont(lf);
    Pump();
    LOGFONTA used = {};
    HFONT font = (HFONT)SendMessageA(GetDlgItem(pv.m_bottom.m_hWnd, IDOK), WM_GETFONT, 0, 0);
    ASSERT_NE(nullptr, font);
    GetObjectA(font, sizeof used, &used);
    EXPECT_EQ(-21, used.lfHeight);
    EXPECT_EQ(-21, dlg->m_template.m_font.lfHeight);
}

// Answers the open dialog from a second thread: a path typed and OK, or Cancel.
void AnswerOpenDialog(const std::string& path, bool ok)
{
    HWND box = guitest::WaitForWindow("#32770", "Open");
    if (!box)
        return;
    // The dialog fills its fields after it shows: its thread back at its messages has done so.
    guitest::WaitPainted(box);
    if (ok)
    {
        HWND name = guitest::FindControl(box, cmb13);
        if (!name)
            name = guitest::FindControl(box, edt1);
        guitest::SetText(name, path.c_str());
    }
    const int id = ok ? IDOK : IDCANCEL;
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(box, id));
    guitest::WaitUntil([&] { return !IsWindow(box); }, 30000);
}

TEST_F(PageOptions, BrowsedBitmapGoesToTheSelectedPagesThatHaveTheRow)
{
    Work(WIZPAGE_END)->m_nTopHeight = 0;
    Work(WIZPAGE_END)->m_strTopBitmap = "";
    Select({WIZPAGE_WELCOME, WIZPAGE_LICENSE, WIZPAGE_END});
    HWND topPage = SheetPage(3);
    ASSERT_NE(nullptr, topPage);
    const std::string chosen = WorkPath("left.bmp");
    std::thread cancel([&] { AnswerOpenDialog(chosen, false); });
    SendMessageA(GetDlgItem(topPage, IDC_PAGEOPT_BROWSE), BM_CLICK, 0, 0);
    cancel.join();
    EXPECT_STREQ(WorkPath("top.bmp").c_str(), Work(WIZPAGE_WELCOME)->m_strTopBitmap);

    std::thread answer([&] { AnswerOpenDialog(chosen, true); });
    SendMessageA(GetDlgItem(topPage, IDC_PAGEOPT_BROWSE), BM_CLICK, 0, 0);
    answer.join();
    Pump();
    EXPECT_STRCASEEQ(chosen.c_str(), Work(WIZPAGE_WELCOME)->m_strTopBitmap);
    EXPECT_STRCASEEQ(chosen.c_str(), Work(WIZPAGE_LICENSE)->m_strTopBitmap);
    EXPECT_STREQ("", Work(WIZPAGE_END)->m_strTopBitmap);
    EXPECT_STREQ(WorkPath("top.bmp").c_str(), Work(WIZPAGE_DIRECTORY)->m_strTopBitmap);
    char shown[MAX_PATH] = "";
    GetDlgItemTextA(topPage, IDC_PAGEOPT_BITMAP, shown, sizeof shown);
    EXPECT_STRCASEEQ(chosen.c_str(), shown);
}

TEST_F(PageOptions, UnreadableBitmapsShowNothingAndAreKeptAsTyped)
{
    CWizPreviewDlg& pv = dlg->m_preview;
    HWND leftPage = SheetPage(2);
    ASSERT_NE(nullptr, leftPage);
    SetWindowTextA(GetDlgItem(leftPage, IDC_PAGEOPT_BITMAP), WorkPath("cut.bmp").c_str());
    Redraw();
    EXPECT_STREQ(WorkPath("cut.bmp").c_str(), Work(WIZPAGE_WELCOME)->m_strLeftBitmap);
    EXPECT_FALSE(pv.m_left.HasBitmap());
    EXPECT_EQ(LeftColor(0), SettledPixel(LeftColor(0), pv.m_left, 10, 5));
    SetWindowTextA(GetDlgItem(leftPage, IDC_PAGEOPT_BITMAP), WorkPath("left.bmp").c_str());
    Redraw();
    EXPECT_EQ(Ref(kLeftUpper), SettledPixel(Ref(kLeftUpper), pv.m_left, 10, 5));
}

TEST_F(PageOptions, CancelLeavesTheTemplateAndOkReplacesIt)
{
    const std::string original = TemplateBytes(project->m_template, "original.qtm");
    auto edit = [this] {
        HWND mainPage = SheetPage(1);
        ChooseColor(mainPage, IDC_PAGEOPT_COLOR1, RGB(4, 5, 6));
        Drag({100, 2}, {100, 12});
        dlg->m_preview.m_main.SelectAll();
        dlg->m_preview.m_main.MoveSelectedBy(3, 4);
        RECT wr;
        GetWindowRect(dlg->m_preview.m_hWnd, &wr);
        SetWindowPos(dlg->m_preview.m_hWnd, NULL, 0, 0, wr.right - wr.left + 16, wr.bottom - wr.top + 8,
                     SWP_NOMOVE | SWP_NOZORDER);
        Redraw();
    };
    edit();
    dlg->OnCancel();
    Pump();
    EXPECT_EQ(original, TemplateBytes(project->m_template, "after_cancel.qtm"));

    Open(WIZPAGE_WELCOME);
    RECT first = project->m_template.m_pages[0]->m_controls[0]->m_rect;
    edit();
    SIZE client = ClientSize(dlg->m_preview.m_hWnd);
    dlg->OnOK();
    Pump();
    EXPECT_NE(original, TemplateBytes(project->m_template, "after_ok.qtm"));
    EXPECT_EQ(RGB(4, 5, 6), project->m_template.m_pages[0]->m_crBack);
    EXPECT_EQ(kTop + 10, project->m_template.m_pages[0]->m_nTopHeight);
    EXPECT_EQ(client.cx, project->m_template.m_nWidth);
    EXPECT_EQ(client.cy, project->m_template.m_nHeight);
    RECT moved = project->m_template.m_pages[0]->m_controls[0]->m_rect;
    EXPECT_EQ(first.left + 3, moved.left);
    EXPECT_EQ(first.top + 4, moved.top);
}

// A wizard larger than the screen gets a preview that the system keeps within the screen: OK
// stores the wizard's size unchanged, or changed by exactly as much as the author resized the
// preview, never the size of the smaller window.
TEST_F(PageOptions, WizardLargerThanTheScreenKeepsItsSize)
{
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    const int wizardW = screenW + 276, wizardH = screenH + 132;
    const struct
    {
        int dx, dy; // the author's change of the preview's window size
    } cases[] = {{0, 0}, {-40, -24}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "preview resized by " << c.dx << ", " << c.dy);
        project->m_template.m_nWidth = wizardW;
        project->m_template.m_nHeight = wizardH;
        Open(WIZPAGE_WELCOME);
        SIZE shown = ClientSize(dlg->m_preview.m_hWnd);
        // Else the case would not show the fault.
        ASSERT_LT(shown.cx, wizardW);
        ASSERT_LT(shown.cy, wizardH);
        if (c.dx || c.dy)
        {
            RECT wr;
            GetWindowRect(dlg->m_preview.m_hWnd, &wr);
            SetWindowPos(dlg->m_preview.m_hWnd, NULL, 0, 0, wr.right - wr.left + c.dx, wr.bottom - wr.top + c.dy,
                         SWP_NOMOVE | SWP_NOZORDER);
            Redraw();
            SIZE resized = ClientSize(dlg->m_preview.m_hWnd);
            ASSERT_EQ(shown.cx + c.dx, resized.cx);
            ASSERT_EQ(shown.cy + c.dy, resized.cy);
        }
        dlg->OnOK();
        Pump();
        EXPECT_EQ(wizardW + c.dx, project->m_template.m_nWidth);
        EXPECT_EQ(wizardH + c.dy, project->m_template.m_nHeight);
    }
}

// Records the help requests that reach the application.
class HelpRecorder : public CWinApp
{
public:
    using CWinApp::CWinApp;
    void WinHelp(DWORD_PTR dwData, UINT nCmd) override { requests.push_back({dwData, nCmd}); }
    std::vector<std::pair<DWORD_PTR, UINT>> requests;
};

// F1 on a page of the option sheet, or on the sheet's tabs, asks for the help of that page.
TEST_F(PageOptions, HelpOfEveryOptionPageNamesItsDialog)
{
    HelpRecorder app("page_options_test");
    // Global Options, Main Pane, Left Column, Top Row.
    const UINT dialogs[] = {3022, 439, 459, 460};
    HWND tabs = (HWND)SendMessageA(dlg->m_pSheet->m_hWnd, PSM_GETTABCONTROL, 0, 0);
    ASSERT_NE(nullptr, tabs);
    for (int n = 0; n < 4; n++)
    {
        SCOPED_TRACE(n);
        HWND page = SheetPage(n);
        ASSERT_NE(nullptr, page);
        HWND control = GetWindow(page, GW_CHILD);
        ASSERT_NE(nullptr, control);
        for (HWND target : {control, tabs})
        {
            app.requests.clear();
            guitest::SendHelp(target);
            ASSERT_EQ(1u, app.requests.size());
            EXPECT_EQ((DWORD_PTR)(0x20000 + dialogs[n]), app.requests[0].first);
            EXPECT_EQ((UINT)HELP_CONTEXT, app.requests[0].second);
        }
    }
}

// The modal dialog through its entry, driven from a second thread.
TEST(PageOptionsModal, EditPageOptionsEndsWithOkOrCancel)
{
    std::unique_ptr<CDataArray> project = MakeProject();
    for (int answer : {IDCANCEL, IDOK})
    {
        project->m_template.m_pages[WIZPAGE_LICENSE]->m_crTop = RGB(7, 7, 7);
        std::atomic<bool> seen{false};
        std::thread driver([&] {
            HWND h = guitest::WaitForWindow(NULL, "Page Options");
            HWND pv = guitest::WaitForWindow(NULL, "Installer Wizard");
            if (!h || !pv)
                return;
            seen = true;
            guitest::WaitPainted(h);
            if (answer == IDOK)
                guitest::SaveScreenshot("page_options_dialog");
            HWND list = guitest::FindControl(h, IDC_PAGEOPT_LIST);
            int sel = (int)SendMessageA(list, LB_GETSELCOUNT, 0, 0);
            int caret = (int)SendMessageA(list, LB_GETCARETINDEX, 0, 0);
            if (sel == 1 && caret == WIZPAGE_LICENSE)
                PostMessageA(h, WM_COMMAND, answer, 0);
            else
                PostMessageA(h, WM_COMMAND, IDCANCEL, 0);
        });
        BOOL ok = EditPageOptions(project.get(), WIZPAGE_LICENSE, NULL);
        driver.join();
        EXPECT_TRUE(seen);
        EXPECT_EQ(answer == IDOK, ok != FALSE);
    }
    // Without a version nothing opens.
    project->m_versions.RemoveAll();
    EXPECT_FALSE(EditPageOptions(project.get(), 0, NULL));
}

} // namespace

namespace {

uint32_t PlainLeftPixel(int, int y) { return y < 20 ? 0x11AA33u : 0x8833CCu; }
uint32_t PlainTopPixel(int x, int) { return x < 10 ? 0xEE2211u : 0x2211EEu; }

// The installation program built from a project edited here shows the page as the preview did:
// the same colours and bitmap pixels at the same places of the wizard's client area. The pages
// show the two bitmap files; the preview shows leftUpper at the top of the left column and topLeft
// at the left of the top row's bitmap. name: the project's and the installer's.
void ExpectTheInstallerToShowThePreviewedPage(const std::string& name, const std::string& leftBitmap,
                                              const std::string& topBitmap, COLORREF leftUpper,
                                              COLORREF topLeft)
{
    LoadLibraryA("riched32.dll");
    const std::string product = WorkPath("product") + "\\";
    CreateDirectoryA(product.c_str(), NULL);
    ASSERT_TRUE(bmptest::WriteFileBytes(product + "readme.txt", "Read me.\r\n"));

    std::unique_ptr<CDataArray> project = MakeProject();
    CData* v = project->GetCurrentData();
    v->m_sourceFolders[0] = product.c_str();
    v->m_fileLists.SetSize(1);
    v->m_fileLists[0]->ScanFolder(product.c_str(), product.c_str(), TRUE);
    v->m_fileLists[0]->BuildIndex();
    v->m_strUninstallerName = "";
    const std::string output = WorkPath((name + "\\" + name + ".exe").c_str());
    project->m_strOutputPath = output.c_str();
    for (int p = 0; p < kPages; p++)
    {
        CInstWizPageLayout* page = project->m_template.m_pages[p];
        if (page->m_nLeftWidth)
            page->m_strLeftBitmap = leftBitmap.c_str();
        page->m_strTopBitmap = topBitmap.c_str();
    }

    // The author gives the first page's top row a colour and makes it 10 pixels taller.
    std::vector<POINT> points;
    std::vector<COLORREF> previewed;
    SIZE wizard;
    {
        CPageOptDlg dlg(project.get(), v, WIZPAGE_WELCOME, NULL);
        ASSERT_TRUE(dlg.Create(IDD_PAGE_OPTIONS, NULL));
        HWND pv = dlg.m_preview.m_hWnd;
        SetWindowPos(pv, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        dlg.ShowSheetPage(3);
        Pump();
        HWND topPage = dlg.m_pSheet->GetActivePage()->m_hWnd;
        HWND button = GetDlgItem(topPage, IDC_PAGEOPT_COLOR1);
        dynamic_cast<CBCGColorButton*>(CWnd::FromHandlePermanent(button))->SetColor(RGB(0x12, 0x34, 0x56));
        SendMessageA(topPage, WM_COMMAND, MAKEWPARAM(IDC_PAGEOPT_COLOR1, BN_CLICKED), (LPARAM)button);
        HWND main = dlg.m_preview.m_main.m_hWnd;
        SendMessageA(main, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 2));
        SendMessageA(main, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 12));
        SendMessageA(main, WM_LBUTTONUP, 0, MAKELPARAM(100, 12));
        for (int i = 0; i < 3; i++)
        {
            RedrawWindow(pv, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            Pump();
            Sleep(30);
        }
        wizard = ClientSize(pv);
        const int T = kTop + 10, B = dlg.GetBarHeight();
        points = {{10, 5}, {10, 30}, {10, 100}, {kLeft + 2, 2}, {kLeft + 17, 2}, {wizard.cx - 2, T - 5},
                  {wizard.cx - 2, T - 2}, {wizard.cx - 2, wizard.cy - B - 2}, {2, wizard.cy - 2}};
        for (POINT pt : points)
        {
            POINT s = pt;
            ClientToScreen(pv, &s);
            previewed.push_back(guitest::ScreenPixel(s.x, s.y));
        }
        guitest::SaveScreenshot("page_options_before_build");
        dlg.OnOK();
        Pump();
    }
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), previewed[5]);
    // The preview shows the bitmaps' own colours: the comparison below is with the right pixels.
    EXPECT_EQ(leftUpper, previewed[0]);
    EXPECT_EQ(topLeft, previewed[3]);
    const std::string projectFile = WorkPath((name + ".qpj").c_str());
    ASSERT_TRUE(SaveProjectFile(*project, projectFile.c_str()));
    ASSERT_EQ(0u, guitest::RunProgram("buildproject.exe", "\"" + projectFile + "\""));

    walker::Walker run;
    ASSERT_TRUE(run.Start(output));
    walker::Page page;
    ASSERT_TRUE(run.WaitForPage(&page, 30000));
    HWND setupWizard = GetParent(page.body);
    SetWindowPos(setupWizard, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SIZE setupClient = ClientSize(setupWizard);
    EXPECT_EQ(wizard.cx, setupClient.cx);
    EXPECT_EQ(wizard.cy, setupClient.cy);
    for (size_t i = 0; i < points.size(); i++)
    {
        POINT s = points[i];
        ClientToScreen(setupWizard, &s);
        // The window comes to the top and paints when the screen server gets to it.
        COLORREF shown = guitest::ScreenPixel(s.x, s.y);
        for (DWORD start = GetTickCount(); shown != previewed[i] && GetTickCount() - start < 10000; Sleep(20))
            shown = guitest::ScreenPixel(s.x, s.y);
        EXPECT_EQ(previewed[i], shown) << "at " << points[i].x << "," << points[i].y;
    }
    run.Screenshot(("page_options_installer_" + name).c_str());
    run.PressBar(2);
    if (HWND box = run.WaitForMessageBox())
        run.Answer(box, IDYES);
    run.WaitForExit(20000);
}

TEST(PreviewAndSetup, TheInstallerShowsTheEditedPageAsThePreviewDid)
{
    // Pixels right behind the header: the layout the package has always read.
    bmptest::BmpSpec left;
    left.width = 30;
    left.height = 40;
    left.pixel = PlainLeftPixel;
    bmptest::BmpSpec top;
    top.width = 20;
    top.height = 10;
    top.pixel = PlainTopPixel;
    ASSERT_TRUE(bmptest::WriteFileBytes(WorkPath("plainleft.bmp"), bmptest::MakeBmp(left)));
    ASSERT_TRUE(bmptest::WriteFileBytes(WorkPath("plaintop.bmp"), bmptest::MakeBmp(top)));
    ExpectTheInstallerToShowThePreviewedPage("agree", WorkPath("plainleft.bmp"), WorkPath("plaintop.bmp"),
                                             Ref(0x11AA33), Ref(0xEE2211));
}

// Bitmaps with a gap between their table or masks and their pixels (a 24-bit one and a 16-bit one
// with bit-field masks) show the same pixels in the installer as in the preview.
TEST(PreviewAndSetup, BitmapsWithAGapBeforeTheirPixelsShowTheSame)
{
    WriteBitmaps();
    ExpectTheInstallerToShowThePreviewedPage("gap", WorkPath("left.bmp"), WorkPath("top.bmp"), Ref(kLeftUpper),
                                             RGB(255, 0, 0));
}

} // namespace
