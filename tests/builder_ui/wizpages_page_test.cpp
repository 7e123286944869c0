// The Wizard Texts tab driven like an author: the order of the first pages, hidden pages, the
// title, texts edited in place; texts written to a language text file come back unchanged.
#include "page_fixture.h"

#include <commctrl.h>

#include "data.h"
#include "dataarray.h"
#include "frame.h"
#include "guitest.h"
#include "langfile.h"
#include "projectfile.h"
#include "resource.h"
#include "testio.h"
#include "wizpagespage.h"
#include "wiztexts.h"

namespace {

// Opens the Wizard Texts tab. The page order belongs to the project, while hidden flags, title and
// texts belong to the version data. Tests compare Rows(), what the list shows, with StoredOrder(),
// what the project keeps, because the two may differ in length.
class WizardTextsTest : public PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        m_page = ShowPage(PAGE_WIZARD_TEXTS);
        ASSERT_NE(m_page, nullptr);
        m_pWiz = static_cast<CWizardPagesPage*>(m_pSheet->GetBasePage(PAGE_WIZARD_TEXTS));
    }
    // The page list's rows as group numbers.
    std::vector<int> Rows()
    {
        std::vector<int> rows;
        for (int i = 0; i < m_pWiz->m_pageList.GetCount(); i++)
            rows.push_back((int)m_pWiz->m_pageList.GetItemData(i));
        return rows;
    }
    // Holds only the positions the project has stored, possibly none; the list shows all nine
    // pages either way.
    std::vector<int> StoredOrder()
    {
        std::vector<int> order;
        const CByteArray& bytes = m_pSheet->GetProject()->m_pageOrder;
        for (INT_PTR i = 0; i < bytes.GetSize(); i++)
            order.push_back(bytes.GetAt(i));
        return order;
    }
    // The change handler is called by hand after the row is selected, so that the move buttons,
    // check boxes and texts follow the new row as they would after a click.
    void SelectPage(int row)
    {
        m_pWiz->m_pageList.SelectItem(row);
        m_pWiz->m_pageList.OnSelectionChanged();
    }
    // The list's buttons get their control ids from the button flag, so they are searched for
    // below the page window by that id.
    HWND Button(UINT flag) { return guitest::FindControl(m_page, BCG_EDITLIST_BUTTON_ID(flag)); }
    bool CanMove(UINT flag) { return m_pWiz->m_pageList.IsButtonEnabled(flag) != FALSE; }
    HWND TextList() { return Control(m_page, IDC_WIZ_TEXTLIST); }

    HWND m_page = NULL;
    CWizardPagesPage* m_pWiz = nullptr;
};

