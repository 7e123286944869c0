// The builder's document: it owns the project for the whole run, makes new projects, opens and
// saves project files, repairs the source folders of an opened project and offers a backup
// before an older project file is overwritten.
#pragma once
#include "dataarray.h"
#include "doctemplate.h"
#include "document.h"

class CQuvView;

class CQuvDoc : public CDocument
{
    DECLARE_DYNCREATE(CQuvDoc)
public:
    CQuvDoc();
    ~CQuvDoc() override;

    void Serialize(CArchive& ar) override;
    BOOL IsModified() override;
    // Stores the flag and updates the captions of the frames at once.
    void SetModifiedFlag(BOOL bModified = TRUE) override;
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(const char* pszPathName) override;
    BOOL OnSaveDocument(const char* pszPathName) override;
    // The path becomes the document's and the project file that source-folder scans leave out.
    void SetPathName(const char* pszPathName, BOOL bAddToMRU = TRUE) override;
    // Save As of a project that has no file yet proposes its title in a folder outside every
    // source folder (ProposeProjectFolder); otherwise as the base.
    BOOL DoSave(const char* pszPathName, BOOL bReplace = TRUE) override;

    // The installation program that a build proposes when the project names none
    // (::ProposeInstallerPath from the document's path and title and the current folder).
    CString ProposeInstallerPath() const;

    // The first view of the document, or NULL.
    CQuvView* GetFirstView() const;

    void OnExportTexts();
    void OnImportTexts();
    void OnExportTemplate();
    void OnImportTemplate();
    // The Preferences dialog; every page hears of a confirmed change.
    void OnPreferences();

    CDataArray m_project;

protected:
    // The new-project wizard over the main window; after Finish its project becomes the
    // document's, rescanned, with the wizard's pending choices applied.
    void RunNewProjectWizard(CWnd* pMain);

    // While a file is opened: the project that Serialize reads into (NULL otherwise).
    CDataArray* m_pLoading;

public:

protected:
    DECLARE_MESSAGE_MAP()
};

// Drive and folder of the project file opened last in this run; empty until one is opened.
const CString& GetLastProjectFolder();

// Replaces the extension of the path (given with or without its dot); a path without one gets
// it. An empty path stays empty.
void ReplaceFileExtension(CString& path, const char* pszExtension);

// The name under which an older project file is kept before it is overwritten: the path with the
// extension ".001" to ".999", the first that names no file that can be opened; ".999" when all do.
CString FindBackupName(const char* pszPath);

// The folder that a project's first Save As proposes: the start folder, or the nearest folder above
// it that lies in no source folder of any version (each with its trailing backslash); empty when
// even the drive's root lies in one. A folder lies in a source folder when the file system says so
// (IsInFolder), whatever names the two are given.
CString ProposeProjectFolder(const CDataArray& project, const char* pszStart);

// The installation program that a build proposes when the project names none: the title (the
// project file's name, or the default name of a new project) with the extension ".exe", in the
// project file's folder when that lies in no source folder, else in the folder that the first
// Save As of a project proposes from the current folder. A build's output in a source folder
// would be packed into the next build.
CString ProposeInstallerPath(const CDataArray& project, const char* pszProjectPath, const char* pszTitle,
                             const char* pszCurrent);

// Whether saving over the file offers a backup: it holds at least four bytes and its first u32 is
// at most 0x20003 (the layouts from before the file magic).
BOOL IsOldProjectFile(const char* pszPath);

// Applies the new-project wizard's pending choices to a version after its rescan: shortcuts of the
// main program, the file to view and the file to run from the End page, and the uninstaller's
// shortcut (or no uninstaller).
void ApplyWizardChoices(CData& data);

// The project that the new-project wizard finished becomes the document's: a copy, each
// version's source folders rescanned and the wizard's pending choices applied. The chosen files
// that no scanned list held are added to notApplied.
void TakeWizardProject(CDataArray& project, const CDataArray& wizardProject, CStringArray& notApplied);

// Questions of the open step that the Files page's dialogs answer. A missing source folder:
// TRUE when the author gave a folder in its place (written into folder). The rescan found
// added or removed files: shows both lists. Without a hook, a missing folder ends the check and
// the lists are not shown.
typedef BOOL (*MissingFolderProc)(CString& folder);
typedef void (*FilesChangedProc)(const CStringArray& added, const CStringArray& removed);
MissingFolderProc SetMissingFolderProc(MissingFolderProc pfn);
FilesChangedProc SetFilesChangedProc(FilesChangedProc pfn);
