// The Window tab driven like an author: window mode and its flags, the installer icon, and the
// left and top bitmaps shared by the wizard pages.
#include "page_fixture.h"

#include "dataarray.h"
#include "guitest.h"
#include "engine_strings.h"
#include "icons.h"
#include "instwiz.h"
#include "projectfile.h"
#include "testio.h"
#include "uninstpage_ids.h"
#include "winpage.h"

#include <thread>

namespace {


// A template of four layouts: left widths and bitmaps as given (no top rows).
void SetLayouts(CInstWizTemplate& tpl, const std::vector<std::pair<int, const char*>>& left)
{
    tpl.m_pages.SetSize((INT_PTR)left.size());
    for (size_t i = 0; i < left.size(); i++) {
        CInstWizPageLayout* p = tpl.m_pages.GetAt((INT_PTR)i);
        p->m_nLeftWidth = left[i].first;
        p->m_strLeftBitmap = left[i].second;
        p->m_nTopHeight = 0;
        p->m_strTopBitmap = "";
    }
}

std::vector<std::string> LeftBitmaps(const CInstWizTemplate& tpl)
{
    std::vector<std::string> paths;
    for (INT_PTR i = 0; i < tpl.m_pages.GetSize(); i++)
        paths.push_back((const char*)tpl.m_pages.GetAt(i)->m_strLeftBitmap);
    return paths;
}

TEST(CommonBitmap, WalksTheLayoutsWithAColumn)
{
    struct Case
    {
        std::vector<std::pair<int, const char*>> layouts;
        const char* common;
        bool any, agree;
        std::vector<int> targets;
    } cases[] = {
        {{{120, "a.bmp"}, {120, "A.BMP"}, {0, "other.bmp"}, {120, ""}}, "a.bmp", true, true, {0, 1}},
        {{{120, "a.bmp"}, {120, "b.bmp"}}, "", true, false, {}},
        {{{0, ""}, {0, "x.bmp"}}, "", false, true, {}},
        {{{120, ""}, {0, ""}, {90, ""}}, "", true, true, {0, 2}},
    };
    for (const auto& c : cases) {
        CInstWizTemplate tpl;
        SetLayouts(tpl, c.layouts);
        EXPECT_STREQ((const char*)GetCommonBitmap(tpl, TRUE), c.common);
        BOOL any, agree;
        GetBitmapState(tpl, TRUE, any, agree);
        EXPECT_EQ(any != FALSE, c.any);
        EXPECT_EQ(agree != FALSE, c.agree);
        EXPECT_EQ(GetBitmapTargets(tpl, TRUE), c.targets);
    }
}

class WindowPageTest : public PageTest
{
protected:
    BoxRecorder m_boxes;
};

TEST_F(WindowPageTest, ModeAndFlags)
{
    CDataArray* project = m_pSheet->GetProject();
    project->m_nWindowMode = WINMODE_FULLSCREEN;
    project->m_dwWindowFlags = 0;
    HWND page = ShowPage(PAGE_WINDOW);
    ASSERT_NE(page, nullptr);
    guitest::Click(Control(page, IDC_WIN_MAXIMIZED));
    guitest::Click(Control(page, IDC_WIN_CAPTION));
    EXPECT_EQ(project->m_dwWindowFlags, (DWORD)(WF_MAXIMISED | WF_CAPTION));
    guitest::SaveScreenshot("window_page");
    guitest::Click(Control(page, IDC_WIN_SMALL));
    EXPECT_EQ(project->m_nWindowMode, WINMODE_SMALL);
    // Disabled in small mode, with their values kept.
    EXPECT_FALSE(IsWindowEnabled(Control(page, IDC_WIN_MAXIMIZED)));
    EXPECT_FALSE(IsWindowEnabled(Control(page, IDC_WIN_CAPTION)));
    EXPECT_TRUE(guitest::IsChecked(Control(page, IDC_WIN_MAXIMIZED)));
    EXPECT_EQ(project->m_dwWindowFlags, (DWORD)(WF_MAXIMISED | WF_CAPTION));
    guitest::Click(Control(page, IDC_WIN_NORMAL));
    EXPECT_EQ(project->m_nWindowMode, WINMODE_FULLSCREEN);
    EXPECT_TRUE(IsWindowEnabled(Control(page, IDC_WIN_CAPTION)));
    guitest::Click(Control(page, IDC_WIN_CAPTION));
    EXPECT_EQ(project->m_dwWindowFlags, (DWORD)WF_MAXIMISED);
    EXPECT_TRUE(m_pDoc->IsModified());
}

// Edit opens the Page Options dialog: Cancel leaves the document as it was, OK replaces the
// template and marks the document modified.
TEST_F(WindowPageTest, EditOpensPageOptions)
{
    HWND page = ShowPage(PAGE_WINDOW);
    ASSERT_NE(page, nullptr);
    for (int answer : {IDCANCEL, IDOK}) {
        std::string outcome;
        std::thread driver([&] {
            AnswerDialog("Page Options",
                         [&](HWND dlg) {
                             guitest::SaveScreenshot("window_page_page_options");
                             PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), (LPARAM)GetDlgItem(dlg, answer));
                         },
                         outcome);
        });
        guitest::Click(Control(page, IDC_WIN_EDITTEMPLATE));
        driver.join();
        EXPECT_EQ(outcome, "");
        EXPECT_EQ(m_pDoc->IsModified() != FALSE, answer == IDOK);
    }
}

