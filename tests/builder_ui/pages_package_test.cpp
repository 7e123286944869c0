// The Wizard Texts, Window, Options and Uninstaller tabs driven like an author, end to end: what
// is typed, chosen and toggled there is saved, loaded again and built by the build engine, and the
// built installation program carries it. The package is read back with the installation
// program's own reader and record routines, and the uninstall data with the uninstaller's reader.
#include "page_fixture.h"

#include <commctrl.h>
#include <stdlib.h>

#include <thread>

#include "builder.h"
#include "data.h"
#include "dataarray.h"
#include "engine_test_support.h"
#include "guitest.h"
#include "instwiz.h"
#include "optionspage.h"
#include "optsheet.h"
#include "package.h"
#include "package_records.h"
#include "projectfile.h"
#include "state.h"
#include "testio.h"
#include "uninstall_data.h"
#include "uninstpage.h"
#include "winoptsheet.h"
#include "winpage.h"
#include "wizpagespage.h"

namespace {

std::string Str(const char* s)
{
    return s ? s : "<none>";
}

// The uninstaller's tables read from the records of a VersionUninstallData body.
struct UninstallRead
{
    UninstallAllocator memory = {malloc, realloc, free};
    UninstallTables tables = {};
    int result = -1;
    UninstallRead(const uint8_t* body, uint32_t length)
    {
        // The body holds the records; the uninstaller reads them up to an end record.
        std::vector<uint8_t> stream(body, body + length);
        uint8_t end[kRecordHeaderSize];
        EncodeRecordHeader({kRecordEnd, 0, 0}, end);
        stream.insert(stream.end(), end, end + sizeof end);
        result = LoadUninstallStream(&tables, &memory, stream.data(), (uint32_t)stream.size());
    }
    ~UninstallRead() { FreeUninstallTables(&tables, &memory); }
};

class PagesToPackage : public PageTest
{
protected:
    HWND SubPage(CPropertySheet* sheet, int n)
    {
        sheet->SetActivePage(n);
        Pump();
        return sheet->GetPage(n)->m_hWnd;
    }
    BoxRecorder m_boxes;
};

TEST_F(PagesToPackage, WhatTheAuthorSetIsBuiltIntoThePackage)
{
    using namespace enginetest;
    std::string work = Folder("pages_package");
    std::string src = work + "product\\";
    CreateDirectoryA(src.c_str(), NULL);
    WriteFileBytes(src + "readme.txt", "Read me.", 8);
    std::string leftBitmap = work + "side.bmp", background = work + "back.bmp";
    WriteFileBytes(leftBitmap, MakeBitmapFile(7, 5, 24, 0x33));
    WriteFileBytes(background, MakeBitmapFile(16, 12, 8, 0x44));
    {
        CData* v = Version();
        v->m_sourceFolders.SetAt(0, src.c_str());
        AddItem(*m_pSheet->GetProject(), "readme.txt");
    }

    // Wizard Texts: License before Information, Progress hidden, the title in the caption, the
    // product title, a text typed in place and the two long texts through the Edit Text dialog.
    HWND texts = ShowPage(PAGE_WIZARD_TEXTS);
    ASSERT_NE(texts, nullptr);
    auto* wiz = static_cast<CWizardPagesPage*>(m_pSheet->GetBasePage(PAGE_WIZARD_TEXTS));
    auto selectPage = [&](int row) {
        wiz->m_pageList.SelectItem(row);
        wiz->m_pageList.OnSelectionChanged();
        Pump();
    };
    selectPage(2);
    guitest::Click(guitest::FindControl(texts, BCG_EDITLIST_BUTTON_ID(BGCEDITLISTBOX_BTN_UP)));
    Pump();
    selectPage(5);
    guitest::Click(Control(texts, IDC_WIZ_HIDDEN));
    guitest::Click(Control(texts, IDC_WIZ_TITLEINCAPTION));
    Type(texts, IDC_WIZ_TITLE, "Demo Product");
    HWND textList = Control(texts, IDC_WIZ_TEXTLIST);
    selectPage(0);
    EditRow(textList, 1, "Welcome to #title\\n\\nin C:\\\\new");
    Pump();
    struct LongText
    {
        int row, group, index;
        const char* typed;
    } longTexts[] = {
        {1, 1, 2, "Information about #title\r\n\r\nafter a blank line"}, // page list row 1: Information
        {2, 2, 3, "Licence of C:\\new\r\nsecond line"},                  // row 2: License
    };
    for (const LongText& t : longTexts) {
        SCOPED_TRACE(t.typed);
        // The page list shows License above Information now.
        selectPage(t.group == 2 ? 1 : 2);
        ASSERT_EQ(wiz->GetSelectedPage(), t.group);
        SelectRow(textList, t.index);
        std::string outcome;
        std::thread answer(AnswerDialog, "Edit Text",
                           [&](HWND dlg) {
                               SetDlgItemTextA(dlg, IDC_EDITTEXT_TEXT, t.typed);
                               PressOk(dlg);
                           },
                           std::ref(outcome));
        Command(texts, ID_TEXT_EDIT);
        answer.join();
        EXPECT_EQ(outcome, "");
    }
    Pump();
    guitest::SaveScreenshot("pages_package_texts");

    // Window: full screen, maximised, with a caption; the installer's icon; the left bitmap;
    // the background's gradient, title and alignment; a background picture added through the
    // open dialog and the Screen Resolution dialog, drawn as a pattern.
    HWND window = ShowPage(PAGE_WINDOW);
    ASSERT_NE(window, nullptr);
    CDataArray* project = m_pSheet->GetProject();
    project->m_dwWindowFlags = 0;
    m_pSheet->GetBasePage(PAGE_WINDOW)->UpdateFromData();
    guitest::Click(Control(window, IDC_WIN_NORMAL));
    guitest::Click(Control(window, IDC_WIN_MAXIMIZED));
    guitest::Click(Control(window, IDC_WIN_CAPTION));
    std::string icon = guitest::BinDir() + "..\\..\\setup\\setup.ico";
    char fullIcon[MAX_PATH];
    GetFullPathNameA(icon.c_str(), MAX_PATH, fullIcon, NULL);
    Type(window, IDC_WIN_ICONFILE, fullIcon);
    // A left column on the first and the last page, as the page layout editor gives them.
    int columns = 0;
    for (INT_PTR i = 0; i < project->m_template.m_pages.GetSize(); i++) {
        CInstWizPageLayout* layout = project->m_template.m_pages.GetAt(i);
        if (layout->m_nPage == 0 || layout->m_nPage == 6) {
            layout->m_nLeftWidth = 120;
            columns++;
        }
    }
    ASSERT_EQ(columns, 2);
    m_pSheet->GetBasePage(PAGE_WINDOW)->UpdateFromData();
    ASSERT_TRUE(IsWindowEnabled(Control(window, IDC_WIN_LEFTBITMAP)));
    Type(window, IDC_WIN_LEFTBITMAP, leftBitmap.c_str());
    auto* win = static_cast<CWinPage*>(m_pSheet->GetBasePage(PAGE_WINDOW));
    HWND colours = SubPage(win->m_pOptSheet, 0);
    guitest::Click(Control(colours, IDC_WOC_GRADIENT));
    Type(colours, IDC_WOC_TITLE, "Demo\\nSetup");
    guitest::Click(Control(colours, IDC_WOC_ALIGNRIGHT));
    HWND pictures = SubPage(win->m_pOptSheet, 1);
    {
        std::string outcome;
        std::thread answer([&] {
            AnswerDialog("Open",
                         [&](HWND dlg) {
                             TypeFileName(dlg, background);
                             PressOk(dlg);
                         },
                         outcome);
            if (outcome.empty())
                AnswerDialog("Screen Resolution",
                             [&](HWND dlg) {
                                 SetDlgItemInt(dlg, IDC_RES_WIDTH, 1024, FALSE);
                                 SetDlgItemInt(dlg, IDC_RES_HEIGHT, 768, FALSE);
                                 PressOk(dlg);
                             },
                             outcome);
        });
        guitest::Click(Control(pictures, IDC_WOB_ADD));
        answer.join();
        ASSERT_EQ(outcome, "");
    }
    guitest::Click(Control(pictures, IDC_WOB_PATTERN));
    Pump();
    guitest::SaveScreenshot("pages_package_window");

    // Options: the folder from the macro menu with the title macro typed behind it, read-only,
    // minimum checking, the registry value and the INI entry that receive the chosen folder.
    HWND options = ShowPage(PAGE_OPTIONS);
    ASSERT_NE(options, nullptr);
    Type(options, IDC_INSTDIR_FOLDER, "");
    Command(options, ID_MACRO_PROGRAMFILES);
    Type(options, IDC_INSTDIR_FOLDER, (guitest::GetText(Control(options, IDC_INSTDIR_FOLDER)) + "\\#title").c_str());
    guitest::Click(Control(options, IDC_INSTDIR_READONLY));
    guitest::Click(Control(options, IDC_INSTDIR_MINCHECK));
    Choose(options, IDC_INSTDIR_ROOT, 4);
    Type(options, IDC_INSTDIR_KEY, "Software\\Demo");
    Type(options, IDC_INSTDIR_VALUE, "InstallDir");
    guitest::Click(Control(options, IDC_INSTDIR_UPDATEKEY));
    Type(options, IDC_INSTDIR_INIFILE, "demo");
    Type(options, IDC_INSTDIR_INISECTION, "Paths");
    Type(options, IDC_INSTDIR_INIENTRY, "Folder");
    guitest::Click(Control(options, IDC_INSTDIR_UPDATEINI));
    Pump();
    guitest::SaveScreenshot("pages_package_options");

    // Uninstaller: its name and shortcut, no entry in the list of installed programs, a text
    // typed in place and a registry key to remove.
    HWND uninst = ShowPage(PAGE_UNINSTALLER);
    ASSERT_NE(uninst, nullptr);
    auto* un = static_cast<CUninstPage*>(m_pSheet->GetBasePage(PAGE_UNINSTALLER));
    Type(uninst, IDC_UNINST_NAME, "Remove.exe");
    HWND unOptions = SubPage(un->m_pOptSheet, 0);
    Type(unOptions, IDC_UNOPT_FOLDER, "Demo");
    Type(unOptions, IDC_UNOPT_SHORTCUT, "Remove Demo");
    ASSERT_TRUE(guitest::IsChecked(Control(unOptions, IDC_UNOPT_CONTROLPANEL)));
    guitest::Click(Control(unOptions, IDC_UNOPT_CONTROLPANEL));
    HWND unTexts = SubPage(un->m_pOptSheet, 1);
    EditRow(Control(unTexts, IDC_UNOPT_TEXTLIST), 1, "Remove #title?\\n\\nC:\\\\new stays.");
    Pump();
    HWND unKeys = SubPage(un->m_pOptSheet, 2);
    guitest::Click(Control(unKeys, IDC_UNOPT_ADD));
    HWND keyList = Control(unKeys, IDC_UNOPT_KEYLIST);
    HWND keyEdit = (HWND)SendMessageA(keyList, LVM_GETEDITCONTROL, 0, 0);
    ASSERT_NE(keyEdit, nullptr);
    SetWindowTextA(keyEdit, " HKEY_CURRENT_USER\\Software\\Demo ");
    SetFocus(keyList);
    Pump();
    Pump();
    guitest::SaveScreenshot("pages_package_uninstaller");
    EXPECT_TRUE(BoxRecorder::Texts().empty()) << BoxRecorder::Texts()[0];

    // Saved, loaded again and built.
    std::string projectPath = work + "demo.qpj", output = work + "setup.exe";
    ASSERT_TRUE(m_pDoc->OnSaveDocument(projectPath.c_str()));
    CDataArray loaded;
    ASSERT_TRUE(LoadProjectFile(loaded, projectPath.c_str()));
    ASSERT_NE(loaded.GetCurrentData(), nullptr);
    EXPECT_STRCASEEQ((const char*)loaded.m_strInstallerIcon, fullIcon);
    loaded.m_strOutputPath = output.c_str();
    {
        MessageBoxScript boxes;
        RecordingLog log;
        CBuilder builder;
        builder.Build(&loaded, &log);
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    }
    PackageReport report = CheckPackage(output, ProjectSources(loaded));
    ASSERT_TRUE(report.ok()) << report.ErrorText();

    // The uninstaller's entry with its shortcut, and its texts.
    const CheckedEntry* uninstaller = report.Find(0, "Remove.exe");
    ASSERT_NE(uninstaller, nullptr);
    EXPECT_NE(uninstaller->kind & kEntryKindUninstaller, 0);
    EXPECT_EQ(uninstaller->menuFolder, "Demo");
    EXPECT_EQ(uninstaller->menuName, "Remove Demo.lnk");
    ASSERT_EQ(report.uninstallerTexts.size(), 1u);
    ASSERT_GT(report.uninstallerTexts[0].size(), 1u);
    EXPECT_EQ(report.uninstallerTexts[0][1], "Remove Demo Product?\n\nC:\\new stays.");

    // The header records as the installation program reads them.
    InitSetupState();
    lstrcpynA(g_setup.packagePath, output.c_str(), kPathSize);
    g_setup.context.silent = 1;
    ASSERT_TRUE(ReadPackageHeader());
    const uint8_t* settings = g_setup.settings.data;
    ASSERT_NE(settings, nullptr);
    uint32_t flags = LoadU32(settings + kSettingsFlags);
    for (uint32_t f : {kSetupFullScreen, kSetupMaximised, kSetupCaption, kSetupTiled})
        EXPECT_NE(flags & f, 0u) << std::hex << f;
    EXPECT_EQ((flags & kSetupGradient) != 0, (project->m_dwWindowFlags & WF_GRADIENT) != 0);
    EXPECT_NE(project->m_dwWindowFlags & WF_GRADIENT, 0u);
    ASSERT_NE(g_setup.backgroundTitle.data, nullptr);
    EXPECT_STREQ((const char*)g_setup.backgroundTitle.data, "Demo\nSetup");
    ASSERT_EQ(g_setup.backgroundTitleStyle.length, kBackgroundTitleStyleSize);
    EXPECT_EQ(LoadU32(g_setup.backgroundTitleStyle.data + kTitleRightAligned), 1u);
    ASSERT_NE(g_setup.backgroundBitmap.data, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(g_setup.backgroundBitmap.data,
                                   g_setup.backgroundBitmap.data + g_setup.backgroundBitmap.length),
              ReadFileBytes(background));
    // Every written page with a left column shows the left bitmap: 7 pixels wide.
    int withLeft = 0;
    for (uint32_t type = 0; type < kLayoutSlotCount; type++) {
        const uint8_t* layout = GetPageLayout(settings, g_setup.settings.length, type);
        if (!layout || LoadU32(layout + kLayoutLeftWidth) == 0)
            continue;
        withLeft++;
        uint32_t available = 0;
        const uint8_t* bitmap = GetWizardBitmap(g_setup.wizardBitmaps.data, g_setup.wizardBitmaps.length,
                                                LoadU32(layout + kLayoutLeftBitmap), &available);
        ASSERT_NE(bitmap, nullptr) << type;
        EXPECT_EQ(LoadU32(bitmap + 4), 7u) << type;
    }
    EXPECT_EQ(withLeft, 2);

    ASSERT_TRUE(SelectVersion(0));
    const uint8_t* record = g_setup.currentRecord;
    uint32_t length = g_setup.currentRecordLength;
    uint16_t versionFlags = LoadU16(record + kVersionFlags);
    EXPECT_EQ(versionFlags & (kVersionFullSizeCheck | kVersionChangeFolder | kVersionWriteRegistry |
                              kVersionWriteIni | kVersionInstalledProgramsEntry),
              kVersionFullSizeCheck | kVersionWriteRegistry | kVersionWriteIni);
    uint32_t pageFlags = LoadU32(record + kVersionPageFlags);
    EXPECT_EQ(pageFlags & ((1u << 5) | kPageFlagTitleInCaption), (1u << 5) | kPageFlagTitleInCaption);
    EXPECT_EQ(Str(RecordStringField(record, length, kVersionTitle)), "Demo Product");
    EXPECT_EQ(Str(RecordStringField(record, length, kVersionInstallFolder)), "#Program Files#\\Demo Product");
    FolderRecord folder;
    ASSERT_TRUE(GetFolderRecord(record, length, &folder));
    EXPECT_EQ(Str(folder.key), "Software\\Demo");
    EXPECT_EQ(folder.rootIndex, 4u);
    EXPECT_STREQ(folder.first, "InstallDir");
    EXPECT_EQ(Str(RecordStringField(record, length, kVersionIniFile)), "demo.ini");
    EXPECT_EQ(Str(RecordStringField(record, length, kVersionIniSection)), "Paths");
    EXPECT_EQ(Str(RecordStringField(record, length, kVersionIniKey)), "Folder");
    // Presentation, License, Information, Directory, Confirmation, End: Progress is hidden.
    const uint8_t* sequence = record + kVersionPageSequence;
    EXPECT_EQ(std::vector<uint8_t>(sequence, sequence + 7), (std::vector<uint8_t>{0, 2, 1, 3, 4, 6, 255}));
    EXPECT_EQ(Str(GetVersionText(record, length, 0, 1)), "Welcome to Demo Product\n\nin C:\\new");
    EXPECT_EQ(Str(GetVersionText(record, length, 1, 2)), "Information about Demo Product\n\nafter a blank line");
    EXPECT_EQ(Str(GetVersionText(record, length, 2, 3)), "Licence of C:\\new\nsecond line");

    // The uninstall data: the key to remove, and no entry of the installed-programs list.
    const RecordBlock& data = g_setup.versions[0].uninstallData;
    ASSERT_NE(data.data, nullptr);
    {
        UninstallRead read(data.data, data.length);
        ASSERT_EQ(read.result, kUninstallLoadOk);
        ASSERT_EQ(read.tables.registryCount, 1u);
        EXPECT_EQ(read.tables.registry[0]->root, kRegistryRootCurrentUser);
        EXPECT_STREQ(read.tables.registry[0]->path, "Software\\Demo");
    }
    FreePackageRecords();
}

}  // namespace
