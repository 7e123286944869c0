#include "quvdoc.h"
#include "profile.h"

#include "fileitem.h"
#include "projectfile.h"
#include "quvapp.h"
#include "quvview.h"
#include "placeid.h"
#include "build_engine.h"
#include "build_records.h"
#include "scan.h"
#include "resource.h"
#include "frame.h"
#include "wiztexts_ids.h"
#include "newproj.h"

#include <stdio.h>
#include <vector>

namespace {

CString g_strLastProjectFolder;
MissingFolderProc g_pfnMissingFolder = NULL;
FilesChangedProc g_pfnFilesChanged = NULL;

BOOL FolderExists(const char* pszFolder)
{
    // Making it the current directory is the test: a folder that cannot be entered counts as
    // missing too.
    return pszFolder[0] && SetCurrentDirectoryA(pszFolder);
}

// "X:" of a path that starts with a drive letter, else empty.
CString DriveOf(const CString& path)
{
    return path.GetLength() >= 2 && path[1] == ':' ? path.Left(2) : CString();
}

// The path behind the last backslash.
CString FileNameOf(const CString& path)
{
    return path.Mid(path.ReverseFind('\\') + 1);
}

// The process's current folder, or empty when it cannot be read.
CString CurrentFolder()
{
    char current[MAX_PATH] = "";
    DWORD n = GetCurrentDirectoryA(sizeof current, current);
    return n && n < sizeof current ? CString(current) : CString();
}

// One line per name on the standard error, formatted with the string.
void WriteNamesToStandardError(UINT nFormat, const CStringArray& names)
{
    for (INT_PTR i = 0; i < names.GetSize(); i++) {
        CString line;
        line.Format(LoadText(nFormat), (LPCSTR)names[i]);
        fprintf(stderr, "%s\n", (LPCSTR)line);
    }
    fflush(stderr);
}


}  // namespace

namespace {

// The output of the project whose source folders are rescanned as it opens.
const COutputFiles* g_pOpenedOutput = NULL;

BOOL IsTemporaryOrOutput(const char* pszPath)
{
    return IsBuildTemporaryFile(pszPath) || (g_pOpenedOutput && g_pOpenedOutput->Holds(pszPath));
}

} // namespace

const CString& GetLastProjectFolder()
{
    return g_strLastProjectFolder;
}

MissingFolderProc SetMissingFolderProc(MissingFolderProc pfn)
{
    MissingFolderProc old = g_pfnMissingFolder;
    g_pfnMissingFolder = pfn;
    return old;
}

FilesChangedProc SetFilesChangedProc(FilesChangedProc pfn)
{
    FilesChangedProc old = g_pfnFilesChanged;
    g_pfnFilesChanged = pfn;
    return old;
}

void ReplaceFileExtension(CString& path, const char* pszExtension)
{
    if (path.IsEmpty())
        return;
    int slash = path.ReverseFind('\\');
    int dot = path.ReverseFind('.');
    if (dot > slash)
        path = path.Left(dot);
    if (pszExtension[0] != '.')
        path += ".";
    path += pszExtension;
}

CString FindBackupName(const char* pszPath)
{
    CString name;
    for (int n = 1; n <= 999; n++) {
        CString ext;
        ext.Format(".%3.3d", n);
        name = pszPath;
        ReplaceFileExtension(name, ext);
        HANDLE h = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                               OPEN_EXISTING, 0, NULL);
        if (h == INVALID_HANDLE_VALUE)
            return name;
        CloseHandle(h);
    }
    return name;
}

