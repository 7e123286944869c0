// The Options tab driven like an author: the installation folder, its flags, registry value and
// INI entry land in the current version, survive saving and reloading, and the tab shows them again.
#include "page_fixture.h"

#include "data.h"
#include "dataarray.h"
#include "guitest.h"
#include "optionspage.h"
#include "projectfile.h"

namespace {

// Adds nothing to PageTest; it only gives these tests a suite name of their own. SetUp builds a
// new application, frame and document for each test, so no test sees values typed by another.
class OptionsPageTest : public PageTest
{
};

TEST_F(OptionsPageTest, NewVersionShowsItsDefaults)
{
    HWND page = ShowPage(PAGE_OPTIONS);
    ASSERT_NE(page, nullptr);
    // The box checks below only mean something if the version starts from the default flags, so a
    // mismatch stops the test here.
    ASSERT_EQ(Version()->m_dwFlags, (DWORD)VF_DEFAULT);
    // The end user may change the folder (not read-only); no minimum checking.
    EXPECT_FALSE(guitest::IsChecked(Control(page, IDC_INSTDIR_READONLY)));
    EXPECT_FALSE(guitest::IsChecked(Control(page, IDC_INSTDIR_MINCHECK)));
    EXPECT_EQ(guitest::GetText(Control(page, IDC_INSTDIR_FOLDER)), (const char*)Version()->m_strInstallFolder);
    HWND roots = Control(page, IDC_INSTDIR_ROOT);
    // Five entries make index 4 the last one. CB_GETLBTEXT takes no buffer size, so the buffer
    // below must be larger than the longest entry read; the expected text needs 35 bytes with its
    // terminator.
    ASSERT_EQ(SendMessageA(roots, CB_GETCOUNT, 0, 0), 5);
    char last[64] = "";
    SendMessageA(roots, CB_GETLBTEXT, 4, (LPARAM)last);
    EXPECT_STREQ(last, "HKEY_LOCAL_MACHINE or CURRENT_USER");
    // Filling an edit box raises the same change notification as typing does. Merely showing the
    // tab must not mark the document as modified.
    EXPECT_FALSE(m_pDoc->IsModified());
    guitest::SaveScreenshot("options_page");
}

TEST_F(OptionsPageTest, TypedTextsAreStored)
{
    HWND page = ShowPage(PAGE_OPTIONS);
    ASSERT_NE(page, nullptr);
    CData* v = Version();
    // The cases run in order on one page, each starting from the text the one before it left. The
    // field pointers lead into the current version, which must stay the same object throughout the
    // loop.
    struct Case
    {
        int id;
        const char* typed;
        CString* field;
        const char* stored;
    } cases[] = {
        {IDC_INSTDIR_FOLDER, "C:\\Apps\\Demo", &v->m_strInstallFolder, "C:\\Apps\\Demo"},
        // Only the letter case changes: still stored.
        {IDC_INSTDIR_FOLDER, "c:\\apps\\demo", &v->m_strInstallFolder, "c:\\apps\\demo"},
        {IDC_INSTDIR_KEY, "Software\\Demo", &v->m_strFolderKey, "Software\\Demo"},
        {IDC_INSTDIR_KEY, "software\\demo", &v->m_strFolderKey, "software\\demo"},
        {IDC_INSTDIR_VALUE, "Path", &v->m_strFolderValue, "Path"},
        {IDC_INSTDIR_INIFILE, "setup", &v->m_strFolderIniFile, "setup.ini"},
        {IDC_INSTDIR_INIFILE, "demo.cfg", &v->m_strFolderIniFile, "demo.cfg"},
        {IDC_INSTDIR_INIFILE, "", &v->m_strFolderIniFile, ""},
        {IDC_INSTDIR_INIFILE, "app", &v->m_strFolderIniFile, "app.ini"},
        {IDC_INSTDIR_INISECTION, "Paths", &v->m_strFolderIniSection, "Paths"},
        {IDC_INSTDIR_INIENTRY, "Home", &v->m_strFolderIniEntry, "Home"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so the check at the end of the loop proves that this text alone
        // marked the document.
        m_pDoc->SetModifiedFlag(FALSE);
        // The change notification is handled before Type returns, so the field can be checked
        // without pumping messages. Typing "setup" stores "setup.ini" at once, while the box still
        // reads "setup".
        Type(page, c.id, c.typed);
        EXPECT_STREQ((const char*)*c.field, c.stored) << c.id << " " << c.typed;
        // The box keeps what was typed.
        EXPECT_EQ(guitest::GetText(Control(page, c.id)), c.typed);
        EXPECT_TRUE(m_pDoc->IsModified()) << c.id << " " << c.typed;
    }
}

TEST_F(OptionsPageTest, BoxesAndRootSetTheVersion)
{
    HWND page = ShowPage(PAGE_OPTIONS);
    ASSERT_NE(page, nullptr);
    CData* v = Version();
    // This box is the inverse of its flag: checked means read-only, which clears VF_CHANGEFOLDER.
    // A new version starts unchecked, so the first click clears the flag and the second sets it
    // again.
    guitest::Click(Control(page, IDC_INSTDIR_READONLY));
    EXPECT_EQ(v->m_dwFlags & VF_CHANGEFOLDER, 0u);
    guitest::Click(Control(page, IDC_INSTDIR_READONLY));
    EXPECT_EQ(v->m_dwFlags & VF_CHANGEFOLDER, (DWORD)VF_CHANGEFOLDER);
    struct Case
    {
        int box;
        DWORD flag;
    } boxes[] = {{IDC_INSTDIR_MINCHECK, VF_MINCHECKING},
                 {IDC_INSTDIR_UPDATEKEY, VF_WRITEREG},
                 {IDC_INSTDIR_UPDATEINI, VF_WRITEINI}};
    for (const auto& c : boxes) {
        // Holds the flags without the box's own bit. Comparing the whole value after both clicks
        // shows that a box changes its own flag and leaves the others alone. The flag must be off
        // at the start, since the first click is expected to set it.
        DWORD others = v->m_dwFlags & ~c.flag;
        guitest::Click(Control(page, c.box));
        EXPECT_EQ(v->m_dwFlags, others | c.flag) << c.box;
        guitest::Click(Control(page, c.box));
        EXPECT_EQ(v->m_dwFlags, others) << c.box;
    }
    // The stored root is the zero-based index in the drop-down list, so reordering the list's
    // entries would change the meaning of saved values.
    for (int root : {4, 0, 2}) {
        Choose(page, IDC_INSTDIR_ROOT, root);
        EXPECT_EQ(v->m_nFolderRoot, root);
    }
}

TEST_F(OptionsPageTest, MacrosAppendToTheFolder)
{
    HWND page = ShowPage(PAGE_OPTIONS);
    ASSERT_NE(page, nullptr);
    // The starting "X" shows that a macro is added behind the existing text instead of replacing
    // it; the results then build up from case to case.
    Type(page, IDC_INSTDIR_FOLDER, "X");
    struct Case
    {
        UINT command;
        const char* folder;
    } cases[] = {
        {5002, "X#Program Files#"},
        {5018, "X#Program Files##LocalAppData#"},
        {5005, "X#Program Files##LocalAppData#"}, // not a folder macro: the text stays
        {5000, "X#Program Files##LocalAppData##Windows#"},
    };
    for (const auto& c : cases) {
        m_pDoc->SetModifiedFlag(FALSE);
        // The command goes straight to the page without opening the menu, so an id that the macro
        // menu does not offer, such as 5005, can be tried too.
        Command(page, c.command);
        EXPECT_STREQ((const char*)Version()->m_strInstallFolder, c.folder) << c.command;
        EXPECT_EQ(guitest::GetText(Control(page, IDC_INSTDIR_FOLDER)), c.folder);
        // This holds for 5005 as well: the document counts as modified although the text stayed
        // the same.
        EXPECT_TRUE(m_pDoc->IsModified());
    }
}

TEST_F(OptionsPageTest, SavedReloadedAndShownAgain)
{
    HWND page = ShowPage(PAGE_OPTIONS);
    ASSERT_NE(page, nullptr);
    // The macro is kept as typed through saving and loading; it is not expanded to a real path.
    Type(page, IDC_INSTDIR_FOLDER, "#Program Files#\\Demo");
    Type(page, IDC_INSTDIR_KEY, "Software\\Demo");
    Type(page, IDC_INSTDIR_VALUE, "Folder");
    Type(page, IDC_INSTDIR_INIFILE, "demo");
    Type(page, IDC_INSTDIR_INISECTION, "Setup");
    Type(page, IDC_INSTDIR_INIENTRY, "Dir");
    Choose(page, IDC_INSTDIR_ROOT, 4);
    guitest::Click(Control(page, IDC_INSTDIR_READONLY));
    guitest::Click(Control(page, IDC_INSTDIR_MINCHECK));
    guitest::Click(Control(page, IDC_INSTDIR_UPDATEKEY));
    guitest::Click(Control(page, IDC_INSTDIR_UPDATEINI));
    // Paints the page at once and handles what is still queued, so that the screenshot shows the
    // filled boxes.
    UpdateWindow(page);
    Pump();
    guitest::SaveScreenshot("options_page_filled");

    std::string path = Folder("options_page") + "demo.qpj";
    ASSERT_TRUE(m_pDoc->OnSaveDocument(path.c_str()));
    // Loading into a separate array makes sure that the values checked come from the file and not
    // from the open document. The version pointer taken from it below is used only while the array
    // exists.
    CDataArray loaded;
    ASSERT_TRUE(LoadProjectFile(loaded, path.c_str()));
    CData* v = loaded.GetCurrentData();
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ((const char*)v->m_strInstallFolder, "#Program Files#\\Demo");
    EXPECT_STREQ((const char*)v->m_strFolderKey, "Software\\Demo");
    EXPECT_STREQ((const char*)v->m_strFolderValue, "Folder");
    EXPECT_STREQ((const char*)v->m_strFolderIniFile, "demo.ini");
    EXPECT_STREQ((const char*)v->m_strFolderIniSection, "Setup");
    EXPECT_STREQ((const char*)v->m_strFolderIniEntry, "Dir");
    EXPECT_EQ(v->m_nFolderRoot, 4);
    // The mask compares bits 0 to 3 and bit 5 and ignores the rest. No click above concerns
    // VF_CONTROLPANEL; it comes from the new version's own flags.
    EXPECT_EQ(v->m_dwFlags & 0x2F, (DWORD)(VF_CONTROLPANEL | VF_MINCHECKING | VF_WRITEREG | VF_WRITEINI));

    // Another version's values appear when the tab is refreshed; filling the boxes changes nothing.
    CData* current = Version();
    // The fields are set directly, behind the page's back, so the controls show the old values
    // until UpdateFromData runs. With VF_CHANGEFOLDER as the only flag, the read-only and registry
    // boxes must both end up unchecked.
    current->m_strInstallFolder = "D:\\Other";
    current->m_strFolderIniFile = "other.ini";
    current->m_dwFlags = VF_CHANGEFOLDER;
    current->m_nFolderRoot = 1;
    m_pDoc->SetModifiedFlag(FALSE);
    m_pSheet->GetBasePage(PAGE_OPTIONS)->UpdateFromData();
    EXPECT_EQ(guitest::GetText(Control(page, IDC_INSTDIR_FOLDER)), "D:\\Other");
    EXPECT_EQ(guitest::GetText(Control(page, IDC_INSTDIR_INIFILE)), "other.ini");
    EXPECT_FALSE(guitest::IsChecked(Control(page, IDC_INSTDIR_READONLY)));
    EXPECT_FALSE(guitest::IsChecked(Control(page, IDC_INSTDIR_UPDATEKEY)));
    EXPECT_EQ(SendMessageA(Control(page, IDC_INSTDIR_ROOT), CB_GETCURSEL, 0, 0), 1);
    // UpdateFromData changes the boxes from code, and the notifications this causes must not be
    // taken for typing, or opening a tab would mark a project as modified.
    EXPECT_FALSE(m_pDoc->IsModified());
    EXPECT_STREQ((const char*)current->m_strFolderIniFile, "other.ini");
}

TEST(InstDirText, IniFileWithExtension)
{
    // A name without a dot gets ".ini". A dot anywhere, even alone, leaves the text as it is, and
    // an empty name stays empty, so clearing the box does not store a bare ".ini".
    struct Case
    {
        const char* typed;
        const char* stored;
    } cases[] = {{"setup", "setup.ini"}, {"setup.cfg", "setup.cfg"}, {"", ""}, {"a.b.c", "a.b.c"}, {".", "."}};
    for (const auto& c : cases)
        EXPECT_STREQ((const char*)IniFileWithExtension(c.typed), c.stored) << c.typed;
}

}  // namespace
