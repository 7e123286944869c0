/*
 * Carries a program from start to exit around a single CWinApp object, which enters itself in
 * g_pApp when constructed. AfxWinMain gives it the start-up values, calls InitInstance and then
 * Run; both a failed start and the end of the loop lead to ExitInstance, which saves the
 * recent-file list and ends OLE. Profile access goes to the registry when a registry key is set
 * and otherwise to an INI file, and the recent-file list is stored through it. Set the key and the
 * names before loading that list.
 */
#include "app.h"
#include "controls.h"
#include "doctemplate.h"
#include "document.h"
#include "frame.h"
#include <ole2.h>
#include <stdio.h>
#include <stdlib.h>

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

namespace {

CWinApp* g_pApp = nullptr;

// The program's full path.
CString ModulePath()
{
    char path[MAX_PATH];
    DWORD n = ::GetModuleFileNameA(NULL, path, sizeof path);
    // The call returns 0 on failure and the buffer size when the path was cut off; both give an
    // empty string.
    return n && n < sizeof path ? CString(path) : CString();
}

// Path without its extension (the extension being the part after the last "." of the name).
CString WithoutExtension(const CString& path)
{
    // The dot counts only behind the last backslash: "C:\a.b\prog" has its dot at 4 and its
    // backslash at 6, so it stays whole.
    int dot = path.ReverseFind('.');
    int slash = path.ReverseFind('\\');
    return dot > slash ? path.Left(dot) : path;
}

} // namespace

// ---- command line ----

void CCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL)
{
    // With nothing but switches the command stays FileNew.
    if (bFlag)
        return;
    m_strFileName = pszParam;
    m_nShellCommand = FileOpen;
}

// ---- recent-file list ----

CRecentFileList::CRecentFileList(UINT nStart, const char* pszSection, const char* pszEntryFormat, int nSize)
    : m_nStart(nStart), m_strSection(pszSection), m_strEntryFormat(pszEntryFormat), m_nSize(nSize)
{
}

CString CRecentFileList::operator[](int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_names[nIndex] : CString();
}

void CRecentFileList::Add(const char* pszPathName)
{
    if (!pszPathName || !*pszPathName || m_nSize <= 0)
        return;
    char full[MAX_PATH];
    char* filePart = nullptr;
    // Relative and absolute spellings of one file become the same entry this way. When the result
    // does not fit, the call returns the size it needs, and the path is then taken as given.
    DWORD n = ::GetFullPathNameA(pszPathName, sizeof full, full, &filePart);
    CString path = n && n < sizeof full ? CString(full) : CString(pszPathName);
    // Removing the old entry first turns a repeated path into a move: A, B, C plus "b" becomes b,
    // A, C, with the new spelling. At most one match can exist, because each Add removes it.
    for (size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i].CompareNoCase(path) == 0)
        {
            m_names.erase(m_names.begin() + i);
            break;
        }
    m_names.insert(m_names.begin(), path);
    if ((int)m_names.size() > m_nSize)
        m_names.resize(m_nSize);
}

void CRecentFileList::Remove(int nIndex)
{
    if (nIndex >= 0 && nIndex < GetCount())
        m_names.erase(m_names.begin() + nIndex);
}