BOOL IsOldProjectFile(const char* pszPath)
{
    HANDLE h = CreateFileA(pszPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    BYTE head[4];
    DWORD got = 0;
    BOOL bRead = ReadFile(h, head, 4, &got, NULL);
    CloseHandle(h);
    if (!bRead || got != 4)
        return FALSE;
    DWORD value = head[0] | head[1] << 8 | head[2] << 16 | (DWORD)head[3] << 24;
    return value <= 0x20003;
}

void ApplyWizardChoices(CData& data)
{
    for (int n = 0; n < data.m_sourceFolders.GetSize(); n++) {
        CString folder = data.m_sourceFolders[n];
        CFileItemArray* pList = n < data.m_fileLists.GetSize() ? data.m_fileLists[n] : NULL;
        CString rest;
        if (!data.m_strWizMainProgram.IsEmpty() && !data.m_strWizShortcutName.IsEmpty() &&
            RelativeTo(data.m_strWizMainProgram, folder, rest) && pList) {
            if (CFileItem* pItem = pList->Find(rest)) {
                pItem->m_strMenuFolder = data.m_strTitle;
                pItem->m_strMenuName = data.m_strWizShortcutName;
                if (data.m_bWizDesktopShortcut) {
                    pItem->m_strDesktopName = data.m_strWizShortcutName;
                    pItem->m_strDesktopIcon = data.m_strWizIconFile;
                }
                data.m_strWizMainProgram.Empty();
                data.m_strWizShortcutName.Empty();
                data.m_strWizIconFile.Empty();
            }
        }
        if (!data.m_strWizFileToView.IsEmpty() && RelativeTo(data.m_strWizFileToView, folder, rest) && pList) {
            if (CFileItem* pItem = pList->Find(rest)) {
                // Viewed from the End page's View button.
                pItem->SetFlags(0xC000000, 0);
                SetDataText(data, 6, 3, LoadText(IDS_VIEW_LATEST_INFO));
                data.m_strWizFileToView.Empty();
            }
        }
        if (!data.m_strWizFileToRun.IsEmpty() && RelativeTo(data.m_strWizFileToRun, folder, rest) && pList) {
            if (CFileItem* pItem = pList->Find(rest)) {
                // Run from the End page's Launch check box.
                pItem->SetFlags(0x4000000, 0);
                SetDataText(data, 6, 4, LoadText(IDS_LAUNCH_AFTER_EXIT));
                data.m_strWizFileToRun.Empty();
            }
        }
    }
    if (data.m_bWizUninstallerShortcut) {
        data.m_strUninstallerFolder = data.m_strTitle;
        data.m_strUninstallerShortcut.Format(LoadText(IDS_UNINSTALL_SHORTCUT), (LPCSTR)data.m_strTitle);
        data.m_bWizUninstallerShortcut = 0;
    } else {
        data.m_strUninstallerName.Empty();
    }
}

IMPLEMENT_DYNCREATE(CQuvDoc, CDocument)

BEGIN_MESSAGE_MAP(CQuvDoc, CDocument)
    ON_COMMAND(ID_FILE_EXPORT_TEXTS, OnExportTexts)         // void OnExportTexts()
    ON_COMMAND(ID_FILE_IMPORT_TEXTS, OnImportTexts)         // void OnImportTexts()
    ON_COMMAND(ID_FILE_EXPORT_TEMPLATE, OnExportTemplate)   // void OnExportTemplate()
    ON_COMMAND(ID_FILE_IMPORT_TEMPLATE, OnImportTemplate)   // void OnImportTemplate()
    ON_COMMAND(ID_FILE_PREFERENCES, OnPreferences)          // void OnPreferences()
END_MESSAGE_MAP()

void CQuvDoc::OnPreferences()
{
    if (!RunPreferencesDialog())
        return;
    if (CQuvView* pView = GetFirstView())
        pView->OnPreferencesChanged();
}

CQuvDoc::CQuvDoc() : m_pLoading(NULL) {}

CQuvDoc::~CQuvDoc() {}

void CQuvDoc::Serialize(CArchive& ar)
{
    // An open reads into a project of its own, which becomes the document's only when the whole
    // file was read.
    CDataArray& project = ar.IsLoading() && m_pLoading ? *m_pLoading : m_project;
    if (ar.IsLoading())
        project.Reset();
    project.Serialize(ar);
}

BOOL CQuvDoc::IsModified()
{
    return m_bModified;
}

void CQuvDoc::SetModifiedFlag(BOOL bModified)
{
    m_bModified = bModified;
    for (CView* pView : m_views)
        if (CFrameWnd* pFrame = pView->GetParentFrame())
            pFrame->OnUpdateFrameTitle(TRUE);
}

CQuvView* CQuvDoc::GetFirstView() const
{
    return m_views.empty() ? NULL : static_cast<CQuvView*>(m_views[0]);
}

BOOL CQuvDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    m_project.Reset();
    m_project.m_versions.Add(new CData);
    SetEditedProjectFile(NULL);
    // The first document of the run is made before the main window exists: it never runs the
    // wizard. Nor does an unattended build, where nobody could answer it.
    CWnd* pMain = AfxGetMainWnd();
    if (pMain && pMain->m_hWnd && g_generalPrefs.GetInt(PREF_WIZARD) && !IsUnattendedBuild())
        RunNewProjectWizard(pMain);
    if (CQuvView* pView = GetFirstView())
        pView->RefreshPages();
    return TRUE;
}

void TakeWizardProject(CDataArray& project, const CDataArray& wizardProject, CStringArray& notApplied)
{
    project = wizardProject;
    for (int v = 0; v < project.m_versions.GetSize(); v++) {
        CData* pData = project.m_versions[v];
        CStringArray folders;
        CopyStringArray(folders, pData->m_sourceFolders);
        pData->RescanSourceDirectories(folders, pData->m_fileLists, NULL, NULL);
        ApplyWizardChoices(*pData);
        // What the wizard accepted and the scan did not list is named, never dropped silently.
        for (const CString* p : {&pData->m_strWizMainProgram, &pData->m_strWizFileToView, &pData->m_strWizFileToRun})
            if (!p->IsEmpty())
                notApplied.Add(*p);
    }
}