// Both icon fields (the Window tab's and the Uninstaller tab's) typed key by key, as an author
// types a path: the drive, the root and a folder named like an icon file that the path passes
// through exist but are no files, so no box comes until the whole name of an existing file that
// is no icon has been typed; that path is kept all the same.
TEST_F(WindowPageTest, IconFieldsTypedKeyByKeyWarnOnlyAtAnExistingNonIconFile)
{
    std::string folder = Folder("icon_keys") + "set.ico\\";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), NULL));
    std::string notIcon = folder + "plain.ico";
    WriteFileBytes(notIcon, "not an icon", 11);
    CString invalidIcon;
    ASSERT_TRUE(invalidIcon.LoadString(IDS_INVALID_ICON_FILE));
    CDataArray* project = m_pSheet->GetProject();
    const struct
    {
        int tab, field;
        CString CDataArray::*icon;
    } fields[] = {
        {PAGE_WINDOW, IDC_WIN_ICONFILE, &CDataArray::m_strInstallerIcon},
        {PAGE_UNINSTALLER, IDC_UNINST_ICONFILE, &CDataArray::m_strUninstallerIcon},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.tab == PAGE_WINDOW ? "Window tab" : "Uninstaller tab");
        HWND page = ShowPage(f.tab);
        ASSERT_NE(page, nullptr);
        Type(page, f.field, "");
        BoxRecorder::Texts().clear();
        TypeKeys(page, f.field, notIcon.substr(0, notIcon.size() - 1).c_str());
        EXPECT_EQ(BoxRecorder::Texts(), std::vector<std::string>());
        TypeKeys(page, f.field, notIcon.substr(notIcon.size() - 1).c_str());
        EXPECT_EQ(BoxRecorder::Texts(), std::vector<std::string>{std::string((LPCSTR)invalidIcon)});
        EXPECT_EQ(std::string((LPCSTR)(project->*f.icon)), notIcon);
        EXPECT_EQ(guitest::GetText(Control(page, f.field)), notIcon);
    }
    // An empty path shows the default icon.
    HWND page = ShowPage(PAGE_WINDOW);
    Type(page, IDC_WIN_ICONFILE, "");
    EXPECT_STREQ((const char*)project->m_strInstallerIcon, "");
    EXPECT_NE(SendMessageA(Control(page, IDC_WIN_ICON), STM_GETICON, 0, 0), 0);
}

