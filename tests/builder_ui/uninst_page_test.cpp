// The Uninstaller tab driven like an author: file name, icon, shortcut, list entry, texts and
// registry keys land in the project, and the controls follow whether there is an uninstaller.
#include "page_fixture.h"

#include <commctrl.h>

#include "data.h"
#include "dataarray.h"
#include "guitest.h"
#include "engine_strings.h"
#include "icons.h"
#include "projectfile.h"
#include "testio.h"
#include "uninstpage.h"
#include "wiztexts.h"

namespace {


// The fixture shows the Uninstaller page and keeps both its window and its page object. The tests
// type and click in that window and in the pages of the option sheet inside it (0 options, 1
// texts, 2 registry keys), then read the project in memory through Version() or GetProject(). A
// control of an option page can be used only after SubPage has shown that page and returned its
// window. One test also saves the document and loads it into a second project. The last test opens
// no window: it checks DisplayText and StoredText against each other.
class UninstPageTest : public PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        m_page = ShowPage(PAGE_UNINSTALLER);
        ASSERT_NE(m_page, nullptr);
        // The static_cast checks nothing: it is right only while the page at PAGE_UNINSTALLER is a
        // CUninstPage.
        m_pUninst = static_cast<CUninstPage*>(m_pSheet->GetBasePage(PAGE_UNINSTALLER));
        ASSERT_NE(m_pUninst->m_pOptSheet, nullptr);
    }
    // Shows page n of the option sheet and returns its window.
    HWND SubPage(int n)
    {
        // The order matters: a property sheet makes a page's window when the page is first shown,
        // so the handle is read only after the activation.
        m_pUninst->m_pOptSheet->SetActivePage(n);
        Pump();
        return m_pUninst->m_pOptSheet->GetPage(n)->m_hWnd;
    }
    // An id that the page does not have gives false as well, because GetDlgItem returns NULL for
    // it.
    bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }

    // As a member it lives for the whole test, and the tests read what it recorded through the
    // static Texts().
    BoxRecorder m_boxes;
    HWND m_page = NULL;
    CUninstPage* m_pUninst = nullptr;
};

TEST_F(UninstPageTest, ControlsFollowTheUninstallerSettings)
{
    HWND options = SubPage(0);
    ASSERT_EQ(guitest::GetText(Control(m_page, IDC_UNINST_NAME)), "Uninstal.exe");
    guitest::SaveScreenshot("uninstaller_page_options");
    struct Case
    {
        const char* name;
        bool existingOnly;
        bool own;      // icon, shortcut, list entry, texts, keys' Add
        bool existing; // the "existing uninstaller only" box
    } cases[] = {
        {"Uninstal.exe", false, true, true},
        {"", false, false, false},
        {"Remove.exe", true, false, true},
        {"Remove.exe", false, true, true},
    };
    for (const auto& c : cases) {
        Type(m_page, IDC_UNINST_NAME, c.name);
        // A click toggles the box, and its state carries over from row to row, so it is clicked
        // only where it differs: the third row ticks it and the fourth clears it. The row with the
        // empty name needs no click, which matters because the box is disabled there.
        if (guitest::IsChecked(Control(options, IDC_UNOPT_EXISTING)) != c.existingOnly)
            guitest::Click(Control(options, IDC_UNOPT_EXISTING));
        EXPECT_STREQ((const char*)Version()->m_strUninstallerName, c.name);
        EXPECT_EQ((Version()->m_dwFlags & VF_ADDTOEXISTING) != 0, c.existingOnly);
        SCOPED_TRACE(std::string(c.name) + (c.existingOnly ? " existing only" : ""));
        EXPECT_EQ(Enabled(m_page, IDC_UNINST_ICONFILE), c.own);
        EXPECT_EQ(Enabled(m_page, IDC_UNINST_BROWSE), c.own);
        for (int id : {IDC_UNOPT_FOLDER, IDC_UNOPT_SHORTCUT, IDC_UNOPT_CONTROLPANEL})
            EXPECT_EQ(Enabled(options, id), c.own) << id;
        EXPECT_EQ(Enabled(options, IDC_UNOPT_EXISTING), c.existing);
        HWND texts = SubPage(1);
        EXPECT_EQ(Enabled(texts, IDC_UNOPT_TEXTLIST), c.own);
        HWND keys = SubPage(2);
        // Add depends on the name alone. In the third row (Remove.exe, existing only) own is
        // false, yet Add must be enabled.
        EXPECT_EQ(Enabled(keys, IDC_UNOPT_ADD), c.name[0] != 0);
        // The next row clicks in the options page, so that page is shown again first.
        options = SubPage(0);
    }
}