void CQuvDoc::RunNewProjectWizard(CWnd* pMain)
{
    CWizSheet sheet("", pMain, 0);
    sheet.AddPages();
    if (sheet.DoModal() != ID_WIZFINISH)
        return;
    if (!sheet.m_bKeepUsing) {
        g_generalPrefs.SetInt(PREF_WIZARD, 0);
        return;
    }
    CStringArray notApplied;
    TakeWizardProject(m_project, *sheet.m_pProject, notApplied);
    SetModifiedFlag(TRUE);
    if (notApplied.GetSize()) {
        CString list, text;
        for (int i = 0; i < notApplied.GetSize(); i++)
            list += notApplied[i] + "\n";
        text.Format(LoadText(IDS_NP_NOT_APPLIED), (LPCSTR)list);
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    }
}

BOOL CQuvDoc::OnOpenDocument(const char* pszPathName)
{
    // A file that cannot be read leaves the author where they were: the project that was open
    // stays, untouched and as modified as it was, and nothing else (a new project, the
    // new-project wizard) takes its place.
    CDataArray loading;
    loading.m_bBatch = m_project.m_bBatch;
    m_pLoading = &loading;
    BOOL bOpened = CDocument::OnOpenDocument(pszPathName);
    m_pLoading = NULL;
    if (!bOpened) {
        SetModifiedFlag(FALSE); // the template then restores the flag the document had
        return FALSE;
    }
    m_project = loading;
    // Whatever the load left, the project holds a usable version.
    RepairProject(m_project);
    // The file being opened is never listed as a file of its own source folders.
    SetEditedProjectFile(pszPathName);

    CQuvApp* pApp = GetQuvApp();
    BOOL bCommandLine = pApp && pApp->m_bCommandLineProject;
    BOOL bNoRescan = pApp ? pApp->m_bNoRescan : IsNoRescan();
    CString path = pszPathName;

    if (!bNoRescan) {
        BOOL bStop = FALSE;
        for (int v = 0; v < m_project.m_versions.GetSize() && !bStop; v++) {
            CData* pData = m_project.m_versions[v];
            for (int n = 0; n < pData->m_sourceFolders.GetSize() && !bStop; n++) {
                CString folder = pData->m_sourceFolders[n];
                if (folder.IsEmpty() || FolderExists(folder))
                    continue;
                CString moved = DriveOf(path) + folder.Mid(DriveOf(folder).GetLength());
                if (!moved.IsEmpty() && FolderExists(moved)) {
                    pData->m_sourceFolders.SetAt(n, moved);
                    if (!bCommandLine)
                        SetModifiedFlag(TRUE);
                    continue;
                }
                // Nobody answers during an unattended build: that counts as Cancel.
                if (!IsUnattendedBuild() && g_pfnMissingFolder && g_pfnMissingFolder(folder)) {
                    pData->m_sourceFolders.SetAt(n, folder);
                    if (!bCommandLine)
                        SetModifiedFlag(TRUE);
                } else {
                    bStop = TRUE;
                }
            }
        }
    }

    CStringArray added, removed;
    // The program that the project builds and its volumes are no source of it, whichever folder
    // they lie in: no build packs them, and a rescan does not list them.
    CString output = bCommandLine && pApp && !pApp->m_strCommandOutput.IsEmpty()
                         ? pApp->m_strCommandOutput
                         : m_project.m_strOutputPath;
    COutputFiles outputFiles(output);
    g_pOpenedOutput = output.IsEmpty() ? NULL : &outputFiles;
    ScanLeaveOutProc previous = SetScanLeaveOutProc(IsTemporaryOrOutput);
    for (int v = 0; v < m_project.m_versions.GetSize(); v++) {
        CData* pData = m_project.m_versions[v];
        CStringArray folders;
        CopyStringArray(folders, pData->m_sourceFolders);
        pData->RescanSourceDirectories(folders, pData->m_fileLists, &added, &removed);
    }
    SetScanLeaveOutProc(previous);
    g_pOpenedOutput = NULL;
    if (!bCommandLine && (added.GetSize() || removed.GetSize())) {
        if (g_pfnFilesChanged)
            g_pfnFilesChanged(added, removed);
        SetModifiedFlag(TRUE);
    }
    // Nobody sees the files-changed dialog of an unattended build: a job's log names the files
    // that the installer gains or lacks since the project was saved.
    if (IsUnattendedBuild()) {
        WriteNamesToStandardError(IDS_UNATTENDED_FILE_ADDED, added);
        WriteNamesToStandardError(IDS_UNATTENDED_FILE_REMOVED, removed);
    }

    int slash = path.ReverseFind('\\');
    g_strLastProjectFolder = slash >= 0 ? path.Left(slash + 1).Left(260) : CString();
    if (!g_strLastProjectFolder.IsEmpty())
        SetCurrentDirectoryA(g_strLastProjectFolder);

    if (CQuvView* pView = GetFirstView())
        pView->RefreshPages();
    return TRUE;
}

