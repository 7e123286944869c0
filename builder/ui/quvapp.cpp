#include "quvapp.h"
#include "profile.h"

#include <stdio.h>
#include <stdlib.h>
#include <commctrl.h>
#include "aboutdlg.h"
#include "build_records.h"
#include "cmdline.h"
#include "doctemplate.h"
#include "filesdialogs.h"
#include "filedialog.h"
#include "mainframe.h"
#include "quvdoc.h"
#include "quvview.h"
#include "resource.h"
#include "scan.h"

namespace {

// The foreign file type whose association of ".qpj" start-up takes over.
const char FOREIGN_FILE_TYPE[] = "Crateloft.Settings";
// Where the profile lives: HKEY_CURRENT_USER\Software\Vantorel\<application title>.
const char REGISTRY_KEY[] = "Vantorel";
const char TOOLBAR_STATE_KEY[] = "Software\\Vantorel\\Parcelon\\TBSettings";

BOOL g_bUnattended = FALSE;

void WriteToStandardError(const char* pszText)
{
    fprintf(stderr, "%s\n", pszText);
    fflush(stderr);
}

int UnattendedMessageBox(const char* pszText, UINT nType)
{
    WriteToStandardError(pszText);
    int answer = UnattendedAnswer(nType);
    // A question (a box with more than an OK button) is followed by the answer it was given.
    if ((nType & MB_TYPEMASK) != MB_OK) {
        UINT id = 0;
        switch (answer) {
        case IDYES: id = IDS_UNATTENDED_ANSWER_YES; break;
        case IDNO: id = IDS_UNATTENDED_ANSWER_NO; break;
        case IDCANCEL: id = IDS_UNATTENDED_ANSWER_CANCEL; break;
        case IDABORT: id = IDS_UNATTENDED_ANSWER_ABORT; break;
        }
        CString text;
        if (id && text.LoadString(id))
            WriteToStandardError(text);
    }
    return answer;
}

CString ReadClassesRootDefault(const char* pszKey)
{
    char value[520] = "";
    LONG size = sizeof value;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, pszKey, value, &size) != ERROR_SUCCESS)
        return CString();
    value[sizeof value - 1] = '\0';
    return value;
}

void SetClassesRootDefault(const char* pszKey, const char* pszValue)
{
    // Failures are silent: the builder works without its association.
    RegSetValueA(HKEY_CLASSES_ROOT, pszKey, REG_SZ, pszValue, (DWORD)lstrlenA(pszValue));
}

}  // namespace

int ToolbarStateVersion(const char* pszLanguage)
{
    return atoi(pszLanguage) * 65536 + 1;
}

BOOL ShouldTakeAssociation(const char* pszCurrent, const char* pszOurType, const char* pszForeignType)
{
    return !pszCurrent || !pszCurrent[0] || lstrcmpA(pszCurrent, pszOurType) == 0 ||
           lstrcmpA(pszCurrent, pszForeignType) == 0;
}

CString HtmlHelpPath(const char* pszHelpPath)
{
    CString path = pszHelpPath;
    int at = path.Find(".HLP");
    if (at >= 0)
        path = path.Left(at) + ".chm" + path.Mid(at + 4);
    return path;
}

int UnattendedAnswer(UINT nType)
{
    switch (nType & MB_TYPEMASK) {
    case MB_YESNO:
        return IDYES;
    case MB_YESNOCANCEL:
        return IDNO;
    case MB_OKCANCEL:
    case MB_RETRYCANCEL:
        return IDCANCEL;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    default:
        return IDOK;
    }
}

CQuvApp* GetQuvApp()
{
    return dynamic_cast<CQuvApp*>(AfxGetApp());
}

BOOL IsUnattendedBuild()
{
    return g_bUnattended;
}

BEGIN_MESSAGE_MAP(CQuvApp, CWinApp)
    ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)   // void OnFileNew()
    ON_COMMAND(ID_FILE_OPEN, OnFileOpen)          // void OnFileOpen()
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)          // void OnAppAbout()
    ON_COMMAND_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE1 + 4, CWinApp::OnOpenRecentFile) // void (UINT)
    ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, CWinApp::OnUpdateRecentFileMenu) // void (CCmdUI*)
END_MESSAGE_MAP()

CQuvApp::CQuvApp()
    : m_bNoRescan(FALSE), m_bCommandLineProject(FALSE), m_bRichEditAvailable(FALSE), m_bUnattended(FALSE),
      m_bUnattendedBuildEnded(FALSE), m_nUnattendedExitCode(1)
{
}

CQuvView* CQuvApp::GetView() const
{
    CFrameWnd* pFrame = dynamic_cast<CFrameWnd*>(m_pMainWnd);
    return pFrame ? dynamic_cast<CQuvView*>(pFrame->GetActiveView()) : NULL;
}