void CRecentFileList::UpdateMenu(CCmdUI* pCmdUI)
{
    // Without a menu there are no items to rewrite, only a state to set.
    HMENU hMenu = pCmdUI->m_pMenu;
    if (!hMenu)
    {
        pCmdUI->Enable(GetCount() > 0);
        return;
    }
    // The placeholder's text is read once, before the first deletion below destroys the item. It
    // is needed again whenever the list becomes empty.
    if (m_strOriginal.IsEmpty())
    {
        char text[256] = "";
        ::GetMenuStringA(hMenu, pCmdUI->m_nIndex, text, sizeof text, MF_BYPOSITION);
        m_strOriginal = text;
    }
    // Remove the entries written last time (and the placeholder).
    for (int i = 0; i < m_nSize; ++i)
        ::DeleteMenu(hMenu, m_nStart + i, MF_BYCOMMAND);
    // The deleted items began at this position, so the new ones go in at the same place.
    UINT index = pCmdUI->m_nIndex;
    if (m_names.empty())
    {
        ::InsertMenuA(hMenu, index, MF_BYPOSITION | MF_STRING | MF_GRAYED, m_nStart, m_strOriginal);
        pCmdUI->m_bEnabled = FALSE;
        pCmdUI->m_bEnableChanged = TRUE;
        return;
    }
    for (size_t i = 0; i < m_names.size(); ++i)
    {
        CString text;
        text.Format("&%d %s", (int)i + 1, (const char*)m_names[i]);
        ::InsertMenuA(hMenu, index + (UINT)i, MF_BYPOSITION | MF_STRING, m_nStart + (UINT)i, text);
    }
    // With index 5 and three names, the items stand at 5, 6 and 7 and this becomes 7.
    pCmdUI->m_nIndex = index + (UINT)m_names.size() - 1;
    pCmdUI->m_bEnabled = TRUE;
    pCmdUI->m_bEnableChanged = TRUE;
}

void CRecentFileList::ReadList()
{
    CWinApp* pApp = AfxGetApp();
    m_names.clear();
    for (int i = 0; i < m_nSize; ++i)
    {
        CString entry;
        entry.Format(m_strEntryFormat, i + 1);
        CString path = pApp->GetProfileString(m_strSection, entry);
        // Empty entries are skipped, so a gap in the profile closes up and the indexes stay
        // contiguous.
        if (!path.IsEmpty())
            m_names.push_back(path);
    }
}

void CRecentFileList::WriteList()
{
    CWinApp* pApp = AfxGetApp();
    for (int i = 0; i < m_nSize; ++i)
    {
        CString entry;
        entry.Format(m_strEntryFormat, i + 1);
        // Entries beyond the list are written empty, so that an older, longer list leaves nothing.
        pApp->WriteProfileString(m_strSection, entry, i < GetCount() ? (const char*)m_names[i] : "");
    }
}

// ---- application ----

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
    ON_COMMAND_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, OnOpenRecentFile)
    ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, OnUpdateRecentFileMenu)
END_MESSAGE_MAP()

CWinApp::CWinApp(const char* pszAppName) : m_strAppName(pszAppName)
{
    // AfxWinMain finds the application only through this pointer, so the object must be
    // constructed before WinMain runs, as a file-scope object is.
    g_pApp = this;
}

CWinApp::~CWinApp()
{
    // The templates passed to AddDocTemplate are owned here. The recent-file list is only freed,
    // not saved; saving belongs to ExitInstance.
    for (CDocTemplate* pTemplate : m_templates)
        delete pTemplate;
    delete m_pRecentFileList;
    if (g_pApp == this)
        g_pApp = nullptr;
}

CWinApp* AfxGetApp()
{
    return g_pApp;
}

CWnd* AfxGetMainWnd()
{
    return g_pApp ? g_pApp->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle()
{
    // Before AfxWinMain has stored the handle, the module of the running program serves instead.
    return g_pApp && g_pApp->m_hInstance ? g_pApp->m_hInstance : ::GetModuleHandleA(NULL);
}

namespace {
bool g_bOleInitialized = false;
}

BOOL AfxOleInit()
{
    // Repeated calls must not initialise again, because ExitInstance calls OleUninitialize just
    // once.
    if (g_bOleInitialized)
        return TRUE;
    if (FAILED(::OleInitialize(NULL)))
        return FALSE;
    g_bOleInitialized = true;
    return TRUE;
}

BOOL AfxInitRichEdit()
{
    // Loaded on the first call only. A failure is remembered too, so later calls do not try again.
    static HMODULE s_hRichEdit = ::LoadLibraryA("riched32.dll");
    return s_hRichEdit != NULL;
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int nCmdShow)
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return -1;
    pApp->m_hInstance = hInstance;
    pApp->m_lpCmdLine = lpCmdLine;
    pApp->m_nCmdShow = nCmdShow;
    // After a failed start the loop never runs. A main window that was already created is
    // destroyed first, then ExitInstance cleans up.
    if (!pApp->InitInstance())
    {
        if (pApp->m_pMainWnd)
            pApp->m_pMainWnd->DestroyWindow();
        return pApp->ExitInstance();
    }
    return pApp->Run();
}

