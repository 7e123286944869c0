// The content pages of the new-project wizard: Welcome, Directory, Title, Information, License,
// Installation directory, Shell, End page options, Uninstallation and End.
#include "newproj.h"
#include "filedialog.h"
#include "filesdialogs.h"
#include "optionspage.h"
#include "optsheet.h"

namespace {

// An open-file dialog of the wizard: a file that must exist; the full path on OK, else empty.
CString AskForFile(const char* pszDefExt, const CString& initial, UINT nFilter, CWnd* pOwner)
{
    // Some callers pass a folder followed by a pattern such as *.exe as the initial name, which
    // opens the dialog in that folder with matching files listed. With NULL as the default
    // extension, a name typed without one is left as it is.
    CFileDialog dialog(TRUE, pszDefExt, initial, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, LoadText(nFilter),
                       pOwner ? pOwner->m_hWnd : NULL);
    return dialog.DoModal() == IDOK ? dialog.GetPathName() : CString();
}

// The message for a file that lies outside the source folder (or where its scan does not look).
void ReportNotInSource(CWnd*)
{
    AfxMessageBox(IDS_NP_NOT_IN_SOURCE, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

// Sets a combo box's items from a list (the box sorts when its style says so).
void FillComboBox(HWND hCombo, const CStringArray& items)
{
    // Items are added to what the box already holds; it is not emptied first. Call this once on a
    // fresh box, as CWizTitlePage does in OnInitDialog, or the entries will appear twice.
    for (int i = 0; i < items.GetSize(); i++)
        SendMessageA(hCombo, CB_ADDSTRING, 0, (LPARAM)(const char*)items[i]);
}

// ---- Welcome ----

BEGIN_MESSAGE_MAP(CWizWelcomePage, CWizPage)
    ON_BN_CLICKED(IDC_NP_CHECK, OnStopUsing)  // void OnStopUsing()
END_MESSAGE_MAP()

BOOL CWizWelcomePage::OnSetActive()
{
    // The page keeps its check box as it is.
    PostButtons(IsDlgButtonChecked(IDC_NP_CHECK) ? NPB_FINISH : NPB_NEXT);
    return CWizPage::OnSetActive();
}

// Checking the box turns the first page into the last one: Finish replaces Next, and the sheet's
// m_bKeepUsing records the refusal. Clearing it restores both.
void CWizWelcomePage::OnStopUsing()
{
    BOOL bStop = IsDlgButtonChecked(IDC_NP_CHECK) != 0;
    m_pWizSheet->m_bKeepUsing = !bStop;
    PostButtons(bStop ? NPB_FINISH : NPB_NEXT);
}

BOOL CWizWelcomePage::OnWizardFinish()
{
    // There is nothing to check or store here, because OnStopUsing has already recorded the choice
    // in the sheet. TRUE lets the wizard close.
    return TRUE;
}

// ---- Directory ----

BEGIN_MESSAGE_MAP(CWizSourceDirPage, CWizPage)
    ON_EN_UPDATE(IDC_NP_FOLDER, OnFolderChanged)       // void OnFolderChanged()
    ON_EN_KILLFOCUS(IDC_NP_FOLDER, OnFolderChanged)    // void OnFolderChanged()
    ON_BN_CLICKED(IDC_NP_FOLDERBROWSE, OnBrowse)       // void OnBrowse()
    ON_BN_CLICKED(IDC_NP_SUBFOLDERS, OnSubFolders)     // void OnSubFolders()
END_MESSAGE_MAP()

BOOL CWizSourceDirPage::OnInitDialog()
{
    CWizPage::OnInitDialog();
    if (CWnd* pField = GetDlgItem(IDC_NP_FOLDER))
        pField->SetFocus();
    // FALSE tells the dialog manager that the focus has been set by hand; with TRUE it would move
    // it to its own default control.
    return FALSE;
}

BOOL CWizSourceDirPage::OnSetActive()
{
    BOOL bResult = CWizPage::OnSetActive();
    // The version is fetched before the first use of m_pData, and the pointer is still tested
    // after that, so a page without data shows an empty folder and a cleared box.
    FetchVersion();
    CString folder = m_pData ? m_pData->GetSourceFolder(0) : CString();
    SetDlgItemText(IDC_NP_FOLDER, folder);
    CheckDlgButton(IDC_NP_SUBFOLDERS, m_pData && m_pData->m_bIncludeSubFolders ? BST_CHECKED : BST_UNCHECKED);
    // Filling the field raises EN_UPDATE, so ApplyFolder may already have run through
    // OnFolderChanged. The value -1 matches no button mask, which makes the explicit call below
    // post the buttons even if they equal those of the last visit.
    m_nLastMask = -1;
    ApplyFolder(folder);
    if (CWnd* pField = GetDlgItem(IDC_NP_FOLDER))
        pField->SetFocus();
    return bResult;
}

// Stores the folder and decides whether Next is offered. An empty result leaves the project's old
// folder in place and allows only Back. A folder that does not exist is stored as well, but Next
// is withheld until the text names an existing one.
void CWizSourceDirPage::ApplyFolder(const CString& text)
{
    DWORD mask = NPB_BACK;
    // The folder is kept as a full path, so that a relative text does not depend on the folder
    // that happens to be current later; its existence is tested without entering it.
    CString folder = MakeSourceFolder(text);
    if (!folder.IsEmpty() && m_pData) {
        // The project gets exactly one source folder and one new file list to go with it. Whatever
        // the file lists held before is dropped each time a folder is applied, even if it is the
        // same one.
        m_pData->m_sourceFolders.RemoveAll();
        m_pData->m_sourceFolders.Add(folder);
        m_pData->m_fileLists.RemoveAll();
        m_pData->m_fileLists.AddNew();
        if (DirectoryExists(folder))
            mask = NPB_BACK | NPB_NEXT;
    }
    PostButtonsIfChanged(mask);
}

void CWizSourceDirPage::OnFolderChanged()
{
    // This serves both EN_UPDATE and EN_KILLFOCUS, so the folder is applied while typing and once
    // more when the field is left. PostButtonsIfChanged keeps the repeated calls from posting the
    // same buttons again.
    ApplyFolder(GetDlgItemText(IDC_NP_FOLDER));
}

void CWizSourceDirPage::OnBrowse()
{
    CFolderPicker picker(m_pData ? m_pData->GetSourceFolder(0) : CString(), this);
    // The picker reports success with 1; any other result leaves the field and the project as they
    // are.
    if (picker.DoModal(NULL) != 1)
        return;
    SetDlgItemText(IDC_NP_FOLDER, picker.m_szPath);
    ApplyFolder(picker.m_szPath);
}

void CWizSourceDirPage::OnSubFolders()
{
    if (m_pData)
        m_pData->m_bIncludeSubFolders = IsDlgButtonChecked(IDC_NP_SUBFOLDERS) ? 1 : 0;
}

// ---- Title ----

BEGIN_MESSAGE_MAP(CWizTitlePage, CWizPage)
    ON_EN_KILLFOCUS(IDC_NP_TITLE, OnTitleKillFocus)   // void OnTitleKillFocus()
    ON_CBN_SELCHANGE(IDC_NP_LANGUAGE, OnLanguage)     // void OnLanguage()
    ON_BN_CLICKED(IDC_NP_PREVIEW, OnPreview)          // void OnPreview()
END_MESSAGE_MAP()

namespace {
const char kBuiltInLanguage[] = "English";
}

BOOL CWizTitlePage::OnInitDialog()
{
    CWizPage::OnInitDialog();
    CStringArray titles, languages;
    ListFileTitles(GetTemplateFolder() + "*.txt", titles);
    // A text file for English is passed over and the name is added by hand after the loop, so the
    // language is listed once even when no file exists for it.
    for (int i = 0; i < titles.GetSize(); i++)
        if (titles[i].CompareNoCase(kBuiltInLanguage) != 0)
            languages.Add(titles[i]);
    languages.Add(kBuiltInLanguage);
    HWND hList = ::GetDlgItem(m_hWnd, IDC_NP_LANGUAGE);
    FillComboBox(hList, languages);
    ::SendMessageA(hList, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)kBuiltInLanguage);
    return TRUE;
}

BOOL CWizTitlePage::OnSetActive()
{
    FetchVersion();
    // No guard is needed while filling, because this page stores the title when the field loses
    // the focus or the page is left, not at each change.
    SetDlgItemText(IDC_NP_TITLE, m_pData ? m_pData->m_strTitle : CString());
    if (CWnd* pPreview = GetDlgItem(IDC_NP_PREVIEW))
        pPreview->EnableWindow(TRUE);
    PostButtons(NPB_BACK | NPB_NEXT);
    return CWizPage::OnSetActive();
}

// Both OnTitleKillFocus and OnKillActive end up here, often one right after the other. The
// comparison makes the second call harmless and spares the sheet a notice about a title that did
// not change.
void CWizTitlePage::StoreTitle()
{
    if (!m_pData)
        return;
    CString title = GetDlgItemText(IDC_NP_TITLE);
    if (title == m_pData->m_strTitle)
        return;
    // The old title is copied before it is overwritten, since the sheet is told only afterwards:
    // OnTitleChanged receives the old title while the data already holds the new one.
    CString oldTitle = m_pData->m_strTitle;
    m_pData->m_strTitle = title;
    m_pWizSheet->OnTitleChanged(oldTitle);
}

void CWizTitlePage::OnTitleKillFocus()
{
    StoreTitle();
}

BOOL CWizTitlePage::OnKillActive()
{
    // The sheet's buttons may be pressed without the field losing the focus first.
    StoreTitle();
    return CWizPage::OnKillActive();
}

void CWizTitlePage::OnLanguage()
{
    if (!m_pData)
        return;
    HWND hList = ::GetDlgItem(m_hWnd, IDC_NP_LANGUAGE);
    int n = (int)::SendMessageA(hList, CB_GETCURSEL, 0, 0);
    if (n < 0)
        return;
    char name[MAX_PATH] = "";
    // The length comes without the terminating zero, so a name as long as the buffer would overrun
    // it by one byte. Such a name is ignored and the texts stay as they are.
    if (::SendMessageA(hList, CB_GETLBTEXTLEN, n, 0) >= (LRESULT)sizeof name)
        return;
    ::SendMessageA(hList, CB_GETLBTEXT, n, (LPARAM)name);
    // The default texts come first and the language file is read over them. A choice with no
    // readable file, such as the built-in English, therefore ends with the defaults and not with
    // the language chosen before.
    m_pData->LoadDefaultTexts();
    CString path = GetTemplateFolder() + name + ".txt";
    if (FileReadable(path))
        m_pData->ReadTextsFile(path);
}

// ---- Information and License ----

BEGIN_MESSAGE_MAP(CWizTextPage, CWizPage)
    ON_EN_CHANGE(IDC_NP_TEXT, OnTextChanged)   // void OnTextChanged()
    ON_BN_CLICKED(IDC_NP_PREVIEW, OnPreview)   // void OnPreview()
END_MESSAGE_MAP()

CWizTextPage::CWizTextPage(CWizSheet* pSheet, UINT nDialogId, int nGroup, int nIndex, int nPageType)
    : CWizPage(pSheet, nDialogId), m_nGroup(nGroup), m_nIndex(nIndex),
      m_nPageType(nPageType), m_bFilling(FALSE)
{
}

// One class serves several text pages: the group and index given to the constructor select the
// text in the project's data, and the page type selects what is previewed. Without data the text
// is empty.
CString CWizTextPage::GetText() const
{
    return m_pData ? GetDataText(*m_pData, m_nGroup, m_nIndex) : CString();
}

// Preview is enabled only if the text holds more than white space. The trimming is done on a copy,
// so leading and trailing blanks in the project's text are kept.
void CWizTextPage::UpdatePreviewButton()
{
    CString text = GetText();
    text.TrimLeft();
    text.TrimRight();
    if (CWnd* pPreview = GetDlgItem(IDC_NP_PREVIEW))
        pPreview->EnableWindow(!text.IsEmpty());
}

BOOL CWizTextPage::OnInitDialog()
{
    CWizPage::OnInitDialog();
    UpdatePreviewButton();
    return TRUE;
}

BOOL CWizTextPage::OnSetActive()
{
    FetchVersion();
    // While the flag is set, OnTextChanged ignores notifications, so loading the page does not
    // write the text back to the project.
    m_bFilling = TRUE;
    SetDlgItemText(IDC_NP_TEXT, GetText());
    m_bFilling = FALSE;
    UpdatePreviewButton();
    PostButtons(NPB_BACK | NPB_NEXT);
    return CWizPage::OnSetActive();
}

void CWizTextPage::OnTextChanged()
{
    if (m_bFilling)
        return;
    // The text is stored before the button is updated, because UpdatePreviewButton reads it from
    // the project and not from the field.
    if (m_pData)
        SetDataText(*m_pData, m_nGroup, m_nIndex, GetDlgItemText(IDC_NP_TEXT));
    UpdatePreviewButton();
}

void CWizTextPage::OnPreview()
{
    CString text = GetText();
    text.TrimLeft();
    text.TrimRight();
    // Applies the same test as UpdatePreviewButton, so a blank text is not previewed even if the
    // command arrives while the button's state is out of date.
    if (!text.IsEmpty())
        Preview(m_nPageType);
}

// ---- Installation directory ----

BEGIN_MESSAGE_MAP(CWizInstDirPage, CWizPage)
    ON_EN_CHANGE(IDC_NP_INSTDIR, OnFolderChanged)              // void OnFolderChanged()
    ON_BN_CLICKED(IDC_NP_MACRO, OnMacroMenu)                   // void OnMacroMenu()
    ON_COMMAND_RANGE(ID_MACRO_WINDOWS, ID_MACRO_QUICKLAUNCH, OnMacro)  // void OnMacro(UINT)
    ON_BN_CLICKED(IDC_NP_REGISTRY, OnRegistry)                 // void OnRegistry()
    ON_BN_CLICKED(IDC_NP_INIFILE, OnIniFile)                   // void OnIniFile()
    ON_BN_CLICKED(IDC_NP_PREVIEW, OnPreview)                   // void OnPreview()
END_MESSAGE_MAP()

BOOL CWizInstDirPage::OnSetActive()
{
    FetchVersion();
    RefreshFolder();
    PostButtons(NPB_BACK | NPB_NEXT);
    return CWizPage::OnSetActive();
}

// Does nothing without a window or data, so it may be called before the page has been created.
// OnSetActive fills the field in any case when the page is shown.
void CWizInstDirPage::RefreshFolder()
{
    if (!m_hWnd || !m_pData)
        return;
    m_bFilling = TRUE;
    SetDlgItemText(IDC_NP_INSTDIR, m_pData->m_strInstallFolder);
    m_bFilling = FALSE;
}

void CWizInstDirPage::OnFolderChanged()
{
    if (!m_bFilling && m_pData)
        m_pData->m_strInstallFolder = GetDlgItemText(IDC_NP_INSTDIR);
}

void CWizInstDirPage::OnMacroMenu()
{
    // The chosen item comes back as a command and reaches OnMacro through the command range in the
    // message map. A new macro needs an id between ID_MACRO_WINDOWS and ID_MACRO_QUICKLAUNCH to
    // arrive there.
    TrackContextPopup(MACRO_MENU_1, this);
}

void CWizInstDirPage::OnMacro(UINT nId)
{
    const char* pszMacro = MacroText(nId);
    if (!pszMacro || !m_pData)
        return;
    // The macro is added at the end of the text, wherever the caret stands. m_bFilling is
    // deliberately left alone: the EN_CHANGE raised by SetDlgItemText is what makes
    // OnFolderChanged store the new folder in the project.
    CString text = GetDlgItemText(IDC_NP_INSTDIR) + pszMacro;
    if (text.CompareNoCase(m_pData->m_strInstallFolder) != 0)
        SetDlgItemText(IDC_NP_INSTDIR, text);
}

// Asks for a registry location. The dialog starts from the project's values, and its results are
// copied back only on OK, so cancelling keeps all three. Note the change of names: the dialog's
// m_strSubkey ends up in m_strFolderValue.
void CWizInstDirPage::OnRegistry()
{
    if (!m_pData)
        return;
    CRegKeyDlg dialog(m_pData->m_nFolderRoot, m_pData->m_strFolderKey, m_pData->m_strFolderValue, this);
    if (dialog.DoModal() != IDOK)
        return;
    m_pData->m_nFolderRoot = dialog.m_nRoot;
    m_pData->m_strFolderKey = dialog.m_strKey;
    m_pData->m_strFolderValue = dialog.m_strSubkey;
}

void CWizInstDirPage::OnIniFile()
{
    if (!m_pData)
        return;
    // File, section and entry belong together and are copied back as a set after OK; a cancelled
    // dialog changes none of them.
    CIniFileDlg dialog(m_pData->m_strFolderIniFile, m_pData->m_strFolderIniSection, m_pData->m_strFolderIniEntry,
                       this);
    if (dialog.DoModal() != IDOK)
        return;
    m_pData->m_strFolderIniFile = dialog.m_strFile;
    m_pData->m_strFolderIniSection = dialog.m_strSection;
    m_pData->m_strFolderIniEntry = dialog.m_strEntry;
}

// ---- Shell ----

BEGIN_MESSAGE_MAP(CWizShellPage, CWizPage)
    ON_EN_CHANGE(IDC_NP_PROGRAM, OnProgramChanged)          // void OnProgramChanged()
    ON_EN_CHANGE(IDC_NP_SHORTCUT, OnShortcutChanged)        // void OnShortcutChanged()
    ON_EN_CHANGE(IDC_NP_ICON, OnIconChanged)                // void OnIconChanged()
    ON_BN_CLICKED(IDC_NP_CHECK, OnDesktop)                  // void OnDesktop()
    ON_BN_CLICKED(IDC_NP_PROGRAMBROWSE, OnProgramBrowse)    // void OnProgramBrowse()
    ON_BN_CLICKED(IDC_NP_ICONBROWSE, OnIconBrowse)          // void OnIconBrowse()
END_MESSAGE_MAP()

BOOL CWizShellPage::OnInitDialog()
{
    CWizPage::OnInitDialog();
    if (CWnd* pField = GetDlgItem(IDC_NP_PROGRAM))
        pField->SetFocus();
    return FALSE;
}

BOOL CWizShellPage::OnSetActive()
{
    FetchVersion();
    // Forgetting the last mask makes ApplyRule post this page's buttons on entry, even if they
    // equal those it posted last time. Without data ApplyRule returns early and posts none.
    m_nLastMask = -1;
    if (m_pData) {
        // Each SetDlgItemText below raises EN_CHANGE. Unguarded, the handler for the first field
        // would run ApplyRule while the other fields still show old text.
        m_bFilling = TRUE;
        SetDlgItemText(IDC_NP_PROGRAM, m_pData->m_strWizMainProgram);
        SetDlgItemText(IDC_NP_SHORTCUT, m_pData->m_strWizShortcutName);
        SetDlgItemText(IDC_NP_ICON, m_pData->m_strWizIconFile);
        CheckDlgButton(IDC_NP_CHECK, m_pData->m_bWizDesktopShortcut ? BST_CHECKED : BST_UNCHECKED);
        m_bFilling = FALSE;
    }
    ApplyRule();
    return CWizPage::OnSetActive();
}

// Brings the buttons and the dependent controls in line with the project's data, so the handlers
// store their value first. The desktop box needs a program; the icon needs a program and a checked
// desktop box. Disabled controls keep their contents, and the stored values are not cleared.
void CWizShellPage::ApplyRule()
{
    if (!m_pData)
        return;
    const CString& program = m_pData->m_strWizMainProgram;
    // The test for an empty name comes first, so the disk is not asked about an empty path.
    // Whether the file lies in the source folder is not decided here but in OnWizardNext.
    PostButtonsIfChanged(ShellPageButtons(program, m_pData->m_strWizShortcutName,
                                          !program.IsEmpty() && FileReadable(program)));
    BOOL bProgram = !program.IsEmpty();
    BOOL bIcon = bProgram && m_pData->m_bWizDesktopShortcut;
    if (CWnd* p = GetDlgItem(IDC_NP_CHECK))
        p->EnableWindow(bProgram);
    if (CWnd* p = GetDlgItem(IDC_NP_ICON))
        p->EnableWindow(bIcon);
    if (CWnd* p = GetDlgItem(IDC_NP_ICONBROWSE))
        p->EnableWindow(bIcon);
}

void CWizShellPage::OnProgramChanged()
{
    if (m_bFilling || !m_pData)
        return;
    m_pData->m_strWizMainProgram = GetDlgItemText(IDC_NP_PROGRAM);
    ApplyRule();
}

void CWizShellPage::OnShortcutChanged()
{
    if (m_bFilling || !m_pData)
        return;
    m_pData->m_strWizShortcutName = GetDlgItemText(IDC_NP_SHORTCUT);
    ApplyRule();
}

void CWizShellPage::OnIconChanged()
{
    if (m_bFilling || !m_pData)
        return;
    m_pData->m_strWizIconFile = GetDlgItemText(IDC_NP_ICON);
    // The icon is not among the values handed to ShellPageButtons, so a doubtful icon does not
    // hold back Next here; OnWizardNext checks it.
    ApplyRule();
}

void CWizShellPage::OnDesktop()
{
    if (!m_pData)
        return;
    m_pData->m_bWizDesktopShortcut = IsDlgButtonChecked(IDC_NP_CHECK) ? 1 : 0;
    ApplyRule();
}

void CWizShellPage::OnProgramBrowse()
{
    if (!m_pData)
        return;
    // The pattern is joined directly to the folder, which relies on GetSourceFolder ending with a
    // backslash.
    CString path = AskForFile("exe", m_pData->GetSourceFolder(0) + "*.exe", IDS_NP_EXE_FILTER, this);
    if (path.IsEmpty())
        return;
    // The path is stored here and the field is filled under the guard, so ApplyRule runs once,
    // after both are in step.
    m_pData->m_strWizMainProgram = path;
    m_bFilling = TRUE;
    SetDlgItemText(IDC_NP_PROGRAM, path);
    m_bFilling = FALSE;
    ApplyRule();
}

void CWizShellPage::OnIconBrowse()
{
    if (!m_pData)
        return;
    CString path = AskForFile("ico", m_pData->GetSourceFolder(0) + "*.ico", IDS_NP_ICON_FILTER, this);
    if (path.IsEmpty())
        return;
    CString rest;
    m_pData->m_strWizIconFile.Empty();
    if (LiesInSourceFolder(path, m_pData->GetSourceFolder(0), m_pData->m_bIncludeSubFolders, rest))
        m_pData->m_strWizIconFile = rest;
    else
        ReportNotInSource(this);
    m_bFilling = TRUE;
    SetDlgItemText(IDC_NP_ICON, m_pData->m_strWizIconFile);
    m_bFilling = FALSE;
    ApplyRule();
}

LRESULT CWizShellPage::OnWizardNext()
{
    // What is accepted here must be usable after Finish: the program and the icon lie where the
    // scan of the source folder lists them, or the author hears of it now.
    if (!m_pData)
        return CWizPage::OnWizardNext();
    // Returning -1 from the Next notification keeps the wizard on this page, so the choices can be
    // corrected at once.
    if (!ShellChoicesLieInSource(*m_pData)) {
        ReportNotInSource(this);
        return -1;
    }
    // A full path of the icon inside the source folder is kept relative to it.
    CString rest;
    // The icon is converted only when it will be used, that is with a program and a desktop
    // shortcut. The comparison with the present value leaves the field alone when the path is
    // relative already.
    if (!m_pData->m_strWizMainProgram.IsEmpty() && m_pData->m_bWizDesktopShortcut &&
        !m_pData->m_strWizIconFile.IsEmpty() &&
        IconInSourceFolder(m_pData->m_strWizIconFile, m_pData->GetSourceFolder(0), m_pData->m_bIncludeSubFolders,
                           rest) &&
        rest != m_pData->m_strWizIconFile) {
        m_pData->m_strWizIconFile = rest;
        m_bFilling = TRUE;
        SetDlgItemText(IDC_NP_ICON, rest);
        m_bFilling = FALSE;
    }
    return CWizPage::OnWizardNext();
}

// ---- End page options ----

BEGIN_MESSAGE_MAP(CWizEndOptionsPage, CWizPage)
    ON_EN_UPDATE(IDC_NP_VIEWFILE, OnViewChanged)     // void OnViewChanged()
    ON_EN_UPDATE(IDC_NP_RUNFILE, OnRunChanged)       // void OnRunChanged()
    ON_BN_CLICKED(IDC_NP_VIEWBROWSE, OnViewBrowse)   // void OnViewBrowse()
    ON_BN_CLICKED(IDC_NP_RUNBROWSE, OnRunBrowse)     // void OnRunBrowse()
END_MESSAGE_MAP()

BOOL CWizEndOptionsPage::OnInitDialog()
{
    CWizPage::OnInitDialog();
    if (CWnd* pField = GetDlgItem(IDC_NP_VIEWFILE))
        pField->SetFocus();
    return FALSE;
}

BOOL CWizEndOptionsPage::OnSetActive()
{
    FetchVersion();
    if (m_pData) {
        m_bFilling = TRUE;
        SetDlgItemText(IDC_NP_VIEWFILE, m_pData->m_strWizFileToView);
        SetDlgItemText(IDC_NP_RUNFILE, m_pData->m_strWizFileToRun);
        m_bFilling = FALSE;
    }
    // ApplyRule is called straight after this, so the buttons are posted afresh on each visit,
    // whatever mask the page posted last.
    m_nLastMask = -1;
    ApplyRule();
    return CWizPage::OnSetActive();
}

// Next depends on both files together: each name is passed on with the result of a disk test,
// which is skipped for an empty name. It runs after each change, so a path being typed is tested
// at every key.
void CWizEndOptionsPage::ApplyRule()
{
    if (!m_pData)
        return;
    const CString& view = m_pData->m_strWizFileToView;
    const CString& run = m_pData->m_strWizFileToRun;
    PostButtonsIfChanged(EndOptionsButtons(view, !view.IsEmpty() && FileReadable(view), run,
                                           !run.IsEmpty() && FileReadable(run)));
}

void CWizEndOptionsPage::OnViewChanged()
{
    if (m_bFilling || !m_pData)
        return;
    m_pData->m_strWizFileToView = GetDlgItemText(IDC_NP_VIEWFILE);
    ApplyRule();
}

void CWizEndOptionsPage::OnRunChanged()
{
    if (m_bFilling || !m_pData)
        return;
    m_pData->m_strWizFileToRun = GetDlgItemText(IDC_NP_RUNFILE);
    ApplyRule();
}

void CWizEndOptionsPage::OnViewBrowse()
{
    if (!m_pData)
        return;
    CString path = AskForFile(NULL, m_pData->GetSourceFolder(0) + "*.*", IDS_NP_ALL_FILTER, this);
    // Unlike the browse buttons of the Shell page, this one sets the field without the guard. The
    // EN_UPDATE that follows runs OnViewChanged, which stores the path and applies the rule.
    // Setting m_bFilling here would lose the choice.
    if (!path.IsEmpty())
        SetDlgItemText(IDC_NP_VIEWFILE, path);
}

void CWizEndOptionsPage::OnRunBrowse()
{
    if (!m_pData)
        return;
    CString path = AskForFile(NULL, m_pData->GetSourceFolder(0) + "*.exe", IDS_NP_EXE_FILTER, this);
    // Stored in the same way, through the notification and OnRunChanged.
    if (!path.IsEmpty())
        SetDlgItemText(IDC_NP_RUNFILE, path);
}

LRESULT CWizEndOptionsPage::OnWizardNext()
{
    // Readable files are enough to enable Next, but they must also lie in the source folder; this
    // is tested when Next is pressed, and -1 keeps the page open.
    if (m_pData && !EndChoicesLieInSource(*m_pData)) {
        ReportNotInSource(this);
        return -1;
    }
    return CWizPage::OnWizardNext();
}

// ---- Uninstallation ----

BEGIN_MESSAGE_MAP(CWizUninstPage, CWizPage)
    ON_BN_CLICKED(IDC_NP_CHECK, OnUninstaller)   // void OnUninstaller()
END_MESSAGE_MAP()

BOOL CWizUninstPage::OnSetActive()
{
    FetchVersion();
    // Without data the box is shown cleared, and OnUninstaller then ignores clicks instead of
    // storing them.
    CheckDlgButton(IDC_NP_CHECK, m_pData && m_pData->m_bWizUninstallerShortcut ? BST_CHECKED : BST_UNCHECKED);
    PostButtons(NPB_BACK | NPB_NEXT);
    return CWizPage::OnSetActive();
}

void CWizUninstPage::OnUninstaller()
{
    if (m_pData)
        m_pData->m_bWizUninstallerShortcut = IsDlgButtonChecked(IDC_NP_CHECK) ? 1 : 0;
}

// ---- End ----

BOOL CWizEndPage::OnSetActive()
{
    // The page keeps its check box as it is.
    PostButtons(NPB_BACK | NPB_FINISH);
    return CWizPage::OnSetActive();
}

// Checks the choices of the Shell and End options pages once more before the project is accepted.
// FALSE keeps the wizard open, so the user can go back and correct them.
BOOL CWizEndPage::OnWizardFinish()
{
    // The source folder may have changed since the files were chosen: nothing accepted earlier
    // is dropped without a word.
    FetchVersion();
    if (m_pData && (!ShellChoicesLieInSource(*m_pData) || !EndChoicesLieInSource(*m_pData))) {
        ReportNotInSource(this);
        return FALSE;
    }
    // The current version and the build flag are set only after the checks, so a refused Finish
    // leaves both unchanged.
    m_pProject->m_nCurrent = 0;
    // The box has the opposite sense of the flag: checked stores 0 in m_bBuildWhenShown, cleared
    // stores 1. An empty version list has no element 0, hence the size test.
    if (m_pProject->m_versions.GetSize() > 0)
        m_pProject->m_versions[0]->m_bBuildWhenShown = IsDlgButtonChecked(IDC_NP_CHECK) ? 0 : 1;
    return TRUE;
}
