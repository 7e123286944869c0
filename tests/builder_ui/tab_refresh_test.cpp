// The project sheet's tabs show what the project holds whenever they become active: a change made
// while a tab was hidden (by the Page Options dialog opened from another tab, or by another part
// of the builder) is shown, and no tab writes its old values back over it.
#include "page_fixture.h"

#include <commctrl.h>

#include <functional>
#include <thread>

#include "data.h"
#include "dataarray.h"
#include "guitest.h"
#include "instwiz.h"
#include "optionspage_ids.h"
#include "pageopt_ids.h"
#include "resource.h"
#include "uninstpage_ids.h"
#include "winpage_ids.h"
#include "wizpages_ids.h"

namespace {

const int kPages = 7;           // the pages with a layout of their own
const int kInformationPage = 1;
const int kLeftColumnTab = 2; // of the Page Options sheet

std::vector<std::string> LeftBitmaps(const CInstWizTemplate& tpl, int count)
{
    std::vector<std::string> paths;
    for (int i = 0; i < count; i++)
        paths.push_back((const char*)tpl.m_pages.GetAt(i)->m_strLeftBitmap);
    return paths;
}

// In the open Page Options dialog: selects the Information page alone, types the path into the
// Left Column tab's bitmap field and presses OK, as an author does. "" when every step found its
// window, else the step that did not.
std::string GiveInformationPageALeftBitmap(HWND dlg, const std::string& path)
{
    HWND list = GetDlgItem(dlg, IDC_PAGEOPT_LIST);
    if (!list)
        return "no page list";
    SendMessageA(list, LB_SETSEL, FALSE, -1);
    int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; i++)
        if ((int)SendMessageA(list, LB_GETITEMDATA, i, 0) == kInformationPage) {
            SendMessageA(list, LB_SETSEL, TRUE, i);
            SendMessageA(list, LB_SETCARETINDEX, i, FALSE);
        }
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_PAGEOPT_LIST, LBN_SELCHANGE), (LPARAM)list);
    HWND sheet = FindWindowExA(dlg, NULL, "#32770", NULL);
    if (!sheet)
        return "no option sheet";
    SendMessageA(sheet, PSM_SETCURSEL, kLeftColumnTab, 0);
    HWND page = (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
    HWND field = page ? GetDlgItem(page, IDC_PAGEOPT_BITMAP) : NULL;
    if (!field)
        return "no bitmap field on the Left Column tab";
    SetWindowTextA(field, path.c_str());
    PressOk(dlg);
    return "";
}

class TabRefreshTest : public PageTest
{
protected:
    // Every page layout with a left column and the same bitmap.
    void ShareLeftBitmap(const char* path)
    {
        CInstWizTemplate& tpl = m_pSheet->GetProject()->m_template;
        for (int i = 0; i < kPages; i++) {
            tpl.m_pages.GetAt(i)->m_nLeftWidth = 120;
            tpl.m_pages.GetAt(i)->m_strLeftBitmap = path;
        }
    }
    // Clicks the Edit button of a tab, which opens the Page Options dialog, and answers it.
    void EditPageOptionsFrom(int tab, int button, const std::string& path)
    {
        HWND page = ShowPage(tab);
        ASSERT_NE(page, nullptr);
        std::string outcome, steps;
        std::thread driver([&] {
            AnswerDialog("Page Options", [&](HWND dlg) { steps = GiveInformationPageALeftBitmap(dlg, path); },
                         outcome);
        });
        guitest::Click(Control(page, button));
        driver.join();
        ASSERT_EQ(outcome, "");
        ASSERT_EQ(steps, "");
    }
};