BOOL CWinApp::InitInstance()
{
    if (!m_hInstance)
        m_hInstance = ::GetModuleHandleA(NULL);
    CString path = ModulePath();
    int slash = path.ReverseFind('\\');
    // "C:\Tools\App.exe" gives "App" here and "C:\Tools\App.HLP" for the help file.
    m_strExeName = WithoutExtension(path.Mid(slash + 1));
    // A name given to the constructor wins, then the string resource, then the program's file
    // name. The profile name below falls back on the result, so this has to come first.
    if (m_strAppName.IsEmpty() && !m_strAppName.LoadString(AFX_IDS_APP_TITLE))
        m_strAppName = m_strExeName;
    AfxSetAppName(m_strAppName);
    m_strHelpFilePath = WithoutExtension(path) + ".HLP";
    if (m_strProfileName.IsEmpty())
        m_strProfileName = m_strAppName;
    return TRUE;
}

int CWinApp::ExitInstance()
{
    if (m_pRecentFileList)
        m_pRecentFileList->WriteList();
    // Balances the one successful OleInitialize; clearing the flag keeps a second call from
    // undoing it twice.
    if (g_bOleInitialized)
    {
        ::OleUninitialize();
        g_bOleInitialized = false;
    }
    return m_nExitCode;
}

int CWinApp::Run()
{
    MSG msg;
    LONG lIdleCount = 0;
    for (;;)
    {
        // Idle work runs only while the queue is empty and stops when OnIdle returns FALSE or a
        // message arrives. PM_NOREMOVE leaves that message for GetMessage, which blocks when there
        // is none.
        while (!::PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE))
            if (!OnIdle(lIdleCount++))
                break;
        BOOL got = ::GetMessageA(&msg, NULL, 0, 0);
        // 0 means WM_QUIT, whose wParam is the exit code; -1 means the call failed, and msg then
        // holds nothing to dispatch.
        if (got <= 0)
        {
            m_nExitCode = got == 0 ? (int)msg.wParam : -1;
            break;
        }
        if (!PreTranslateMessage(&msg))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        // Mouse moves and timers are frequent: only other messages restart the idle updates.
        if (msg.message != WM_MOUSEMOVE && msg.message != WM_TIMER && msg.message != WM_PAINT)
            lIdleCount = 0;
    }
    return ExitInstance();
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg)
{
    return CWnd::WalkPreTranslateTree(NULL, pMsg);
}

BOOL CWinApp::OnIdle(LONG lCount)
{
    // Only the first idle call after a counter reset refreshes the command states; a mouse move
    // alone leads to a call with a higher count, which skips this.
    if (lCount == 0 && m_pMainWnd && m_pMainWnd->m_hWnd)
        m_pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
    CWnd::DeleteTempMap();
    CMenu::DeleteTempMap();
    // One call per idle period is enough here. An override that returns TRUE is called again with
    // the next count.
    return FALSE;
}

// ---- profile ----

void CWinApp::SetRegistryKey(const char* pszRegistryKey)
{
    m_strRegistryKey = pszRegistryKey;
    // The constructor may have received no name; the profile name then stays empty until
    // InitInstance, and GetAppRegistryKey returns NULL until that time.
    if (m_strProfileName.IsEmpty())
        m_strProfileName = m_strAppName;
}

HKEY CWinApp::GetAppRegistryKey()
{
    if (m_strRegistryKey.IsEmpty() || m_strProfileName.IsEmpty())
        return NULL;
    // Key "MyKey" and profile "Editor" give "Software\MyKey\Editor"; SectionKey adds the section
    // below it.
    CString path = "Software\\" + m_strRegistryKey + "\\" + m_strProfileName;
    HKEY hKey = NULL;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, NULL, 0, KEY_READ | KEY_WRITE, NULL, &hKey, NULL) !=
        ERROR_SUCCESS)
        return NULL;
    return hKey;
}

