/*
 * Keeps three process-wide settings, the resource module, the application name and the message-box
 * hook, each falling back to a default while unset. A box asked for by string id is turned into
 * text first and then takes the same path through the hook as plain text.
 */
#include "appsupport.h"
#include <string.h>

namespace {

HINSTANCE g_hResource = nullptr;
char g_szAppName[MAX_PATH] = "";

int ShowMessageBox(const char* pszText, UINT nType)
{
    return MessageBoxA(GetActiveWindow(), pszText, AfxGetAppName(), nType);
}

AfxMessageBoxHook g_pfnMessageBox = ShowMessageBox;

} // namespace

HINSTANCE AfxGetResourceHandle()
{
    return g_hResource ? g_hResource : GetModuleHandleA(nullptr);
}

void AfxSetResourceHandle(HINSTANCE hInst)
{
    g_hResource = hInst;
}

const char* AfxGetAppName()
{
    // Empty means not worked out yet, so setting a null or empty name makes the next call derive
    // it again.
    if (!g_szAppName[0])
    {
        char path[MAX_PATH];
        DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
        // A full buffer means a cut-off path; nothing is cached then, so the next call tries
        // again.
        if (n == 0 || n >= sizeof path)
            return "";
        const char* name = path;
        for (const char* p = path; *p; ++p)
            if (*p == '\\' || *p == '/' || *p == ':')
                name = p + 1;
        lstrcpynA(g_szAppName, name, sizeof g_szAppName);
        // Only the last dot counts: my.app.exe gives my.app.
        char* dot = strrchr(g_szAppName, '.');
        if (dot)
            *dot = '\0';
    }
    return g_szAppName;
}

void AfxSetAppName(const char* pszName)
{
    lstrcpynA(g_szAppName, pszName ? pszName : "", sizeof g_szAppName);
}

AfxMessageBoxHook AfxSetMessageBoxHook(AfxMessageBoxHook pfnHook)
{
    AfxMessageBoxHook previous = g_pfnMessageBox;
    g_pfnMessageBox = pfnHook ? pfnHook : ShowMessageBox;
    return previous;
}

int AfxMessageBox(const char* pszText, UINT nType, UINT)
{
    return g_pfnMessageBox(pszText ? pszText : "", nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT)
{
    CString text;
    text.LoadString(nIDPrompt);
    return AfxMessageBox(text, nType);
}

CWaitCursor::CWaitCursor()
{
    m_hPrevious = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
}

CWaitCursor::~CWaitCursor()
{
    SetCursor(m_hPrevious);
}