// The field stands for the pages that share the common bitmap as the template holds them when
// the author types, not when the field was filled.
TEST_F(WindowPageTest, LeftBitmapFieldEditsThePagesThatShareItNow)
{
    CInstWizTemplate& tpl = m_pSheet->GetProject()->m_template;
    SetLayouts(tpl, {{120, "side.bmp"}, {120, "side.bmp"}, {120, ""}, {0, ""}});
    HWND page = ShowPage(PAGE_WINDOW);
    ASSERT_NE(page, nullptr);
    m_pSheet->GetBasePage(PAGE_WINDOW)->UpdateFromData();
    HWND left = Control(page, IDC_WIN_LEFTBITMAP);
    EXPECT_EQ(guitest::GetText(left), "side.bmp");
    EXPECT_TRUE(IsWindowEnabled(left));
    EXPECT_FALSE(m_pDoc->IsModified());
    // Key by key: the pages that share it follow every key; the page that had none keeps none.
    TypeKeys(page, IDC_WIN_LEFTBITMAP, "2");
    EXPECT_EQ(LeftBitmaps(tpl), (std::vector<std::string>{"side.bmp2", "side.bmp2", "", ""}));
    Type(page, IDC_WIN_LEFTBITMAP, "new.bmp");
    EXPECT_EQ(LeftBitmaps(tpl), (std::vector<std::string>{"new.bmp", "new.bmp", "", ""}));
    // A change of the letter case alone is stored.
    Type(page, IDC_WIN_LEFTBITMAP, "NEW.bmp");
    EXPECT_EQ(LeftBitmaps(tpl), (std::vector<std::string>{"NEW.bmp", "NEW.bmp", "", ""}));
    EXPECT_TRUE(m_pDoc->IsModified());

    // The template changes while the field still shows its text (as the Page Options dialog
    // changes it): the third page gets the same bitmap, so the field now stands for it too.
    tpl.m_pages.GetAt(2)->m_strLeftBitmap = "new.BMP";
    Type(page, IDC_WIN_LEFTBITMAP, "third.bmp");
    EXPECT_EQ(LeftBitmaps(tpl), (std::vector<std::string>{"third.bmp", "third.bmp", "third.bmp", ""}));
    // The second page gets one of its own: the pages share none any more, and typing in the field
    // changes none of them.
    tpl.m_pages.GetAt(1)->m_strLeftBitmap = "own.bmp";
    Type(page, IDC_WIN_LEFTBITMAP, "typed.bmp");
    EXPECT_EQ(LeftBitmaps(tpl), (std::vector<std::string>{"third.bmp", "own.bmp", "third.bmp", ""}));

    // No page has one yet: every page with a left column receives it.
    SetLayouts(tpl, {{120, ""}, {0, ""}, {90, ""}});
    m_pSheet->GetBasePage(PAGE_WINDOW)->UpdateFromData();
    Type(page, IDC_WIN_LEFTBITMAP, "first.bmp");
    EXPECT_EQ(LeftBitmaps(tpl), (std::vector<std::string>{"first.bmp", "", "first.bmp"}));

    // Pages that disagree: the field is empty and disabled.
    SetLayouts(tpl, {{120, "a.bmp"}, {120, "b.bmp"}});
    m_pSheet->GetBasePage(PAGE_WINDOW)->UpdateFromData();
    EXPECT_EQ(guitest::GetText(left), "");
    EXPECT_FALSE(IsWindowEnabled(left));
    EXPECT_FALSE(IsWindowEnabled(Control(page, IDC_WIN_BROWSELEFT)));
    EXPECT_EQ(LeftBitmaps(tpl), (std::vector<std::string>{"a.bmp", "b.bmp"}));
    // Filling the field from pages whose paths differ only in letter case changes none of them.
    SetLayouts(tpl, {{120, "case.bmp"}, {120, "CASE.BMP"}});
    m_pDoc->SetModifiedFlag(FALSE);
    m_pSheet->GetBasePage(PAGE_WINDOW)->UpdateFromData();
    EXPECT_EQ(guitest::GetText(left), "case.bmp");
    EXPECT_EQ(LeftBitmaps(tpl), (std::vector<std::string>{"case.bmp", "CASE.BMP"}));
    EXPECT_FALSE(m_pDoc->IsModified());
}

}  // namespace
