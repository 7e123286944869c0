// The pop-up menus of the project pages, all taken from the pages' one context-menu resource: the
// installation folder's macros, the texts menus with the language files of the template folder,
// the registry keys menu; greyed items follow the selection, and a language chosen in a texts
// menu replaces the selected texts only.
#include "page_fixture.h"

#include <commctrl.h>

#include <algorithm>

#include "data.h"
#include "guitest.h"
#include "instwiz.h"
#include "langfile.h"
#include "optionspage.h"
#include "resource.h"
#include "uninstpage.h"
#include "wizpagespage.h"

namespace {

// One line per item: depth, id, text and "grey" when greyed; the language items of a texts menu
// (ids from 32901 on) in the order of their names, since the folder search has no fixed order.
std::vector<std::string> Lines(std::vector<ShownMenuItem> items)
{
    auto language = [](const ShownMenuItem& i) { return i.id >= ID_TEXT_LANGUAGE_FIRST && i.id != (UINT)-1; };
    auto first = std::find_if(items.begin(), items.end(), language);
    auto last = std::find_if_not(first, items.end(), language);
    std::sort(first, last, [](const ShownMenuItem& a, const ShownMenuItem& b) { return a.text < b.text; });
    std::vector<std::string> lines;
    for (const ShownMenuItem& i : items) {
        std::string id = i.id == (UINT)-1 ? "sub" : language(i) ? "lang" : std::to_string(i.id);
        lines.push_back(std::string(i.depth, '>') + id + " " + i.text + (i.grey ? " grey" : ""));
    }
    return lines;
}

UINT IdOf(const std::vector<ShownMenuItem>& items, const std::string& text)
{
    for (const ShownMenuItem& i : items)
        if (i.text == text)
            return i.id;
    return 0;
}

// The template folder beside the program with three language text files while it exists; a
// folder that was not there before goes again.
class LanguageFiles
{
public:
    LanguageFiles()
    {
        m_folder = (LPCSTR)GetTemplateFolder();
        m_created = CreateDirectoryA(m_folder.c_str(), NULL) != FALSE;
        for (const char* name : {"English", "French", "German"}) {
            CData texts;
            texts.m_texts.GetAt(0)->SetAt(1, (std::string(name) + " welcome").c_str());
            texts.m_texts.GetAt(TEXT_GROUP_COUNT - 1)->SetAt(1, (std::string(name) + " removal").c_str());
            std::string path = m_folder + name + ".txt";
            WriteLanguageTextFile(path.c_str(), texts.m_texts);
            m_files.push_back(path);
        }
    }
    ~LanguageFiles()
    {
        for (const std::string& f : m_files)
            DeleteFileA(f.c_str());
        if (m_created)
            RemoveDirectoryA(m_folder.c_str());
    }

private:
    std::string m_folder;
    bool m_created;
    std::vector<std::string> m_files;
};

class PageMenus : public PageTest
{
};

TEST_F(PageMenus, FolderMacrosAndKeys)
{
    HWND options = ShowPage(PAGE_OPTIONS);
    ASSERT_NE(options, nullptr);
    auto macros = MenuShownBy([&] { guitest::Click(Control(options, IDC_INSTDIR_MACRO)); });
    EXPECT_EQ(Lines(macros), (std::vector<std::string>{
                                 "5000 &Windows directory", "5001 &System directory",
                                 "5002 &Programs Files directory", "5014 &Common Files directory",
                                 "5015 M&y Documents directory", "5016 &Application Data directory",
                                 "5018 &Local Settings / Application Data directory", "5020 &Current User directory"}));

    ShowPage(PAGE_UNINSTALLER);
    auto* un = static_cast<CUninstPage*>(m_pSheet->GetBasePage(PAGE_UNINSTALLER));
    un->m_pOptSheet->SetActivePage(2);
    Pump();
    HWND keys = un->m_pOptSheet->GetPage(2)->m_hWnd;
    Version()->m_removeKeys.Add("HKEY_CURRENT_USER\\Software\\Demo");
    m_pSheet->GetBasePage(PAGE_UNINSTALLER)->UpdateFromData();
    struct Case
    {
        int row;
        std::vector<std::string> lines;
    } cases[] = {
        {-1, {"1099 &Add", "1100 &Edit grey", "1101 &Remove grey"}},
        {0, {"1099 &Add", "1100 &Edit", "1101 &Remove"}},
    };
    for (const Case& c : cases) {
        SelectRow(Control(keys, IDC_UNOPT_KEYLIST), c.row);
        EXPECT_EQ(Lines(MenuShownBy([&] { RightClick(keys, IDC_UNOPT_KEYLIST); })), c.lines) << c.row;
    }
}

TEST_F(PageMenus, TextsMenusOfferTheLanguageFiles)
{
    LanguageFiles files;
    HWND wizard = ShowPage(PAGE_WIZARD_TEXTS);
    ASSERT_NE(wizard, nullptr);
    auto* wiz = static_cast<CWizardPagesPage*>(m_pSheet->GetBasePage(PAGE_WIZARD_TEXTS));
    wiz->m_pageList.SelectItem(0);
    wiz->m_pageList.OnSelectionChanged();
    ShowPage(PAGE_UNINSTALLER);
    auto* un = static_cast<CUninstPage*>(m_pSheet->GetBasePage(PAGE_UNINSTALLER));
    un->m_pOptSheet->SetActivePage(1);
    Pump();
    HWND unTexts = un->m_pOptSheet->GetPage(1)->m_hWnd;

    // Both texts lists: everything grey without a selected row; with row 1 selected, the chosen
    // language replaces that text and no other. English is the built-in language: not offered.
    struct Case
    {
        int tab;
        HWND page;
        int group;
    } cases[] = {{PAGE_WIZARD_TEXTS, wizard, 0}, {PAGE_UNINSTALLER, unTexts, TEXT_GROUP_COUNT - 1}};
    static_assert(IDC_WIZ_TEXTLIST == IDC_UNOPT_TEXTLIST, "both texts lists have one id");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        ShowPage(c.tab);
        HWND list = Control(c.page, IDC_WIZ_TEXTLIST);
        SelectRow(list, -1);
        auto none = MenuShownBy([&] { RightClick(c.page, IDC_WIZ_TEXTLIST); });
        EXPECT_EQ(Lines(none), (std::vector<std::string>{"32791 &Edit grey", "sub &Default",
                                                         ">32900 &Default Language grey", ">0 ", ">lang French grey",
                                                         ">lang German grey"}));
        CStringArray& texts = *Version()->m_texts.GetAt(c.group);
        ASSERT_GE(texts.GetSize(), 3);
        texts.SetAt(1, "mine");
        texts.SetAt(2, "kept");
        SelectRow(list, 1);
        auto one = MenuShownBy([&] { RightClick(c.page, IDC_WIZ_TEXTLIST); });
        EXPECT_EQ(Lines(one), (std::vector<std::string>{"32791 &Edit", "sub &Default", ">32900 &Default Language",
                                                        ">0 ", ">lang French", ">lang German"}));
        UINT german = IdOf(one, "German");
        ASSERT_GE(german, (UINT)ID_TEXT_LANGUAGE_FIRST);
        Command(c.page, german);
        EXPECT_STREQ((const char*)texts.GetAt(1), c.group == 0 ? "German welcome" : "German removal");
        EXPECT_STREQ((const char*)texts.GetAt(2), "kept");
    }
}

}  // namespace
