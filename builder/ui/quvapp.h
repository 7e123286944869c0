// The builder's application object: start-up (profile, toolbar-state version, user tools, the
// document template, the temporary preview file, the project file type's shell registration),
// the command line with the project to open and the unattended build, and the clean-up at exit.
#pragma once
#include "app.h"
#include "workspace.h"

class CQuvView;

class CQuvApp : public CWinApp, public CBCGWorkspace
{
public:
    CQuvApp();

    BOOL InitInstance() override;
    int ExitInstance() override;
    CDocument* OpenDocumentFile(const char* pszFileName) override;
    void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT) override;
    void OnFileOpen();
    // Help > About: the About box, modal.
    void OnAppAbout();

    // The view of the one document, or NULL before the main window exists.
    CQuvView* GetView() const;

    // Ends an unattended build: the program exits with code 0 only when the installation
    // program was written.
    void EndUnattendedBuild(BOOL bWritten);

    CString m_strPreviewFile;     // every preview build writes its program here; deleted at exit
    BOOL m_bNoRescan;             // "/Z": no source-folder checks or rescans this run
    BOOL m_bCommandLineProject;   // a project named on the command line is being opened
    CString m_strCommandOutput;   // the output that the command line gives it ("/O"; empty: none)
    BOOL m_bRichEditAvailable;

protected:
    BOOL m_bUnattended;           // "/B" with a project that opened
    BOOL m_bUnattendedBuildEnded; // EndUnattendedBuild was called
    int m_nUnattendedExitCode;
    DECLARE_MESSAGE_MAP()
};

// The application object, or NULL in programs that have none (tests of the document).
CQuvApp* GetQuvApp();
// TRUE while an unattended build ("/B") runs: no window waits for a person, every message goes
// to the standard error as well and questions take their unattended answer.
BOOL IsUnattendedBuild();

// The toolbar-state version built from the language text (string 720): atoi(text) * 65536 + 1.
int ToolbarStateVersion(const char* pszLanguage);

// The shell's association of the extension is taken over when it is missing, empty, ours or the
// foreign type named; any other type keeps it.
BOOL ShouldTakeAssociation(const char* pszCurrent, const char* pszOurType, const char* pszForeignType);

// The help-file path with ".HLP" (exactly, case-sensitive) replaced by ".chm".
CString HtmlHelpPath(const char* pszHelpPath);

// The answer that an unattended build gives to a message box of the given type: OK to
// messages, Yes to Yes/No questions (the build's warnings go on), No to Yes/No/Cancel (nothing is
// saved), Cancel to OK/Cancel and Retry/Cancel (no disk is waited for), Abort to
// Abort/Retry/Ignore.
int UnattendedAnswer(UINT nType);
