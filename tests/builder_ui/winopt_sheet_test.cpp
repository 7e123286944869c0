// The window options sheet below the Window tab: background colours, title and its alignment,
// picture options; the picture check and the resolution proposed for a picture.
#include "page_fixture.h"

#include <string.h>

#include "dataarray.h"
#include "guitest.h"
#include "winoptsheet.h"
#include "winpage.h"

namespace {

// The first bytes of a bitmap file: "BM", then an information header of the given size.
std::vector<BYTE> BitmapHead(size_t length, DWORD headerSize, LONG width, LONG height, const char* magic = "BM")
{
    // Zero fill means that the reserved fields after the magic, and whatever lies past the
    // information header, are 0, so a case differs only by the arguments it passes.
    std::vector<BYTE> bytes(length, 0);
    if (length >= 2)
        memcpy(bytes.data(), magic, 2);
    BITMAPINFOHEADER info = {};
    info.biSize = headerSize;
    info.biWidth = width;
    info.biHeight = height;
    // The file header takes 14 bytes and BITMAPINFOHEADER 40, so 54 is the shortest head that
    // holds both. Shorter heads get only what fits: length 53 copies 39 bytes of the information
    // header, length 41 copies 27.
    if (length >= 14)
        memcpy(bytes.data() + 14, &info, std::min(sizeof info, length - 14));
    return bytes;
}

// Each refused row changes one value of the first, accepted row, so a failure points at the single
// condition that the check missed.
TEST(BackgroundPicture, HeaderCheck)
{
    struct Case
    {
        std::vector<BYTE> bytes;
        bool usable;
    } cases[] = {
        {BitmapHead(54, 40, 800, 600), true},
        {BitmapHead(2000, 40, 1, 1), true},
        {BitmapHead(53, 40, 800, 600), false},        // the information header is not whole
        {BitmapHead(41, 40, 800, 600), false},
        {BitmapHead(54, 12, 800, 600), false},        // an OS/2-style header
        {BitmapHead(54, 40, 0, 600), false},
        {BitmapHead(54, 40, 800, -600), false},
        {BitmapHead(54, 40, 800, 600, "MB"), false},
    };
    // The rows have no name, so the index is printed to tell which one failed.
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
        EXPECT_EQ(IsUsableBitmapHeader(cases[i].bytes.data(), cases[i].bytes.size()) != FALSE, cases[i].usable) << i;
}

// A width that is itself in the list keeps its resolution, and one pixel more moves to the next:
// 1152 gives 1152x864, 1153 gives 1280x1024. Past the widest entry the proposal stops at
// 1600x1200, even for 2000.
TEST(BackgroundPicture, ProposedResolutionAndListRow)
{
    struct Case
    {
        int width, cx, cy;
    } cases[] = {{100, 640, 480},    {640, 640, 480},    {641, 800, 600},    {1024, 1024, 768}, {1152, 1152, 864},
                 {1153, 1280, 1024}, {1400, 1400, 1050}, {2000, 1600, 1200}};
    for (const auto& c : cases) {
        SIZE s = ProposeResolution(c.width);
        EXPECT_EQ(s.cx, c.cx) << c.width;
        EXPECT_EQ(s.cy, c.cy) << c.width;
    }
    // Rows count from 0 in order of width. Both sides must match: 1000x768 shares its height with
    // row 2 and still lands on the last row.
    EXPECT_EQ(ResolutionRow(1024, 768), 2);
    EXPECT_EQ(ResolutionRow(1600, 1200), 6);
    EXPECT_EQ(ResolutionRow(1000, 768), 7); // "Custom"
    EXPECT_EQ(ResolutionRow(0, 0), 7);
}

// Brings up the Window tab and reaches the option sheet inside it. The tests act on the controls
// and then read m_pProject, or change m_pProject and look at the controls, so both directions
// between page and project are covered.
class WinOptSheetTest : public PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        m_pProject = m_pSheet->GetProject();
        // Set before the tab is shown, so that the sheet starts in a mode that leaves the
        // background controls usable; the small window disables them.
        m_pProject->m_nWindowMode = WINMODE_FULLSCREEN;
        m_page = ShowPage(PAGE_WINDOW);
        ASSERT_NE(m_page, nullptr);
        m_pWin = static_cast<CWinPage*>(m_pSheet->GetBasePage(PAGE_WINDOW));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use
        // m_pOptSheet without checking it again.
        ASSERT_NE(m_pWin->m_pOptSheet, nullptr);
    }
    // Activates the page first and reads its window handle only after the messages are handled.
    // Index 0 is the background page, 1 the picture page; callers check the handle for null.
    HWND SubPage(int n)
    {
        m_pWin->m_pOptSheet->SetActivePage(n);
        Pump();
        return m_pWin->m_pOptSheet->GetPage(n)->m_hWnd;
    }
    // An id that the page does not have also gives false, because GetDlgItem then returns NULL.
    bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }

    CDataArray* m_pProject = nullptr;
    HWND m_page = NULL;
    CWinPage* m_pWin = nullptr;
};