namespace {

// The section's key under the application's key (created when missing), or NULL.
HKEY SectionKey(CWinApp* pApp, const char* pszSection)
{
    HKEY hApp = pApp->GetAppRegistryKey();
    if (!hApp)
        return NULL;
    HKEY hSection = NULL;
    // This opens an existing key or creates it, so even reading a value leaves the section in the
    // registry. The section's handle stays valid after the parent is closed, and the caller closes
    // it.
    if (::RegCreateKeyExA(hApp, pszSection, 0, NULL, 0, KEY_READ | KEY_WRITE, NULL, &hSection, NULL) !=
        ERROR_SUCCESS)
        hSection = NULL;
    ::RegCloseKey(hApp);
    return hSection;
}

// Without a registry key the profile is an INI file beside the program.
CString IniPath()
{
    // The full path matters: given a bare file name, the profile functions would look in the
    // Windows directory.
    return WithoutExtension(ModulePath()) + ".INI";
}

} // namespace

UINT CWinApp::GetProfileInt(const char* pszSection, const char* pszEntry, int nDefault)
{
    if (m_strRegistryKey.IsEmpty())
        return ::GetPrivateProfileIntA(pszSection, pszEntry, nDefault, IniPath());
    HKEY hKey = SectionKey(this, pszSection);
    if (!hKey)
        return (UINT)nDefault;
    DWORD value = 0, type = 0, size = sizeof value;
    LONG rc = ::RegQueryValueExA(hKey, pszEntry, NULL, &type, (BYTE*)&value, &size);
    ::RegCloseKey(hKey);
    // A value of another type or size counts as missing and gives the default. A stored -1 comes
    // back as 4294967295 until the caller converts it to int.
    return rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? (UINT)value : (UINT)nDefault;
}

BOOL CWinApp::WriteProfileInt(const char* pszSection, const char* pszEntry, int nValue)
{
    if (m_strRegistryKey.IsEmpty())
    {
        char text[16];
        snprintf(text, sizeof text, "%d", nValue);
        return ::WritePrivateProfileStringA(pszSection, pszEntry, text, IniPath());
    }
    HKEY hKey = SectionKey(this, pszSection);
    if (!hKey)
        return FALSE;
    DWORD value = (DWORD)nValue;
    LONG rc = ::RegSetValueExA(hKey, pszEntry, 0, REG_DWORD, (const BYTE*)&value, sizeof value);
    ::RegCloseKey(hKey);
    return rc == ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(const char* pszSection, const char* pszEntry, const char* pszDefault)
{
    if (m_strRegistryKey.IsEmpty())
    {
        char text[4096];
        ::GetPrivateProfileStringA(pszSection, pszEntry, pszDefault ? pszDefault : "", text, sizeof text,
                                   IniPath());
        return text;
    }
    // Every failing path below returns this default.
    CString result(pszDefault);
    HKEY hKey = SectionKey(this, pszSection);
    if (!hKey)
        return result;
    DWORD type = 0, size = 0;
    // The first query passes no buffer and only learns the type and the size in bytes; the second
    // fetches the text.
    if (::RegQueryValueExA(hKey, pszEntry, NULL, &type, NULL, &size) == ERROR_SUCCESS && type == REG_SZ)
    {
        CString value;
        char* p = value.GetBuffer((int)size);
        if (::RegQueryValueExA(hKey, pszEntry, NULL, &type, (BYTE*)p, &size) == ERROR_SUCCESS)
        {
            // Registry strings need not be stored with their terminator, so one is added behind
            // the data. ReleaseBuffer then takes the length up to the first NUL.
            p[size] = '\0';
            value.ReleaseBuffer();
            result = value;
        }
        else
            value.ReleaseBuffer(0);
    }
    ::RegCloseKey(hKey);
    return result;
}

BOOL CWinApp::WriteProfileString(const char* pszSection, const char* pszEntry, const char* pszValue)
{
    if (m_strRegistryKey.IsEmpty())
        return ::WritePrivateProfileStringA(pszSection, pszEntry, pszValue, IniPath());
    HKEY hKey = SectionKey(this, pszSection);
    if (!hKey)
        return FALSE;
    LONG rc;
    // A null value deletes the entry, as the INI call above does by itself. Deleting an entry that
    // does not exist returns FALSE.
    if (!pszValue)
        rc = ::RegDeleteValueA(hKey, pszEntry);
    else
        rc = ::RegSetValueExA(hKey, pszEntry, 0, REG_SZ, (const BYTE*)pszValue, (DWORD)lstrlenA(pszValue) + 1);
    ::RegCloseKey(hKey);
    return rc == ERROR_SUCCESS;
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    // A second call drops the present list without saving it and reads the new one from the
    // profile.
    delete m_pRecentFileList;
    m_pRecentFileList = nullptr;
    if (nMaxMRU == 0)
        return;
    m_pRecentFileList = new CRecentFileList(ID_FILE_MRU_FILE1, "Recent File List", "File%d", (int)nMaxMRU);
    m_pRecentFileList->ReadList();
}

void CWinApp::AddToRecentFileList(const char* pszPathName)
{
    if (m_pRecentFileList)
        m_pRecentFileList->Add(pszPathName);
}

// ---- documents ----

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate)
{
    // The order of adding matters: OpenDocumentFile and OnFileNew use the first template only.
    m_templates.push_back(pTemplate);
}