TEST_F(UninstPageTest, OptionsAndIconAreStoredAndSaved)
{
    HWND options = SubPage(0);
    Type(options, IDC_UNOPT_FOLDER, "Demo Tools");
    Type(options, IDC_UNOPT_SHORTCUT, "Remove Demo");
    // The box's first state is read, not assumed; the checks here and after loading expect its
    // opposite.
    bool entry = guitest::IsChecked(Control(options, IDC_UNOPT_CONTROLPANEL));
    guitest::Click(Control(options, IDC_UNOPT_CONTROLPANEL));
    EXPECT_EQ((Version()->m_dwFlags & VF_CONTROLPANEL) != 0, !entry);

    // An icon file that is not an icon: the message, and the path is kept all the same.
    std::string folder = Folder("uninst_page");
    std::string notIcon = folder + "plain.ico";
    WriteFileBytes(notIcon, "not an icon", 11);
    Type(m_page, IDC_UNINST_ICONFILE, notIcon.c_str());
    // An ASSERT, because the first text is read below. The count of 1 is also the base for the
    // next path, which must not add a box.
    ASSERT_EQ(BoxRecorder::Texts().size(), 1u);
    CString invalidIcon;
    ASSERT_TRUE(invalidIcon.LoadString(IDS_INVALID_ICON_FILE));
    EXPECT_EQ(BoxRecorder::Texts()[0], std::string((LPCSTR)invalidIcon));
    EXPECT_STREQ((const char*)m_pSheet->GetProject()->m_strUninstallerIcon, notIcon.c_str());
    // A path to no file yet: stored without a message.
    std::string missing = folder + "Later.ico";
    Type(m_page, IDC_UNINST_ICONFILE, missing.c_str());
    EXPECT_EQ(BoxRecorder::Texts().size(), 1u);
    // A change of the letter case alone is stored too.
    std::string lower = folder + "later.ico";
    // Only the L differs from the path stored before, so a comparison that ignores case would see
    // no change and keep Later.ico.
    Type(m_page, IDC_UNINST_ICONFILE, lower.c_str());
    EXPECT_STREQ((const char*)m_pSheet->GetProject()->m_strUninstallerIcon, lower.c_str());
    Type(m_page, IDC_UNINST_NAME, "Remove.exe");

    std::string path = folder + "demo.qpj";
    ASSERT_TRUE(m_pDoc->OnSaveDocument(path.c_str()));
    // A separate project object, so that the values checked below come from the file and not from
    // the open document.
    CDataArray loaded;
    ASSERT_TRUE(LoadProjectFile(loaded, path.c_str()));
    CData* v = loaded.GetCurrentData();
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ((const char*)v->m_strUninstallerName, "Remove.exe");
    EXPECT_STREQ((const char*)v->m_strUninstallerFolder, "Demo Tools");
    EXPECT_STREQ((const char*)v->m_strUninstallerShortcut, "Remove Demo");
    EXPECT_EQ((v->m_dwFlags & VF_CONTROLPANEL) != 0, !entry);
    // The icon is held by the project itself, while the name, folder, shortcut and flags belong to
    // the version.
    EXPECT_STREQ((const char*)loaded.m_strUninstallerIcon, lower.c_str());
}