// The issue an author met: the Information page gets a left bitmap of its own in the Page Options
// dialog of the Wizard Texts tab. The Window tab then shows that the pages no longer share one,
// and its field writes nothing over the page's own bitmap.
TEST_F(TabRefreshTest, PerPageBitmapFromPageOptionsSurvivesTheWindowTab)
{
    ShareLeftBitmap("side.bmp");
    CInstWizTemplate& tpl = m_pSheet->GetProject()->m_template;
    HWND window = ShowPage(PAGE_WINDOW);
    ASSERT_NE(window, nullptr);
    HWND left = Control(window, IDC_WIN_LEFTBITMAP);
    EXPECT_EQ(guitest::GetText(left), "side.bmp");
    EXPECT_TRUE(IsWindowEnabled(left));

    EditPageOptionsFrom(PAGE_WIZARD_TEXTS, IDC_WIZ_EDITTEMPLATE, "own.bmp");
    std::vector<std::string> expected(kPages, "side.bmp");
    expected[kInformationPage] = "own.bmp";
    ASSERT_EQ(LeftBitmaps(tpl, kPages), expected);

    ShowPage(PAGE_WINDOW);
    EXPECT_EQ(guitest::GetText(left), "");
    EXPECT_FALSE(IsWindowEnabled(left));
    EXPECT_FALSE(IsWindowEnabled(Control(window, IDC_WIN_BROWSELEFT)));
    // Text reaching the field all the same changes no page.
    Type(window, IDC_WIN_LEFTBITMAP, "typed.bmp");
    EXPECT_EQ(LeftBitmaps(tpl, kPages), expected);

    // The Window tab's own Edit button: the page gets the shared bitmap back, and the field,
    // shown again at once, stands for every page.
    EditPageOptionsFrom(PAGE_WINDOW, IDC_WIN_EDITTEMPLATE, "side.bmp");
    EXPECT_EQ(guitest::GetText(left), "side.bmp");
    EXPECT_TRUE(IsWindowEnabled(left));
    TypeKeys(window, IDC_WIN_LEFTBITMAP, "2");
    EXPECT_EQ(LeftBitmaps(tpl, kPages), std::vector<std::string>(kPages, "side.bmp2"));
}

// Each of the Window, Options, Uninstaller and Build tabs shows a value that changed while another
// tab was active, and showing it does not mark the document modified.
TEST_F(TabRefreshTest, TabsShowTheProjectEachTimeTheyBecomeActive)
{
    const struct
    {
        int tab, control;
        std::function<void(CDataArray&, CData&)> change;
        const char* shown;
    } cases[] = {
        {PAGE_WINDOW, IDC_WIN_ICONFILE, [](CDataArray& p, CData&) { p.m_strInstallerIcon = "C:\\elsewhere\\setup.ico"; },
         "C:\\elsewhere\\setup.ico"},
        {PAGE_WINDOW, IDC_WIN_LEFTBITMAP,
         [](CDataArray& p, CData&) {
             for (int i = 0; i < kPages; i++) {
                 p.m_template.m_pages.GetAt(i)->m_nLeftWidth = 100;
                 p.m_template.m_pages.GetAt(i)->m_strLeftBitmap = "changed.bmp";
             }
         },
         "changed.bmp"},
        {PAGE_OPTIONS, IDC_INSTDIR_FOLDER, [](CDataArray&, CData& v) { v.m_strInstallFolder = "#Program Files#\\Elsewhere"; },
         "#Program Files#\\Elsewhere"},
        {PAGE_UNINSTALLER, IDC_UNINST_NAME, [](CDataArray&, CData& v) { v.m_strUninstallerName = "Remove.exe"; },
         "Remove.exe"},
        {PAGE_UNINSTALLER, IDC_UNINST_ICONFILE, [](CDataArray& p, CData&) { p.m_strUninstallerIcon = "C:\\other.ico"; },
         "C:\\other.ico"},
        {PAGE_BUILD, IDC_BUILD_MAX_SIZE, [](CDataArray& p, CData&) { p.m_dwMaxPartSize = 1440; }, "1440"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        HWND page = ShowPage(c.tab);
        ASSERT_NE(page, nullptr);
        ASSERT_NE(guitest::GetText(Control(page, c.control)), c.shown);
        ShowPage(PAGE_FILES);
        c.change(*m_pSheet->GetProject(), *Version());
        m_pDoc->SetModifiedFlag(FALSE);
        ShowPage(c.tab);
        EXPECT_EQ(guitest::GetText(Control(page, c.control)), c.shown);
        EXPECT_FALSE(m_pDoc->IsModified());
    }
}

}  // namespace