CDocument* CWinApp::OpenDocumentFile(const char* pszFileName)
{
    if (m_templates.empty())
        return nullptr;
    return m_templates.front()->OpenDocumentFile(pszFileName);
}

BOOL CWinApp::SaveAllModified()
{
    // The first refusal ends the round, so later templates are not asked.
    for (CDocTemplate* pTemplate : m_templates)
        if (!pTemplate->SaveAllModified())
            return FALSE;
    return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL bEndSession)
{
    for (CDocTemplate* pTemplate : m_templates)
        pTemplate->CloseAllDocuments(bEndSession);
}

BOOL CWinApp::DoPromptFileName(CString& fileName, const char* pszTitle, DWORD lFlags, BOOL bOpenFileDialog,
                               CDocTemplate* pTemplate)
{
    CString filter, defExt;
    // With pTemplate given, only that template's type is offered; with NULL, those of all
    // templates.
    for (CDocTemplate* t : m_templates)
    {
        if (pTemplate && t != pTemplate)
            continue;
        CString name, ext;
        if (t->GetDocString(name, CDocTemplate::filterName) && t->GetDocString(ext, CDocTemplate::filterExt) &&
            !ext.IsEmpty())
        {
            // Name "Text" and extension ".txt" add "Text|*.txt|". The first usable extension,
            // without its dot, becomes the default one: "txt".
            filter += name + "|*" + ext + "|";
            if (defExt.IsEmpty())
                defExt = ext.Mid(ext[0] == '.' ? 1 : 0);
        }
    }
    // The double bar ends the whole filter, so this entry has to come last.
    filter += "All Files (*.*)|*.*||";
    CFileDialog dlg(bOpenFileDialog, defExt.IsEmpty() ? NULL : (const char*)defExt, fileName,
                    lFlags | OFN_HIDEREADONLY, filter, m_pMainWnd ? m_pMainWnd->m_hWnd : NULL);
    // Only the pointer is stored, so the title must live until DoModal returns.
    dlg.m_ofn.lpstrTitle = pszTitle;
    // On cancel the caller's fileName keeps its old value.
    if (dlg.DoModal() != IDOK)
        return FALSE;
    fileName = dlg.GetPathName();
    return TRUE;
}

void CWinApp::OnFileNew()
{
    if (!m_templates.empty())
        m_templates.front()->OpenDocumentFile(NULL);
}

void CWinApp::OnFileOpen()
{
    CString name;
    if (DoPromptFileName(name, "Open", OFN_FILEMUSTEXIST, TRUE, NULL))
        OpenDocumentFile(name);
}

void CWinApp::OnAppExit()
{
    // Exit takes the same path as closing the window, so the window's own WM_CLOSE handling
    // decides what follows.
    if (m_pMainWnd)
        m_pMainWnd->SendMessage(WM_CLOSE);
}