TEST_F(UninstPageTest, KeysAreAddedTrimmedAndRemoved)
{
    HWND keys = SubPage(2);
    HWND list = Control(keys, IDC_UNOPT_KEYLIST);
    // A reference to the live array, so each later check sees the page's changes without fetching
    // it again.
    CStringArray& stored = Version()->m_removeKeys;
    ASSERT_EQ(stored.GetSize(), 0);
    guitest::SaveScreenshot("uninstaller_page_registry");

    // The steps build on each other: keys is the whole expected list after the step, not only what
    // the step added. The second and third steps therefore repeat the single key of the first.
    struct Step
    {
        const char* typed;
        bool accept;
        std::vector<std::string> keys;
    } steps[] = {
        {"  HKEY_CURRENT_USER\\Software\\Demo  ", true, {"HKEY_CURRENT_USER\\Software\\Demo"}},
        {"HKEY_LOCAL_MACHINE\\Software\\Demo", false, {"HKEY_CURRENT_USER\\Software\\Demo"}}, // Esc
        {"   ", true, {"HKEY_CURRENT_USER\\Software\\Demo"}},                                 // blank
        {"HKEY_LOCAL_MACHINE\\Software\\Demo", true,
         {"HKEY_CURRENT_USER\\Software\\Demo", "HKEY_LOCAL_MACHINE\\Software\\Demo"}},
        {"HKEY_CLASSES_ROOT\\.demo", true,
         {"HKEY_CURRENT_USER\\Software\\Demo", "HKEY_LOCAL_MACHINE\\Software\\Demo", "HKEY_CLASSES_ROOT\\.demo"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.typed);
        guitest::Click(Control(keys, IDC_UNOPT_ADD));
        // Add must open a new row for editing at once; the list returns NULL here when no label is
        // being edited.
        HWND edit = (HWND)SendMessageA(list, LVM_GETEDITCONTROL, 0, 0);
        ASSERT_NE(edit, nullptr);
        EditOpen(list, edit, s.typed, s.accept);
        ASSERT_EQ((size_t)stored.GetSize(), s.keys.size());
        // The rows are counted as well as the stored keys, so a cancelled or blank entry that left
        // an empty row behind would fail here.
        ASSERT_EQ((size_t)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), s.keys.size());
        for (size_t i = 0; i < s.keys.size(); i++) {
            EXPECT_STREQ((const char*)stored.GetAt(i), s.keys[i].c_str());
            EXPECT_EQ(RowText(list, (int)i), s.keys[i]);
        }
    }

    // Editing a key to blank deletes it; Remove takes the selected one; the rest keep their order.
    EditRow(list, 0, " ");
    ASSERT_EQ(stored.GetSize(), 2);
    EXPECT_STREQ((const char*)stored.GetAt(0), "HKEY_LOCAL_MACHINE\\Software\\Demo");
    EXPECT_FALSE(Enabled(keys, IDC_UNOPT_REMOVE));
    // Two keys are left, and row 1 is HKEY_CLASSES_ROOT\.demo, so the HKEY_LOCAL_MACHINE key must
    // survive the removal.
    SelectRow(list, 1);
    EXPECT_TRUE(Enabled(keys, IDC_UNOPT_REMOVE));
    guitest::Click(Control(keys, IDC_UNOPT_REMOVE));
    ASSERT_EQ(stored.GetSize(), 1);
    EXPECT_STREQ((const char*)stored.GetAt(0), "HKEY_LOCAL_MACHINE\\Software\\Demo");
    EditRow(list, 0, "HKEY_LOCAL_MACHINE\\Software\\Other");
    EXPECT_STREQ((const char*)stored.GetAt(0), "HKEY_LOCAL_MACHINE\\Software\\Other");
    EXPECT_TRUE(m_pDoc->IsModified());
}