TEST_F(WizardTextsTest, OnlyTheFirstThreePagesMove)
{
    // With the initial order a row number equals its group number; the expectations below count on
    // that.
    ASSERT_EQ(Rows(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    guitest::SaveScreenshot("wizard_texts_page");
    // Row 0 has nothing above it, and row 2 may not go down because row 3 begins the fixed part.
    // Rows 3 and 8 stand for the two ends of that part.
    struct Case
    {
        int row;
        bool up, down;
    } cases[] = {{0, false, true}, {1, true, true}, {2, true, false}, {3, false, false}, {8, false, false}};
    for (const auto& c : cases) {
        SelectPage(c.row);
        EXPECT_EQ(CanMove(BGCEDITLISTBOX_BTN_UP), c.up) << c.row;
        EXPECT_EQ(CanMove(BGCEDITLISTBOX_BTN_DOWN), c.down) << c.row;
    }
    // "License" moves above "Information", then above "Presentation".
    SelectPage(2);
    guitest::Click(Button(BGCEDITLISTBOX_BTN_UP));
    Pump();
    // Group 2 changes places with group 1, so {0, 1, 2} becomes {0, 2, 1}. Only the three movable
    // positions are stored.
    EXPECT_EQ(StoredOrder(), (std::vector<int>{0, 2, 1}));
    // The selection has to travel with the moved page, or the second click would move a different
    // one.
    EXPECT_EQ(m_pWiz->m_pageList.GetSelItem(), 1);
    guitest::Click(Button(BGCEDITLISTBOX_BTN_UP));
    Pump();
    EXPECT_EQ(StoredOrder(), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(Rows(), (std::vector<int>{2, 0, 1, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(m_pDoc->IsModified());
}

TEST_F(WizardTextsTest, ShortStoredOrderIsCompletedBeforeAMove)
{
    CByteArray& order = m_pSheet->GetProject()->m_pageOrder;
    order.RemoveAll();
    order.Add(1);
    // The stored order was edited directly, so the list must be filled again before its rows mean
    // anything.
    m_pWiz->FillPageList();
    ASSERT_EQ(Rows()[0], 1);
    ASSERT_EQ(Rows()[2], 2);
    SelectPage(2);
    guitest::Click(Button(BGCEDITLISTBOX_BTN_UP));
    Pump();
    // Before the move {1} is completed with the missing positions' own numbers to {1, 1, 2}; then
    // rows 1 and 2 change places, which gives {1, 2, 1}.
    EXPECT_EQ(StoredOrder(), (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(Rows()[1], 2);
    order.RemoveAll();
    m_pWiz->FillPageList();
    SelectPage(0);
    guitest::Click(Button(BGCEDITLISTBOX_BTN_DOWN));
    Pump();
    // An empty order is completed only as far as the move reaches: {0, 1}, swapped to {1, 0}. The
    // third position stays unstored.
    EXPECT_EQ(StoredOrder(), (std::vector<int>{1, 0}));
}

TEST_F(WizardTextsTest, HiddenCaptionAndTitle)
{
    CData* v = Version();
    SelectPage(5); // Progress
    // Both controls belong to the tab and not to a single wizard page, so the handles stay good
    // while other rows are selected; only the enabled state changes.
    HWND hidden = Control(m_page, IDC_WIZ_HIDDEN), preview = Control(m_page, IDC_WIZ_PREVIEW);
    ASSERT_TRUE(IsWindowEnabled(hidden));
    ASSERT_TRUE(IsWindowEnabled(preview));
    guitest::Click(hidden);
    // The bit number is the group number, so group 5 uses bit value 0x20. A hidden page cannot be
    // previewed, hence the second check.
    EXPECT_NE(v->m_dwPageFlags & (1u << 5), 0u);
    EXPECT_FALSE(IsWindowEnabled(preview));
    guitest::Click(hidden);
    EXPECT_EQ(v->m_dwPageFlags & (1u << 5), 0u);
    EXPECT_TRUE(IsWindowEnabled(preview));
    // The two rights are independent: rows 2 and 6 can be previewed but not hidden, rows 7 and 8
    // allow neither. Row 0 comes last to show that both controls are enabled again after a page
    // that disabled them.
    struct Case
    {
        int row;
        bool hide, show;
    } cases[] = {{2, false, true}, {6, false, true}, {7, false, false}, {8, false, false}, {0, true, true}};
    for (const auto& c : cases) {
        SelectPage(c.row);
        EXPECT_EQ(IsWindowEnabled(hidden) != FALSE, c.hide) << c.row;
        EXPECT_EQ(IsWindowEnabled(preview) != FALSE, c.show) << c.row;
    }
    guitest::Click(Control(m_page, IDC_WIZ_TITLEINCAPTION));
    // This flag lives in the same DWORD as the bits of the hidden pages.
    EXPECT_NE(v->m_dwPageFlags & PAGEFLAG_TITLEINCAPTION, 0u);
    Type(m_page, IDC_WIZ_TITLE, "Demo Product");
    EXPECT_STREQ((const char*)v->m_strTitle, "Demo Product");
    // A change of case alone must reach the version data too.
    Type(m_page, IDC_WIZ_TITLE, "DEMO Product");
    EXPECT_STREQ((const char*)v->m_strTitle, "DEMO Product");
}

TEST_F(WizardTextsTest, TextsEditedSavedAndThroughALanguageFile)
{
    SelectPage(0);
    // Points at the version's own array, so each edit below can be read through it without
    // fetching it again.
    CStringArray* texts = Version()->m_texts.GetAt(0);
    ASSERT_NE(texts, nullptr);
    ASSERT_GE(texts->GetSize(), 2);
    // Three forms of one text: as typed, as stored with real line breaks and single backslashes,
    // and as the list displays it. The word <EMPTY> in capitals and a text of blanks both store an
    // empty string, shown as "<Empty>". A placeholder such as #title is stored as it stands.
    struct Case
    {
        const char* typed;
        const char* stored;
        const char* shown;
    } cases[] = {
        {"Welcome\\n\\nto #title", "Welcome\n\nto #title", "Welcome\\n\\nto #title"},
        {"Into C:\\\\new", "Into C:\\new", "Into C:\\\\new"},
        {"<EMPTY>", "", "<Empty>"},
        {"  ", "", "<Empty>"},
    };
    for (const auto& c : cases) {
        EditRow(TextList(), 1, c.typed);
        EXPECT_STREQ((const char*)texts->GetAt(1), c.stored) << c.typed;
        EXPECT_EQ(RowText(TextList(), 1), c.shown) << c.typed;
    }
    // These two texts hold what a file format loses most easily: a backslash before an n, a line
    // break, and several line breaks in a row.
    EditRow(TextList(), 1, "Into C:\\\\new\\nand a second line");
    EditRow(TextList(), 0, "Line one\\n\\n\\nafter blank lines");
    guitest::SaveScreenshot("wizard_texts_page_edited");

    std::string folder = Folder("wizard_texts");
    // Saved and reloaded.
    std::string project = folder + "demo.qpj";
    ASSERT_TRUE(m_pDoc->OnSaveDocument(project.c_str()));
    CDataArray loaded;
    ASSERT_TRUE(LoadProjectFile(loaded, project.c_str()));
    ASSERT_NE(loaded.GetCurrentData(), nullptr);
    // The reloaded project is compared in stored form, so the page's display conversion plays no
    // part here.
    CStringArray* reloaded = loaded.GetCurrentData()->m_texts.GetAt(0);
    EXPECT_STREQ((const char*)reloaded->GetAt(0), "Line one\n\n\nafter blank lines");
    EXPECT_STREQ((const char*)reloaded->GetAt(1), "Into C:\\new\nand a second line");

    // Exported through the File menu as a language text file, every text changed, then imported
    // again: the same texts, shown again on the page.
    std::vector<std::vector<std::string>> before;
    // The texts are copied as strings, because the arrays themselves are overwritten below. Each
    // group gets its own entry, even an empty one, so that before[g] matches group g.
    for (int g = 0; g < TEXT_GROUP_COUNT; g++) {
        before.emplace_back();
        CStringArray* mine = Version()->m_texts.GetAt(g);
        for (INT_PTR i = 0; i < mine->GetSize(); i++)
            before.back().push_back((const char*)mine->GetAt(i));
    }
    std::string language = folder + "Demo.txt";
    // The command is passed as a callback, since the file dialog it opens has to be answered
    // before the command returns.
    EXPECT_EQ(RunChoosingFile("Save As", language, [&] { Command(m_pFrame->m_hWnd, ID_FILE_EXPORT_TEXTS); }), "");
    ASSERT_FALSE(ReadFileBytes(language).empty());
    // Every text is overwritten, so the comparison after the import can succeed only with texts
    // that came from the file.
    for (int g = 0; g < TEXT_GROUP_COUNT; g++) {
        CStringArray* mine = Version()->m_texts.GetAt(g);
        for (INT_PTR i = 0; i < mine->GetSize(); i++)
            mine->SetAt(i, "changed");
    }
    // Reset so that IsModified afterwards tells about the import alone.
    m_pDoc->SetModifiedFlag(FALSE);
    EXPECT_EQ(RunChoosingFile("Open", language, [&] { Command(m_pFrame->m_hWnd, ID_FILE_IMPORT_TEXTS); }), "");
    Pump();
    EXPECT_TRUE(m_pDoc->IsModified());
    for (int g = 0; g < TEXT_GROUP_COUNT; g++) {
        CStringArray* mine = Version()->m_texts.GetAt(g);
        // Stops the test on a different count, because before[g][i] is indexed by the imported
        // array's size.
        ASSERT_EQ((size_t)mine->GetSize(), before[g].size()) << g;
        for (INT_PTR i = 0; i < mine->GetSize(); i++)
            EXPECT_EQ((const char*)mine->GetAt(i), before[g][i]) << g << ":" << i;
    }
    // The first page is still selected and nothing here refills the list, so these rows show that
    // the import refreshed the page itself.
    EXPECT_EQ(RowText(TextList(), 0), "Line one\\n\\n\\nafter blank lines");
    EXPECT_EQ(RowText(TextList(), 1), "Into C:\\\\new\\nand a second line");
}

}  // namespace