void CWinApp::OnOpenRecentFile(UINT nID)
{
    if (!m_pRecentFileList)
        return;
    // The whole command range is mapped, even when the list is shorter, hence the check against
    // the count below.
    int nIndex = (int)(nID - ID_FILE_MRU_FILE1);
    if (nIndex < 0 || nIndex >= m_pRecentFileList->GetCount())
        return;
    // A file that cannot be opened any more leaves the list.
    if (!OpenDocumentFile((*m_pRecentFileList)[nIndex]))
        m_pRecentFileList->Remove(nIndex);
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI)
{
    if (m_pRecentFileList)
        m_pRecentFileList->UpdateMenu(pCmdUI);
    else
        pCmdUI->Enable(FALSE);
}

// ---- command line and shell ----

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    ParseCommandLine(rCmdInfo, __argc, __argv);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo, int argc, char** argv)
{
    // argv[0] is the program itself. A parameter "/x" arrives as "x" with bFlag TRUE.
    for (int i = 1; i < argc; ++i)
    {
        const char* pszParam = argv[i];
        BOOL bFlag = pszParam[0] == '-' || pszParam[0] == '/';
        rCmdInfo.ParseParam(bFlag ? pszParam + 1 : pszParam, bFlag, i == argc - 1);
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo)
{
    switch (rCmdInfo.m_nShellCommand)
    {
    case CCommandLineInfo::FileNew:
        // A program's own handler for ID_FILE_NEW goes first; the base behaviour runs only when
        // nobody took the command. Success is judged by whether a main window exists afterwards.
        if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND, NULL, NULL))
            OnFileNew();
        return m_pMainWnd != NULL;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(rCmdInfo.m_strFileName) != NULL;
    default:
        return TRUE;
    }
}

void CWinApp::EnableShellOpen()
{
    m_bShellOpen = TRUE;
}

namespace {
void SetClassesRootValue(const char* pszKey, const char* pszValue)
{
    // Writes the key's unnamed default value. Failures are not reported to the caller.
    HKEY hKey;
    if (::RegCreateKeyExA(HKEY_CLASSES_ROOT, pszKey, 0, NULL, 0, KEY_WRITE, NULL, &hKey, NULL) == ERROR_SUCCESS)
    {
        ::RegSetValueExA(hKey, NULL, 0, REG_SZ, (const BYTE*)pszValue, (DWORD)lstrlenA(pszValue) + 1);
        ::RegCloseKey(hKey);
    }
}
} // namespace

void CWinApp::RegisterShellFileTypes(BOOL)
{
    CString exe = ModulePath();
    for (CDocTemplate* t : m_templates)
    {
        CString id, name, ext;
        // The type id names the key that everything else hangs on, so a template without one is
        // skipped.
        if (!t->GetDocString(id, CDocTemplate::regFileTypeId) || id.IsEmpty())
            continue;
        t->GetDocString(name, CDocTemplate::regFileTypeName);
        SetClassesRootValue(id, name);
        // The quotes keep paths with spaces together, both the program's and the file's, which the
        // shell puts in place of %1.
        SetClassesRootValue(id + "\\shell\\open\\command", "\"" + exe + "\" \"%1\"");
        SetClassesRootValue(id + "\\DefaultIcon", exe + ",0");
        if (t->GetDocString(ext, CDocTemplate::filterExt) && !ext.IsEmpty())
        {
            // An extension that already names a file type keeps it.
            char current[260] = "";
            LONG size = sizeof current;
            if (::RegQueryValueA(HKEY_CLASSES_ROOT, ext, current, &size) != ERROR_SUCCESS || !current[0])
                SetClassesRootValue(ext, id);
        }
    }
}

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd)
{
    // A frame window handles help itself; for any other main window, or none, the help file found
    // by InitInstance is opened directly.
    if (m_pMainWnd && m_pMainWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
        m_pMainWnd->WinHelp(dwData, nCmd);
    else
        ::WinHelpA(m_pMainWnd ? m_pMainWnd->m_hWnd : NULL, m_strHelpFilePath, nCmd, dwData);
}