TEST_F(UninstPageTest, TextsEditedInTheirDisplayForm)
{
    HWND texts = SubPage(1);
    HWND list = Control(texts, IDC_UNOPT_TEXTLIST);
    CStringArray* stored = Version()->m_texts.GetAt(kUninstallerGroup);
    ASSERT_NE(stored, nullptr);
    ASSERT_GE(stored->GetSize(), 3);
    ASSERT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), stored->GetSize());
    // Copied before any edit, to compare with when the default is put back at the end.
    CString original2 = stored->GetAt(2);
    SelectRow(list, 0);
    Pump();
    CStringArray* usage = Version()->m_usageTexts.GetAt(kUninstallerGroup);
    ASSERT_NE(usage, nullptr);
    // The usage texts run parallel to the stored texts: the same index serves both.
    EXPECT_EQ(guitest::GetText(Control(texts, IDC_UNOPT_USAGE)), (const char*)usage->GetAt(0));
    // The in-use question is listed last, like the other texts, with its default and its usage.
    ASSERT_EQ(stored->GetSize(), 16);
    EXPECT_EQ(RowText(list, 15), "Files are in use. Please close the application and retry.");
    SelectRow(list, 15);
    Pump();
    EXPECT_EQ(guitest::GetText(Control(texts, IDC_UNOPT_USAGE)),
              "This question is asked (with the buttons Retry and Cancel) when files to remove are being used by a "
              "running application.");
    SelectRow(list, 0);
    Pump();
    guitest::SaveScreenshot("uninstaller_page_texts");

    // Typed and shown are in display form, where a backslash and an n stand for a line feed and a
    // doubled backslash for a single one. So C:\\new as typed is stored as C:\new, without a line
    // break. Outer blanks are kept, unlike those of the registry keys, but a text of blanks alone
    // is stored empty.
    struct Case
    {
        const char* typed;
        const char* stored;
        const char* shown;
    } cases[] = {
        {"Remove it?\\n\\nAll files go.", "Remove it?\n\nAll files go.", "Remove it?\\n\\nAll files go."},
        {"Folder C:\\\\new stays", "Folder C:\\new stays", "Folder C:\\\\new stays"},
        {"  padded  ", "  padded  ", "  padded  "},
        {"   ", "", "<Empty>"},
        {"<empty>", "", "<Empty>"},
    };
    for (const auto& c : cases) {
        EditRow(list, 1, c.typed);
        EXPECT_STREQ((const char*)stored->GetAt(1), c.stored) << c.typed;
        EXPECT_EQ(RowText(list, 1), c.shown) << c.typed;
    }
    // The default language puts back the default of the selected row only.
    EditRow(list, 2, "changed");
    // Written straight into the array, so that row 1 also differs from its default: a command that
    // reset every row would overwrite it.
    stored->SetAt(1, "kept");
    SelectRow(list, 2);
    Command(texts, ID_TEXT_DEFAULT_LANGUAGE);
    EXPECT_STREQ((const char*)stored->GetAt(2), (const char*)original2);
    EXPECT_STREQ((const char*)stored->GetAt(1), "kept");
}

TEST(TextDisplay, RoundTripsThroughTheDisplayForm)
{
    // The literal backslash followed by n is the hard case: DisplayText must double the backslash,
    // or StoredText would turn the pair into a line feed.
    const char* texts[] = {"plain", "two\nlines", "C:\\new\\table", "ends with \\", "\\n literal", "", "a\n\nb"};
    for (const char* t : texts)
        EXPECT_STREQ((const char*)StoredText(DisplayText(t)), t) << t;
    // A carriage return and line feed together become one \n, so the carriage return would not
    // come back; the texts above use line feeds alone.
    EXPECT_STREQ((const char*)DisplayText("a\r\nb\\c"), "a\\nb\\\\c");
    // A lone backslash typed before another letter stays as it is.
    EXPECT_STREQ((const char*)StoredText("C:\\temp"), "C:\\temp");
}

}  // namespace