CString ProposeProjectFolder(const CDataArray& project, const char* pszStart)
{
    CString folder = pszStart;
    if (folder.IsEmpty())
        return folder;
    if (folder[folder.GetLength() - 1] != '\\')
        folder += "\\";
    // A folder lies in a source folder under any of their names (a mapped drive, an 8.3 name):
    // what the file system says, not the text.
    std::vector<CPlace> sources;
    for (INT_PTR v = 0; v < project.m_versions.GetSize(); v++) {
        const CStringArray& folders = project.m_versions[v]->m_sourceFolders;
        for (INT_PTR n = 0; n < folders.GetSize(); n++)
            if (!folders[n].IsEmpty())
                sources.emplace_back(folders[n]);
    }
    for (;;) {
        BOOL inside = FALSE;
        for (size_t k = 0; k < sources.size() && !inside; k++)
            inside = sources[k].Contains(folder);
        if (!inside)
            return folder;
        // Up to the parent folder; a drive's root has none.
        int slash = folder.Left(folder.GetLength() - 1).ReverseFind('\\');
        if (slash < 0)
            return CString();
        folder = folder.Left(slash + 1);
    }
}

CString ProposeInstallerPath(const CDataArray& project, const char* pszProjectPath, const char* pszTitle,
                             const char* pszCurrent)
{
    CString folder = pszProjectPath;
    folder = folder.Left(folder.ReverseFind('\\') + 1);
    if (folder.IsEmpty() || ProposeProjectFolder(project, folder).CompareNoCase(folder) != 0)
        folder = ProposeProjectFolder(project, pszCurrent);
    CString name = pszTitle;
    ReplaceFileExtension(name, ".exe");
    return folder + name;
}

CString CQuvDoc::ProposeInstallerPath() const
{
    return ::ProposeInstallerPath(m_project, m_strPathName, m_strTitle, CurrentFolder());
}

BOOL CQuvDoc::DoSave(const char* pszPathName, BOOL bReplace)
{
    if (pszPathName || !m_strPathName.IsEmpty())
        return CDocument::DoSave(pszPathName, bReplace);
    // The first Save As starts where the file dialog would (the current folder, which the
    // new-project wizard and the Files page leave in a source folder), but never inside a source
    // folder: a project file there would be listed as one of the product's files.
    CString name = ProposeProjectFolder(m_project, CurrentFolder()) + m_strTitle;
    CWinApp* pApp = AfxGetApp();
    if (!pApp || !pApp->DoPromptFileName(name, "Save As", OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT,
                                         FALSE, m_pDocTemplate))
        return FALSE;
    return CDocument::DoSave(name, bReplace);
}

void CQuvDoc::SetPathName(const char* pszPathName, BOOL bAddToMRU)
{
    CDocument::SetPathName(pszPathName, bAddToMRU);
    SetEditedProjectFile(GetPathName());
}

BOOL CQuvDoc::OnSaveDocument(const char* pszPathName)
{
    if (IsOldProjectFile(pszPathName)) {
        CString backup = FindBackupName(pszPathName);
        CString question;
        question.Format(LoadText(IDS_BACKUP_OLD_PROJECT), (LPCSTR)FileNameOf(backup));
        int answer = AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return FALSE;
        // A failed copy is not reported: the save goes on.
        if (answer == IDYES)
            CopyFileA(pszPathName, backup, FALSE);
    }
    return CDocument::OnSaveDocument(pszPathName);
}

void CQuvDoc::OnExportTexts()
{
    if (CData* pData = m_project.GetCurrentData())
        pData->ExportTexts();
}

void CQuvDoc::OnImportTexts()
{
    CData* pData = m_project.GetCurrentData();
    if (pData && pData->ImportTexts() == 1) {
        if (CQuvView* pView = GetFirstView())
            pView->RefreshPages();
        SetModifiedFlag(TRUE);
    }
}

void CQuvDoc::OnExportTemplate()
{
    m_project.ExportTemplate();
}

void CQuvDoc::OnImportTemplate()
{
    if (m_project.ImportTemplate()) {
        if (CQuvView* pView = GetFirstView())
            pView->RefreshPages();
        SetModifiedFlag(TRUE);
    }
}
