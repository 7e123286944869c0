// The application object: start and end of the program, its message loop, command-line parsing,
// its profile in the registry, the recent-file list and the document templates.
//
// A program has exactly one object of a class derived from CWinApp, defined at file scope, and a
// WinMain that hands over to the layer:
//     CMyApp theApp;
//     int WINAPI WinMain(HINSTANCE h, HINSTANCE p, LPSTR cmd, int show) { return AfxWinMain(h, p, cmd, show); }
#pragma once
#include <windows.h>
#include <vector>
#include "window.h"
#include "window_ids.h"

class CDocTemplate;
class CDocument;
class CRecentFileList;

// What the command line asks for. ParseParam is called once per parameter; a parameter that
// begins with "-" or "/" comes as a switch with that character removed.
class CCommandLineInfo : public CObject
{
public:
    enum
    {
        FileNew,
        FileOpen,
        FileNothing = -1
    };
    CCommandLineInfo() {}

    // The base takes the last parameter that is not a switch as the file to open and ignores
    // switches.
    virtual void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast);

    int m_nShellCommand = FileNew;
    CString m_strFileName;
};

// The most recently used files, newest first, kept in the profile section given (entries
// "File1" ... "FileN"). Paths compare without regard to case.
class CRecentFileList
{
public:
    CRecentFileList(UINT nStart, const char* pszSection, const char* pszEntryFormat, int nSize);
    virtual ~CRecentFileList() {}

    int GetSize() const { return m_nSize; }
    int GetCount() const { return (int)m_names.size(); }
    CString operator[](int nIndex) const;

    // Puts the full path at the top (moving it there when listed already).
    virtual void Add(const char* pszPathName);
    virtual void Remove(int nIndex);
    // Replaces the menu's entries at the element being updated: "&1 path", "&2 path", ...; with
    // an empty list the placeholder item is kept, greyed. Leaves pCmdUI->m_nIndex on the last
    // item it wrote.
    virtual void UpdateMenu(CCmdUI* pCmdUI);
    virtual void ReadList();
    virtual void WriteList();

protected:
    UINT m_nStart;
    CString m_strSection;
    CString m_strEntryFormat;
    int m_nSize;
    std::vector<CString> m_names;
    CString m_strOriginal; // the placeholder's menu text
};

class CWinApp : public CCmdTarget
{
    DECLARE_DYNAMIC(CWinApp)
public:
    // pszAppName NULL: the string AFX_IDS_APP_TITLE of the program, else the program's name.
    explicit CWinApp(const char* pszAppName = NULL);
    ~CWinApp() override;

    // Attributes.
    HINSTANCE m_hInstance = NULL;
    LPSTR m_lpCmdLine = NULL;
    int m_nCmdShow = SW_SHOWNORMAL; // used once, by the first frame shown
    CWnd* m_pMainWnd = NULL;
    CString m_strAppName;
    CString m_strExeName;      // the program's file name without extension
    CString m_strHelpFilePath; // the program's path with the extension ".HLP"
    CString m_strRegistryKey;  // empty: the profile is an INI file named after the program
    CString m_strProfileName;  // the application's key under the registry key
    CRecentFileList* m_pRecentFileList = NULL;

    // Start and end.
    virtual BOOL InitInstance();
    // Saves the recent-file list; returns the exit code of the message loop.
    virtual int ExitInstance();
    // The message loop, until WM_QUIT; returns ExitInstance().
    virtual int Run();
    // TRUE: the message was handled (accelerators, dialog keys) and is not dispatched.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Called while the queue is empty; TRUE asks for more idle calls.
    virtual BOOL OnIdle(LONG lCount);

    // The profile: HKEY_CURRENT_USER\Software\<registry key>\<profile name>\<section>.
    void SetRegistryKey(const char* pszRegistryKey);
    UINT GetProfileInt(const char* pszSection, const char* pszEntry, int nDefault);
    BOOL WriteProfileInt(const char* pszSection, const char* pszEntry, int nValue);
    CString GetProfileString(const char* pszSection, const char* pszEntry, const char* pszDefault = NULL);
    BOOL WriteProfileString(const char* pszSection, const char* pszEntry, const char* pszValue);
    // The application's key (created when missing), or NULL without a registry key; the caller
    // closes it.
    HKEY GetAppRegistryKey();
    // Reads the recent-file list (nMaxMRU entries; 0: none).
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    virtual void AddToRecentFileList(const char* pszPathName);

    // Documents.
    void AddDocTemplate(CDocTemplate* pTemplate); // the application owns it
    int GetDocTemplateCount() const { return (int)m_templates.size(); }
    CDocTemplate* GetDocTemplate(int nIndex) const { return m_templates[nIndex]; }
    virtual CDocument* OpenDocumentFile(const char* pszFileName);
    // Asks every document to save its changes; FALSE when the author cancelled.
    virtual BOOL SaveAllModified();
    // Closes every document (and so their frames).
    void CloseAllDocuments(BOOL bEndSession);
    // The open or save dialog of the document templates' file types.
    virtual BOOL DoPromptFileName(CString& fileName, const char* pszTitle, DWORD lFlags, BOOL bOpenFileDialog,
                                  CDocTemplate* pTemplate);

    // Command line.
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    void ParseCommandLine(CCommandLineInfo& rCmdInfo, int argc, char** argv);
    // New or open as the command line asks; FALSE when that failed or no main window exists.
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);

    // Shell registration of the templates' file types: the type's name, its open command (the
    // program with the file as parameter), its icon (the program's icon 0) and, when the
    // extension has no type yet, the extension. Registry failures are ignored.
    void EnableShellOpen();
    void RegisterShellFileTypes(BOOL bCompat = FALSE);

    // Help: handed to the main window (a frame shows it).
    virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);

    // Command handlers a program maps.
    void OnFileNew();       // the first template's new document
    void OnFileOpen();      // the open dialog, then OpenDocumentFile
    void OnAppExit();       // closes the main window
    void OnOpenRecentFile(UINT nID);
    void OnUpdateRecentFileMenu(CCmdUI* pCmdUI);

protected:
    std::vector<CDocTemplate*> m_templates;
    BOOL m_bShellOpen = FALSE;
    int m_nExitCode = 0;
    DECLARE_MESSAGE_MAP()
};

// The one application object, the main window, the program's module.
CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();

// Starts the application object: InitInstance, then the message loop. Returns the exit code.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);

// Initialises COM and OLE for the program's thread (undone when the application's exit has run);
// FALSE when that failed.
BOOL AfxOleInit();

// Loads the rich edit control 1.0 (window class "RICHEDIT"); TRUE when available.
BOOL AfxInitRichEdit();