BOOL CQuvApp::InitInstance()
{
    CWinApp::InitInstance();
    // A failed start-up ends the program with a non-zero exit code.
    m_nExitCode = 1;
    CQuvCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    if (cmdInfo.m_bBuild && !cmdInfo.m_strProject.IsEmpty()) {
        // From here on nobody is asked anything: messages go to the standard error too, those
        // of a failed start-up among them.
        g_bUnattended = TRUE;
        AfxSetMessageBoxHook(UnattendedMessageBox);
    }

    if (!AfxOleInit()) {
        AfxMessageBox(IDS_OLE_INIT_FAILED, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&icc);
    m_bRichEditAvailable = AfxInitRichEdit();

    SetRegistryKey(REGISTRY_KEY);
    LoadStdProfileSettings(5);

    // Saved toolbar and menu customisation is dropped when it comes from another toolbar
    // layout, or when the author holds Shift and Ctrl at start.
    CString language;
    language.LoadString(IDS_TOOLBAR_LANGUAGE);
    int version = ToolbarStateVersion(language);
    if ((int)GetProfileInt("General", "tbver", 0) != version ||
        ((GetKeyState(VK_SHIFT) & 0x8000) && (GetKeyState(VK_CONTROL) & 0x8000))) {
        CBCGRegistry reg(FALSE, FALSE);
        reg.DeleteKey(TOOLBAR_STATE_KEY);
    }
    SetRegistryBase("TBSettings");
    WriteProfileInt("General", "tbver", version);

    InitContextMenuManager();
    InitKeyboardManager();
    EnableUserTools(ID_TOOLS_USER_TOOLS, ID_TOOLS_USER_FIRST, ID_TOOLS_USER_LAST, RUNTIME_CLASS(CBCGUserTool));

    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CQuvDoc), RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(CQuvView)));

    char tempFolder[MAX_PATH] = "";
    GetTempPathA(sizeof tempFolder, tempFolder);
    CString folder = tempFolder;
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != '\\')
        folder += "\\";
    char tempName[MAX_PATH] = "";
    if (!GetTempFileNameA(folder, "tmp", 0, tempName)) {
        AfxMessageBox("Cannot create file into temporary Windows directory.", MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    m_strPreviewFile = tempName;

    EnableShellOpen();
    RegisterShellFileTypes(FALSE);
    CDocTemplate* pTemplate = GetDocTemplate(0);
    CString ext, typeId;
    pTemplate->GetDocString(ext, CDocTemplate::filterExt);
    pTemplate->GetDocString(typeId, CDocTemplate::regFileTypeId);
    if (!ext.IsEmpty() && !typeId.IsEmpty()) {
        if (ShouldTakeAssociation(ReadClassesRootDefault(ext), typeId, FOREIGN_FILE_TYPE)) {
            SetClassesRootDefault(ext, typeId);
            RegDeleteKeyA(HKEY_CLASSES_ROOT, ext + "\\ShellNew");
        }
    }
    char program[MAX_PATH] = "", shortProgram[MAX_PATH] = "";
    GetModuleFileNameA(NULL, program, sizeof program);
    if (!GetShortPathNameA(program, shortProgram, sizeof shortProgram))
        lstrcpynA(shortProgram, program, sizeof shortProgram);
    CString iconKey;
    iconKey.Format("%s\\DefaultIcon", (LPCSTR)typeId);
    SetClassesRootDefault(iconKey, CString(shortProgram) + ",1");

    InstallFilesDialogs();
    m_bNoRescan = cmdInfo.m_bNoRescan;
    SetNoRescan(m_bNoRescan);
    // What builds write under temporary names (a killed one's, one running beside this program)
    // is never listed as a file of the product.
    SetScanLeaveOutProc(IsBuildTemporaryFile);

    if (!ProcessShellCommand(cmdInfo)) {
        // Without a window there may be no display either, where no box can be shown: the
        // message goes to the standard error as well (the unattended hook writes it there).
        CString message;
        message.LoadString(IDS_MAIN_WINDOW_FAILED);
        if (!g_bUnattended)
            WriteToStandardError(message);
        AfxMessageBox(message, MB_OK | MB_ICONSTOP);
        return FALSE;
    }

    m_strHelpFilePath = HtmlHelpPath(m_strHelpFilePath);

    if (!cmdInfo.m_strProject.IsEmpty()) {
        m_bCommandLineProject = TRUE;
        m_strCommandOutput = cmdInfo.m_bBuild ? cmdInfo.m_strOutput : CString();
        CQuvDoc* pDoc = static_cast<CQuvDoc*>(OpenDocumentFile(cmdInfo.m_strProject));
        if (pDoc && cmdInfo.m_bBuild) {
            m_bUnattended = TRUE;
            if (CData* pData = pDoc->m_project.GetCurrentData())
                pData->m_bBuildWhenShown = 1;
            pDoc->m_project.m_bBatch = 1;
            // Made full against the folder the program was started in when it was read.
            if (!cmdInfo.m_strOutput.IsEmpty())
                pDoc->m_project.m_strOutputPath = cmdInfo.m_strOutput;
            CQuvView* pView = pDoc->GetFirstView();
            if (pView)
                pView->RefreshPages();
            if (!pView || !pView->GetSheet() || !pView->GetSheet()->CanBuild()) {
                AfxMessageBox(IDS_NO_BUILD_PAGE, MB_OK | MB_ICONSTOP);
                // No build to wait for: the start-up's own exit code, said above.
                m_bUnattended = FALSE;
                m_nExitCode = 2;
                return FALSE;
            }
        } else {
            m_bCommandLineProject = FALSE;
            if (cmdInfo.m_bBuild) {
                // The project named for the unattended build could not be opened.
                m_nExitCode = 2;
                return FALSE;
            }
        }
    }
    // With no project named and the preference "wizard" on, a second New opens the new-project
    // wizard over the main window, which exists now.
    if (cmdInfo.m_strProject.IsEmpty() && g_generalPrefs.GetInt(PREF_WIZARD) && m_pMainWnd)
        m_pMainWnd->PostMessage(WM_COMMAND, ID_FILE_NEW);
    m_nExitCode = 0;
    return TRUE;
}

int CQuvApp::ExitInstance()
{
    BCGCBCleanUp();
    if (!m_strPreviewFile.IsEmpty())
        DeleteFileA(m_strPreviewFile);
    // Closed before the build began (a job's time-out, say): every other end of an unattended
    // run has said why it wrote nothing.
    if (m_bUnattended && !m_bUnattendedBuildEnded)
        AfxMessageBox(IDS_UNATTENDED_CLOSED_BEFORE_BUILD, MB_OK | MB_ICONSTOP);
    int code = CWinApp::ExitInstance();
    if (m_bUnattended)
        code = m_nUnattendedExitCode;
    return code;
}

void CQuvApp::EndUnattendedBuild(BOOL bWritten)
{
    m_nUnattendedExitCode = bWritten ? 0 : 1;
    m_bUnattendedBuildEnded = TRUE;
    if (m_pMainWnd)
        m_pMainWnd->PostMessage(WM_COMMAND, ID_APP_EXIT);
}

CDocument* CQuvApp::OpenDocumentFile(const char* pszFileName)
{
    CDocument* pDoc = CWinApp::OpenDocumentFile(pszFileName);
    if (!pDoc)
        return NULL;
    CString path = pDoc->GetPathName();
    int n = path.GetLength();
    if (n >= 4 && path.Right(4).CompareNoCase(".qpx") == 0) {
        CString renamed = path.Left(n - 3) + "qpj";
        HANDLE h = CreateFileA(renamed, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                               OPEN_EXISTING, 0, NULL);
        if (h != INVALID_HANDLE_VALUE) {
            // Never overwrite the project of that name: the next Save asks for one.
            CloseHandle(h);
            pDoc->ClearPathName();
        } else {
            pDoc->SetPathName(renamed, TRUE);
        }
        pDoc->SetModifiedFlag(TRUE);
    }
    return pDoc;
}

void CQuvApp::WinHelp(DWORD_PTR dwData, UINT nCmd)
{
    CWinApp::WinHelp(dwData, nCmd);
}

void CQuvApp::OnFileOpen()
{
    CString title;
    title.LoadString(IDS_OPEN_TITLE);
    CString filters, allFiles, defExt;
    for (int i = 0; i < GetDocTemplateCount(); i++) {
        CString name, ext;
        GetDocTemplate(i)->GetDocString(name, CDocTemplate::filterName);
        GetDocTemplate(i)->GetDocString(ext, CDocTemplate::filterExt);
        if (name.IsEmpty() || ext.IsEmpty())
            continue;
        filters += name + "|*" + ext + "|";
        if (defExt.IsEmpty())
            defExt = ext.Mid(1);
    }
    allFiles.LoadString(IDS_ALL_FILES);
    filters += allFiles + "|*.*||";
    CFileDialog dlg(TRUE, defExt, NULL, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_FILEMUSTEXIST, filters,
                    m_pMainWnd ? m_pMainWnd->m_hWnd : NULL);
    dlg.m_ofn.lpstrTitle = title;
    CString initial = GetLastProjectFolder();
    if (!initial.IsEmpty())
        dlg.m_ofn.lpstrInitialDir = initial;
    if (dlg.DoModal() == IDOK)
        OpenDocumentFile(dlg.GetPathName());
}

void CQuvApp::OnAppAbout()
{
    CAboutDlg dlg(m_pMainWnd);
    dlg.DoModal();
}