TEST_F(WinOptSheetTest, BackgroundTitleGradientAndAlignment)
{
    HWND color = SubPage(0);
    ASSERT_NE(color, nullptr);
    guitest::SaveScreenshot("window_options_background");
    m_pProject->m_dwWindowFlags &= ~WF_GRADIENT;
    // The flag was changed behind the page's back, so the controls must be refilled from the
    // project before they are checked.
    m_pSheet->GetBasePage(PAGE_WINDOW)->UpdateFromData();
    EXPECT_FALSE(Enabled(color, IDC_WOC_BACK2));
    guitest::Click(Control(color, IDC_WOC_GRADIENT));
    EXPECT_NE(m_pProject->m_dwWindowFlags & WF_GRADIENT, 0u);
    EXPECT_TRUE(Enabled(color, IDC_WOC_BACK2));
    // In C++ source "\\n" types a backslash and an n, which the project stores as a real line
    // break, and "\\\\" types two backslashes, stored as one. The doubled one keeps "C:\new" from
    // turning into "C:", a line break and "ew".
    Type(color, IDC_WOC_TITLE, "Demo\\nSetup in C:\\\\new");
    EXPECT_STREQ((const char*)m_pProject->m_strBkdTitle, "Demo\nSetup in C:\\new");
    // Only the case of some letters changes here, and the project must still take the new text; a
    // comparison that ignores case would lose it.
    Type(color, IDC_WOC_TITLE, "DEMO\\nSetup in C:\\\\new");
    EXPECT_STREQ((const char*)m_pProject->m_strBkdTitle, "DEMO\nSetup in C:\\new");
    guitest::Click(Control(color, IDC_WOC_ALIGNRIGHT));
    EXPECT_NE(m_pProject->m_dwWindowFlags & WF_TITLERIGHT, 0u);

    // Small window: the whole page is disabled.
    guitest::Click(Control(m_page, IDC_WIN_SMALL));
    for (int id : {IDC_WOC_BACK1, IDC_WOC_GRADIENT, IDC_WOC_BACK2, IDC_WOC_TITLE, IDC_WOC_FONT, IDC_WOC_ALIGNRIGHT,
                   IDC_WOC_TEXTCOLOR, IDC_WOC_SHADOW})
        EXPECT_FALSE(Enabled(color, id)) << id;
    // Shown again from the project: the title with its line break in display form, right-aligned.
    guitest::Click(Control(m_page, IDC_WIN_NORMAL));
    EXPECT_EQ(guitest::GetText(Control(color, IDC_WOC_TITLE)), "DEMO\\nSetup in C:\\\\new");
    EXPECT_TRUE(guitest::IsChecked(Control(color, IDC_WOC_ALIGNRIGHT)));
}

TEST_F(WinOptSheetTest, StretchPatternAndAlignment)
{
    // Cleared before the picture page is activated, so that it opens with no stretch, no pattern
    // and alignment 0, the state in which the alignment lists are enabled.
    m_pProject->m_dwWindowFlags &= ~(WF_STRETCH | WF_TILED | WF_HALIGNMASK | WF_VALIGNMASK);
    HWND bitmap = SubPage(1);
    ASSERT_NE(bitmap, nullptr);
    guitest::SaveScreenshot("window_options_bitmap");
    EXPECT_TRUE(Enabled(bitmap, IDC_WOB_HALIGN));
    guitest::Click(Control(bitmap, IDC_WOB_PATTERN));
    EXPECT_EQ(m_pProject->m_dwWindowFlags & (WF_STRETCH | WF_TILED), (DWORD)WF_TILED);
    EXPECT_FALSE(Enabled(bitmap, IDC_WOB_HALIGN));
    // Stretch and pattern exclude each other: the click has to clear WF_TILED as well as set
    // WF_STRETCH, which is why both bits are masked and compared together.
    guitest::Click(Control(bitmap, IDC_WOB_STRETCH));
    EXPECT_EQ(m_pProject->m_dwWindowFlags & (WF_STRETCH | WF_TILED), (DWORD)WF_STRETCH);
    EXPECT_FALSE(guitest::IsChecked(Control(bitmap, IDC_WOB_PATTERN)));
    EXPECT_FALSE(Enabled(bitmap, IDC_WOB_VALIGN));
    // A second click turns stretching off again. With neither option set the picture has a
    // position of its own, so alignment is open once more.
    guitest::Click(Control(bitmap, IDC_WOB_STRETCH));
    EXPECT_TRUE(Enabled(bitmap, IDC_WOB_VALIGN));

    // The clicks above changed the project, so the flag is reset to show that the alignment
    // choices alone mark the document as modified.
    m_pDoc->SetModifiedFlag(FALSE);
    Choose(bitmap, IDC_WOB_HALIGN, 2);
    Choose(bitmap, IDC_WOB_VALIGN, 1);
    // The row chosen in each list is stored as a number in its own bit field: row 2 shifted by
    // WF_HALIGNSHIFT, row 1 by WF_VALIGNSHIFT.
    EXPECT_EQ(m_pProject->m_dwWindowFlags & (WF_HALIGNMASK | WF_VALIGNMASK), (2u << WF_HALIGNSHIFT) | (1u << WF_VALIGNSHIFT));
    EXPECT_TRUE(m_pDoc->IsModified());
    EXPECT_FALSE(Enabled(bitmap, IDC_WOB_DELETE));
}

}  // namespace
